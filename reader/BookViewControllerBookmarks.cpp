// The reader's focus-note services (see the bookmark block of BookViewController.h), and its side of
// the page bookmarks and page notes: those are its bookmark part (PageBookmarks); this source
// answers what the part asks of the reader.
#include "reader/BookViewControllerParts.h"

#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageBookmarks.h"
#include "reader/ReaderNotebookPane.h"
#include "reader/ReaderPane.h"

namespace {

const QByteArray kAppendSubnote = QByteArrayLiteral("appendSubnoteToNote");
// In seconds, as refreshNotelineAsync takes it, whereas kAppendSubnoteMs below is in milliseconds.
constexpr double kNotelineDelay = 0.2;

} // namespace

// ---- Focus notes ---------------------------------------------------------------------------------

void BookViewController::setFocusNote(std::shared_ptr<CvBookNote> note, bool focusInDigestView)
{
    // The focus moves before the notification is posted, so an observer that asks the reader for
    // its focus note already gets the new one.
    setPdfFocusNote(note);
    if (note && focusInDigestView)
        fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView,
            static_cast<const void *>(this), { { QStringLiteral("note"), QVariant::fromValue(note) } });
    // Also reached with a null note, so clearing the focus updates the note line too.
    refreshNotelineAsync(QVariant(), kNotelineDelay);
}

void BookViewController::appendSubnoteToNote(const std::shared_ptr<CvBookNote> &note)
{
    fnd::NotificationCenter::defaultCenter().post(
        notif::kSwitchNoteLine, static_cast<const void *>(this), { { QStringLiteral("notemode"), 1 } });
    // Held weakly so that the wait does not keep a note alive: if it goes 300 ms into the 500,
    // lock() gives null and no editing starts.
    const std::weak_ptr<CvBookNote> weakNote = note;
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kAppendSubnote, {}, kAppendSubnoteMs, [this, weakNote] {
            // The pane is looked up when the call fires, not when it is queued, so a reader that
            // has left its pane by then does nothing.
            const std::shared_ptr<ReaderPane> pane = readerPane();
            if (const auto target = weakNote.lock(); pane && target)
                pane->checkNewNoteEditing(target);
        });
}

// ---- What the page bookmarks ask of the reader -----------------------------------------------------

// The reader as its bookmark part sees it; it lives inside that part, so never longer than the
// reader. Only PDF pages are served: an EPUB reader answers no page.
class BookViewController::Parts::BookmarkReader : public PageBookmarks::Reader
{
public:
    explicit BookmarkReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    QString bookMd5() const override { return m_reader.m_parts->book->notesMd5(); }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    int currentPdfPage() const override
    {
        // 0 means no page and cannot be mistaken for one, as the page numbers given out here start
        // at 1.
        return m_reader.isPdf() && !m_reader.m_parts->book->isEpub() ? m_reader.currPage() : 0;
    }
    // Finds the page from the window point, then keeps only the point's height on it; the
    // horizontal place comes from xFraction. Without an open PDF, a view or a page view the answer
    // is nullopt.
    std::optional<PageBookmarks::PagePoint> pagePointAt(
        const QPointF &windowPoint, double xFraction) const override
    {
        ui::View *view = m_reader.readerView();
        if (!m_reader.isPdf() || m_reader.m_parts->book->isEpub() || !view)
            return std::nullopt;
        // A null source view means that the point is in window coordinates.
        const QPointF inView = view->convertPointFrom(windowPoint, nullptr);
        std::shared_ptr<PDFPageScrollView> container;
        // With horizontal paging the current page is taken wherever the point lies.
        if (m_reader.pageLayout() == 1) {
            container = m_reader.currPageView();
        } else {
            // In the vertical layout the height alone picks the page. Probing at the middle lets a
            // point in the side margin still find it: with bounds from x 0 and 800 wide, the probe
            // is at x 400.
            const QRectF bounds = view->bounds();
            container = m_reader.currPageViewOfPoint(QPointF(bounds.x() + bounds.width() * 0.5, inView.y()));
        }
        PDFPageView *page = container ? container->imageView() : nullptr;
        if (!page)
            return std::nullopt;
        QPointF inPage = page->convertPointFrom(inView, view);
        const QRectF pageBounds = page->bounds();
        // 0 is the page's left edge and 1 its right: on a page view 600 wide starting at 0, a
        // fraction of 0.25 gives x 150.
        inPage.setX(pageBounds.x() + pageBounds.width() * xFraction);
        // The container index counts from 0, so the first page is returned as 1. The point is
        // converted last, because the fraction above is measured in the page view's own
        // coordinates.
        return PageBookmarks::PagePoint { int(container->index()) + 1, page->viewToCvt(inPage) };
    }
    std::shared_ptr<CvBookNote> notebookFocusNote() const override
    {
        // The host is optional: without a notebook pane there is simply no focus note.
        ReaderNotebookPane *notebook = m_reader.m_hosts.notebookPane;
        return notebook ? notebook->notebookVisibleFocusNote() : nullptr;
    }
    void focusNewNote(const std::shared_ptr<CvBookNote> &note) override
    {
        // A new note also triggers the upload check of the book's file. Passing false below leaves
        // the outline and the mind map where they are; the note line still follows.
        m_reader.m_parts->book->checkUploadLater();
        m_reader.setFocusNote(note, false);
    }
    const void *sender() const override { return static_cast<const void *>(&m_reader); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<PageBookmarks> BookViewController::Parts::makeBookmarks()
{
    return std::make_unique<PageBookmarks>(std::make_unique<BookmarkReader>(reader));
}
