#pragma once
// What the page drawing controller asks of the reader it draws over: the reader's pages as they lie
// on screen, the book, and the workspace around it. Points and rectangles "in the window" are in
// the window's coordinates (ui::View's conversions with no view). Pages
// are 1-based. The reader implements it; a controller holds it weakly, so a reader that closed
// drives nothing.
// Thread contract: main thread only.
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class PdfModel;

class DrawingHost
{
public:
    virtual ~DrawingHost() = default;

    // The engine handle of the open PDF (null: none), for the pages' upright frames.
    virtual PdfModel *pdfHandle() const = 0;
    // The page whose container lies under a window point (nullopt: none).
    virtual std::optional<int> pageAtPoint(const QPointF &windowPoint) const = 0;
    // Whether the page is laid out now as a PDF page container.
    virtual bool showsPage(int pageNo) const = 0;
    // The page the reader shows (the current page).
    virtual int currentPage() const = 0;
    // The reader's focus point on the current page (PDF points).
    virtual QPointF focusPdfPoint() const = 0;
    // Window points and PDF points of a shown page, both ways (meaningful only while showsPage).
    virtual QPointF windowToPdf(int pageNo, const QPointF &windowPoint) const = 0;
    virtual QPointF pdfToWindow(int pageNo, const QPointF &pdfPoint) const = 0;
    virtual QRectF windowRectToPdf(int pageNo, const QRectF &windowRect) const = 0;
    virtual QRectF pdfRectToWindow(int pageNo, const QRectF &pdfRect) const = 0;
    // The book's identity hash and the notebook shown.
    virtual QString md5real() const = 0;
    virtual QString currTopicId() const = 0;
    // Shows the page with the rectangle (PDF points) in view.
    virtual void openLinkWithPdfPageNo(int pageNo, const QRectF &rect) = 0;
    // The seconds a voice comment has been recording (nullopt: no recorder open).
    virtual std::optional<double> recordTimeStamp() const = 0;

    // The workspace around the reader: whether only the notebook pane shows, and bringing both
    // panes back; whether a note card editor is open outside review, and closing it.
    virtual bool notebookPaneAlone() const = 0;
    virtual void showBothPanes() = 0;
    virtual bool cardEditorOpenOutsideReview() const = 0;
    virtual void closeCardEditor() = 0;
};
