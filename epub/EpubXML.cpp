/*
 * Parses one XHTML file in a single pass and maps each element id to the text inside it.
 * FragmentCollector keeps a list of open collectors, outermost first, and each parser event
 * updates them all; a text enters the map only when its element ends.
 */
#include "epub/EpubXML.h"

#include "platform/xml/XmlStreamReader.h"

#include <QFile>
#include <vector>

namespace {

// Spine files are chapters; a file past this is not read.
constexpr qint64 kMaxFileBytes = 32ll * 1024 * 1024;

// An open collector: the element that carries `id`, `depth` counting the elements open inside and
// including it.
struct Collector
{
    int depth = 1;
    QString text;
    QString id;
};

class FragmentCollector : public xml::XmlStreamReader::Handler
{
public:
    explicit FragmentCollector(QHash<QString, QString> &map)
        : m_map(map)
    {
    }

    void startElement(const QString &name, const xml::XmlStreamReader::Attributes &attributes) override
    {
        const bool isDiv = name.compare(QLatin1String("div"), Qt::CaseInsensitive) == 0;
        const bool isBreak = name.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0;
        // Runs before the new element's own collector opens, so an element is not counted twice in
        // its depth and a div's break goes only to the texts around it.
        for (Collector &c : m_open) {
            if ((isDiv && !c.text.isEmpty()) || isBreak)
                c.text += QLatin1Char('\n');
            ++c.depth;
        }
        for (const auto &[attribute, value] : attributes) {
            if (attribute == QLatin1String("id") && !value.isEmpty()) {
                m_open.push_back({ 1, QString(), value });
                break;
            }
        }
    }

    void endElement(const QString &) override
    {
        // Goes backwards so that erasing leaves the indexes still to visit unchanged. With b
        // inside a, the first end stores b and takes a from depth 2 to 1; the second stores a.
        for (auto it = m_open.size(); it-- > 0;) {
            Collector &c = m_open[it];
            if (c.depth == 1) {
                m_map.insert(c.id, c.text);
                m_open.erase(m_open.begin() + qsizetype(it));
            } else {
                --c.depth;
            }
        }
    }

    void characters(const QString &text) override
    {
        const QString piece = text.trimmed();
        if (piece.isEmpty())
            return;
        for (Collector &c : m_open)
            if (c.text.size() <= EpubXML::kMaxFragmentChars)
                c.text += piece;
    }

private:
    QHash<QString, QString> &m_map;
    std::vector<Collector> m_open;
};

} // namespace

std::shared_ptr<const EpubXML> EpubXML::fromBytes(const QByteArray &bytes)
{
    auto xml = std::shared_ptr<EpubXML>(new EpubXML());
    xml->m_fragmentMap.reserve(1543);
    FragmentCollector collector(xml->m_fragmentMap);
    xml::XmlStreamReader::Limits limits;
    limits.maxBytes = kMaxFileBytes;
    xml::XmlStreamReader::read(bytes, collector, limits); // an error keeps what ended before it
    return xml;
}

std::shared_ptr<const EpubXML> EpubXML::initWithFile(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    // The extra byte puts an oversized file over the reader's limit, so it is not taken for a
    // whole file of exactly that size.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(kMaxFileBytes + 1);
    return fromBytes(bytes);
}

std::shared_ptr<const EpubXML> EpubXML::initWithString(const QString &xhtml)
{
    return fromBytes(xhtml.toUtf8());
}
