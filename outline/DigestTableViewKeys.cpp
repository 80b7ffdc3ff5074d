// The outline's keys and menu commands: which command names it claims now (the menu bar enables
// an item from the same answer) and what each does: copy, cut and copy link of the selected notes,
// paste into the focus row or a new last row, the two sorts, folding, indenting, new sibling rows,
// the focus row's commands, and the arrow and page keys with their Shift ranges.
//
// A key arrives as a command name (the root's translation of a key, or a menu item's command, with
// flags 0) or as an arrow input with the raw modifier flags. canProcessKeyDown tests the commands
// in a fixed order and answers for the first that holds; keyDown carries out every command that
// matches (an arrow may turn into another arrow on the way).
//
// Conditions, named as in the table of commands:
//   A  a row target: the focus row outside multi-selection, or a selected row inside it;
//   N  the note line is not reviewing flashcards;
//   R  a row command may run: N, no card editor commenting, no comment popover editing, a focus
//      row, and no row command or new sibling in its 0.4 s lock (so key repeat makes one row).
// Rows carry a tree only in tree mode with a notebook: elsewhere Tab, Shift+Tab and Return are
// not claimed, so the keys fall to the next pane.
#include "outline/DigestTableView.h"

#include "base/SenderKey.h"
#include "base/views/StudyPaneQuestions.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/comments/NotePopoverEditor.h"
#include "outline/DigestTableViewCell.h"
#include "outline/OutlineHost.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/PopupMenu.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Names the timer that ends the lock, so that takeSiblingLock can replace a pending one.
const QByteArray kCancelLockSibling = QByteArrayLiteral("delayCancelLockSibling");

bool is(const QString &key, const char *name)
{
    return key == QLatin1String(name);
}

// Left and right count as arrows here, but arrowKey uses them to move by a page.
bool isArrow(const QString &key)
{
    return key == ui::KeyCommand::kInputLeftArrow || key == ui::KeyCommand::kInputRightArrow
        || key == ui::KeyCommand::kInputUpArrow || key == ui::KeyCommand::kInputDownArrow;
}

// The commands that rowCommand passes on to the focus row's cell. A name added here is claimed
// under condition R and reaches the cell's doCommand.
bool isRowCommand(const QString &key)
{
    static const QStringList commands { QStringLiteral("EditCloneNote"), QStringLiteral("EditTagNote"),
        QStringLiteral("EditColorNote"), QStringLiteral("EditAddTitle"), QStringLiteral("EditAddText"),
        QStringLiteral("EditAddPicture"), QStringLiteral("EditAddVoice"), QStringLiteral("EditAddEvernote") };
    return commands.contains(key);
}

// What a paste can put into a note.
bool clipboardPasteable()
{
    const ui::Pasteboard *pasteboard = ui::Pasteboard::generalPasteboard();
    return pasteboard
        && pasteboard->containsPasteboardTypes({ QStringLiteral("public.image"),
            QStringLiteral("public.text"), ui::PasteboardType::kUTF8PlainText, ui::PasteboardType::kNoteLink,
            QStringLiteral("public.file-url") });
}

} // namespace

// ---- Conditions -----------------------------------------------------------------------------------

bool DigestTableView::hasRowTarget() const
{
    // In multi-selection the focus row does not count: without a selected row there is no target.
    if (isEditing())
        return !indexPathsForSelectedRows().isEmpty();
    return selIndexPath().has_value();
}

bool DigestTableView::notReviewing() const
{
    const StudyPaneQuestions *host = StudyPaneQuestions::current();
    // Without a host there is no review, so the answer is true.
    return !host || !host->reviewMode();
}

bool DigestTableView::rowCommandAllowed() const
{
    const StudyPaneQuestions *host = StudyPaneQuestions::current();
    if (!notReviewing() || (host && host->cardEditorCommenting()) || NotePopoverEditor::editing())
        return false;
    return selIndexPath().has_value() && !m_lockNewSibling;
}

// ---- Claiming a key -------------------------------------------------------------------------------

bool DigestTableView::canProcessKeyDown(const QString &key, unsigned flags, bool *checked) const
{
    // While the popover is set the outline claims no key at all, not even the arrows.
    if (m_popover)
        return false;
    // The only command that reports a check mark. checked may be null, and for the other commands
    // it is left untouched.
    if (is(key, "SnippetMode")) {
        if (checked)
            *checked = m_foldScale <= 0.5;
        return true;
    }
    const bool plain = flags == 0;
    const bool a = hasRowTarget();
    const bool n = notReviewing();
    const bool focus = selIndexPath().has_value();
    const int selected = int(indexPathsForSelectedRows().size());
    if (is(key, "EditDeleteNote") && ((a && n) || rowCommandAllowed()))
        return true;
    if ((is(key, "EditCopy") || is(key, "EditCopyLink") || is(key, "EditCut")) && a && n)
        return true;
    // Paste is decided here either way and needs no row, because pasteNotes makes one when it has
    // no target.
    if (is(key, "EditPaste")) {
        const bool types = clipboardPasteable();
        const StudyPaneQuestions *host = StudyPaneQuestions::current();
        return n && !(host && host->cardEditorOpen()) && types;
    }
    if (plain
        && (is(key, "ViewExpandAll") || is(key, "ViewCollapseAll") || is(key, "SortOutlinePage")
            || is(key, "SortOutlineDate")))
        return true;
    if (plain && (is(key, "ViewExpandRows") || is(key, "ViewCollapseRows")) && a)
        return true;
    if (isRowCommand(key) && rowCommandAllowed())
        return true;
    // Folding the focus row stays possible during a review, unlike the commands that test n.
    if (plain && is(key, "ToggleExpand") && focus)
        return true;
    if (plain && (is(key, "EditOutlineIncLevel") || is(key, "EditOutlineDecLevel")) && n && a && hasTree())
        return true;
    if (plain && is(key, "NewSiblingNote") && n && focus && !isEditing() && !m_lockNewSibling && hasTree())
        return true;
    // Children are merged into one note, so multi-selection must hold exactly one row. The cast is
    // needed because canMergeChildren is not const.
    if (plain && is(key, "EditMergeChildren") && n
        && ((isEditing() && selected == 1) || (focus && !isEditing())))
        return const_cast<DigestTableView *>(this)->canMergeChildren();
    // Merging takes at least two selected rows, while grouping below accepts one.
    if (plain && is(key, "EditMergeNotes") && n && selected > 1)
        return true;
    if (plain && is(key, "EditGroupNotes") && n && selected >= 1)
        return true;
    // Arrows are claimed only with no modifier or Shift alone, and only when there are rows to
    // move through.
    if (isArrow(key) && (flags == 0 || flags == ui::KeyModifierShift) && !m_infoLst.isEmpty())
        return true;
    return false;
}

// ---- Carrying a key out ---------------------------------------------------------------------------

void DigestTableView::keyDown(const QString &key, unsigned flags)
{
    ui::PopupMenu::dismissShownMenu(true);
    if (OutlineHost *host = m_host)
        host->dismissBookTips();
    // Not all tests of canProcessKeyDown are made again below, such as the review test for copying
    // or the clipboard test for pasting. A caller has to ask that method first.
    const bool plain = flags == 0;

    if (is(key, "SnippetMode"))
        switchSnippet();
    if (is(key, "EditDeleteNote") && hasRowTarget())
        multiDelete();
    if (is(key, "EditCopy") || is(key, "EditCopyLink") || is(key, "EditCut"))
        copyNotes(key);
    if (is(key, "EditPaste"))
        pasteNotes();
    if (plain && (is(key, "ViewExpandAll") || is(key, "ViewCollapseAll")))
        expandOrCollapseAll(is(key, "ViewExpandAll"));
    if (plain && (is(key, "SortOutlinePage") || is(key, "SortOutlineDate")))
        sortNotes(is(key, "SortOutlinePage"));
    if (plain && (is(key, "ViewExpandRows") || is(key, "ViewCollapseRows")))
        multiExpandOrCollapse(is(key, "ViewExpandRows"));
    if (isRowCommand(key))
        rowCommand(key);
    if (plain && is(key, "ToggleExpand")) {
        if (const auto note = getFocusNote()) {
            // This group gives the toggle its name in the undo list and encloses the commit made
            // inside expandOrCollapseNote.
            EditCommit edit(QStringLiteral("mindmapToggle"),
                { { QStringLiteral("noteid"), note->noteid() },
                    { QStringLiteral("topicid"), note->topicid() } });
            expandOrCollapseNote(note);
            edit.commit();
        }
    }
    if (plain && (is(key, "EditOutlineIncLevel") || is(key, "EditOutlineDecLevel")) && hasTree()) {
        const bool in = is(key, "EditOutlineIncLevel");
        const auto focus = getFocusNote();
        // Outside multi-selection the focus row alone moves; inside it the selected rows move
        // together, and the focus row is not looked at.
        if (focus && !isEditing()) {
            if (in)
                increaseLineLevel(focus->noteid());
            else
                decreaseLineLevel(focus->noteid());
        } else if (isEditing() && !indexPathsForSelectedRows().isEmpty()) {
            if (in)
                increaseMultiLineLevel();
            else
                decreaseMultiLineLevel();
        }
    }
    if (plain && is(key, "NewSiblingNote") && hasTree() && !m_lockNewSibling) {
        if (const auto focus = getFocusNote()) {
            const int index = indexOfNote(*focus);
            // Locked before the row is made, so a repeated key finds the lock already set. It also
            // holds when the focus note has no shown row and nothing is created.
            takeSiblingLock();
            if (index >= 0)
                createGroupFor(index, false, true, true);
        }
    }
    if (plain && is(key, "EditMergeChildren"))
        mergeChildren();
    // One method serves both commands; its argument is true for merging and false for grouping.
    if (plain && (is(key, "EditMergeNotes") || is(key, "EditGroupNotes")))
        multiGroup(is(key, "EditMergeNotes"));
    if (isArrow(key) && (flags == 0 || flags == ui::KeyModifierShift))
        arrowKey(key, flags == ui::KeyModifierShift);
}

// Shared by the row commands and new siblings, so either kind holds back the other until the delay
// is over.
void DigestTableView::takeSiblingLock()
{
    m_lockNewSibling = true;
    // A timer left from an earlier lock would end this one early, so it is cancelled first.
    fnd::DelayedCalls::cancel(senderKey(this), kCancelLockSibling, {});
    fnd::DelayedCalls::perform(
        senderKey(this), kCancelLockSibling, {}, kLockSiblingMs, [this] { delayCancelLockSibling(); });
}

void DigestTableView::delayCancelLockSibling()
{
    m_lockNewSibling = false;
}

// The notes that copy, copy link and cut work on: the selected rows in multi-selection, otherwise
// the focus row. Rows without a note are left out.
QList<std::shared_ptr<CvBookNote>> DigestTableView::keyTargetNotes() const
{
    QList<std::shared_ptr<CvBookNote>> notes;
    if (isEditing()) {
        // The sorted paths put the notes on the pasteboard in row order and not in the order they
        // were selected.
        for (const ui::IndexPath &path : sortedIndexPathsForSelectedRows()) {
            if (const auto row = rowAt(path); row && row->note)
                notes.append(row->note);
        }
    } else if (const auto path = selIndexPath()) {
        if (const auto row = rowAt(*path); row && row->note)
            notes.append(row->note);
    }
    return notes;
}

// The three commands differ only in the item each note supplies and in the message. Cutting
// removes no row here.
void DigestTableView::copyNotes(const QString &command)
{
    const QList<std::shared_ptr<CvBookNote>> notes = keyTargetNotes();
    if (notes.isEmpty())
        return;
    QList<QVariantMap> items;
    for (const auto &note : notes) {
        // A note without an id adds no item.
        if (note->noteid().isEmpty())
            continue;
        if (is(command, "EditCopy"))
            items.append(note->pasteboardItemForCopy());
        else if (is(command, "EditCopyLink"))
            items.append(note->pasteboardItemUrl());
        else
            items.append(note->pasteboardItemForCut());
    }
    if (ui::Pasteboard *pasteboard = ui::Pasteboard::generalPasteboard())
        pasteboard->setItems(items);
    // Cut has a message of its own; both kinds of copy share the other one.
    const char *message = is(command, "EditCut") ? "NoteCut" : "LinkCopyied";
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, senderKey(this),
        { { QStringLiteral("message"), QCoreApplication::translate("Localizable", message) },
            { QStringLiteral("duration"), kCopyMessageSeconds },
            { QStringLiteral("frame"), convertRectTo(bounds(), nullptr) } });
}

// Finds or makes the note to paste into and then posts the same notification as a drop, with the
// general pasteboard in place of the dragged one.
void DigestTableView::pasteNotes()
{
    std::shared_ptr<CvBookNote> target;
    if (isEditing()) {
        const QList<ui::IndexPath> selected = sortedIndexPathsForSelectedRows();
        // Only a single selected row can be the target. With three rows selected there is none,
        // and the paste goes into a new last row.
        if (selected.size() == 1)
            if (const auto row = rowAt(selected.first()))
                target = row->note;
    } else {
        target = getFocusNote();
    }
    if (!target) {
        // The lock is held just while the row is created and released before the row is read.
        m_lockSelChange = true;
        const auto path = createGroupFor(int(m_infoLst.size()), false, false);
        m_lockSelChange = false;
        // When no row could be created, path is empty, target stays null and nothing is posted.
        if (const auto row = path ? rowAt(*path) : nullptr)
            target = row->note;
    }
    if (!target)
        return;
    fnd::NotificationCenter::defaultCenter().post(notif::kDragToNote, senderKey(this),
        { { QStringLiteral("draggingPasteboard"), ui::DragInfo::generalPasteboardValue() },
            { QStringLiteral("note"), QVariant::fromValue(target) } });
}

void DigestTableView::sortNotes(bool byPage)
{
    if (m_currTopic.isEmpty())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool)
        return;
    {
        // The block ends the edit before the rows are loaded again, so the list is built from the
        // saved order.
        EditCommit edit(byPage ? QStringLiteral("topicSortPage") : QStringLiteral("topicSortDate"),
            { { QStringLiteral("topicid"), m_currTopic } });
        if (byPage)
            tool->sortTopicNotesByPage(m_currTopic);
        else
            tool->sortTopicNotesByDate(m_currTopic);
        edit.commit();
    }
    loadBookNotes(nullptr, false);
}

void DigestTableView::rowCommand(const QString &command)
{
    // The lock is tested again because keyDown comes here on the command name alone.
    const auto path = selIndexPath();
    if (!path || m_lockNewSibling)
        return;
    takeSiblingLock();
    // A row scrolled out of view has no cell: the command reaches nothing, the lock still holds.
    if (auto *cell = dynamic_cast<DigestTableViewCell *>(cellForRowAtIndexPath(*path))) {
        // A command may rebuild the rows and release their cells. This pointer keeps the cell
        // alive until doCommand returns.
        const auto keep = cell->sharedFromThis();
        cell->doCommand(command);
    }
}

// ---- Arrows and page keys -------------------------------------------------------------------------

std::optional<ui::IndexPath> DigestTableView::firstVisibleRow() const
{
    // The smallest path is searched for, so the result does not depend on the order in which the
    // table lists its visible rows. lastVisibleRow does the same with the largest.
    const QList<ui::IndexPath> visible = indexPathsForVisibleRows();
    if (visible.isEmpty())
        return std::nullopt;
    return *std::min_element(visible.cbegin(), visible.cend());
}

std::optional<ui::IndexPath> DigestTableView::lastVisibleRow() const
{
    const QList<ui::IndexPath> visible = indexPathsForVisibleRows();
    if (visible.isEmpty())
        return std::nullopt;
    return *std::max_element(visible.cbegin(), visible.cend());
}

// Left and right scroll by a page and put the focus on a visible row; up and down move it by one
// row. A page key that leaves the focus where it was goes on as the matching vertical arrow.
void DigestTableView::arrowKey(const QString &key, bool shift)
{
    // A range needs multi-selection, so Shift switches it on through the host before the focus
    // moves.
    if (shift && !isEditing()) {
        if (OutlineHost *host = m_host)
            host->edit();
    }
    QString arrow = key;
    const qreal height = bounds().height();
    const QPointF offset = contentOffset();
    if (arrow == ui::KeyCommand::kInputLeftArrow) {
        const auto before = selIndexPath();
        // A page is 0.9 of the height, so a view 600 high moves by 540 and some rows stay in
        // sight. The offset stops at 0.
        setContentOffset(QPointF(offset.x(), std::max<qreal>(0, offset.y() - 0.9 * height)), false);
        // The rows must be laid out at the new offset first, or firstVisibleRow would answer for
        // the old page.
        layoutIfNeeded();
        setSelIndexPath(firstVisibleRow(), true, shift);
        // Happens when the first visible row already had the focus, for example at the top of the
        // list. With no focus before, any row found is progress and the arrow stays as it is.
        if (before && selIndexPath() == before)
            arrow = ui::KeyCommand::kInputUpArrow;
    } else if (arrow == ui::KeyCommand::kInputRightArrow) {
        const auto before = selIndexPath();
        const qreal y = offset.y() + 0.9 * height;
        // With content 1500 and height 600, offset 400 gives y = 940, and 940 + 600 reaches the
        // end: the list stops at 900 and the last row gets the focus. From offset 300, 840 + 600 =
        // 1440 does not, so it turns a normal page.
        if (y + height >= contentSize().height()) {
            // Content shorter than the view would give a negative offset; 0 is used instead.
            setContentOffset(QPointF(offset.x(), std::max<qreal>(0, contentSize().height() - height)), false);
            layoutIfNeeded();
            setSelIndexPath(lastVisibleRow(), true, shift);
        } else {
            setContentOffset(QPointF(offset.x(), std::max<qreal>(0, y)), false);
            layoutIfNeeded();
            setSelIndexPath(firstVisibleRow(), true, shift);
            // A row taller than the page can still be the first visible one after scrolling.
            // Moving one row down keeps the key from getting stuck on it.
            if (before && selIndexPath() == before)
                arrow = ui::KeyCommand::kInputDownArrow;
        }
    }
    const bool vertical = arrow == ui::KeyCommand::kInputUpArrow || arrow == ui::KeyCommand::kInputDownArrow;
    if (vertical) {
        std::optional<ui::IndexPath> next;
        if (const auto focus = selIndexPath()) {
            // Starting from the focus itself means that the first row with Up and the last row
            // with Down stay put.
            next = focus;
            const int sections = int(m_sectionLst.size());
            if (arrow == ui::KeyCommand::kInputUpArrow) {
                if (focus->row > 0) {
                    next = ui::IndexPath { focus->section, focus->row - 1 };
                } else {
                    // Sections without rows are skipped. Going up enters the previous section at
                    // its last row, going down the next one at its first.
                    for (int s = focus->section - 1; s >= 0; --s) {
                        if (m_sectionLst[s].count > 0) {
                            next = ui::IndexPath { s, m_sectionLst[s].count - 1 };
                            break;
                        }
                    }
                }
            } else {
                if (focus->row < m_sectionLst.value(focus->section).count - 1) {
                    next = ui::IndexPath { focus->section, focus->row + 1 };
                } else {
                    for (int s = focus->section + 1; s < sections; ++s) {
                        if (m_sectionLst[s].count > 0) {
                            next = ui::IndexPath { s, 0 };
                            break;
                        }
                    }
                }
            }
        } else {
            // Without a focus row the first arrow only picks the topmost visible row and does not
            // step from it.
            next = firstVisibleRow();
        }
        setSelIndexPath(next, true, shift);
    }
    const auto focus = selIndexPath();
    // No focus even now means that no row could be chosen, so there is nothing to select or scroll
    // to.
    if (!focus)
        return;
    syncMultiSelection();
    // A step by one row brings the row to the middle. A page key has already scrolled, so it asks
    // for no position, unless it was turned into a vertical arrow.
    scrollToRowAtIndexPath(*focus, vertical ? ScrollPosition::Middle : ScrollPosition::None, false);
    armSelChange();
}
