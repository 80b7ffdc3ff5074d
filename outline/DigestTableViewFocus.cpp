// The outline's selection and focus: the multi-selection callbacks, row look-ups, and bringing a
// note asked for from elsewhere into view.
//
// Opening the ancestors of a folded note and dropping a focus subtree both change the store; each
// is saved before the rows are rebuilt (the focus drop as its own undo step). A focus subtree is
// dropped only for a note of the notebook shown: another notebook's note cannot appear here
// whatever the focus, so dropping it would only lose the user's focus.
#include "base/SenderKey.h"
#include "mindmap/MindMapNotifications.h"
#include "outline/DigestTableView.h"

#include "base/AppServices.h"
#include "base/views/StudyPaneQuestions.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "outline/DigestTableViewCell.h"
#include "outline/OutlineHost.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/PopupMenu.h"

namespace {

// The key in a notebook's options that holds the id of the note whose subtree is focused. An
// absent or empty value means no focus.
const QString kFocusNoteId = QStringLiteral("FocusNoteId");

} // namespace

// Searches the shown rows only, by id. A note that is folded away or filtered out gives -1 even
// though m_infoLstBack may hold it.
int DigestTableView::indexOfNote(const CvBookNote &note) const
{
    const QString id = note.noteid();
    for (int i = 0; i < m_infoLst.size(); ++i) {
        if (m_infoLst[i]->note && m_infoLst[i]->note->noteid() == id)
            return i;
    }
    return -1;
}

std::shared_ptr<CvBookNote> DigestTableView::prevNote(const CvBookNote &note) const
{
    const int i = indexOfNote(note);
    // The first row and a note that is not shown (index -1) both fail this test and give null.
    return i > 0 ? m_infoLst[i - 1]->note : nullptr;
}

std::shared_ptr<CvBookNote> DigestTableView::nextNote(const CvBookNote &note) const
{
    const int i = indexOfNote(note);
    // The test for i >= 0 is needed: -1 + 1 is a valid index, and a note that is not shown would
    // get the first row as its next.
    return i >= 0 && i + 1 < m_infoLst.size() ? m_infoLst[i + 1]->note : nullptr;
}

// Takes the first section that ends after the index, so empty sections are passed over. With
// offset and count 0/3, 3/0 and 3/4, index 3 gives section 2, and index 7 gives -1.
int DigestTableView::findSection(int index) const
{
    for (int s = 0; s < m_sectionLst.size(); ++s) {
        if (m_sectionLst[s].offset + m_sectionLst[s].count > index)
            return s;
    }
    return -1;
}

// Only the visible cells are refreshed, as the mark is drawn by cells and not kept in the rows.
void DigestTableView::updateSelStatus()
{
    for (ui::TableViewCell *cell : visibleCells()) {
        if (auto *digest = dynamic_cast<DigestTableViewCell *>(cell))
            digest->updateHit();
    }
}

void DigestTableView::tempDisableFocusScroll()
{
    m_disableFocusScroll = true;
    // Cancelling first makes each call start the full pause again, instead of letting an earlier
    // timer end it too soon.
    fnd::DelayedCalls::cancel(senderKey(this), QByteArrayLiteral("cancelDisableFocusScroll"), {});
    fnd::DelayedCalls::perform(senderKey(this), QByteArrayLiteral("cancelDisableFocusScroll"), {},
        kFocusScrollPauseMs, [this] { cancelDisableFocusScroll(); });
}

void DigestTableView::scrollViewWillBeginDragging(ui::ScrollView *)
{
    // While speech is running, focus requests would pull the list away from where the user drags
    // it, so their scrolling pauses for a while.
    if (const StudyPaneQuestions *host = StudyPaneQuestions::current(); host && host->speaking())
        tempDisableFocusScroll();
    ui::PopupMenu::dismissShownMenu(true);
    if (OutlineHost *host = m_host)
        host->dismissBookTips();
}

void DigestTableView::tellSelectionChanged(bool mapTakesIt)
{
    if (m_host)
        m_host->outlineSelectionChanged(mapTakesIt);
}

void DigestTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    if (!m_showHidden) {
        tellSelectionChanged(true);
    }
    const auto row = rowAt(indexPath);
    // The selection is remembered by note id, not by row position, which changes when rows are
    // folded or moved.
    if (row && row->note && !row->note->noteid().isEmpty())
        m_selNotes.insert(row->note->noteid());
    // In multi-selection the focus row follows the chosen row. With Shift the range is set from
    // the focus, and the table's own selection is then brought in line with it.
    if (isEditing()) {
        const bool shift = AppServices::current() && AppServices::current()->shiftPressed();
        setSelIndexPath(indexPath, true, shift);
        if (shift)
            syncMultiSelection();
    }
}

// Only the id is forgotten here; the focus row stays where it is.
void DigestTableView::didDeselectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    if (!m_showHidden) {
        tellSelectionChanged(true);
    }
    const auto row = rowAt(indexPath);
    if (row && row->note)
        m_selNotes.remove(row->note->noteid());
}

void DigestTableView::FocusNoteInDigestView(const std::shared_ptr<CvBookNote> &note)
{
    // A request for an outline that is not on screen is dropped before it can open folds or change
    // the focus subtree.
    if (!window() || !superview())
        return;
    FocusNoteInDigestView(note, false);
}

// Looks for the note among the shown rows, then under closed ancestors, then outside the focus
// subtree. The last two change the store, rebuild the rows and call this method again. inParent
// marks the call after opening ancestors: it skips both, so a note that still has no row cannot
// cause endless calls.
void DigestTableView::FocusNoteInDigestView(const std::shared_ptr<CvBookNote> &asked, bool inParent)
{
    if (m_currTopic.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    std::shared_ptr<CvBookNote> note = asked;
    // A grouped note is looked for through its leader. When the leader cannot be found, the note
    // itself is used.
    if (note && !note->groupnoteid().isEmpty()) {
        if (auto leader = tool->getNoteFromId(note->groupnoteid()))
            note = leader;
    }
    int found = note ? indexOfNote(*note) : -1;
    if (note && found < 0 && !inParent) {
        if (m_infoLstBack.isEmpty())
            loadBookNotes(nullptr, false);
        const QString id = note->noteid();
        std::shared_ptr<NoteInfo> row;
        for (const auto &r : std::as_const(m_infoLstBack)) {
            if (r->note && r->note->noteid() == id) {
                row = r;
                break;
            }
        }
        if (row) {
            EditCommit edit;
            // Only the ancestors are opened; the note keeps its own fold.
            for (auto parent = row->parentNote.lock(); parent; parent = parent->parentNote.lock())
                parent->note->setMindclose(false);
            edit.commit();
            loadBookNotes(nullptr, false);
            FocusNoteInDigestView(asked, true);
            return;
        }
        const auto topic = tool->getTopicFromId(m_currTopic);
        QVariantMap options = topic ? topic->options().value_or(QVariantMap {}) : QVariantMap {};
        const QString focusId = options.value(kFocusNoteId).toString();
        // The focus is left alone when the note is itself the focus or is hidden, besides the
        // notebook test. After the drop the id is empty, so the repeated call does not enter this
        // branch again.
        if (topic && !focusId.isEmpty() && focusId != id && !note->hidden()
            && note->topicid() == m_currTopic) {
            options.remove(kFocusNoteId);
            EditCommit edit(
                QStringLiteral("changeFocusNote"), { { QStringLiteral("topicid"), m_currTopic } });
            topic->setOptions(options);
            edit.commit();
            loadBookNotes(nullptr, false);
            armRefreshDB(kFocusRefreshDelayMs);
            fnd::NotificationCenter::defaultCenter().post(mindmap::kUpdateFromFocusChanged, senderKey(this));
            FocusNoteInDigestView(asked, false);
            return;
        }
    }
    if (found >= 0) {
        const int s = findSection(found);
        if (s >= 0) {
            // The section's offset turns the list index into a row: index 5 in a section starting
            // at 3 is row 2.
            m_selIndexPath = ui::IndexPath { s, found - m_sectionLst[s].offset };
            m_selectType = 1;
            // During the pause the row is still selected, but the list does not move.
            if (m_disableFocusScroll)
                selectRowAtIndexPath(*m_selIndexPath, false, ScrollPosition::None);
            else
                selectRowAtIndexPath(*m_selIndexPath, true, ScrollPosition::Middle);
        }
    }
    // Armed whether or not a row was found, so the cells' marks are refreshed in either case.
    fnd::DelayedCalls::perform(senderKey(this), QByteArrayLiteral("updateSelStatus"), {}, kSelStatusDelayMs,
        [this] { updateSelStatus(); });
}
