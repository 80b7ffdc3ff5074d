/*
 * Answers each query by walking the libxml2 tree afresh; nothing is cached here. Child handles
 * copy the shared document pointer, which keeps their raw node pointers valid. Lookups compare the
 * prefix and local name as joined text, so the namespace URI plays no part.
 */
#include "platform/xml/XmlElement.h"

#include <libxml/tree.h>

namespace xml {

namespace {

QString fromXml(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

// A default namespace has no prefix, so <a xmlns="u"> is named plain "a".
QString qualifiedName(const xmlChar *name, const xmlNs *ns)
{
    const QString local = fromXml(name);
    if (ns && ns->prefix)
        return fromXml(ns->prefix) + QLatin1Char(':') + local;
    return local;
}

} // namespace

XmlElement::XmlElement(std::shared_ptr<_xmlDoc> document, _xmlNode *node)
    : m_document(std::move(document))
    , m_node(node)
{
}

QString XmlElement::name() const
{
    return m_node ? qualifiedName(m_node->name, m_node->ns) : QString();
}

QString XmlElement::attribute(const QString &name) const
{
    if (!m_node)
        return {};
    for (xmlAttr *attr = m_node->properties; attr; attr = attr->next) {
        if (qualifiedName(attr->name, attr->ns) != name)
            continue;
        // libxml2 allocates this string, so it must be freed after the copy. It is null for an
        // attribute without content: a="" therefore becomes an empty but non-null string, which
        // callers can tell from a missing attribute.
        xmlChar *value = xmlNodeListGetString(m_document.get(), attr->children, 1);
        QString out = value ? fromXml(value) : QStringLiteral("");
        xmlFree(value);
        return out;
    }
    return {};
}

QString XmlElement::text() const
{
    QString out;
    if (!m_node)
        return out;
    for (xmlNode *child = m_node->children; child; child = child->next) {
        // For <a>x<b>y</b>z</a> this gives "xz"; comments and entity references are passed over
        // too.
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            out += fromXml(child->content);
    }
    return out;
}

QString XmlElement::innerXml() const
{
    if (!m_node)
        return {};
    xmlBuffer *buffer = xmlBufferCreate();
    if (!buffer)
        return {};
    // Text nodes and comments are dumped along with elements, at level 0 and unformatted, so no
    // whitespace is added. A prefix declared on this element or above it is used in the result
    // without its declaration.
    for (xmlNode *child = m_node->children; child; child = child->next)
        xmlNodeDump(buffer, m_document.get(), child, 0, 0);
    const QString out = QString::fromUtf8(
        reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return out;
}

QList<XmlElement> XmlElement::children() const
{
    QList<XmlElement> out;
    if (!m_node)
        return out;
    for (xmlNode *child = m_node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            out.append(XmlElement(m_document, child));
    }
    return out;
}

QList<XmlElement> XmlElement::children(const QString &name) const
{
    QList<XmlElement> out;
    if (!m_node)
        return out;
    for (xmlNode *child = m_node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && qualifiedName(child->name, child->ns) == name)
            out.append(XmlElement(m_document, child));
    }
    return out;
}

XmlElement XmlElement::firstChild(const QString &name) const
{
    if (!m_node)
        return {};
    for (xmlNode *child = m_node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && qualifiedName(child->name, child->ns) == name)
            return XmlElement(m_document, child);
    }
    return {};
}

} // namespace xml
