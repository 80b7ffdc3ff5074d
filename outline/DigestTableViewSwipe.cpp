// Row swipes: a sideways drag on a row slides its content with the pointer (a vertical part of the
// drag slides it less) and decides at release: past two thirds of the row's width the note goes
// with its subtree, past 20 points to the right the row is indented, to the left outdented,
// anything shorter changes nothing (RowSwipe). The delete mark covers the row while a release would
// delete.
//
// An open note with children folds when its swipe begins, so its subtree moves with it, and opens
// again at the end, also when nothing changed. The level change and that reopening are one undo
// step, which leaves the note open when undone.
//
// While a swipe runs, and for 0.4 s after it, the table keeps room below its rows (RowGestureRoom).
#include "outline/DigestTableView.h"

#include "base/SenderKey.h"
#include "base/views/CoachingCounters.h"
#include "base/views/RowSwipe.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "outline/DigestTableViewCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/PanGestureRecognizer.h"

#include <cmath>

namespace {

// The row's cell as shown now (rows reloaded a moment ago get theirs at layout).
DigestTableViewCell *shownCell(DigestTableView &table, const ui::IndexPath &path)
{
    table.layoutIfNeeded();
    return dynamic_cast<DigestTableViewCell *>(table.cellForRowAtIndexPath(path));
}

// The sliding part of the row's cell and the row's width the swipe is measured against.
struct Slide
{
    ui::View *inner = nullptr;
    ui::View *mark = nullptr;
    qreal width = 0;
};

Slide slideOf(DigestTableViewCell *cell)
{
    if (!cell || !cell->contentViewInner())
        return {};
    return { cell->contentViewInner(), cell->deleteView(), cell->contentView()->bounds().width() };
}

} // namespace

void DigestTableView::reopenDragNote()
{
    const auto note = m_dragNote;
    if (note && !note->mindlinks().isEmpty() && note->mindclose())
        expandOrCollapseNote(note);
}

void DigestTableView::slideBack(const ui::IndexPath &path)
{
    const Slide slide = slideOf(shownCell(*this, path));
    if (slide.inner)
        RowSwipe::slideBack(*slide.inner, slide.mark);
}

void DigestTableView::handlePanGesture(ui::GestureRecognizer &recognizer)
{
    auto &pan = static_cast<ui::PanGestureRecognizer &>(recognizer);
    using State = ui::GestureRecognizer::State;
    switch (pan.state()) {
    case State::Began:
    case State::Changed: {
        if (pan.numberOfTouches() < 1)
            return;
        m_room.cancelRelease();
        if (!m_addingIndexPath)
            m_addingIndexPath = indexPathForRowAtPoint(pan.locationOfTouch(0, this));
        m_room.hold();
        if (!m_addingIndexPath)
            return;
        if (pan.state() == State::Began) {
            m_dragNote.reset();
            const auto row = rowAt(*m_addingIndexPath);
            if (row && row->note && !row->note->mindlinks().isEmpty() && !row->note->mindclose()) {
                m_dragNote = row->note;
                expandOrCollapseNote(m_dragNote);
            }
        }
        const Slide slide = slideOf(shownCell(*this, *m_addingIndexPath));
        if (!slide.inner)
            return;
        // Mouse and touch drags alike: to the right indents.
        const QPointF t = pan.translationInView(this);
        const qreal d = std::hypot(t.x(), t.y());
        RowSwipe::slide(*slide.inner, slide.mark, d > 0 ? std::abs(t.x()) * t.x() / d : 0, slide.width);
        return;
    }
    case State::Ended:
        break;
    case State::Cancelled:
    case State::Failed:
        // The row goes back as at the end of a swipe.
        if (m_addingIndexPath)
            slideBack(*m_addingIndexPath);
        reopenDragNote();
        m_dragNote.reset();
        m_addingIndexPath.reset();
        m_room.releaseLater();
        return;
    default:
        return;
    }

    const std::optional<ui::IndexPath> taken = m_addingIndexPath;
    m_addingIndexPath.reset();
    if (!taken) {
        reopenDragNote();
        m_dragNote.reset();
        m_room.releaseLater();
        return;
    }
    ui::IndexPath p = *taken;
    const auto row = rowAt(p);
    const Slide slide = slideOf(shownCell(*this, p));
    const QString noteid = row && row->note ? row->note->noteid() : QString();
    bool deleted = false;
    bool grouped = false;
    std::unique_ptr<EditCommit> levelEdit;
    if (slide.inner && !noteid.isEmpty()) {
        const RowSwipe::Outcome outcome = RowSwipe::outcomeAt(RowSwipe::slidOf(*slide.inner), slide.width);
        CvModelTool *tool = CvModelTool::sharedInstance();
        if (outcome == RowSwipe::Outcome::Delete) {
            const auto note = tool ? tool->getNoteFromId(noteid) : nullptr;
            if (note && editable(note.get())) {
                const QString topicid = note->topicid();
                EditCommit edit(QStringLiteral("deleteNoteTree"),
                    { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), topicid } });
                tool->deleteBookNoteTree(noteid, authorForWriting());
                tool->clearHashtagsOfTopic(topicid);
                // Rebuilt inside the step: the build's repair of the root list goes back with the undo.
                loadBookNotes(nullptr, false);
                edit.commit();
                deleted = true;
                m_dragNote.reset();
                EditCommit::tellPanes(
                    StoreChange { StoreChange::Notebook | StoreChange::Tree, topicid }, senderKey(this));
            }
        } else if (outcome != RowSwipe::Outcome::None) {
            // The note folded for the swipe is open as the step begins and folded inside it, so
            // that undoing the step leaves it open as it was.
            const bool folded = m_dragNote && m_dragNote->mindclose();
            if (m_dragNote)
                m_dragNote->setMindclose(false);
            levelEdit = std::make_unique<EditCommit>(QStringLiteral("outlineLevel"),
                QVariantMap {
                    { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), m_currTopic } });
            if (m_dragNote)
                m_dragNote->setMindclose(folded);
            if (outcome == RowSwipe::Outcome::Outdent) {
                decreaseLevel(noteid);
            } else if (increaseLevel(noteid)) {
                // A new parent row went in above: the swiped row is one lower, and the new row's
                // title editor takes over the inset.
                p = ui::IndexPath { 0, p.row + 1 };
                grouped = true;
            }
            CoachingCounters::raise(CoachingTask::OutlineSwipe);
        }
    }
    if (!deleted) {
        slideBack(p);
        reopenDragNote();
    }
    if (levelEdit)
        levelEdit->commit();
    m_dragNote.reset();
    if (!grouped)
        m_room.releaseLater();
}
