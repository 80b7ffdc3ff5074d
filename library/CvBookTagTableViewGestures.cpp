// The tag tree's pointer gestures. A mouse drag is a one-finger pan, so three pan recognisers share
// it, told apart by direction and mode:
//   panG   edit mode, a mainly horizontal drag on a tag row: the swipe;
//   panGM  any mode, the same: the swipe;
//   longG  edit mode, a mainly vertical drag on a tag row, away from the right edge: the move.
// A swipe slides the row and decides at release (RowSwipe): past 2/3 of the width the delete
// question opens, past 20 points right the tag is indented (a first row or first child gets a new
// group), left outdented, anything shorter changes nothing. A move lifts the row's picture into the
// tree itself (RowLift) while an empty placeholder row steps under the pointer; every step moves the
// tag in the tree and is stored. In the outer sixths of the tree it scrolls by itself, at most a
// point a frame (RowEdgeScroller). A tag with open children folds while dragged or swiped and opens
// after. While a gesture runs, and for 0.4 s after, the tree keeps room below its rows
// (RowGestureRoom).
#include "library/CvBookTagTableView.h"

#include "base/views/RowSwipe.h"
#include "library/CvBookTagTableCell.h"
#include "model/CvBookTag.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/PanGestureRecognizer.h"

#include <cmath>

namespace {

constexpr qreal kRightEdgeMargin = 10;

} // namespace

CvBookTagTableCell *CvBookTagTableView::shownTagCell(int row)
{
    layoutIfNeeded();
    return dynamic_cast<CvBookTagTableCell *>(cellForRowAtIndexPath(ui::IndexPath { 1, row }));
}

void CvBookTagTableView::unfoldDragTag()
{
    if (m_dragTag && BookTagRows::hasChildren(*m_dragTag) && BookTagRows::isFolded(*m_dragTag))
        expandOrCollapseTag(m_dragTag);
    m_dragTag.reset();
}

bool CvBookTagTableView::shouldBeginGesture(ui::GestureRecognizer *recognizer)
{
    const QPointF at = recognizer->locationInView(this);
    const std::optional<ui::IndexPath> path = indexPathForRowAtPoint(at);
    const bool onTagRow = path && path->section == 1;
    if (recognizer == m_panG.get() || recognizer == m_panGM.get()) {
        if (recognizer == m_panG.get() && !m_editMode)
            return false;
        if (m_grabbedObject)
            return false;
        const auto *pan = static_cast<const ui::PanGestureRecognizer *>(recognizer);
        const QPointF t = pan->translationInView(this);
        const QPointF v = pan->velocityInView(this);
        if (std::abs(t.x()) <= 1.2 * std::abs(t.y()) || std::abs(v.x()) < std::abs(v.y()))
            return false;
        return onTagRow;
    }
    if (recognizer == m_longG.get()) {
        if (!m_editMode || m_addingIndexPath)
            return false;
        const QPointF v = static_cast<const ui::PanGestureRecognizer *>(recognizer)->velocityInView(this);
        if (v.y() == 0 || std::abs(v.y()) < std::abs(v.x()))
            return false;
        if (at.x() > bounds().width() - kRightEdgeMargin)
            return false;
        return onTagRow;
    }
    return true;
}

// ---- Swipe ----------------------------------------------------------------------------------------

void CvBookTagTableView::handlePanGesture(ui::GestureRecognizer &recognizer, bool mirrored)
{
    auto &pan = static_cast<ui::PanGestureRecognizer &>(recognizer);
    using State = ui::GestureRecognizer::State;
    switch (pan.state()) {
    case State::Began:
    case State::Changed: {
        if (pan.numberOfTouches() < 1)
            return;
        m_room.cancelRelease();
        if (!m_addingIndexPath) {
            const auto path = indexPathForRowAtPoint(pan.locationOfTouch(0, this));
            if (!path || path->section != 1)
                return;
            m_addingIndexPath = path;
        }
        m_room.hold();
        const int r = m_addingIndexPath->row;
        if (pan.state() == State::Began) {
            m_dragTag.reset();
            const BookTagRowPtr row = r < m_rows.visible().size() ? m_rows.visible()[r] : nullptr;
            if (row && BookTagRows::hasChildren(*row->tag) && !BookTagRows::isFolded(*row->tag)) {
                m_dragTag = row->tag;
                expandOrCollapseTag(m_dragTag);
            }
        }
        CvBookTagTableCell *cell = shownTagCell(r);
        if (!cell)
            return;
        ui::View *inner = cell->contentViewInner();
        RowSwipe::slide(*inner, cell->deleteView(), (mirrored ? -1 : 1) * pan.translationInView(this).x(),
            inner->bounds().width());
        return;
    }
    case State::Ended:
        break;
    case State::Cancelled:
    case State::Failed:
        if (m_addingIndexPath) {
            if (CvBookTagTableCell *cell = shownTagCell(m_addingIndexPath->row))
                RowSwipe::putBack(*cell->contentViewInner(), cell->deleteView());
        }
        unfoldDragTag();
        m_addingIndexPath.reset();
        m_room.releaseLater();
        return;
    default:
        return;
    }

    const std::optional<ui::IndexPath> taken = m_addingIndexPath;
    m_addingIndexPath.reset();
    if (!taken) {
        unfoldDragTag();
        m_room.releaseLater();
        return;
    }
    int r = taken->row;
    CvBookTagTableCell *cell = shownTagCell(r);
    const BookTagRowPtr row = r < m_rows.visible().size() ? m_rows.visible()[r] : nullptr;
    bool grouped = false;
    if (cell && row) {
        const QString id = row->tag->tagid();
        const ui::View *inner = cell->contentViewInner();
        switch (RowSwipe::outcomeAt(RowSwipe::slidOf(*inner), inner->bounds().width())) {
        case RowSwipe::Outcome::Delete:
            confirmDelete(id);
            break;
        case RowSwipe::Outcome::Outdent:
            decreaseLevel(id);
            break;
        case RowSwipe::Outcome::Indent:
            // A new group above: the swiped row is one lower; the name editor keeps the inset.
            if (increaseLevel(id)) {
                r += 1;
                grouped = true;
            }
            break;
        case RowSwipe::Outcome::None:
            break;
        }
    }
    if (CvBookTagTableCell *shown = shownTagCell(r))
        RowSwipe::slideBack(*shown->contentViewInner(), shown->deleteView());
    unfoldDragTag();
    if (!grouped)
        m_room.releaseLater();
}

// ---- Move -----------------------------------------------------------------------------------------

void CvBookTagTableView::handleLongpressGesture(ui::GestureRecognizer &recognizer)
{
    using State = ui::GestureRecognizer::State;
    const QPointF at = recognizer.locationInView(this);
    m_pointer = at;
    switch (recognizer.state()) {
    case State::Began: {
        if (m_addingIndexPath)
            return;
        const auto path = indexPathForRowAtPoint(at);
        if (!path || path->section != 1 || path->row >= m_rows.visible().size())
            return;
        m_room.hold();
        // The subtree travels folded, so it can never be dropped inside itself.
        const BookTagRowPtr row = m_rows.visible()[path->row];
        m_dragTag.reset();
        if (BookTagRows::hasChildren(*row->tag) && !BookTagRows::isFolded(*row->tag)) {
            expandOrCollapseTag(row->tag);
            m_dragTag = row->tag;
        }
        if (CvBookTagTableCell *cell = shownTagCell(path->row))
            m_lift.lift(*cell, rectForRowAtIndexPath(*path), *this, at.y());
        m_grabbedObject = row;
        m_addingIndexPath = path;
        reloadTagRows({ path->row });
        m_scroller.start([this] { scrollTable(); });
        return;
    }
    case State::Changed: {
        if (!m_addingIndexPath)
            return;
        m_lift.follow(*this, at.y());
        updateAddingIndexPathForCurrentLocation(at);
        m_scroller.follow(at.y() - contentOffset().y());
        return;
    }
    case State::Ended:
        if (m_addingIndexPath)
            finishDrag(true);
        return;
    case State::Cancelled:
    case State::Failed:
        if (m_addingIndexPath)
            finishDrag(false);
        return;
    default:
        return;
    }
}

void CvBookTagTableView::finishDrag(bool dropped)
{
    m_scroller.stop();
    m_room.releaseLater();
    const auto done = [this] {
        m_lift.drop();
        m_grabbedObject.reset();
        reloadData();
        refreshSelection();
        unfoldDragTag();
        m_addingIndexPath.reset();
    };
    if (!dropped || !m_lift.picture()) {
        // A cancelled drag leaves no tick, picture or inset behind; the steps made are stored.
        done();
        return;
    }
    const std::weak_ptr<ui::View> weak = sharedFromThis();
    m_lift.settle(*this, rectForRowAtIndexPath(*m_addingIndexPath), [weak, done] {
        if (!weak.expired())
            done();
    });
}

void CvBookTagTableView::updateAddingIndexPathForCurrentLocation(const QPointF &at)
{
    if (!m_addingIndexPath)
        return;
    const std::optional<ui::IndexPath> path = indexPathForRowAtPoint(at);
    if (!path || path->section != 1 || *path == *m_addingIndexPath)
        return;
    const int from = m_addingIndexPath->row;
    needsMoveRowAtIndexPath(from, path->row);
    m_addingIndexPath = path;
    // Levels and stripes of the rows around changed: every row is drawn again.
    reloadData();
}

void CvBookTagTableView::scrollTable()
{
    if (!m_addingIndexPath || m_scroller.rate() == 0)
        return;
    // The pointer stays put on screen: in the tree it moved with the content.
    m_pointer.ry() += m_scroller.scrollStep();
    if (m_pointer.y() >= 0)
        m_lift.follow(*this, m_pointer.y());
    updateAddingIndexPathForCurrentLocation(m_pointer);
}
