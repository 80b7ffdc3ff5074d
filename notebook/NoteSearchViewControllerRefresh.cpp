// The notebook pane following store changes: the undo and redo buttons, the focus bar, the
// hidden-notes button with its one-time hint, and the outline and the map reloaded 0.1 s later,
// except the view that made the change. Reloads are aimed at the views themselves, so a burst of
// notices coalesces into one reload of each, and cancelling the pane's own steps leaves them.
#include "notebook/NoteSearchViewController.h"

#include "base/views/JDFTooltipView.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "notebook/NotebookPaneHost.h"
#include "notes/comments/CommentsNotifications.h"
#include "outline/DigestTableView.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"

#include <QCoreApplication>

namespace {

// Set once the hint has been shown and kept in the user defaults, so it does not come back at the
// next launch.
const QString kHiddenNotesPromptedKey = QStringLiteral("corvane_hiddenotes_prompted");
constexpr int kArrowUp = 0;
// The steps of opening a note: the reader's page, then the card or the map.
constexpr int kOpenStepMs = 200;
constexpr int kNoteLineRefreshMs = 200;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Whether `object` (a notice's poster) is `view` or a view inside it. Only pointers are compared.
bool postedFrom(const void *object, const ui::View *view)
{
    if (!object || !view)
        return false;
    if (object == static_cast<const void *>(view))
        return true;
    for (const ui::ViewPtr &sub : view->subviews()) {
        if (postedFrom(object, sub.get()))
            return true;
    }
    return false;
}

} // namespace

// Tells which view made the change, so that it is not reloaded over its own work. A null poster,
// or one outside both views, gives 0 and both are reloaded.
int NoteSearchViewController::refreshFlags(const void *poster) const
{
    int flags = 0;
    if (postedFrom(poster, m_noteTableView.get()))
        flags |= kRefreshSkipsOutline;
    if (postedFrom(poster, m_noteMindMap.get()))
        flags |= kRefreshSkipsMap;
    return flags;
}

// Without a host both buttons are disabled.
void NoteSearchViewController::updateUndoButtons()
{
    if (!isViewLoaded())
        return;
    NotebookPaneHost *host = m_host;
    m_views.undoBtn->setEnabled(host && host->canUndo());
    m_views.redoBtn->setEnabled(host && host->canRedo());
}

// The undo buttons are updated for a change in whichever notebook, before the check that drops
// other notebooks' changes. What follows concerns only the one shown.
void NoteSearchViewController::RefreshAfterDBChange(const fnd::Notification &notice)
{
    updateUndoButtons();
    const int flags = refreshFlags(notice.sender());
    const StoreChange change = StoreChange::from(notice.userInfo());
    // A change without a topic id is taken to concern every notebook, so it refreshes this one
    // too.
    if (!change.topicId.isEmpty() && change.topicId != m_currTopic)
        return;
    updateFromFocusChanged();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Without a store or a current notebook the count is 0, which hides the button.
    const int hidden = tool && !m_currTopic.isEmpty() ? tool->getHiddenNoteCountOfTopic(m_currTopic) : 0;
    setHiddenNotesBtnHidden(hidden == 0);
    refreshMap(change.note, change.noUpdate, flags);
}

// Stricter than RefreshAfterDBChange: a notice without a note, or with a note of another notebook,
// reloads nothing. It also leaves the focus bar and the hidden-notes button alone.
void NoteSearchViewController::ReloadDigestNotes(const fnd::Notification &notice)
{
    updateUndoButtons();
    const int flags = refreshFlags(notice.sender());
    const auto note = notice.userInfo().value(QStringLiteral("note")).value<std::shared_ptr<CvBookNote>>();
    if (!note || note->topicid() != m_currTopic)
        return;
    refreshMap(note, notice.userInfo().value(QStringLiteral("noupdate")).toBool(), flags);
}

// The cache is cleared at once, while the reloads wait. Pending calls are told apart by target,
// name and argument, so cancelling before scheduling restarts the wait and leaves a single call.
// The outline's calls carry the note's id: two changes to note A and one to note B within the
// delay give one reload for A and one for B. The map's carry none, so it reloads once.
void NoteSearchViewController::refreshMap(const std::shared_ptr<CvBookNote> &note, bool noupdate, int flags)
{
    clearCache();
    const int delay = m_style.reloadMs;
    if (!(flags & kRefreshSkipsOutline) && m_noteTableView) {
        // One reload per note argument: the same argument replaces the pending one.
        const QVariant argument = note ? QVariant(note->noteid()) : QVariant();
        const void *outline = static_cast<const void *>(m_noteTableView.get());
        // The call is filed under the view, not the pane, so the pane may be gone or have replaced
        // its view when it fires. The weak pointer makes it do nothing then, and keeps it from
        // prolonging the view's life.
        const std::weak_ptr<DigestTableView> weak = m_noteTableView;
        // With noupdate the outline still reloads, but is given no note; the pending call stays
        // filed under the note's id all the same.
        const std::shared_ptr<CvBookNote> select = noupdate ? nullptr : note;
        fnd::DelayedCalls::cancel(outline, "loadBookNotes", argument);
        fnd::DelayedCalls::perform(outline, "loadBookNotes", argument, delay, [weak, select] {
            if (const auto table = weak.lock())
                table->loadBookNotes(select);
        });
    }
    if (!(flags & kRefreshSkipsMap) && m_noteMindMap) {
        const void *map = static_cast<const void *>(m_noteMindMap.get());
        const std::weak_ptr<MindMapScrollView> weak = m_noteMindMap;
        fnd::DelayedCalls::cancel(map, "refreshFromDB", {});
        fnd::DelayedCalls::perform(map, "refreshFromDB", {}, delay, [weak] {
            if (const auto scroll = weak.lock())
                scroll->refreshFromDB();
        });
        // Bringing the changed note into view is a separate step with its own delay, filed under
        // the pane, so cancelling the pane's steps drops it while the reload stays. It is skipped
        // together with the reload when the map itself made the change.
        if (note && !noupdate) {
            const void *self = static_cast<const void *>(this);
            fnd::DelayedCalls::cancel(self, "updateMindMapPos", {});
            // Replaced and not added to, so after a burst the map goes to the last note only.
            m_updateMindMapNotes = { note };
            fnd::DelayedCalls::perform(self, "updateMindMapPos", {}, m_style.restorePosMs, [this] {
                if (m_noteMindMap)
                    m_noteMindMap->zoomSelectionSet(m_updateMindMapNotes);
            });
        }
    }
}

// Redraws what is already loaded, without reading the notes from the store again. On the map the
// badges are refreshed before the tiles, so that the tiles are drawn with the new ones.
void NoteSearchViewController::refreshUserGroupDisplay()
{
    if (m_noteTableView)
        m_noteTableView->reloadData();
    if (MindMapCanvas *canvas = mindmapView()) {
        for (const std::shared_ptr<MindMapNote> &node : canvas->notes())
            node->refreshBadge();
        canvas->refreshTiles();
    }
    NotebookPaneHost *host = m_host;
    if (host && host->noteLineShown())
        host->refreshNoteLine(kNoteLineRefreshMs);
}

// Does nothing when the state is unchanged, which matters because each store change calls it. The
// hint appears only when the button goes from hidden to shown and the stored flag is not yet set.
void NoteSearchViewController::setHiddenNotesBtnHidden(bool hidden)
{
    if (!isViewLoaded())
        return;
    ui::Button &button = *m_views.hiddenNotesBtn;
    if (button.isHidden() == hidden)
        return;
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    if (!hidden && !defaults.boolForKey(kHiddenNotesPromptedKey)) {
        // m_bookToolTip holds a single tip, so an earlier one is dismissed before it is replaced.
        dismissBookTips();
        auto tip = std::make_shared<JDFTooltipView>(&button, view(),
            QCoreApplication::translate("Localizable", "View the hidden notes here"), kArrowUp,
            m_style.hintWidth);
        tip->setTooltipBackgroundColour(QColor(0, 122, 255));
        tip->setTextColour(Qt::white);
        tip->setDismissOnTouch(true);
        tip->show();
        m_bookToolTip = tip;
        defaults.setBool(true, kHiddenNotesPromptedKey);
    }
    button.setHidden(hidden);
}

// ---- Opening a note -----------------------------------------------------------------------------

void NoteSearchViewController::OpenBookDigestView(const fnd::Notification &notice)
{
    const QVariantMap info = notice.userInfo();
    const QString noteid = info.value(key("noteid")).toString();
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvBookNote> note
        = tool && !noteid.isEmpty() ? tool->getNoteFromId(noteid) : nullptr;
    const NotebookPaneHost *host = m_host;
    // While the reader is still loading the note's page, opening is put off once by 200 ms and
    // then goes ahead without asking again. A second request within that time replaces the first.
    if (note && host && host->readerIsLoadingPage(note->startpage().toInt())) {
        const void *self = static_cast<const void *>(this);
        fnd::DelayedCalls::cancel(self, "delayOpenWithNote", {});
        fnd::DelayedCalls::perform(
            self, "delayOpenWithNote", {}, kOpenStepMs, [this, info] { delayOpenWithNote(info); });
        return;
    }
    // An unknown note id also comes this way: the link notice is still posted, and delayOpenNote
    // is where it stops.
    delayOpenWithNote(info);
}

// Moves the reader first and opens the card or the map 200 ms later, so a request that had to wait
// for its page takes about 400 ms in all. A newer request replaces the pending second step.
void NoteSearchViewController::delayOpenWithNote(const QVariantMap &info)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = static_cast<const void *>(this);
    center.post(notif::kOpenLinkWithNote, self, info);
    center.post(notif::kDismissSummary, self);
    fnd::DelayedCalls::cancel(self, "delayOpenNote", {});
    fnd::DelayedCalls::perform(self, "delayOpenNote", {}, kOpenStepMs, [this, info] { delayOpenNote(info); });
}

// Looks the note up again by id and does not carry the object across the delay. The MindMap entry
// wins over NoteClick; with neither set, nothing more opens.
void NoteSearchViewController::delayOpenNote(const QVariantMap &info)
{
    const QString noteid = info.value(key("noteid")).toString();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The note may have gone in the 0.2 s: nothing opens then.
    const std::shared_ptr<CvBookNote> note
        = tool && !noteid.isEmpty() ? tool->getNoteFromId(noteid) : nullptr;
    if (!note)
        return;
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = static_cast<const void *>(this);
    if (info.value(key("MindMap")).toBool()) {
        center.post(
            notif::kGoMindMap, self, { { key("notes"), QVariantList { QVariant::fromValue(note) } } });
        return;
    }
    // Missing flags become false through toBool(), but lockDigestPos is handed on as it came, so a
    // receiver can get an invalid value for it.
    if (info.value(key("NoteClick")).toBool())
        center.post(notif::kPopupEditNote, self,
            { { key("note"), QVariant::fromValue(note) },
                { key("hasNoteLine"), info.value(key("hasNoteLine")).toBool() },
                { key("FromNotebook"), info.value(key("FromNotebook")).toBool() },
                { key("lockDigestPos"), info.value(key("lockDigestPos")) } });
}

// The position is saved here because the system may end an app in the background without a further
// call.
void NoteSearchViewController::applicationWillResignActive()
{
    saveScrollPos();
    clearCache();
}
