// Typing a row's text in place: the editor opened over the clicked label of a row (its title, its
// excerpt or one of its comments) and the text it hands back, stored in the note as one undo step.
//
// The editor itself belongs to the note editing side, which this folder cannot include: the
// outline decides everything about it (label, rectangle, text, caret, Return, insets, font) and
// hands that to the title editor its owner set. What comes back is stored by note, whatever the rows
// look like by then: a rebuild that folded or filtered the row away must not lose the typing.
#include "outline/DigestTableView.h"
#include "outline/OutlineTitleEditor.h"

#include "base/HighlightText.h"
#include "base/InterfaceTheme.h"
#include "base/RgbaColor.h"
#include "base/SenderKey.h"
#include "base/views/CoachingCounters.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUILabel.h"
#include "base/views/StudyPaneQuestions.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NoteTextEdit.h"
#include "notes/comments/InlineComment.h"
#include "outline/DigestTableViewCell.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rtf/RtfReader.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TextFormats.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Window.h"

#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace {

// The one key for both the cancel and the perform in setNoteTitle. The two must agree, or a
// pending call would not be replaced.
const QByteArray kUpdateHashtags = QByteArrayLiteral("UpdateHashtags");

// An item without a type gives an empty string, which matches none of the kinds beginEditNote
// knows.
QString typeOf(const QVariantMap &item)
{
    return item.value(QStringLiteral("type")).toString();
}

} // namespace

// ---- Opening the editor ---------------------------------------------------------------------------

void DigestTableView::endTitleEditing()
{
    // A copy of the pointer, not the member: storing the text can reset m_titleEditingView, and
    // the view is still used below.
    const std::shared_ptr<ui::View> open = m_titleEditingView;
    if (!open)
        return;
    // Ending the text box's editing stores its text (setNoteTitle) and takes the overlay down.
    if (open->window())
        open->endEditing(true);
    // This also covers a view that is in no window and so was not asked to end its editing.
    open->removeFromSuperview();
    // The member is cleared only while it still holds the view ended here, so an editor put there
    // meanwhile is kept.
    if (m_titleEditingView == open)
        m_titleEditingView.reset();
}

// Finds the note's row and its label, fills a TitleEdit with everything the box needs, and hands
// it to the title editor. Storing happens later, in setNoteTitle.
void DigestTableView::beginEditNote(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    // This comes before the row is looked up: ending an open editor stores its text, and an empty
    // new row is then removed, which shifts the rows after it.
    endTitleEditing();
    const int i = indexOfNote(*note);
    // Only notes with a shown row are edited in place: there is no label to lay the box over.
    if (i < 0 || !m_titleEditor)
        return;
    const ui::IndexPath path { 0, i };
    // The fallback rectangle for a row without a cell: 20 in from each side, 5 from top and
    // bottom, at least 30 high. A row 36 high would give 26, so it is raised to 30. With a cell,
    // the label's own bounds replace it below.
    QRectF rect = rectForRowAtIndexPath(path).adjusted(20, 5, -20, -5);
    rect.setHeight(std::max<qreal>(rect.height(), 30));
    setSelIndexPath(path);
    updateSelStatus();

    TitleEdit edit;
    edit.note = note;
    // Null when the table has no cell for the row. The label, part, caret and font then keep the
    // defaults of TitleEdit.
    auto *cell = dynamic_cast<DigestTableViewCell *>(ui::TableView::cellForRowAtIndexPath(path));
    ui::Label *label = nullptr;
    if (cell) {
        label = cell->lastLabelClick();
        // With no clicked label the box goes over noteLabel while noteLabelMin is hidden, and over
        // highlightLabelMin otherwise.
        if (!label)
            label = cell->noteLabelMin()->isHidden() ? static_cast<ui::Label *>(cell->noteLabel())
                                                     : static_cast<ui::Label *>(cell->highlightLabelMin());
        rect = label ? label->convertRectTo(label->bounds(), this) : QRectF();
        edit.label = std::static_pointer_cast<ui::Label>(label->sharedFromThis());
        edit.subIndex = cell->lastNoteSubIndex();
        // A caret without a selection, counted in the text as the label shows it. Excerpts and
        // links convert it below, because their stored text can differ from the shown one.
        edit.selectedRange = { cell->lastLabelClickIndex(), 0 };
        edit.font = label->font();
    }
    setContentInset({ 0, 0, 1000, 0 });

    // doubleClickRidovezuze picks its board in the same way. The two must stay alike, as both
    // speak of points in that view's coordinates.
    StudyPaneQuestions *host = StudyPaneQuestions::current();
    ui::View *board = host ? host->workspaceView() : nullptr;
    if (!board)
        board = window();
    // Without a board (the outline on no screen) the editor is still told, and decides.
    edit.board = board;
    edit.rect = convertRectTo(rect, board);
    edit.inputFrame = convertRectTo(bounds(), board);
    edit.background = toQColor(
        RgbaColor::mix(InterfaceTheme::defaultTintColor(), InterfaceTheme::defaultOutlineColor1(), 0.08));
    edit.textColor = toQColor(InterfaceTheme::defaultTextColor());

    // The part of the row to edit: up to 1 is the title, 2 the excerpt, and from 3 on the comment
    // at k - 3, so 5 means notes()[2]. setNoteTitle reads subIndex by the same rule, and a change
    // here must be made there too.
    const int k = edit.subIndex;
    if (k <= 1) {
        edit.text = note->notetitle();
        edit.returnEnds = true;
    } else if (k == 2) {
        edit.supportReturn = true;
        edit.text = note->highlight_text();
        edit.selectedRange = { correctLabelClickIndex(edit.text, edit.selectedRange.location), 0 };
    } else {
        edit.supportReturn = true;
        const QVariantList items = note->notes();
        // A part just past the last comment is a comment still to be written. With two comments, k
        // = 5 gives index 2, which is not below 2, so the box opens empty with rich editing on.
        if (k - 3 < items.size()) {
            const QVariantMap item = items.at(k - 3).toMap();
            const QString type = typeOf(item);
            if (type == QLatin1String("TextNote")) {
                edit.richEditing = true;
                edit.text = item.value(QStringLiteral("text")).toString();
            } else if (type == QLatin1String("HtmlNote")) {
                edit.richEditing = true;
                QTextDocument document;
                if (rtf::RtfReader::read(item.value(QStringLiteral("rtf")).toByteArray(), &document)) {
                    // The font falls back to a default QFont when there was no cell to take it
                    // from.
                    edit.attributedText = ui::TextFormats::read(document, edit.font.value_or(QFont()));
                    edit.text = edit.attributedText->string();
                }
            } else if (type == QLatin1String("LinkNote")) {
                edit.text = item.value(QStringLiteral("q_htext")).toString();
                edit.selectedRange = { correctLabelClickIndex(edit.text, edit.selectedRange.location), 0 };
            }
        } else {
            edit.richEditing = true;
        }
    }
    if (cell && label) {
        // Centres the text as the label does: with a label 40 high and text 20 high the inset is
        // (40 - 20) * 0.5 - 2 = 8. Text taller than the label would give a negative value, so 0 is
        // the floor.
        qreal h = 0;
        cell->attributedTextOfLabel(*label, &h);
        edit.verticalInset = std::max<qreal>(0, (rect.height() - h) * 0.5 - 2);
    }
    m_titleEditor->beginTitleEdit(*this, edit);
}

// Turns an index in the shown text into one in the stored text, so the caret lands on the
// character that was clicked.
int DigestTableView::correctLabelClickIndex(const QString &text, int index)
{
    return HighlightText::storedIndexOfShown(text, index);
}

// False when no row lies under the point, when the row has no cell, or when the cell itself
// declines.
bool DigestTableView::startEditAtPoint(const QPointF &point)
{
    const std::optional<ui::IndexPath> path = indexPathForRowAtPoint(point);
    auto *cell
        = path ? dynamic_cast<DigestTableViewCell *>(ui::TableView::cellForRowAtIndexPath(*path)) : nullptr;
    return cell && cell->startEditAtPoint(point);
}

// The point comes in the board's coordinates and is converted to the table's before the row is
// looked up. Without host and window there is nothing to convert from, and the click is dropped.
void DigestTableView::doubleClickRidovezuze(const QPointF &boardPoint)
{
    StudyPaneQuestions *host = StudyPaneQuestions::current();
    const ui::View *board = host ? host->workspaceView() : nullptr;
    if (!board)
        board = window();
    if (board)
        startEditAtPoint(convertPointFrom(boardPoint, board));
}

// Runs from the delayed call armed in setNoteTitle, not directly after a store.
void DigestTableView::UpdateHashtags()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateHashtags, senderKey(this));
}

// ---- Storing the text -----------------------------------------------------------------------------

void DigestTableView::setNoteTitle(
    ui::TextView *textView, const std::shared_ptr<CvBookNote> &note, int subIndex)
{
    if (!textView || !note)
        return;
    // The new row mark is taken and cleared at once, whatever is stored, so it serves one store
    // only. Emptying the title of the same note later does not remove the note.
    const std::shared_ptr<CvBookNote> temp = m_tempEditNote;
    m_tempEditNote.reset();
    const QString typed = textView->text();
    // The notes are compared by id, so another object for the same note still matches.
    const bool emptyNewRow = subIndex <= 1 && typed.isEmpty() && temp && temp->noteid() == note->noteid();
    // removeEmptyNewRow searches the full list, which therefore has to be loaded first.
    if (emptyNewRow && m_infoLstBack.isEmpty())
        loadBookNotes(nullptr, false);
    if (emptyNewRow) {
        removeEmptyNewRow(note);
        return;
    }

    const QString topicid = note->topicid();
    // The row is measured and drawn again even when nothing is stored: a comment slot past the
    // end means the comments changed under the editor.
    bool remeasure = false;
    NoteTextEdit::Result stored;
    if (subIndex <= 1) {
        stored = NoteTextEdit::setTitle(*note, typed);
        if (stored.changed) {
            CoachingCounters::raise(CoachingTask::NoteTitle);
            CoachingCounters::raise(CoachingTask::OutlineWrite);
        }
    } else if (subIndex == 2) {
        stored = NoteTextEdit::setExcerpt(*note, typed);
        if (stored.changed)
            CoachingCounters::raise(CoachingTask::OutlineWrite);
    } else {
        // The count is taken before the store, because adding a comment makes the list longer. The
        // tests for a new comment below need the old count: with two comments, 5 is the new slot
        // and 6 is past the end.
        const int n = int(note->notes().size());
        remeasure = subIndex > n + 3;
        const QVariantMap item = InlineComment::commentItem(textView->attributedText(), textView->font(),
            textView->textColor(), {}, InlineComment::HashtagRule::None);
        // An author is passed only for a new comment; an edited one gets an empty string here.
        stored = NoteTextEdit::setComment(
            *note, subIndex - 3, item, subIndex == n + 3 ? authorForWriting() : QString());
        if (stored.changed) {
            if (subIndex == n + 3)
                CoachingCounters::raise(CoachingTask::NoteComment);
            CoachingCounters::raise(CoachingTask::OutlineWrite);
        }
        if (stored.hashtagsGrew) {
            // Cancelling first restarts the delay, so several comments stored in quick succession
            // lead to one notification.
            fnd::DelayedCalls::cancel(senderKey(this), kUpdateHashtags, {});
            fnd::DelayedCalls::perform(
                senderKey(this), kUpdateHashtags, {}, kUpdateHashtagsDelayMs, [this] { UpdateHashtags(); });
        }
    }
    const bool changed = stored.changed || remeasure;
    if (!changed)
        return;

    // The row, when one still shows the note, is measured and drawn again.
    const int i = indexOfNote(*note);
    if (i >= 0) {
        NoteInfo &row = *m_infoLst[i];
        // Both heights come from the template cell, mode 0 for the largest and 1 for the smallest.
        // Without that cell the row keeps its old heights.
        if (m_tempCell) {
            row.maxHeight = DigestTableViewCell::getHeight(*note, *m_tempCell, 0);
            row.minHeight = DigestTableViewCell::getHeight(*note, *m_tempCell, 1);
        }
        const qreal span = row.maxHeight - row.minHeight;
        // With heights 100 and 40 the span is 60: a fold scale of 0.5 gives 40 + 30 - 30 = 40, the
        // smallest height, and 1.5 gives 40 + 90 - 30 = 100, the largest.
        row.currHeight = row.minHeight + span * m_foldScale - span * 0.5;
        beginUpdates();
        reloadRowsAtIndexPaths({ ui::IndexPath { 0, i } }, RowAnimation::None);
        // When the table does not accept the single row update, all rows are loaded again.
        if (!endUpdates())
            reloadData();
    }
    EditCommit::tellPanes(StoreChange { StoreChange::Note, topicid }, senderKey(this));
}

// Deletes a new note whose title was left empty and moves its children up to its parent. The row
// leaves both the full and the shown list.
void DigestTableView::removeEmptyNewRow(const std::shared_ptr<CvBookNote> &note)
{
    const int back = [&] {
        for (int j = 0; j < m_infoLstBack.size(); ++j)
            if (m_infoLstBack[j]->note && m_infoLstBack[j]->note->noteid() == note->noteid())
                return j;
        return -1;
    }();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // Opened before anything changes, so the deletion and the new places of the children are
    // undone together.
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
    if (back < 0) {
        // No row holds it any more: the empty note still goes.
        if (tool)
            tool->deleteBookNote(note->noteid());
        edit.commit();
        return;
    }
    // Kept by a shared pointer, since the row is taken out of the lists further down.
    const std::shared_ptr<NoteInfo> row = m_infoLstBack[back];
    const std::shared_ptr<NoteInfo> parent = row->parentNote.lock();
    const int level = row->level;
    const int shown = indexOfNote(*note);
    QList<ui::IndexPath> moved;
    if (shown >= 0) {
        for (int j = shown + 1; j < m_infoLst.size() && m_infoLst[j]->level > level; ++j)
            moved.append(ui::IndexPath { 0, j - 1 });
    }
    // The rows that follow with a deeper level are the subtree. Removing the row at level 2 from
    // levels 1, 2, 3, 4, 2 turns 3 into 2 under the old parent and 4 into 3 with its parent
    // unchanged, and the loop stops at the last 2.
    for (int j = back + 1; j < m_infoLstBack.size() && m_infoLstBack[j]->level > level; ++j) {
        NoteInfo &child = *m_infoLstBack[j];
        if (child.level == level + 1)
            child.parentNote = parent;
        --child.level;
    }
    m_infoLstBack.removeAt(back);
    // The shown index was found before any removal and is still valid, as only the full list has
    // changed since.
    if (shown >= 0)
        m_infoLst.removeAt(shown);
    m_noteMap.remove(note->noteid());
    if (tool)
        tool->deleteBookNote(note->noteid());
    if (!m_sectionLst.isEmpty())
        m_sectionLst.first().count = int(m_infoLst.size());
    // The list of children that changed is the parent's, or the notebook's own top list when the
    // row had no parent. updateDirty runs before the commit, so what it changes belongs to this
    // step.
    if (parent)
        parent->dirty = true;
    else
        m_topicLinksDirty = true;
    updateDirty();
    edit.commit();
    reloadData();
    EditCommit::tellPanes(
        StoreChange { StoreChange::Notebook | StoreChange::Tree, m_currTopic }, senderKey(this));
}
