#include "platform/rtf/HtmlPlainText.h"

#include <QTextDocument>

namespace {
// A document that loads nothing it is pointed at.
class InertDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};
} // namespace

QString HtmlPlainText::fromHtml(const QString &html)
{
    InertDocument document;
    document.setHtml(html);
    // The layout writes paragraph ends as U+2029 and non-breaking spaces as U+00A0; plain text
    // has newlines and spaces.
    QString text = document.toPlainText();
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}
