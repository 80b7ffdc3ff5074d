/*
 * Flattens a parsed HTML tree to plain text. plainText visits the nodes in document order, kindOf
 * decides what an element contributes, and Writer joins the pieces while holding spaces back until
 * a word follows. An element acts only when it is entered, not when it ends: "x<div>a</div>b"
 * gives "x ab".
 */
#include "platform/xml/HtmlText.h"

#include "platform/xml/HtmlDocument.h"

#include <QSet>
#include <libxml/tree.h>

#include <vector>

namespace xml {

namespace {

enum class TagKind { Break, Inline, Space };

// Only the part after the last colon is compared. A name in neither set, such as div or td, counts
// as Space.
TagKind kindOf(const xmlChar *rawName)
{
    static const QSet<QString> kBreaks = { "br", "p", "li" };
    static const QSet<QString> kInline = { "a", "b", "i", "q", "span", "em", "strong", "cite", "abbr",
        "acronym", "label", "html", "head", "body" };
    QString name = QString::fromUtf8(reinterpret_cast<const char *>(rawName)).toLower();
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0)
        name = name.mid(colon + 1);
    if (kBreaks.contains(name))
        return TagKind::Break;
    if (kInline.contains(name))
        return TagKind::Inline;
    return TagKind::Space;
}

// Collects text, turning white space runs into single spaces that are written only between words.
class Writer
{
public:
    // The space is only noted here; text() writes it before the next visible character, so a
    // trailing one never reaches the output.
    void space()
    {
        if (!m_out.isEmpty() && !m_out.endsWith(QLatin1Char('\n')))
            m_pendingSpace = true;
    }
    // Forgetting the pending space keeps it from landing at the start of the new line. Repeated
    // breaks add up: "a<br><br>b" keeps an empty line between a and b.
    void lineBreak()
    {
        m_pendingSpace = false;
        if (!m_out.isEmpty())
            m_out += QLatin1Char('\n');
    }
    void text(const QString &text)
    {
        for (const QChar c : text) {
            if (c.isSpace()) {
                space();
                continue;
            }
            if (m_pendingSpace)
                m_out += QLatin1Char(' ');
            m_pendingSpace = false;
            m_out += c;
        }
    }
    QString result() const
    {
        QString out = m_out;
        while (out.endsWith(QLatin1Char('\n')))
            out.chop(1);
        return out;
    }

private:
    QString m_out;
    bool m_pendingSpace = false;
};

} // namespace

QString HtmlText::plainText(const QString &html)
{
    const HtmlDocument doc = parseHtml(html);
    if (!doc)
        return {};
    Writer writer;
    // Pre-order walk with an explicit stack: outside markup can nest as deep as the parser allows.
    std::vector<xmlNode *> stack;
    // Siblings are pushed last to first, here and for children below, so that the first one is
    // popped first.
    for (xmlNode *n = doc->last; n; n = n->prev)
        stack.push_back(n);
    while (!stack.empty()) {
        xmlNode *node = stack.back();
        stack.pop_back();
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            writer.text(QString::fromUtf8(reinterpret_cast<const char *>(node->content)));
            break;
        case XML_ELEMENT_NODE:
            switch (kindOf(node->name)) {
            case TagKind::Break:
                writer.lineBreak();
                break;
            case TagKind::Space:
                writer.space();
                break;
            case TagKind::Inline:
                break;
            }
            for (xmlNode *child = node->last; child; child = child->prev)
                stack.push_back(child);
            break;
        default: // comments, processing instructions, document type: dropped
            break;
        }
    }
    return writer.result();
}

} // namespace xml
