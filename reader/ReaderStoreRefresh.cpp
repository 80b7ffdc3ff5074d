#include "reader/ReaderStoreRefresh.h"

#include "base/views/StudyWorkspaceState.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/uikit/View.h"
#include "reader/PDFPageView.h"

#include <QSet>
#include <QVariant>

namespace {

const QByteArray kRefreshHighlights = QByteArrayLiteral("RefreshHighlights");
// A reload after another reader's change waits for the burst to end.
constexpr int kOtherReaderReloadMs = 1000;
// After a note picture changed.
constexpr int kPictureReloadMs = 100;

// The addresses of the readers that exist now. Main thread only, as the readers. Never destroyed:
// a reader kept by a static (an unfinished animation) may die after the statics at exit.
QSet<const void *> &liveReaders()
{
    static auto *const readers = new QSet<const void *>;
    return *readers;
}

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

// The reader registers as its refresh part is made and leaves the registry as it goes: the part
// lives exactly as long as its reader.
ReaderStoreRefresh::ReaderStoreRefresh(std::unique_ptr<Reader> reader, const void *readerTag)
    : m_reader(std::move(reader))
    , m_readerTag(readerTag)
{
    liveReaders().insert(m_readerTag);
}

ReaderStoreRefresh::~ReaderStoreRefresh()
{
    liveReaders().remove(m_readerTag);
}

bool ReaderStoreRefresh::isReader(const void *sender)
{
    return sender && liveReaders().contains(sender);
}

bool ReaderStoreRefresh::isOwnView(const void *sender) const
{
    const ui::View *root = m_reader->view();
    return sender && root && treeHolds(root, sender);
}

void ReaderStoreRefresh::RefreshHighlights()
{
    if (m_reader->showsPdf()) {
        for (const Page &page : m_reader->visiblePages()) {
            page.view->setBookNotes(m_reader->notesOfPage(page.number));
            page.view->refreshUserLayer();
            page.view->refreshPaintViews();
        }
    }
    checkFocus();
}

void ReaderStoreRefresh::checkFocus()
{
    const std::shared_ptr<CvBookNote> focus = m_reader->focusNote();
    if (!m_reader->showsPdf() || !focus)
        return;
    for (const Page &page : m_reader->visiblePages())
        if (page.view->bookNotes().contains(focus))
            return;
    m_reader->dropFocusNote();
}

void ReaderStoreRefresh::refreshShownNoteLine()
{
    if (m_reader->noteLineShown())
        m_reader->refreshNoteLineSoon();
}

void ReaderStoreRefresh::RefreshAfterDBChange(const fnd::Notification &notification)
{
    // The reader made this change itself and has redrawn: not even the note line moves.
    if (isOwnView(notification.sender()))
        return;
    // With only the notebook pane on screen the pages are rebuilt when the document shows again.
    if (m_reader->displayMode() == StudyDisplayMode::NotebookOnly)
        m_reader->clearPages();
    const QString topicid = StoreChange::from(notification.userInfo()).topicId;
    if (topicid.isEmpty() || topicid == m_reader->topicId())
        RefreshHighlights();
    refreshShownNoteLine();
}

void ReaderStoreRefresh::ReloadDigestNotes(const fnd::Notification &notification)
{
    // Only another reader's changes reload here; this reader redraws its own, and the rest of the
    // system announces its changes with RefreshAfterDBChange as well.
    const void *sender = notification.sender();
    if (sender != m_readerTag && isReader(sender)) {
        const auto note = notification.value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>();
        const QString topicid = note ? note->topicid() : QString();
        if (topicid.isEmpty() || topicid == m_reader->topicId()) {
            fnd::DelayedCalls::cancel(m_readerTag, kRefreshHighlights, QVariant());
            fnd::DelayedCalls::perform(m_readerTag, kRefreshHighlights, QVariant(), kOtherReaderReloadMs,
                [this] { RefreshHighlights(); });
        }
    }
    refreshShownNoteLine();
}

void ReaderStoreRefresh::RefreshSearchResult()
{
    // Search hits are drawn in the pages' user layer.
    for (const Page &page : m_reader->visiblePages())
        page.view->refreshUserLayer();
}

void ReaderStoreRefresh::reloadAfterPictureChange()
{
    fnd::DelayedCalls::perform(
        m_readerTag, kRefreshHighlights, QVariant(), kPictureReloadMs, [this] { RefreshHighlights(); });
}
