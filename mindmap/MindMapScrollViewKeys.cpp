// The map's key commands: what it takes while it has the keyboard and what each one does.
#include "mindmap/MindMapNotifications.h"
#include "mindmap/MindMapScrollView.h"

#include "base/views/StudyPaneQuestions.h"
#include "base/views/StudyWorkspaceState.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapHost.h"
#include "mindmap/MindMapNote.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/PopupMenu.h"

#include <QCoreApplication>

namespace {

bool is(const QString &key, const char *name)
{
    return key == QLatin1String(name);
}

// The node commands that open an editor or act on the one selected node.
bool isNodeCommand(const QString &key)
{
    for (const char *name : { "EditCloneNote", "EditTagNote", "EditColorNote", "EditAddTitle", "EditAddText",
             "EditAddPicture", "EditAddVoice", "EditAddEvernote" })
        if (is(key, name))
            return true;
    return false;
}

// The zoom steps, and Actual Size: the map at scale 1 (within its limits) about the same centre.
bool isZoomKey(const QString &key)
{
    return is(key, "=") || is(key, "MindMapZoomIn") || is(key, "-") || is(key, "MindMapZoomOut")
        || is(key, "MindMapActualSize");
}

bool isArrow(const QString &key)
{
    return key == ui::KeyCommand::kInputLeftArrow || key == ui::KeyCommand::kInputRightArrow
        || key == ui::KeyCommand::kInputUpArrow || key == ui::KeyCommand::kInputDownArrow;
}

// The name pairs with `this` to identify a pending call, so cancel and perform must use the same
// constant; otherwise the old call would stay pending beside the new one.
const QByteArray kCancelLockSibling = QByteArrayLiteral("delayCancelLockSibling");
const QByteArray kSelChange = QByteArrayLiteral("delaySelChange");

} // namespace

// Answers whether `key` would do something now, without changing the map. The order of the tests
// matters: commands above the `plain` test are accepted with modifiers held, those below it only
// when `flags` is 0. keyDown repeats this split, so a command moved here must move there too.
// `checked` is written for MindmapSnippetMode alone; for other keys the caller's value stays as it
// was.
bool MindMapScrollView::canProcessKeyDown(const QString &key, unsigned flags, bool *checked) const
{
    const bool plain = flags == 0;
    const bool editable = !readOnly();
    const qsizetype selected = m_canvas->selViewLst().size();
    const std::shared_ptr<MindMapNote> first = selected ? m_canvas->selViewLst().first().note : nullptr;
    if (is(key, "MindmapSnippetMode")) {
        if (checked) {
            // The mode is kept per notebook, in a map from topic id to bool inside the UI status.
            // No status, or no entry for this topic, reads as unchecked.
            const std::optional<QVariantMap> status = CvModelTool::sharedInstance()->getUiStatus();
            *checked = status && status->value(kQuestionModeMapKey).toMap().value(m_currTopic).toBool();
        }
        return true;
    }
    // Copying is bound to the same condition as deleting, so a read-only map refuses it as well.
    if (is(key, "EditDeleteNote") || is(key, "EditCopy") || is(key, "EditCopyLink") || is(key, "EditCut"))
        return editable && selected > 0;
    // Needs no selection: with none, or with several notes selected, keyDown makes a new note to
    // paste into.
    if (is(key, "EditPaste")) {
        const StudyPaneQuestions *host = StudyPaneQuestions::current();
        const ui::Pasteboard *board = ui::Pasteboard::generalPasteboard();
        namespace type = ui::PasteboardType;
        return editable && !(host && host->cardEditorOpen()) && board
            && board->containsPasteboardTypes(
                { type::kImage, type::kText, type::kUTF8PlainText, type::kNoteLink, type::kFileURL });
    }
    // These commands act on one note, so a selection of zero or two is refused. The lock refuses a
    // repeated key press shortly after a node command or a new child or sibling was started.
    if (isNodeCommand(key)) {
        const StudyPaneQuestions *host = StudyPaneQuestions::current();
        return !m_lockNewSibling && editable && !(host && host->cardEditorCommenting())
            && !NotePopoverEditor::editing() && selected == 1;
    }
    if (isZoomKey(key))
        return true;
    if (!plain)
        return false;
    if (is(key, "ToggleExpand"))
        return selected == 1;
    if (is(key, "NewChildNote") || is(key, "NewSiblingNote"))
        return !m_lockNewSibling && editable && selected == 1;
    if (is(key, "EditArrangeNotes"))
        return editable && m_canvas->notes().size() > 1;
    // The children must be showing: a node with children but with its expand switch off is
    // refused.
    if (is(key, "EditMergeChildren"))
        return editable && selected == 1 && first && !first->childNotes().isEmpty() && first->expandSwitch();
    if (is(key, "EditMergeNotes"))
        return editable && selected > 1;
    if (is(key, "EditGroupNotes"))
        return editable && selected > 0;
    if (is(key, "ViewExpandAll") || is(key, "ViewCollapseAll"))
        return true;
    if (is(key, "ViewExpandRows") || is(key, "ViewCollapseRows"))
        return selected > 0;
    // A selection is not required, so `first` in keyDown may be null when the neighbour is looked
    // up.
    if (isArrow(key))
        return !m_canvas->notes().isEmpty();
    return false;
}

// Runs the command for `key`. Precondition: canProcessKeyDown answered true for the same key and
// flags, because read-only maps and open card editors are tested there and not here. The lock and
// the single selection are tested again before a node command or a new note.
void MindMapScrollView::keyDown(const QString &key, unsigned flags)
{
    if (MindMapHost *host = m_host)
        host->dismissBookTips();
    ui::PopupMenu::dismissShownMenu(true);
    const bool plain = flags == 0;
    MindMapCanvas &canvas = *m_canvas;
    // A copy, not a reference: commands below may replace the canvas selection while this list is
    // still in use, and its entries keep their nodes alive until the method returns.
    const QList<MindMapSelEntry> selection = canvas.selViewLst();
    const std::shared_ptr<MindMapNote> first = selection.isEmpty() ? nullptr : selection.first().note;
    // Sets the lock and schedules one delayCancelLockSibling kLockSiblingMs later. Cancelling
    // first keeps an older pending call from running inside the new period.
    const auto lockBriefly = [this] {
        m_lockNewSibling = true;
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), kCancelLockSibling, {});
        fnd::DelayedCalls::perform(static_cast<const void *>(this), kCancelLockSibling, {}, kLockSiblingMs,
            [this] { delayCancelLockSibling(); });
    };

    if (is(key, "MindmapSnippetMode")) {
        switchSnippet();
    } else if (is(key, "EditDeleteNote")) {
        canvas.multiDelete();
    } else if (is(key, "EditCopy") || is(key, "EditCopyLink") || is(key, "EditCut")) {
        // Entries without a record or with an empty note id are left out, so there may be fewer
        // items than selected notes. If none remain, the pasteboard keeps its old content and no
        // message is shown.
        QList<QVariantMap> items;
        for (const MindMapSelEntry &entry : selection) {
            const auto note = entry.note ? entry.note->note() : nullptr;
            if (!note || note->noteid().isEmpty())
                continue;
            // Cut differs from Copy in the form of the item and in the message; this branch does
            // not remove the notes from the map.
            items.append(is(key, "EditCopyLink") ? note->pasteboardItemUrl()
                    : is(key, "EditCut")         ? note->pasteboardItemForCut()
                                                 : note->pasteboardItemForCopy());
        }
        if (items.isEmpty())
            return;
        if (ui::Pasteboard *board = ui::Pasteboard::generalPasteboard())
            board->setItems(items);
        fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, static_cast<const void *>(this),
            { { QStringLiteral("message"),
                  QCoreApplication::translate(
                      "Localizable", is(key, "EditCut") ? "NoteCut" : "LinkCopyied") },
                { QStringLiteral("duration"), 2.0 },
                { QStringLiteral("frame"), convertRectTo(bounds(), nullptr) } });
    } else if (is(key, "EditPaste")) {
        // One selected note receives the paste. With zero or three selected, a new note is made at
        // the middle of the visible area, converted to canvas coordinates.
        std::shared_ptr<MindMapNote> target = selection.size() == 1 ? first : nullptr;
        if (!target) {
            const QPointF centre = canvas.convertPointFrom(bounds().center(), this);
            target = canvas.createNewGroup(centre, false);
        }
        const auto note = target ? target->note() : nullptr;
        if (!note)
            return;
        // The content is not inserted here. The general pasteboard is announced as if it had been
        // dragged onto the note, so a paste takes the same route as a drop.
        fnd::NotificationCenter::defaultCenter().post(notif::kDragToNote, static_cast<const void *>(this),
            { { QStringLiteral("draggingPasteboard"), ui::DragInfo::generalPasteboardValue() },
                { QStringLiteral("note"), QVariant::fromValue(note) } });
    } else if (isNodeCommand(key)) {
        if (m_lockNewSibling || selection.size() != 1)
            return;
        // Locking comes before the command, so a key press that arrives while it is still running
        // is already refused.
        lockBriefly();
        // doCommand is given the key alone, so the note it concerns is set beforehand.
        canvas.setFocusNote(first);
        canvas.doCommand(key);
    } else if (isZoomKey(key)) {
        const bool in = is(key, "=") || is(key, "MindMapZoomIn");
        const qreal scale = zoomScale();
        const QPointF half(bounds().width() / 2, bounds().height() / 2);
        // The canvas point in the middle of the view, measured before the scale changes. Example:
        // in an 800 by 600 view with offset (600, 400) at scale 2, it is (1000, 700) / 2 = (500,
        // 350). Actual Size then gives `next` 1 and offset (500 - 400, 350 - 300) = (100, 50),
        // which keeps that point in the middle.
        const QPointF centre = (contentOffset() + half) / scale;
        // Zooming in divides by kKeyZoomStep and zooming out multiplies by it, so the step must
        // stay below 1. Each direction is held at its own limit; Actual Size is held at both, so a
        // minimum of 1.5 would give 1.5 instead of 1.
        const qreal next = is(key, "MindMapActualSize")
            ? qBound<qreal>(minimumZoomScale(), 1, maximumZoomScale())
            : in ? std::min<qreal>(float(scale / kKeyZoomStep), maximumZoomScale())
                 : std::max<qreal>(float(scale * kKeyZoomStep), minimumZoomScale());
        setZoomScale(next);
        setContentOffset(centre * next - half);
    } else if (!plain) {
        return;
    } else if (is(key, "ToggleExpand")) {
        if (selection.size() == 1 && first)
            canvas.toggleNode(first);
    } else if (is(key, "NewChildNote") || is(key, "NewSiblingNote")) {
        if (m_lockNewSibling || selection.size() != 1)
            return;
        lockBriefly();
        canvas.newChildOrSibling(is(key, "NewChildNote"));
    } else if (is(key, "EditArrangeNotes")) {
        canvas.arrangeNotes(canvas.notes());
    } else if (is(key, "EditMergeChildren")) {
        canvas.mergeChildren();
    } else if (is(key, "EditMergeNotes")) {
        canvas.multiGroup(true);
    } else if (is(key, "EditGroupNotes")) {
        canvas.multiGroup(false);
    } else if (is(key, "ViewExpandAll") || is(key, "ViewCollapseAll")) {
        expandOrCollapseAll(is(key, "ViewExpandAll"));
    } else if (is(key, "ViewExpandRows") || is(key, "ViewCollapseRows")) {
        canvas.multiExpandOrCollapse(is(key, "ViewExpandRows"));
    } else if (isArrow(key)) {
        // Steps from the first selected note, even when several are selected. If there is no
        // neighbour on that side, the selection stays as it is.
        std::shared_ptr<MindMapNote> next;
        if (key == ui::KeyCommand::kInputLeftArrow)
            next = canvas.leftNeighborOf(first);
        else if (key == ui::KeyCommand::kInputRightArrow)
            next = canvas.rightNeighborOf(first);
        else if (key == ui::KeyCommand::kInputUpArrow)
            next = canvas.topNeighborOf(first);
        else
            next = canvas.bottomNeighborOf(first);
        if (!next)
            return;
        canvas.setSelViewLst({ { next, nullptr } });
        if (next->note())
            zoomSelectionSet({ next->note() }, true);
        // The selection moves at once, but telling the other panes waits. Each further arrow press
        // restarts the wait, so running quickly over ten notes leads to one delaySelChange, for
        // the last note.
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), kSelChange, {});
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), kSelChange, {}, kSelChangeMs, [this] { delaySelChange(); });
    }
}

// Reads the selection when it runs, not when it was scheduled, so it reports the note the user
// ended on. The host is told even if nothing is selected; the digest note is posted only for a
// note with a record in the side-by-side display.
void MindMapScrollView::delaySelChange()
{
    if (m_host)
        m_host->mapSelectionChanged();
    const auto &selection = m_canvas->selViewLst();
    const auto note
        = selection.isEmpty() || !selection.first().note ? nullptr : selection.first().note->note();
    const StudyWorkspaceState *workspace = StudyWorkspaceState::current();
    if (note && workspace && workspace->displayMode() == StudyDisplayMode::SideBySide)
        fnd::NotificationCenter::defaultCenter().post(notif::kActiveDigestNote,
            static_cast<const void *>(this),
            { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
}

// Writes the open or closed state of the notebook's notes to their records as one edit, then tells
// the panes to reload the tree.
void MindMapScrollView::expandOrCollapseAll(bool expand)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!tool || m_currTopic.isEmpty())
        return;
    {
        EditCommit edit(
            QStringLiteral("expandOrCollapseRows"), { { QStringLiteral("topicid"), m_currTopic } });
        // `mindclose` is the opposite of expanded, so equality with `expand` means the note is in
        // the wrong state. With `expand` true, a note whose `mindclose` is true is set to false
        // and one already false is not touched. Notes without mindlinks have nothing to fold and
        // are skipped.
        for (const auto &note : tool->getTopicNotes(m_currTopic))
            if (!note->mindlinks().isEmpty() && note->mindclose() == expand)
                note->setMindclose(!expand);
        edit.commit();
    }
    // The id is copied, so the refresh goes to the notebook that was edited even if the view shows
    // another one by then.
    const QString topicid = m_currTopic;
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayRefreshDB:", topicid, 0, [topicid] {
        EditCommit::tellPanes(StoreChange { StoreChange::Tree, topicid }, nullptr);
    });
}
