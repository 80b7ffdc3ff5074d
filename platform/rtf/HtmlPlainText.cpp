#include "platform/rtf/HtmlPlainText.h"

#include "platform/rtf/InertTextDocument.h"

QString HtmlPlainText::fromHtml(const QString &html)
{
    InertTextDocument document;
    document.setHtml(html);
    return fromDocument(document);
}

QString HtmlPlainText::fromDocument(const QTextDocument &document)
{
    // The layout writes paragraph ends as U+2029 and non-breaking spaces as U+00A0; plain text
    // has newlines and spaces.
    QString text = document.toPlainText();
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}
