#pragma once
// The mind map of a notebook in a scroll view of its own. A stand-in until the map is built: it
// records what it is asked (CallTrace) and shows nothing; renderToPDFPages adds no page.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <QSizeF>
#include <QString>

namespace pdfkit {
class PdfOutput;
}

class MindMapScrollView : public ui::View
{
public:
    explicit MindMapScrollView(const QRectF &frame = {});

    void setCurrBook(const QString &bookmd5);
    void setCurrTopic(const QString &topicid);
    // First load of the map from the store.
    void initTemplate();
    // Appends one page of `pageSize` holding the whole map to `context`.
    void renderToPDFPages(pdfkit::PdfOutput &context, const QSizeF &pageSize);
};
