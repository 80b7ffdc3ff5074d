/*
 * Rewrites outside HTML as an XML fragment limited to the caller's Rules. fromHtml runs the
 * cleaner first and parses its output again, because the cleaner returns text and not a tree;
 * writeChildren then copies what the rules permit. An element or attribute must therefore pass
 * both the cleaner's lists and the caller's.
 */
#include "platform/xml/XhtmlFragment.h"

#include "platform/xml/HtmlCleaner.h"
#include "platform/xml/HtmlDocument.h"
#include "platform/xml/XmlWriter.h"

#include <libxml/tree.h>

namespace xml {

namespace {

// The rule sets are searched with this lower-cased form, so an upper-case name in them would never
// match.
QString nameOf(const xmlChar *name)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(name)).toLower();
}

// Looks at `node` itself and its following siblings as well as their descendants, so the root can
// be passed directly.
xmlNode *findBody(xmlNode *node)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (nameOf(node->name) == QLatin1String("body"))
            return node;
        if (xmlNode *found = findBody(node->children))
            return found;
    }
    return nullptr;
}

// Depth is bounded by the parser's own nesting limit.
void writeChildren(XmlWriter &writer, xmlNode *parent, const XhtmlFragment::Rules &rules)
{
    for (xmlNode *node = parent->children; node; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            xmlChar *text = xmlNodeGetContent(node);
            writer.writeString(QString::fromUtf8(reinterpret_cast<const char *>(text)));
            xmlFree(text);
            continue;
        }
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const QString name = nameOf(node->name);
        // Tested before the allowed elements, so a name in both sets is dropped.
        if (rules.droppedWithContent.contains(name))
            continue;
        if (!rules.elements.contains(name)) {
            // The element's tags vanish but its children are still filtered: "<p><b>t</b></p>"
            // with only b allowed becomes "<b>t</b>".
            writeChildren(writer, node, rules);
            continue;
        }
        writer.startElement(name);
        for (xmlAttr *attribute = node->properties; attribute; attribute = attribute->next) {
            const QString key = nameOf(attribute->name);
            if (!rules.attributes.contains(key))
                continue;
            xmlChar *value = xmlNodeListGetString(node->doc, attribute->children, 1);
            writer.writeAttribute(key, QString::fromUtf8(reinterpret_cast<const char *>(value)));
            xmlFree(value);
        }
        // A kept element that must not be empty-tagged gets an empty text, so it is written
        // <div></div>.
        if (!node->children && !rules.emptyElements.contains(name))
            writer.writeString(QString());
        writeChildren(writer, node, rules);
        writer.endElement();
    }
}

} // namespace

QString XhtmlFragment::fromHtml(const QString &html, const Rules &rules)
{
    const QString cleaned = ui::HtmlCleaner::clean(html);
    HtmlDocument document = parseHtml(cleaned);
    if (!document)
        return {};
    xmlNode *body = findBody(xmlDocGetRootElement(document.get()));
    if (!body)
        return {};
    XmlWriter writer(XmlWriter::Mode::Xml);
    writeChildren(writer, body, rules);
    writer.endDocument();
    // The results of the single writes are ignored above, so this is the one check before the text
    // is handed out.
    return writer.ok() ? writer.text().trimmed() : QString();
}

} // namespace xml
