/*
 * Moves a style sheet's declarations onto the elements they select and writes the result as XML.
 * stringByReplaceStyles takes the first style element in the head, and applyRule fills a hash from
 * node to declarations, one rule after another. writeElement and writeChildren then walk the same
 * tree and look nodes up by pointer, so the document must stay alive and unchanged until writing
 * ends.
 */
#include "platform/xml/StyleInliner.h"

#include "platform/xml/CssRules.h"
#include "platform/xml/HtmlDocument.h"
#include "platform/xml/XmlWriter.h"

#include <QHash>
#include <libxml/tree.h>

namespace xml {

namespace {

using StyleMap = CssRules::Declarations;

QString nameOf(const xmlNode *node)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(node->name));
}

// Depth-first search below `under`, which is itself never the answer. A null `under` gives null.
const xmlNode *firstElementNamed(const xmlNode *under, const char *name)
{
    for (const xmlNode *child = under ? under->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (nameOf(child).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return child;
        if (const xmlNode *deeper = firstElementNamed(child, name))
            return deeper;
    }
    return nullptr;
}

// Gathers the text of the whole subtree; libxml2 allocates the copy, so it is freed once
// converted.
QString textContent(const xmlNode *node)
{
    xmlChar *content = xmlNodeGetContent(node);
    const QString text = content ? QString::fromUtf8(reinterpret_cast<const char *>(content)) : QString();
    xmlFree(content);
    return text;
}

// The selector is tried on the elements below `node`, not on `node` itself, so a rule that selects
// only body leaves nothing in the hash.
void applyRule(const CssRules::Rule &rule, const xmlNode *node, QHash<const xmlNode *, StyleMap> &styles)
{
    for (const xmlNode *child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (CssRules::matches(rule.selector, child)) {
            // Creates the entry on the first match. The reference must not be used after the
            // recursion below, which can insert into the hash and move its entries.
            StyleMap &map = styles[child];
            for (const auto &declaration : rule.declarations) {
                // A repeated property moves to the end: color:red, margin:0, then color:blue
                // leaves margin:0, color:blue.
                map.removeIf([&](const auto &d) { return d.first == declaration.first; });
                map.append(declaration);
            }
        }
        applyRule(rule, child, styles);
    }
}

void writeChildren(const xmlNode *element, XmlWriter &writer, const QHash<const xmlNode *, StyleMap> &styles);

void writeElement(const xmlNode *element, XmlWriter &writer, const QHash<const xmlNode *, StyleMap> &styles)
{
    // The HTML parser keeps names XML has no room for ("<p */>"): such an element's content is
    // written in its place and such an attribute is left out, so the rest of the note stays.
    if (!XmlWriter::isValidName(nameOf(element))) {
        writeChildren(element, writer, styles);
        return;
    }
    writer.startElement(nameOf(element));
    // Empty when no rule with declarations selected the element; its own style attribute is then
    // copied like the others.
    const StyleMap style = styles.value(element);
    for (const xmlAttr *a = element->properties; a; a = a->next) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(a->name));
        if (name.compare(QLatin1String("class"), Qt::CaseInsensitive) == 0)
            continue;
        // The collected declarations are written as the style attribute after this loop; keeping
        // the old one too would put two style attributes on one element, which XML forbids.
        if (!style.isEmpty() && name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)
            continue;
        if (!XmlWriter::isValidName(name))
            continue;
        xmlChar *value = xmlNodeListGetString(element->doc, a->children, 1);
        writer.writeAttribute(
            name, value ? QString::fromUtf8(reinterpret_cast<const char *>(value)) : QString());
        xmlFree(value);
    }
    if (!style.isEmpty()) {
        QString joined;
        // Each pair becomes "property:value;", for example "margin:0;color:blue;".
        for (const auto &[property, value] : style)
            joined += property + QLatin1Char(':') + value + QLatin1Char(';');
        writer.writeAttribute(QStringLiteral("style"), joined);
    }
    writeChildren(element, writer, styles);
    writer.endElement();
}

// Text is kept at this level, unlike text directly in the body, which the loop in
// stringByReplaceStyles passes over.
void writeChildren(const xmlNode *element, XmlWriter &writer, const QHash<const xmlNode *, StyleMap> &styles)
{
    for (const xmlNode *child = element->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            writer.writeString(QString::fromUtf8(reinterpret_cast<const char *>(child->content)));
        else if (child->type == XML_ELEMENT_NODE)
            writeElement(child, writer, styles);
    }
}

} // namespace

QString StyleInliner::stringByReplaceStyles(const QString &html)
{
    const HtmlDocument doc = parseHtml(html);
    // Empty or unparsable input leaves root and body null, so the steps below write just an empty
    // div.
    const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    QHash<const xmlNode *, StyleMap> styles;
    const xmlNode *body = root ? firstElementNamed(root, "body") : nullptr;
    if (root && body) {
        const xmlNode *head = firstElementNamed(root, "head");
        const xmlNode *style = head ? firstElementNamed(head, "style") : nullptr;
        if (style) {
            for (const CssRules::Rule &rule : CssRules::parse(textContent(style)))
                applyRule(rule, body, styles);
        }
    }
    XmlWriter writer(XmlWriter::Mode::Xml);
    writer.startDocument();
    writer.startElement(QStringLiteral("div"));
    for (const xmlNode *child = body ? body->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            writeElement(child, writer, styles);
    writer.endElement();
    writer.endDocument();
    return writer.text();
}

} // namespace xml
