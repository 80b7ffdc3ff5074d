// The reader pane's page bookmark and page note commands (see the marks block of
// CvUIDetailViewController.h). The contents pane's marks tab is not built yet, so the bookmark
// toggle does not switch to it.
#include "reader/NoteCommands.h"
#include "study/CvUIDetailViewController.h"

#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageBookmarks.h"

// Both the bookmark and the note commands work on whichever reader is active when they are called,
// and do nothing without one. The pane keeps no mark state of its own: it finds the note or page
// concerned through the reader's helpers and hands it on.
void CvUIDetailViewController::bookmark0()
{
    BookViewController *reader = m_bookViewController.get();
    if (!reader)
        return;
    if (reader->bookmarks().isCurrentPageBookmarking())
        reader->bookmarks().removeBookmarkOfCurrentPage();
    else
        reader->bookmarks().addBookmarkForCurrentPage();
}

void CvUIDetailViewController::focusNote()
{
    BookViewController *reader = m_bookViewController.get();
    const std::shared_ptr<CvBookNote> mark = reader ? reader->bookmarks().currentBookmark() : nullptr;
    if (!mark)
        return;
    fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView,
        static_cast<const void *>(this), { { QStringLiteral("note"), QVariant::fromValue(mark) } });
}

void CvUIDetailViewController::vellorance()
{
    BookViewController *reader = m_bookViewController.get();
    if (!reader || !isViewLoaded())
        return;
    // A visible focus note gets the subnote. Only without one does the current page receive a mark
    // to hang it on.
    std::shared_ptr<CvBookNote> target = reader->noteCommands().visibleFocusNote();
    if (!target) {
        // The point sits pageNoteTop below the page's top edge, but never higher in the pane than
        // pageNoteTop. With a value of 40, a page top at 100 gives 140, and one scrolled up to
        // -300 gives 40.
        QPointF point(0, m_style.pageNoteTop);
        const auto container = reader->currPageView();
        if (PDFPageView *page = container ? container->imageView() : nullptr)
            point.setY(qMax(m_style.pageNoteTop,
                page->convertPointTo(page->bounds().topLeft(), view()).y() + m_style.pageNoteTop));
        // Converting to a null view gives window coordinates, which this call expects.
        target = reader->bookmarks().addBookmarkForCurrentPageFromWindowPos(
            view()->convertPointTo(point, nullptr), {});
    }
    if (target)
        reader->appendSubnoteToNote(target);
}
