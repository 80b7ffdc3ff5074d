// The card editor's ways out and its keyboard: closing and what leads to it (the close button,
// Escape, deleting the shown note, handing it to the notebook pane), the keys the root routes to
// the editor, and drops onto the card.
//
// Every way out ends in CancelEditNote, on which the note line removes the editor; the editor
// never removes itself. Keys arrive as the root translated them (command names with flags 0, or
// arrow inputs with their flags); canProcessKeyDown decides by the first matching row and
// keyDown acts only on keys without modifiers.
// Failure modes: a drop with no shown note is refused and posts nothing; deleting a note the
// store no longer has changes nothing there and still closes the editor.
#include "notes/NoteEditView.h"

#include "base/views/FUISegmentedControl.h"
#include "base/views/NoteEditability.h"
#include "base/views/StudyWorkspaceState.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteEditHost.h"
#include "notes/comments/NotePopoverEditor.h"
#include "outline/DigestTableView.h"
#include "outline/DigestView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/DragInfo.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "review/FlashPageView.h"
#include "review/FlipView.h"

#include <algorithm>

namespace {
// Of the card's height, what one arrow key scrolls.
constexpr qreal kArrowScroll = 0.9;
// Ending a comment by key closes the editor once its saving is done.
constexpr int kStopCommentCloseMs = 1000;

fnd::NotificationCenter &notifications()
{
    return fnd::NotificationCenter::defaultCenter();
}

bool is(const QString &key, const char *name)
{
    return key == QLatin1String(name);
}

int ratingSegment(const QString &key)
{
    if (is(key, "FlashcardHard"))
        return 0;
    if (is(key, "FlashcardGood"))
        return 1;
    if (is(key, "FlashcardEasy"))
        return 2;
    return -1;
}
} // namespace

// ---- The card's side ----------------------------------------------------------------------------

bool NoteEditView::studyQuestion() const
{
    return inReview() && shownFlipVisible();
}

bool NoteEditView::studyAnswer() const
{
    const FlashPageView *page = shownPage();
    return inReview() && page && page->flipView() && page->flipView()->isHidden();
}

// ---- Closing ------------------------------------------------------------------------------------

void NoteEditView::closeNoteEdit()
{
    if (inReview()) {
        endReview();
    } else if (m_fromNotebook) {
        // Opened from the notebook pane: the notebook comes back rather than the document.
        StudyWorkspaceState *workspace = StudyWorkspaceState::current();
        if (workspace && workspace->displayMode() == StudyDisplayMode::DocumentOnly)
            workspace->setDisplayMode(StudyDisplayMode::NotebookOnly);
    } else {
        const std::shared_ptr<CvBookNote> note = shownNote();
        notifications().post(notif::kOpenBookDigestView, static_cast<const void *>(this),
            { { QStringLiteral("noteid"), note ? note->noteid() : QString() },
                { QStringLiteral("topicid"), note ? note->topicid() : QString() },
                { QStringLiteral("noselect"), false }, { QStringLiteral("nomenu"), true },
                { QStringLiteral("NoteClick"), false } });
    }
    notifications().post(notif::kCancelEditNote, static_cast<const void *>(this));
}

void NoteEditView::closeNoteEditAction()
{
    // A question side left from a review turns over before the card closes.
    if (!inReview() && shownFlipVisible())
        flip();
    else
        closeNoteEdit();
}

void NoteEditView::EscapeCommand()
{
    if (isCommenting()) {
        endNoteEditMode(true);
        return;
    }
    if (NotePopoverEditor::editing())
        NotePopoverEditor::dismiss();
    else
        closeNoteEdit();
}

void NoteEditView::deleteNote()
{
    dismissPopover(false);
    const std::shared_ptr<CvBookNote> note = shownNote();
    const QString topicid = note ? note->topicid() : QString();
    if (note && !note->noteid().isEmpty()) {
        EditCommit edit;
        CvModelTool::sharedInstance()->deleteBookNote(note->noteid(), true);
        edit.commit();
    }
    const void *self = this;
    EditCommit::tellPanes(StoreChange { StoreChange::Notebook, topicid }, self);
    notifications().post(notif::kCancelEditNote, self);
}

void NoteEditView::goTableview()
{
    notifications().post(notif::kGoNotebook, static_cast<const void *>(this),
        { { QStringLiteral("notes"), shownNoteValues() } });
    notifications().post(notif::kCancelEditNote, static_cast<const void *>(this));
}

void NoteEditView::goMindmap()
{
    notifications().post(notif::kGoMindMap, static_cast<const void *>(this),
        { { QStringLiteral("notes"), shownNoteValues() } });
    notifications().post(notif::kCancelEditNote, static_cast<const void *>(this));
}

// ---- Keys ---------------------------------------------------------------------------------------

bool NoteEditView::canProcessKeyDown(const QString &key, unsigned flags, bool *checked) const
{
    using ui::KeyCommand;
    if (m_popover)
        return false;
    // The review's contents overlay takes its own keys; while it is open nothing else is taken.
    if (m_flashContentsView && m_flashContentsView->canProcessKeyDown(key, flags, checked))
        return true;
    if (m_backView)
        return false;
    if (flags == 0
        && (key == KeyCommand::kInputLeftArrow || key == KeyCommand::kInputRightArrow
            || key == KeyCommand::kInputUpArrow || key == KeyCommand::kInputDownArrow))
        return true;
    if (is(key, "FlashcardQuestion") && flags == 0) {
        const ui::Window *w = window();
        const ui::ViewController *root = w ? w->rootViewController() : nullptr;
        return !inReview() && !(root && root->presentedViewController());
    }
    if (is(key, "FlashcardFlip") && flags == 0)
        return inReview() && shownFlipVisible();
    if (is(key, "FlashcardBook") && flags == 0) {
        if (checked)
            *checked = frame().y() != (host() ? host()->studyNavigationBarHeight() : 0);
        return inReview() && !shownFlipVisible();
    }
    if (ratingSegment(key) >= 0 && flags == 0)
        return studyAnswer();
    if (is(key, "EditCopy"))
        return flags == 0;
    if ((is(key, "EditCopyLink") || is(key, "EditCut")) && flags == 0)
        return true;
    if (is(key, "EditPaste") && flags == 0)
        return pasteboardHoldsPasteable();
    if (is(key, "EditStopComment") && flags == 0)
        return isCommenting() || NotePopoverEditor::editing();
    return false;
}

void NoteEditView::keyDown(const QString &key, unsigned flags)
{
    using ui::KeyCommand;
    if (m_flashContentsView && m_flashContentsView->canProcessKeyDown(key, flags, nullptr)) {
        m_flashContentsView->keyDown(key, flags);
        return;
    }
    if (flags != 0)
        return;
    const std::shared_ptr<NoteLineViewController> line = noteLine();
    // Question-and-answer mode: a studying review, whose cards start on their question side.
    const bool qaMode = line && line->reviewMode() == 2;
    if (key == KeyCommand::kInputLeftArrow) {
        prevNote();
    } else if (key == KeyCommand::kInputRightArrow) {
        nextNote();
    } else if (key == KeyCommand::kInputUpArrow || key == KeyCommand::kInputDownArrow) {
        const int direction = key == KeyCommand::kInputUpArrow ? -1 : 1;
        if (!qaMode || !shownFlipVisible()) {
            scrollCard(direction);
        } else if (FlashPageView *page = shownPage()) {
            page->startFlipAnimation();
            page->startAnimation(0, direction < 0 ? 2 : 1);
        }
    } else if (is(key, "FlashcardQuestion")) {
        questionSetting();
    } else if (const int segment = ratingSegment(key); segment >= 0) {
        m_testResult->setSelectedSegmentIndex(segment);
        testResult(nullptr);
    } else if (is(key, "FlashcardBook")) {
        bookSwitch();
    } else if (is(key, "FlashcardFlip")) {
        flip();
    } else if (is(key, "EditCopy")) {
        copyLink();
    } else if (is(key, "EditCopyLink")) {
        copyUrl();
    } else if (is(key, "EditCut")) {
        cutNote();
    } else if (is(key, "EditPaste")) {
        paste();
    } else if (is(key, "EditStopComment")) {
        if (isCommenting())
            endNoteEditMode(true);
        else if (NotePopoverEditor::editing())
            NotePopoverEditor::dismiss();
        else
            return;
        // After the comment's saving has run its course.
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "closeNoteEdit:", {}, kStopCommentCloseMs,
            [this] { closeNoteEdit(); });
    }
}

void NoteEditView::scrollCard(int direction)
{
    ui::ScrollView *scroll = FlashPageView::contentScrollView(m_noteEditor.get());
    if (!scroll)
        return;
    const QPointF offset = scroll->contentOffset();
    const qreal height = scroll->bounds().height();
    qreal y = offset.y() + direction * kArrowScroll * height;
    if (direction > 0 && y + height > scroll->contentSize().height())
        y = scroll->contentSize().height() - height;
    scroll->setContentOffset(QPointF(offset.x(), std::max<qreal>(0, y)), true);
}

// ---- Drops --------------------------------------------------------------------------------------

CvUIDragProcess *NoteEditView::checkDragging(const QVariantMap &info)
{
    const QPointF p = convertPointFrom(info.value(ui::DragInfo::kLocation).toPointF(), nullptr);
    if (bounds().contains(p) && NoteEditability::isEditable(nullptr))
        return this;
    return nullptr;
}

void NoteEditView::exitDragging(const QVariantMap &) { }

bool NoteEditView::performDragOperation(const QVariantMap &info)
{
    const std::shared_ptr<CvBookNote> note = shownNote();
    if (!note)
        return false;
    QVariantMap drop = info;
    drop.insert(QStringLiteral("note"), QVariant::fromValue(note));
    drop.remove(QStringLiteral("draggingFromSelection"));
    notifications().post(notif::kDragToNote, static_cast<const void *>(this), drop);
    return true;
}
