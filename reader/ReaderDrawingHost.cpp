/*
 * Answers the questions of the drawing controllers by passing them on to the reader, its hosts and
 * the current workspace state, and keeps no state beyond the reference to the reader. Coordinates
 * go through the page view that shows the page: window to view to PDF one way, and the reverse the
 * other way. When a page view, host or workspace is absent, queries give an empty value or false
 * and commands do nothing.
 */
#include "reader/ReaderDrawingHost.h"

#include "base/views/StudyWorkspaceState.h"
#include "reader/BookViewController.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderAudio.h"
#include "reader/ReaderHosts.h"
#include "reader/ReaderWorkspace.h"

ReaderDrawingHost::ReaderDrawingHost(BookViewController &reader)
    : m_reader(reader)
{
}

PdfModel *ReaderDrawingHost::pdfHandle() const
{
    return m_reader.pdfHandle();
}

std::optional<int> ReaderDrawingHost::pageAtPoint(const QPointF &windowPoint) const
{
    // Asking isViewLoaded first means that a mere hit test does not call view() on a reader whose
    // view is not loaded.
    const ui::View *view = m_reader.isViewLoaded() ? m_reader.view() : nullptr;
    if (!view || !m_reader.pdfHandle())
        return std::nullopt;
    // A null view in the conversions stands for window coordinates, here and in the methods below.
    const std::shared_ptr<PDFPageScrollView> container
        = m_reader.currPageViewOfPoint(view->convertPointFrom(windowPoint, nullptr));
    const PDFPageView *page = container ? container->imageView() : nullptr;
    if (!page)
        return std::nullopt;
    return int(page->pageNo());
}

bool ReaderDrawingHost::showsPage(int pageNo) const
{
    return m_reader.pdfHandle() && m_reader.getPageViewByNo(pageNo) != nullptr;
}

int ReaderDrawingHost::currentPage() const
{
    return m_reader.currPage();
}

// The reader keeps no focus point of its own: the page's origin.
QPointF ReaderDrawingHost::focusPdfPoint() const
{
    return QPointF();
}

QPointF ReaderDrawingHost::windowToPdf(int pageNo, const QPointF &windowPoint) const
{
    // A page without a page view gives (0, 0), which is also a valid point, so a caller that must
    // tell them apart asks showsPage first.
    const PDFPageView *page = m_reader.getPageViewByNo(pageNo);
    return page ? page->viewToCvt(page->convertPointFrom(windowPoint, nullptr)) : QPointF();
}

QPointF ReaderDrawingHost::pdfToWindow(int pageNo, const QPointF &pdfPoint) const
{
    const PDFPageView *page = m_reader.getPageViewByNo(pageNo);
    return page ? page->convertPointTo(page->cvtToView(pdfPoint), nullptr) : QPointF();
}

QRectF ReaderDrawingHost::windowRectToPdf(int pageNo, const QRectF &windowRect) const
{
    const PDFPageView *page = m_reader.getPageViewByNo(pageNo);
    return page ? page->viewRectToCvt(page->convertRectFrom(windowRect, nullptr)) : QRectF();
}

QRectF ReaderDrawingHost::pdfRectToWindow(int pageNo, const QRectF &pdfRect) const
{
    // An empty rectangle comes back when the page has no page view.
    const PDFPageView *page = m_reader.getPageViewByNo(pageNo);
    return page ? page->convertRectTo(page->cvtRectToView(pdfRect), nullptr) : QRectF();
}

QString ReaderDrawingHost::md5real() const
{
    return m_reader.currentBookMd5();
}

QString ReaderDrawingHost::currTopicId() const
{
    return m_reader.currTopicId();
}

void ReaderDrawingHost::openLinkWithPdfPageNo(int pageNo, const QRectF &rect)
{
    m_reader.positionHistory().openLinkWithPdfPageNo(pageNo, rect);
}

std::optional<double> ReaderDrawingHost::recordTimeStamp() const
{
    const ReaderAudio *audio = m_reader.hosts().audio;
    // nullopt covers two cases: no audio host is set, or the host has no open recorder.
    return audio ? audio->recordTimeStamp() : std::nullopt;
}

bool ReaderDrawingHost::notebookPaneAlone() const
{
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    // Without a workspace state the answer is false, as if both panes were showing.
    return workspace && workspace->displayMode() == StudyDisplayMode::NotebookOnly;
}

void ReaderDrawingHost::showBothPanes()
{
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current())
        workspace->setDisplayMode(StudyDisplayMode::SideBySide);
}

bool ReaderDrawingHost::cardEditorOpenOutsideReview() const
{
    const ReaderWorkspace *workspace = m_reader.hosts().workspace;
    return workspace && workspace->cardEditorOpenOutsideReview();
}

void ReaderDrawingHost::closeCardEditor()
{
    if (ReaderWorkspace *workspace = m_reader.hosts().workspace)
        workspace->closeCardEditor();
}
