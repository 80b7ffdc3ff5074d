#pragma once
// One HTML tag as a dictionary and back: the attributes of a start tag read through libxml2's HTML
// parser (entities decoded, names lower-cased, the first of repeated attributes kept), and an
// element written from a name and attributes through the XML writer (values escaped, names that
// are not XML names refused). Used where a tag of outside HTML is renamed or its attributes
// changed without touching the rest of the text.
// Thread contract: pure; any thread.
#include <QList>
#include <QPair>
#include <QString>

namespace xml {

class HtmlTag
{
public:
    using Attributes = QList<QPair<QString, QString>>;

    // The attributes of the first element of `tag` (e.g. "<img src=a.png alt='x'>"), in order;
    // empty when the text holds no element.
    static Attributes attributes(const QString &tag);
    // "<name a="v" ...></name>"; empty when the name or an attribute name is not an XML name.
    static QString element(const QString &name, const Attributes &attributes);
};

} // namespace xml
