#pragma once
// One element of a document read by xml::XmlReader: a light handle that keeps the whole parsed
// document alive, so elements can be passed around and outlive the reader's result.
// Names are the qualified names as written ("ap:Topic"); attributes are looked up the same way.
// A null element (isNull()) answers empty values and no children, so lookups chain safely.
// Thread contract: a document and its elements belong to one thread at a time.
#include <QList>
#include <QString>

#include <memory>

struct _xmlDoc;
struct _xmlNode;

namespace xml {

class XmlElement
{
public:
    XmlElement() = default;
    XmlElement(std::shared_ptr<_xmlDoc> document, _xmlNode *node);

    bool isNull() const { return m_node == nullptr; }
    QString name() const;
    // The attribute's value, or a null string when the element has no such attribute.
    QString attribute(const QString &name) const;
    // The text and CDATA of the element's own text children, joined; not its descendants'.
    QString text() const;
    // The element's content as XML text (children serialized, the element's own tags left out).
    QString innerXml() const;
    // Child elements in document order, all or those with the name.
    QList<XmlElement> children() const;
    QList<XmlElement> children(const QString &name) const;
    // The first child element with the name, or a null element.
    XmlElement firstChild(const QString &name) const;

private:
    std::shared_ptr<_xmlDoc> m_document;
    _xmlNode *m_node = nullptr;
};

} // namespace xml
