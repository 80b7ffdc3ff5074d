/*
 * Reads the attributes of a lone tag out of a parsed tree, and writes an element from such a list.
 * Both directions share the Attributes type, so a caller can read a tag, change the list and write
 * it back under another name.
 */
#include "platform/xml/HtmlTag.h"

#include "platform/xml/HtmlDocument.h"
#include "platform/xml/XmlWriter.h"

#include <QByteArray>
#include <QSet>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

namespace xml {

namespace {

QString text(const xmlChar *s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

// Depth-first in document order. The wrappers html, head and body are passed over but searched
// inside, so "<img src=a.png>" is reached by way of html and body.
xmlNodePtr firstElement(xmlNodePtr node)
{
    for (xmlNodePtr n = node; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, BAD_CAST "html") != 0
            && xmlStrcasecmp(n->name, BAD_CAST "body") != 0 && xmlStrcasecmp(n->name, BAD_CAST "head") != 0)
            return n;
        if (xmlNodePtr found = firstElement(n->children))
            return found;
    }
    return nullptr;
}

} // namespace

HtmlTag::Attributes HtmlTag::attributes(const QString &tag)
{
    // The parser wraps a lone tag in html and body; a tag that starts a head element (meta,
    // link) lands in head, which firstElement looks into as well.
    const HtmlDocument parsed = parseHtml(tag);
    if (!parsed)
        return {};
    htmlDocPtr doc = parsed.get();
    Attributes out;
    if (xmlNodePtr element = firstElement(xmlDocGetRootElement(doc))) {
        QSet<QString> seen;
        for (xmlAttrPtr attr = element->properties; attr; attr = attr->next) {
            const QString name = text(attr->name).toLower();
            if (seen.contains(name))
                continue;
            seen.insert(name);
            // libxml2 hands out an allocated copy that must be freed here; null, for an attribute
            // without a value, becomes an empty string.
            xmlChar *raw = xmlNodeListGetString(doc, attr->children, 1);
            out.append({ name, text(raw) });
            xmlFree(raw);
        }
    }
    return out;
}

QString HtmlTag::element(const QString &name, const Attributes &attributes)
{
    XmlWriter writer(XmlWriter::Mode::Html);
    bool ok = writer.startElement(name);
    // After one refused write the rest are skipped, and the half-written element is discarded.
    for (const auto &[key, value] : attributes)
        ok = ok && writer.writeAttribute(key, value);
    ok = ok && writer.endElement() && writer.endDocument();
    return ok ? writer.text().trimmed() : QString();
}

} // namespace xml
