#pragma once
// HTML to plain text, as the rich-text layout of Qt reads it: block elements and line breaks end
// lines, entities are decoded, tags are dropped. Nothing the HTML names is loaded (no images, no
// style sheets), so outside HTML reaches no file or network.
// Thread contract: reentrant.
#include <QString>

class QTextDocument;

class HtmlPlainText
{
public:
    static QString fromHtml(const QString &html);
    // The plain text of a laid-out document, with the same newlines and spaces as fromHtml.
    static QString fromDocument(const QTextDocument &document);
};
