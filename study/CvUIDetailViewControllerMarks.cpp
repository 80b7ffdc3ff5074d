// The reader pane's page bookmark and page note commands (see the marks block of
// CvUIDetailViewController.h). The contents pane's marks tab is not built yet, so the bookmark
// toggle does not switch to it.
#include "study/CvUIDetailViewController.h"

#include "model/CvBookNote.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"

namespace {
// The new page note goes this far below the top of the pane, or of the current page when that is
// lower.
constexpr qreal kPageNoteTop = 50;
} // namespace

void CvUIDetailViewController::bookmark0()
{
    BookViewController *reader = m_bookViewController.get();
    if (!reader)
        return;
    if (reader->isCurrentPageBookmarking())
        reader->removeBookmarkOfCurrentPage();
    else
        reader->addBookmarkForCurrentPage();
}

void CvUIDetailViewController::vellorance()
{
    BookViewController *reader = m_bookViewController.get();
    if (!reader || !isViewLoaded())
        return;
    std::shared_ptr<CvBookNote> target = reader->visibleFocusNote();
    if (!target) {
        QPointF point(0, kPageNoteTop);
        const auto container = reader->currPageView();
        if (PDFPageView *page = container ? container->imageView() : nullptr)
            point.setY(qMax(
                kPageNoteTop, page->convertPointTo(page->bounds().topLeft(), view()).y() + kPageNoteTop));
        target = reader->addBookmarkForCurrentPageFromWindowPos(view()->convertPointTo(point, nullptr), {});
    }
    if (target)
        reader->appendSubnoteToNote(target);
}
