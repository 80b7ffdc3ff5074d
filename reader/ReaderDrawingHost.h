#pragma once
// The reader as its page drawing controllers see it (DrawingHost): its pages on screen found and
// converted through the page views, its book and notebook, its jumps, the recorder's time through
// the audio host, and the workspace's panes and card editor through the workspace host and the
// installed workspace state. Owned by the reader, shared so that controllers hold it weakly: once
// the reader goes, it goes with it.
// Thread contract: main thread only.
#include "drawing/DrawingHost.h"

class BookViewController;

class ReaderDrawingHost : public DrawingHost
{
public:
    explicit ReaderDrawingHost(BookViewController &reader);

    PdfModel *pdfHandle() const override;
    std::optional<int> pageAtPoint(const QPointF &windowPoint) const override;
    bool showsPage(int pageNo) const override;
    int currentPage() const override;
    QPointF focusPdfPoint() const override;
    QPointF windowToPdf(int pageNo, const QPointF &windowPoint) const override;
    QPointF pdfToWindow(int pageNo, const QPointF &pdfPoint) const override;
    QRectF windowRectToPdf(int pageNo, const QRectF &windowRect) const override;
    QRectF pdfRectToWindow(int pageNo, const QRectF &pdfRect) const override;
    QString md5real() const override;
    QString currTopicId() const override;
    void openLinkWithPdfPageNo(int pageNo, const QRectF &rect) override;
    std::optional<double> recordTimeStamp() const override;
    bool notebookPaneAlone() const override;
    void showBothPanes() override;
    bool cardEditorOpenOutsideReview() const override;
    void closeCardEditor() override;

private:
    BookViewController &m_reader;
};
