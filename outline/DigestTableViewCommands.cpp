// The outline's commands on the selected rows: delete, hide, recolour, copy to another notebook,
// group, merge, merge children and unmerge, and the table's popover slot.
//
// Each command that changes notes runs in one undo group and is on disk when it returns (the
// commit path); the refresh that makes the outline, the mind map and the note line redraw is
// posted on the next run-loop pass, outside the group. An empty selection does nothing and opens
// no group.
//
// Deleting asks first when two notes or more would go. Only the alert's confirming button deletes:
// Escape, a click outside or a window that closes under the alert keep every note.
#include "outline/DigestTableView.h"

#include "base/Localized.h"
#include "base/SenderKey.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/DeleteTreeAlert.h"
#include "base/views/StudyPaneQuestions.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NoteColorRequest.h"
#include "model/NoteTreeEdit.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Uuid.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

namespace {

// The two refreshes have separate keys, so re-arming the refresh of a named topic leaves a pending
// refresh of the shown topic in place, and the reverse.
const QByteArray kRefreshTopic = QByteArrayLiteral("delayRefreshDB:");
const QByteArray kRefreshShown = QByteArrayLiteral("delayRefreshDB");
const QByteArray kDelaySelChange = QByteArrayLiteral("delaySelChange");

// The variants hold shared pointers, so the notes stay alive as long as whoever receives the list
// keeps it.
QVariantList noteValues(const QList<std::shared_ptr<CvBookNote>> &notes)
{
    QVariantList values;
    for (const auto &note : notes)
        values.append(QVariant::fromValue(note));
    return values;
}

// Matches by noteid, not by pointer, so two objects standing for the same note count as one.
bool containsNote(const QList<std::shared_ptr<CvBookNote>> &notes, const QString &noteid)
{
    return std::any_of(notes.cbegin(), notes.cend(), [&](const auto &n) { return n->noteid() == noteid; });
}

} // namespace

// ---- The selection ------------------------------------------------------------------------------

QList<std::shared_ptr<CvBookNote>> DigestTableView::selectedNotes() const
{
    // Reads the table's selected rows whether or not it is editing, unlike
    // getNoteArrayInSelection(), which goes through selectionPaths(). Rows without a note are
    // skipped, so the result can be shorter than the list of paths.
    const QList<ui::IndexPath> paths = sortedIndexPathsForSelectedRows();
    QList<std::shared_ptr<CvBookNote>> notes;
    notes.reserve(paths.size());
    for (const ui::IndexPath &path : paths) {
        if (const auto row = rowAt(path); row && row->note)
            notes.append(row->note);
    }
    return notes;
}

// The same walk as selectedNotes() but with borrowed pointers: the rows own the notes, so the
// result must not be kept past a change to the rows.
QList<const CvBookNote *> DigestTableView::selectedRecords() const
{
    const QList<ui::IndexPath> paths = sortedIndexPathsForSelectedRows();
    QList<const CvBookNote *> notes;
    notes.reserve(paths.size());
    for (const ui::IndexPath &path : paths) {
        if (const NoteInfo *row = rowInfoAt(path); row && row->note)
            notes.append(row->note.get());
    }
    return notes;
}

// The rows a command acts on: while editing, the whole multiple selection; otherwise the single
// current row, or nothing when there is none.
QList<ui::IndexPath> DigestTableView::selectionPaths()
{
    if (isEditing())
        return sortedIndexPathsForSelectedRows();
    if (const auto path = selIndexPath())
        return { *path };
    return {};
}

QList<std::shared_ptr<CvBookNote>> DigestTableView::getNoteArrayInSelection()
{
    QList<std::shared_ptr<CvBookNote>> notes;
    for (const ui::IndexPath &path : selectionPaths()) {
        if (const auto row = rowAt(path); row && row->note)
            notes.append(row->note);
    }
    return notes;
}

// Drops a selected note that has a selected ancestor, so a command that works on whole trees meets
// it once. With A > B > C and A and C selected, the walk up from C passes B, finds A, and only A
// is returned.
QList<std::shared_ptr<CvBookNote>> DigestTableView::getTopNoteArrayInSelection()
{
    const QList<ui::IndexPath> paths = selectionPaths();
    // All ids are gathered before the second pass, so the answer does not depend on whether an
    // ancestor comes before or after its descendant in the paths.
    QSet<QString> selected;
    for (const ui::IndexPath &path : paths) {
        if (const auto row = rowAt(path); row && row->note)
            selected.insert(row->note->noteid());
    }
    QList<std::shared_ptr<CvBookNote>> top;
    for (const ui::IndexPath &path : paths) {
        const auto row = rowAt(path);
        if (!row || !row->note)
            continue;
        bool under = false;
        // Bounded by the row count: a hand-made model whose parents loop still ends.
        qsizetype steps = 0;
        for (auto parent = row->parentNote.lock(); parent && !under && steps < m_infoLstBack.size();
             parent = parent->parentNote.lock(), ++steps)
            under = parent->note && selected.contains(parent->note->noteid());
        if (!under)
            top.append(row->note);
    }
    return top;
}

// ---- Refreshes ------------------------------------------------------------------------------------

void DigestTableView::delayRefreshDB()
{
    EditCommit::tellPanes(
        StoreChange { StoreChange::Note | StoreChange::Tree, m_currTopic }, senderKey(this));
}

// Unlike the overload without arguments, this one names the topic it is given instead of
// m_currTopic and passes no sender key.
void DigestTableView::delayRefreshDB(const QString &topicid)
{
    EditCommit::tellPanes(StoreChange { StoreChange::Note | StoreChange::Tree, topicid }, nullptr);
}

// Cancelling before scheduling restarts the wait, so several calls within delayMs end in one
// refresh, counted from the last call.
void DigestTableView::armRefreshDB(int delayMs)
{
    fnd::DelayedCalls::cancel(senderKey(this), kRefreshShown, {});
    fnd::DelayedCalls::perform(senderKey(this), kRefreshShown, {}, delayMs, [this] { delayRefreshDB(); });
}

// The topic id goes into the cancel as well as the schedule, so repeated edits to one topic
// collapse into one refresh while another topic's pending refresh stays. The id is captured by
// value because the call runs after this method has returned.
void DigestTableView::armRefreshTopic(const QString &topicid)
{
    fnd::DelayedCalls::cancel(senderKey(this), kRefreshTopic, topicid);
    fnd::DelayedCalls::perform(
        senderKey(this), kRefreshTopic, topicid, 0, [this, topicid] { delayRefreshDB(topicid); });
}

// Restarts the timer on every call, so a burst of selection changes leads to one delaySelChange()
// after kSelChangeDelayMs.
void DigestTableView::armSelChange()
{
    fnd::DelayedCalls::cancel(senderKey(this), kDelaySelChange, {});
    fnd::DelayedCalls::perform(
        senderKey(this), kDelaySelChange, {}, kSelChangeDelayMs, [this] { delaySelChange(); });
}

// ---- Delete -------------------------------------------------------------------------------------

QString DigestTableView::authorForWriting() const
{
    // An empty result means no restriction by author: the delete commands then accept any note. A
    // name comes back only when a study pane is current, it has a topic, and that topic has a
    // forumid; single-note deletion is then limited to notes that carry this author or none.
    const StudyPaneQuestions *host = StudyPaneQuestions::current();
    if (!host)
        return {};
    const QString topicid = host->currTopicId();
    if (topicid.isEmpty())
        return {};
    const QVariantMap info
        = CvModelTool::sharedInstance()->getTopicInfoFromId(topicid, { QStringLiteral("forumid") });
    if (info.value(QStringLiteral("forumid")).toString().isEmpty())
        return {};
    return host->currentUser();
}

void DigestTableView::confirmDelete(int count, std::function<void()> confirmed)
{
    // m_deleteAlert is the view's slot for the alert, handed over along with the callback that
    // does the actual deletion.
    confirmTreeDelete(window(), count, std::move(confirmed), m_deleteAlert);
}

void DigestTableView::deleteLine(const QString &noteid)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto note = tool->getNoteFromId(noteid);
    if (!note) {
        removePopover();
        return;
    }
    // A note with mindclose() set goes with its whole subtree; otherwise only the note goes and
    // its children are kept. The choice is made here and captured, so the deletion matches the
    // count the user was asked about.
    const bool tree = note->mindclose();
    const qsizetype count = tree ? tool->getAllChildnotesOfNote(note).size() : 1;
    // The callback may run well after this method, so it captures the id and looks the note up
    // again. A note that has gone in the meantime ends it before any undo group is opened.
    auto remove = [this, noteid, tree] {
        CvModelTool *tool = CvModelTool::sharedInstance();
        const auto note = tool->getNoteFromId(noteid);
        if (!note)
            return;
        // Read before the deletion, because the hashtag cleanup and the announcement below still
        // need the topic once the note is gone.
        const QString topicid = note->topicid();
        const QString author = authorForWriting();
        EditCommit edit(QStringLiteral("deleteNoteTree"),
            { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), topicid } });
        if (tree)
            tool->deleteBookNoteTree(noteid, author);
        else if (author.isEmpty() || note->author().isEmpty() || note->author() == author)
            tool->deleteBookNoteKeepingChildren(note);
        tool->clearHashtagsOfTopic(topicid);
        // Rebuilt inside the step: the build's repair of the root list goes back with the undo.
        loadBookNotes(nullptr, false);
        // The change is registered on the edit before commit(), unlike in the multi-note deletes,
        // which commit first and then arm a topic refresh.
        edit.announce({ StoreChange::Notebook | StoreChange::Tree, topicid }, senderKey(this));
        edit.commit();
    };
    if (count >= 2)
        confirmDelete(int(count), remove);
    else
        remove();
    removePopover();
}

void DigestTableView::deleteNotes(const QList<std::shared_ptr<CvBookNote>> &notes, bool autoDeleteTree)
{
    if (notes.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Ids are collected up front and each is looked up again in the loop, since one deletion can
    // remove notes that come later in the list.
    QStringList ids;
    for (const auto &note : notes)
        ids.append(note->noteid());
    // The first note's topic stands for the whole selection: it names the undo step, the hashtag
    // cleanup and the refresh.
    const QString topicid = notes.first()->topicid();
    const QString author = authorForWriting();
    EditCommit edit(QStringLiteral("deleteMultiNotes"), { { QStringLiteral("topicid"), topicid } });
    for (const QString &id : std::as_const(ids)) {
        // An earlier note's subtree may have taken this one already.
        const auto note = tool->getNoteFromId(id);
        if (!note)
            continue;
        // With autoDeleteTree off, even a note with mindclose() set is removed alone and its
        // children are kept. The author test applies to this single-note path; the tree path hands
        // the author to the model instead.
        if (autoDeleteTree && note->mindclose())
            tool->deleteBookNoteTree(id, author);
        else if (author.isEmpty() || note->author().isEmpty() || note->author() == author)
            tool->deleteBookNoteKeepingChildren(note);
    }
    tool->clearHashtagsOfTopic(topicid);
    edit.commit();
    armRefreshTopic(topicid);
}

void DigestTableView::deleteMultiCard(bool autoDeleteTree)
{
    const QList<std::shared_ptr<CvBookNote>> notes = getNoteArrayInSelection();
    if (notes.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Counts what would go, not what is selected. One note with mindclose() set whose tree lists 4
    // ids plus one ordinary note gives 4 + 1 = 5, so the alert says 5. A sum of 1 deletes at once.
    qsizetype sum = 0;
    for (const auto &note : notes)
        sum += autoDeleteTree && note->mindclose() ? tool->getAllChildnotesOfNote(note).size() : 1;
    if (sum < 2) {
        deleteNotes(notes, autoDeleteTree);
        return;
    }
    // The list is captured by value, so confirming deletes the notes that were selected when the
    // question was asked, even if the selection has changed since.
    confirmDelete(int(sum), [this, notes, autoDeleteTree] { deleteNotes(notes, autoDeleteTree); });
}

void DigestTableView::deleteMultiTree()
{
    // Using the top notes means a selected note inside another selected note's tree is not deleted
    // a second time.
    const QList<std::shared_ptr<CvBookNote>> top = getTopNoteArrayInSelection();
    if (top.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString topicid = top.first()->topicid();
    const QString author = authorForWriting();
    EditCommit edit(QStringLiteral("deleteMultiNotes"), { { QStringLiteral("topicid"), topicid } });
    for (const auto &note : top)
        tool->deleteBookNoteTree(note->noteid(), author);
    tool->clearHashtagsOfTopic(topicid);
    edit.commit();
    armRefreshTopic(topicid);
}

// Both actions capture this view, so the menu must not be used after the view is gone. The
// selection is read when an item is chosen, not when the menu is built.
std::shared_ptr<ui::PopupMenu> DigestTableView::createDeleteMenu()
{
    return std::make_shared<ui::PopupMenu>(QList<ui::PopupMenu::Item> {
        ui::PopupMenu::Item(localized("Delete card"), [this] { deleteMultiCard(); }),
        ui::PopupMenu::Item(localized("Delete tree"), [this] { deleteMultiTree(); }) });
}

// ---- Hide, colour, copy -------------------------------------------------------------------------

void DigestTableView::multiHide()
{
    const QList<std::shared_ptr<CvBookNote>> top = getTopNoteArrayInSelection();
    if (top.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString topicid = top.first()->topicid();
    EditCommit edit(QStringLiteral("hideMultiNotes"), { { QStringLiteral("topicid"), topicid } });
    // Taken once, so every note hidden by this command gets the same note_date.
    const QDateTime now = fnd::Clock::now();
    for (const auto &note : top) {
        for (const auto &each : tool->getNotesFromIds(tool->getAllChildnotesOfNote(note))) {
            each->setHidden(true);
            each->setNote_date(now);
        }
    }
    edit.commit();
    armRefreshTopic(topicid);
}

void DigestTableView::multiColor(ui::View *sender)
{
    const QRectF rect = sender ? sender->convertRectTo(sender->bounds(), nullptr) : QRectF();
    fnd::NotificationCenter::defaultCenter().post(notif::kChangeNoteColor, senderKey(this),
        NoteColorRequest { .notes = selectedNotes(), .rect = rect, .view = window() }.toMap());
}

void DigestTableView::multiCopyTo(ui::View *sender)
{
    const QList<std::shared_ptr<CvBookNote>> top = getTopNoteArrayInSelection();
    if (top.isEmpty())
        return;
    // Without a sender the rectangle is empty, and the host still receives the request.
    const QRectF rect = sender ? sender->convertRectTo(sender->bounds(), nullptr) : QRectF();
    if (StudyPaneQuestions *host = StudyPaneQuestions::current())
        host->selectTopicOnRect(rect, m_currTopic, noteValues(top));
}

// ---- Group and merge ------------------------------------------------------------------------------

void DigestTableView::multiGroup(bool merge)
{
    QList<std::shared_ptr<CvBookNote>> notes = getTopNoteArrayInSelection();
    if (notes.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvBookNote> first = notes.first();
    // Noted before anything moves: the loop further down takes the first note away from this
    // parent, and the new note's place is derived from it.
    const std::shared_ptr<CvBookNote> firstParent = first->parentNote();
    // Tells whether all the top notes share one parent. A1 and A2 under A give true, A1 and B1
    // under different parents give false. A single note leaves it true, because the first note is
    // not compared with itself.
    bool sameParent = true;
    for (const auto &note : std::as_const(notes)) {
        const auto parent = note->parentNote();
        if (note != first && (!parent || !firstParent || parent->noteid() != firstParent->noteid()))
            sameParent = false;
    }
    const QString topicid = first->topicid();
    const QString noteid = fnd::Uuid::createString();
    EditCommit edit(QStringLiteral("groupMultiNotes"), { { QStringLiteral("topicid"), topicid } });
    // Runs after sameParent is settled, so nested notes, whose parents naturally differ, cannot
    // change where the new note goes. The containsNote() test keeps a note from being linked
    // twice.
    if (merge) {
        // Every selected note is merged, the ones under a selected note too.
        for (const auto &note : selectedNotes()) {
            if (!containsNote(notes, note->noteid()))
                notes.append(note);
        }
    }
    const auto made = tool->makeNote(noteid, m_currTopic, m_currBook);
    if (!made)
        return;
    made->setStartpage(0);
    made->setEndpage(0);
    made->setHighlight_style(first->highlight_style());
    if (!merge)
        made->setNotetitle(QStringLiteral("Group"));
    edit.markTopicDirty(m_currTopic);
    // Places the new note while the first one is still in its old position. With a shared parent
    // it goes into that parent, with the first note as reference; when the first note has no
    // parent, links naming it are switched to the new id. With differing parents neither branch
    // runs and the note stays where makeNote() left it.
    if (firstParent && sameParent)
        NoteTreeEdit::move(made, *firstParent, first, &edit);
    else if (!firstParent)
        tool->replaceAllMindLinkers(first->noteid(), noteid);
    for (const auto &note : std::as_const(notes)) {
        // Merging takes a note out of its parent and links it into the new note as a part;
        // grouping keeps it a separate note and makes it a child of the new one.
        if (merge) {
            NoteTreeEdit::detach(note, &edit);
            made->addNoteLink(note);
        } else {
            NoteTreeEdit::move(note, *made, nullptr, &edit);
        }
    }
    if (made->qaPartCount() > 1)
        tool->checkStudyOfNote(noteid, topicid);
    // Rebuilt inside the step: the build's repair of the root list goes back with the undo.
    loadBookNotes(made, false);
    edit.commit();
    armSelChange();
    EditCommit::tellPanes(
        StoreChange { StoreChange::Notebook | StoreChange::Tree, topicid }, senderKey(this));
}

// The outline is a flat list, so a row has a shown child exactly when the next row is deeper.
// Levels 1, 2 give true and 2, 2 give false; the last row has no next one and gives false. The
// section offset turns the path into a list index: offset 10 and row 3 give index 13.
bool DigestTableView::canMergeChildren()
{
    const auto path = selIndexPath();
    if (!path)
        return false;
    const int index = m_sectionLst[path->section].offset + path->row;
    return index + 1 < m_infoLst.size() && m_infoLst[index + 1]->level > m_infoLst[index]->level;
}

void DigestTableView::mergeChildren()
{
    const auto path = selIndexPath();
    const auto row = path ? rowAt(*path) : nullptr;
    if (!row || !row->note)
        return;
    EditCommit::save();
    CvModelTool *tool = CvModelTool::sharedInstance();
    const std::shared_ptr<CvBookNote> note = row->note;
    const QString topicid = note->topicid();
    QStringList ids = tool->getAllChildnotesOfNote(note);
    // The note's own id is taken out, otherwise it would be detached from its parent and linked to
    // itself.
    ids.removeAll(note->noteid());
    const QList<std::shared_ptr<CvBookNote>> descendants = tool->getNotesFromIds(ids);
    EditCommit edit(QStringLiteral("mergeChildren"), { { QStringLiteral("topicid"), topicid } });
    // In outline order: every descendant leaves its parent first, so no list still names a member.
    QList<std::shared_ptr<CvBookNote>> ordered;
    // Sorts the fetched notes back into the order of ids, so the parts are linked in that order
    // whatever order the lookup returned. Ids without a fetched note simply drop out.
    for (const QString &id : std::as_const(ids)) {
        for (const auto &each : descendants) {
            if (each->noteid() == id)
                ordered.append(each);
        }
    }
    for (const auto &each : std::as_const(ordered))
        NoteTreeEdit::detach(each, &edit);
    for (const auto &each : std::as_const(ordered))
        note->addNoteLink(each);
    if (note->qaPartCount() > 1)
        tool->checkStudyOfNote(note->noteid(), topicid);
    loadBookNotes(note, false);
    edit.commit();
    armSelChange();
    EditCommit::tellPanes(StoreChange { StoreChange::Note | StoreChange::Tree, topicid }, senderKey(this));
}

void DigestTableView::unmerge()
{
    const auto path = selIndexPath();
    const auto row = path ? rowAt(*path) : nullptr;
    if (!row || !row->note)
        return;
    EditCommit::save();
    const std::shared_ptr<CvBookNote> note = row->note;
    const QString topicid = note->topicid();
    EditCommit edit(QStringLiteral("unmergeNote"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), topicid } });
    note->unmergeAllNoteLinks();
    edit.commit();
    delayRefreshDB(topicid);
}

// ---- The popover slot -----------------------------------------------------------------------------

std::shared_ptr<CvUIPopoverController> DigestTableView::createPopover(
    const std::shared_ptr<ui::ViewController> &content)
{
    // Clearing the slot first means the view holds at most one popover, and the old one is
    // dismissed before the new one takes its place.
    removePopover();
    m_popover = std::make_shared<CvUIPopoverController>(content);
    m_popover->setDelegate(this);
    return m_popover;
}

void DigestTableView::removePopover()
{
    if (!m_popover)
        return;
    // Moving the pointer out empties the slot before the dismissal, so code reached from there
    // sees no popover, while the local copy keeps the object alive until the end. Clearing the
    // delegate keeps this dismissal from reporting back to the view.
    const std::shared_ptr<CvUIPopoverController> popover = std::move(m_popover);
    popover->setDelegate(nullptr);
    popover->dismissPopoverAnimated(false);
}

void DigestTableView::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    // The identity test makes a report from an earlier popover leave a newer one alone. The
    // release is put off because the popover is still calling this method, and dropping the last
    // reference here would destroy it during its own call.
    if (m_popover.get() == &popover)
        CvUIPopoverController::releaseLater(std::move(m_popover));
}
