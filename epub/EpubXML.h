#pragma once
// The text of every element id of one XHTML spine file, so a foot-note link ("file#id") can show
// its target's words beside the page.
//
// A collector opens at every element with a non-empty "id" and gathers the character data of that
// element and everything nested in it, each piece trimmed of white space at both ends and joined
// with nothing between; "br", and "div" once the text is not empty, add a line break (names
// compared ignoring ASCII case). Nested ids each get their own text; of two elements with one id
// the one that ends last wins. A collector past kMaxFragmentChars takes no more text, so an id on a
// whole chapter body costs a bounded amount. A parse error (malformed XML, an entity the parser
// cannot use) ends the read: ids whose elements ended before it keep their texts.
// Thread contract: built on any thread; a finished map does not change and may be read anywhere.
#include <QHash>
#include <QString>
#include <memory>

class EpubXML
{
public:
    static constexpr int kMaxFragmentChars = 65536;

    // Parses the file now, on the calling thread; a file that cannot be read gives an empty map.
    static std::shared_ptr<const EpubXML> initWithFile(const QString &path);
    // Parses the UTF-8 form of `xhtml` now.
    static std::shared_ptr<const EpubXML> initWithString(const QString &xhtml);

    // The text of the element with `id`; null when there is none.
    QString getTextByFragment(const QString &id) const { return m_fragmentMap.value(id); }
    const QHash<QString, QString> &fragmentMap() const { return m_fragmentMap; }

private:
    static std::shared_ptr<const EpubXML> fromBytes(const QByteArray &bytes);

    QHash<QString, QString> m_fragmentMap;
};
