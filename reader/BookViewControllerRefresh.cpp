// The reader's refresh after store changes: the notes drawn on the visible pages follow the store
// when a note changes anywhere else (outline, mind map, note line, sync, undo, another reader).
// Changes announced by one of the reader's own views are skipped (it has redrawn already); changes
// from another reader reload once, 1 s after the last of a burst; the note line entries follow
// every change while the column shows. Also the small callbacks of the popover comment editor, the
// PDF preview and the progress display.
//
// EPUB pages carry no notes yet, so an EPUB book reloads nothing here (nor is its edit guard kept).
// Thread contract: main thread only; every delay is a delayed call against the reader, which the
// destructor cancels.
#include "reader/BookViewController.h"

#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/uikit/ProgressHud.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderPane.h"

#include <QSet>

namespace {

const QByteArray kRefreshHighlights = QByteArrayLiteral("RefreshHighlights");
// A reload after another reader's change waits for the burst to end.
constexpr int kOtherReaderReloadMs = 1000;
// After a note picture changed.
constexpr int kPictureReloadMs = 100;
constexpr double kNotelineDelay = 0.05;

// The addresses of the readers that exist now. Main thread only, as the readers. Never destroyed:
// a reader kept by a static (an unfinished animation) may die after the statics at exit.
QSet<const void *> &liveReaders()
{
    static auto *const readers = new QSet<const void *>;
    return *readers;
}

bool paneShowsNoteLine(const BookViewController &reader)
{
    const std::shared_ptr<ReaderPane> pane = reader.readerPane();
    return pane && pane->notemode() != 0;
}

const QVariantMap kNotesDirty { { QStringLiteral("NotesDirty"), true } };

// Depth first over the view tree below `view` (itself included), comparing addresses only.
bool treeHolds(const ui::View *view, const void *address)
{
    if (static_cast<const void *>(view) == address)
        return true;
    for (const ui::ViewPtr &sub : view->subviews())
        if (treeHolds(sub.get(), address))
            return true;
    return false;
}

} // namespace

std::shared_ptr<void> BookViewController::registerLiveReader(const BookViewController *reader)
{
    const void *address = reader;
    liveReaders().insert(address);
    return std::shared_ptr<void>(nullptr, [address](void *) { liveReaders().remove(address); });
}

bool BookViewController::isReader(const void *sender)
{
    return sender && liveReaders().contains(sender);
}

bool BookViewController::isOwnView(const void *sender) const
{
    const ui::View *root = readerView();
    return sender && root && treeHolds(root, sender);
}

void BookViewController::RefreshHighlights(const QVariant &)
{
    if (isPdf()) {
        const QString book = m_currBook ? m_currBook->md5real() : QString();
        for (const std::shared_ptr<PDFPageScrollView> &container : visiblePages()) {
            PDFPageView *page = container->imageView();
            if (!page)
                continue;
            page->setBookNotes(getBookNotes(book, m_currTopicId, int(container->index()) + 1));
            page->refreshUserLayer();
            page->refreshPaintViews();
        }
    }
    checkFocus();
}

void BookViewController::checkFocus()
{
    if (!isPdf() || !focusNote())
        return;
    for (const std::shared_ptr<PDFPageScrollView> &container : visiblePages()) {
        const PDFPageView *page = container->imageView();
        if (page && page->bookNotes().contains(focusNote()))
            return;
    }
    setPdfFocusNote(nullptr);
}

PDFPageView *BookViewController::getPageViewByNo(int pageNo) const
{
    for (const std::shared_ptr<PDFPageScrollView> &container : visiblePages()) {
        PDFPageView *page = container->imageView();
        if (page && page->pageNo() == pageNo)
            return page;
    }
    return nullptr;
}

void BookViewController::RefreshAfterDBChange(const fnd::Notification &notification)
{
    // The reader made this change itself and has redrawn: not even the note line moves.
    if (isOwnView(notification.sender()))
        return;
    // With only the notebook pane on screen the pages are rebuilt when the document shows again.
    if (studyDisplayMode() == StudyDisplayMode::NotebookOnly)
        m_layout->clearPages();
    const QString topicid = notification.value(QStringLiteral("topicid")).toString();
    if (topicid.isEmpty() || topicid == m_currTopicId)
        RefreshHighlights(QVariant());
    if (paneShowsNoteLine(*this))
        refreshNotelineAsync(kNotesDirty, kNotelineDelay);
}

void BookViewController::ReloadDigestNotes(const fnd::Notification &notification)
{
    // Only another reader's changes reload here; this reader redraws its own, and the rest of the
    // system announces its changes with RefreshAfterDBChange as well.
    const void *sender = notification.sender();
    if (sender != static_cast<const void *>(this) && isReader(sender)) {
        const auto note = notification.value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>();
        const QString topicid = note ? note->topicid() : QString();
        if (topicid.isEmpty() || topicid == m_currTopicId) {
            const void *self = this;
            fnd::DelayedCalls::cancel(self, kRefreshHighlights, QVariant());
            fnd::DelayedCalls::perform(self, kRefreshHighlights, QVariant(), kOtherReaderReloadMs,
                [this] { RefreshHighlights(QVariant()); });
        }
    }
    if (paneShowsNoteLine(*this))
        refreshNotelineAsync(kNotesDirty, kNotelineDelay);
}

void BookViewController::RefreshSearchResult(const fnd::Notification &)
{
    // Search hits are drawn in the pages' user layer.
    for (const std::shared_ptr<PDFPageScrollView> &container : visiblePages())
        if (PDFPageView *page = container->imageView())
            page->refreshUserLayer();
}

std::optional<QVariantList> BookViewController::pageRangeLst() const
{
    return std::nullopt;
}

void BookViewController::setCurrentNoteImage(const QImage &, const QString &, int)
{
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kRefreshHighlights, QVariant(),
        kPictureReloadMs, [this] { RefreshHighlights(QVariant()); });
}

void BookViewController::dismissReaderViewController(ui::ViewController *)
{
    if (presentedViewController())
        dismissViewController(true);
    tilePages();
    refreshNotelineAsync(QVariant(), kNotelineDelay);
}

void BookViewController::setHUD(std::shared_ptr<ui::ProgressHud> hud)
{
    if (hud == m_HUD)
        return;
    m_HUD = std::move(hud);
    if (!m_HUD)
        return;
    // The display may outlive the reader (its view holds it): the handler checks first.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_HUD->setWasHiddenHandler([weak](ui::ProgressHud &shown) {
        if (const auto self = weak.lock())
            static_cast<BookViewController *>(self.get())->hudWasHidden(shown);
    });
}

void BookViewController::hudWasHidden(ui::ProgressHud &hud)
{
    // Defensive: a display the reader has since replaced leaves the current one alone.
    if (m_HUD.get() != &hud)
        return;
    m_HUD->removeFromSuperview();
    m_HUD.reset();
}
