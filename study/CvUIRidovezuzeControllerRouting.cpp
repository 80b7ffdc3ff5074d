// The workspace on screen and the requests it routes: its save check and its once-a-second
// refresh of what follows the visible pane's state; requests to show or focus a note, which may
// change the display mode first; search texts, given to the list that shows; the refresh after an
// undo or redo.
#include "study/CvUIRidovezuzeController.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notebook/NotebookNotifications.h"
#include "notes/NoteEditView.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "review/CvUIHomeNotesController.h"
#include "study/CvUIDetailViewController.h"
#include "study/StudyNotifications.h"

#include <algorithm>

namespace {
// The first two names differ only by the closing colon and must stay distinct:
// startRefreshUndoRedo cancels by the first, and a shared name would let it drop a pending refresh
// after an undo.
const QByteArray kRefreshUndoRedo = "delayRefreshUndoRedo";
const QByteArray kRefreshAfterUndoRedo = "delayRefreshUndoRedo:";
const QByteArray kFocusInDigestView = "delayFocusInDigestView:";
const QByteArray kFocusNote = "delayFocusNote:";
constexpr int kRefreshUndoRedoMs = 1000;
constexpr int kAfterUndoRedoMs = 200;
// The least wait before a note is focused when the notebook fills the workspace, because the
// display mode changes first.
constexpr double kFocusInNotebookAloneSeconds = 1.0;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A negative delay counts as none, and the result is rounded to a whole millisecond: 0.25 gives
// 250, -1 gives 0.
int milliseconds(double seconds)
{
    return qRound(std::max(0.0, seconds) * 1000);
}
} // namespace

void CvUIRidovezuzeController::viewDidAppear(bool)
{
    m_saving->start();
    startRefreshUndoRedo();
}

// Stops the save check and the tick but no other delayed call: a focus or a refresh after an undo
// that is still pending runs even when the workspace has gone.
void CvUIRidovezuzeController::viewDidDisappear(bool)
{
    m_saving->stop();
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kRefreshUndoRedo, {});
}

// A chain of single delayed calls rather than a repeating timer. The pending call is cancelled
// first, so calling this again restarts the wait and leaves one chain, not two.
void CvUIRidovezuzeController::startRefreshUndoRedo()
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kRefreshUndoRedo, {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), kRefreshUndoRedo, {}, kRefreshUndoRedoMs, [this] {
            // The next tick is armed before the work is done, so if that work makes the workspace
            // disappear, viewDidDisappear finds a pending call to cancel and the chain ends.
            startRefreshUndoRedo();
            delayRefreshUndoRedo();
        });
}

void CvUIRidovezuzeController::delayRefreshUndoRedo()
{
    // Beside or instead of the document the notebook pane's undo and redo buttons follow what can
    // be undone; the speech bar's back and forward buttons what can be read. The mode underline
    // follows a review that started or ended in the note line.
    if (m_displayMode != StudyDisplayMode::DocumentOnly && fSearchViewController)
        fSearchViewController->updateButtonStatus();
    m_speechBar->refreshStepButtons();
    if (isViewLoaded())
        refreshDisplayModeFocus();
}

// ---- Routing ---------------------------------------------------------------------------------------

void CvUIRidovezuzeController::observeRouting()
{
    // Each request gets a handler that takes the notification's user info. The blocks hold a bare
    // `this`, so the registrations made under `self` must be gone before the controller is.
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    const auto on = [&](const QString &name, void (CvUIRidovezuzeController::*handler)(const QVariantMap &)) {
        center.addObserver(self, name, nullptr,
            [this, handler](const fnd::Notification &n) { (this->*handler)(n.userInfo()); });
    };
    on(notif::kOpenBookDigestView, &CvUIRidovezuzeController::OpenBookDigestView);
    on(notif::kActiveDigestNote, &CvUIRidovezuzeController::ActiveDigestNote);
    on(notif::kUpdateSearch, &CvUIRidovezuzeController::UpdateSearch);
    on(notif::kClearSearch, &CvUIRidovezuzeController::ClearSearch);
    on(notif::kRefreshAfterUndoRedo, &CvUIRidovezuzeController::RefreshAfterUndoRedo);
    // EscapeCommand takes no user info, so it does not fit the helper above and is registered by
    // hand.
    center.addObserver(
        self, notif::kEscapeCommand, nullptr, [this](const fnd::Notification &) { EscapeCommand(); });
    on(notif::kGoMindMap, &CvUIRidovezuzeController::GoMindMap);
    on(notif::kGoTableView, &CvUIRidovezuzeController::GoTableView);
    on(notif::kGoNotebook, &CvUIRidovezuzeController::GoNotebook);
}

void CvUIRidovezuzeController::OpenBookDigestView(const QVariantMap &info)
{
    // The board posted it itself (ActiveDigestNote): the panes act on it, the board does not.
    if (m_lockDisplayMode)
        return;
    // Missing entries read as an empty id, a delay of 0 and false flags, so a sender names only
    // what it needs.
    const QString noteid = info.value(key("noteid")).toString();
    const double delay = info.value(key("delay")).toDouble();
    if (m_displayMode == StudyDisplayMode::NotebookOnly) {
        bool bookPresent = false;
        if (!noteid.isEmpty()) {
            CvModelTool *tool = CvModelTool::sharedInstance();
            if (const std::shared_ptr<CvBookNote> note = tool->getNoteFromId(noteid))
                bookPresent = tool->hasBook(note->bookmd5());
            // A delay of 0.3 is raised to 1 second here, while one of 2 seconds stays. The note is
            // scheduled before the mode is set, and also when the mode then stays NotebookOnly.
            scheduleFocusInDigestView(noteid, std::max(delay, kFocusInNotebookAloneSeconds));
        }
        // Without "checkBook" the document is brought in regardless. With it, the workspace splits
        // only if the note exists and its book is present.
        const bool checkBook = info.value(key("checkBook")).toBool();
        setDisplayMode(
            bookPresent || !checkBook ? StudyDisplayMode::SideBySide : StudyDisplayMode::NotebookOnly);
        return;
    }
    // With the document already visible, a request without "focus" leaves the mode alone. One with
    // "focus" turns DocumentOnly into SideBySide before the note is scheduled.
    if (!info.value(key("focus")).toBool())
        return;
    if (m_displayMode != StudyDisplayMode::SideBySide)
        setDisplayMode(StudyDisplayMode::SideBySide);
    if (!noteid.isEmpty())
        scheduleFocusInDigestView(noteid, delay);
}

void CvUIRidovezuzeController::scheduleFocusInDigestView(const QString &noteid, double seconds)
{
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kFocusInDigestView, noteid,
        milliseconds(seconds), [this, noteid] { delayFocusInDigestView(noteid); });
}

// The note is looked up again by id when the delay ends, not held from the time of the request.
// The shared pointer in the user info keeps it alive while observers handle the post.
void CvUIRidovezuzeController::delayFocusInDigestView(const QString &noteid)
{
    // A note deleted meanwhile is not focused.
    const std::shared_ptr<CvBookNote> note = CvModelTool::sharedInstance()->getNoteFromId(noteid);
    if (!note)
        return;
    fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView,
        static_cast<const void *>(this), { { key("note"), QVariant::fromValue(note) } });
}

// Turns the request into an OpenBookDigestView post. The sender's entries are carried over in a
// copy, but "noselect" and "nomenu" are overwritten whatever it sent.
void CvUIRidovezuzeController::ActiveDigestNote(const QVariantMap &userInfo)
{
    QVariantMap info = userInfo;
    info.insert(key("noselect"), false);
    info.insert(key("nomenu"), true);
    if (const NoteEditView *card = openNoteEditor()) {
        info.insert(key("NoteClick"), true);
        if (card->hasNoteLine())
            info.insert(key("hasNoteLine"), m_detailController && m_detailController->notemode() != 0);
    }
    // The notebook pane alone shows notes: it answers the request itself.
    if (m_displayMode == StudyDisplayMode::NotebookOnly)
        return;
    // The lock covers just the handlers that run inside post(). Without it, a request carrying
    // "focus" would come back to OpenBookDigestView here and could change the display mode.
    m_lockDisplayMode = true;
    info.insert(key("lockDigestPos"), true);
    fnd::NotificationCenter::defaultCenter().post(
        notif::kOpenBookDigestView, static_cast<const void *>(this), info);
    m_lockDisplayMode = false;
}

void CvUIRidovezuzeController::GoMindMap(const QVariantMap &info)
{
    showInNotebookPane(info, &NoteSearchViewController::showMindMap);
}

void CvUIRidovezuzeController::GoTableView(const QVariantMap &info)
{
    showInNotebookPane(info, &NoteSearchViewController::showTableView);
}

void CvUIRidovezuzeController::GoNotebook(const QVariantMap &info)
{
    showInNotebookPane(info, &NoteSearchViewController::showNotebook);
}

// Common path of the three Go requests, which differ in the method they pass. A missing or empty
// "notes" entry still switches the view, with an empty list; DocumentOnly gives way to the
// notebook alone, not to a split.
void CvUIRidovezuzeController::showInNotebookPane(const QVariantMap &info,
    void (NoteSearchViewController::*show)(const QList<std::shared_ptr<CvBookNote>> &))
{
    // Entries that are no notes (a sender's mistake) are passed over.
    QList<std::shared_ptr<CvBookNote>> notes;
    for (const QVariant &value : info.value(key("notes")).toList())
        if (auto note = value.value<std::shared_ptr<CvBookNote>>())
            notes.append(std::move(note));
    if (m_displayMode == StudyDisplayMode::DocumentOnly)
        setDisplayMode(StudyDisplayMode::NotebookOnly);
    if (fSearchViewController)
        (fSearchViewController.get()->*show)(notes);
}

void CvUIRidovezuzeController::UpdateSearch(const QVariantMap &info)
{
    const QString text = info.value(key("text")).toString();
    // The library shows: its notes list searches.
    if (!isViewLoaded() || view()->isHidden()) {
        // The library's list is held weakly. If it is gone, the text is dropped, and the hidden
        // workspace is left untouched.
        if (const std::shared_ptr<CvUIHomeNotesController> list = m_homeNotesList.lock()) {
            list->setSearchText(text);
            list->loadNotes(text);
        }
        return;
    }
    if (m_displayMode == StudyDisplayMode::DocumentOnly)
        setDisplayMode(StudyDisplayMode::SideBySide);
    // loadNotes() takes no text here, unlike the library list's, so the text has to be set before
    // it.
    if (fSearchViewController) {
        fSearchViewController->setSearchText(text);
        fSearchViewController->loadNotes();
        fSearchViewController->clearCache();
    }
}

// Unlike UpdateSearch, this neither changes the display mode nor touches the library's list; with
// the workspace hidden it does nothing.
void CvUIRidovezuzeController::ClearSearch(const QVariantMap &)
{
    if (!isViewLoaded() || view()->isHidden() || !fSearchViewController)
        return;
    fSearchViewController->setSearchText(QString());
    fSearchViewController->loadNotes();
    fSearchViewController->clearCache();
}

// The user info is copied into the delayed call, since the notification is gone by the time it
// runs.
void CvUIRidovezuzeController::RefreshAfterUndoRedo(const QVariantMap &info)
{
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kRefreshAfterUndoRedo, {}, kAfterUndoRedoMs,
        [this, info] { delayRefreshUndoRedo(info); });
}

// Not the tick of the same name: this overload runs once for each undo or redo. It marks the
// notebook, tells the document side, then moves the notebook pane to the right notebook and note.
void CvUIRidovezuzeController::delayRefreshUndoRedo(const QVariantMap &info)
{
    const QString topicid = info.value(key("topicid")).toString();
    const QString noteid = info.value(key("noteid")).toString();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // An undo that removed the notebook leaves nothing to mark or to show.
    const bool topicExists = !topicid.isEmpty() && tool->getTopicFromId(topicid);
    if (topicExists)
        tool->setTopicDirty(topicid);
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // This controller hears its own post as well. With no "focus" entry and the mode not
    // NotebookOnly, its OpenBookDigestView returns without changing anything.
    if (m_displayMode != StudyDisplayMode::NotebookOnly)
        center.post(notif::kOpenBookDigestView, static_cast<const void *>(this),
            { { key("topicid"), topicid }, { key("noteid"), noteid }, { key("noselect"), false } });
    if (m_displayMode == StudyDisplayMode::DocumentOnly)
        return;
    // The pane is switched only when the undo touched another notebook than the one it shows. The
    // open map is closed while the old notebook is still current, and the view status is updated
    // last.
    if (fSearchViewController && topicExists && topicid != fSearchViewController->currTopic()) {
        fSearchViewController->closeMap();
        fSearchViewController->setCurrTopic(topicid);
        fSearchViewController->clearCache();
        fSearchViewController->updateViewStatus();
    }
    if (noteid.isEmpty() || !tool->getNoteFromId(noteid))
        return;
    // A second wait of 200 ms, so the note is focused about 400 ms after the notification, once
    // the pane has had time to switch.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kFocusNote, {}, kAfterUndoRedoMs,
        [this, noteid] { delayFocusInDigestView(noteid); });
}
