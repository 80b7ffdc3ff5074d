#include "mindmap/MindMapScrollView.h"

#include "base/CallTrace.h"

MindMapScrollView::MindMapScrollView(const QRectF &frame)
    : ui::View(frame)
{
}

void MindMapScrollView::setCurrBook(const QString &bookmd5)
{
    CallTrace::record(
        QStringLiteral("MindMapScrollView::setCurrBook:"), { { QStringLiteral("bookmd5"), bookmd5 } });
}

void MindMapScrollView::setCurrTopic(const QString &topicid)
{
    CallTrace::record(
        QStringLiteral("MindMapScrollView::setCurrTopic:"), { { QStringLiteral("topicid"), topicid } });
}

void MindMapScrollView::initTemplate()
{
    CallTrace::record(QStringLiteral("MindMapScrollView::initTemplate"));
}

void MindMapScrollView::renderToPDFPages(pdfkit::PdfOutput &, const QSizeF &pageSize)
{
    CallTrace::record(
        QStringLiteral("MindMapScrollView::renderToPDFPages:"), { { QStringLiteral("size"), pageSize } });
}
