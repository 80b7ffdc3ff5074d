// The tag tree's pointer gestures. A mouse drag is a one-finger pan, so three pan recognisers share
// it, told apart by direction and mode:
//   panG   edit mode, a mainly horizontal drag on a tag row: the swipe;
//   panGM  any mode, the same: the swipe;
//   longG  edit mode, a mainly vertical drag on a tag row, away from the right edge: the move.
// A swipe slides the row and decides at release: past 2/3 of the width the delete question opens,
// past 20 points right the tag is indented (a first row or first child gets a new group), left
// outdented, anything shorter changes nothing. A move lifts the row's picture (1.05 times, with a
// shadow) while an empty placeholder row steps under the pointer; every step moves the tag in the
// tree and is stored. In the outer sixths of the tree it scrolls by itself on the animation clock,
// faster nearer the edge. A tag with open children folds while dragged or swiped and opens after.
// While a gesture runs, and for 0.4 s after, the tree keeps 1000 points of room below its rows.
#include "library/CvBookTagTableView.h"

#include "base/AppServices.h"
#include "base/SenderKey.h"
#include "library/CvBookTagTableCell.h"
#include "model/CvBookTag.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/ViewRenderer.h"

#include <cmath>

namespace {

const QByteArray kRestoreInset = QByteArrayLiteral("delayRestoreInset");
constexpr int kFloatingViewTag = 100000;
constexpr qreal kRightEdgeMargin = 10;
constexpr double kLiftSeconds = 0.2;
constexpr double kSettleSeconds = 0.25;
constexpr double kSlideBackSeconds = 0.2;
constexpr qreal kLift = 1.05;

} // namespace

CvBookTagTableCell *CvBookTagTableView::shownTagCell(int row)
{
    layoutIfNeeded();
    return dynamic_cast<CvBookTagTableCell *>(cellForRowAtIndexPath(ui::IndexPath { 1, row }));
}

void CvBookTagTableView::delayRestoreInset()
{
    setContentInset(ui::EdgeInsets {});
}

void CvBookTagTableView::armRestoreInset()
{
    fnd::DelayedCalls::cancel(senderKey(this), kRestoreInset, {});
    fnd::DelayedCalls::perform(
        senderKey(this), kRestoreInset, {}, kRestoreInsetDelayMs, [this] { delayRestoreInset(); });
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
        fnd::DelayedCalls::cancel(senderKey(this), kRestoreInset, {});
        if (!m_addingIndexPath) {
            const auto path = indexPathForRowAtPoint(pan.locationOfTouch(0, this));
            if (!path || path->section != 1)
                return;
            m_addingIndexPath = path;
        }
        setContentInset(ui::EdgeInsets { 0, 0, kDragBottomInset, 0 });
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
        const qreal tx = (mirrored ? -1 : 1) * pan.translationInView(this).x();
        ui::View *inner = cell->contentViewInner();
        inner->setFrame(inner->bounds().translated(tx, 0));
        cell->deleteView()->setHidden(std::abs(tx) <= inner->bounds().width() * 2.0 / 3.0);
        return;
    }
    case State::Ended:
        break;
    case State::Cancelled:
    case State::Failed:
        if (m_addingIndexPath) {
            if (CvBookTagTableCell *cell = shownTagCell(m_addingIndexPath->row)) {
                cell->deleteView()->setHidden(true);
                cell->contentViewInner()->setFrame(cell->contentViewInner()->bounds());
            }
        }
        unfoldDragTag();
        m_addingIndexPath.reset();
        armRestoreInset();
        return;
    default:
        return;
    }

    // 1.
    const std::optional<ui::IndexPath> taken = m_addingIndexPath;
    m_addingIndexPath.reset();
    if (!taken) {
        unfoldDragTag();
        armRestoreInset();
        return;
    }
    int r = taken->row;
    CvBookTagTableCell *cell = shownTagCell(r);
    const BookTagRowPtr row = r < m_rows.visible().size() ? m_rows.visible()[r] : nullptr;
    bool grouped = false;
    if (cell && row) {
        const QString id = row->tag->tagid();
        const qreal x = cell->contentViewInner()->frame().x();
        const qreal w = cell->contentViewInner()->bounds().width();
        if (std::abs(x) > w * 2.0 / 3.0) {
            // 2.
            confirmDelete(id);
        } else if (x < -kSwipeLevelDistance) {
            // 3.
            decreaseLevel(id);
        } else if (x > kSwipeLevelDistance) {
            // 4. A new group above: the swiped row is one lower; the name editor keeps the inset.
            if (increaseLevel(id)) {
                r += 1;
                grouped = true;
            }
        }
    }
    // 6.-7.
    if (CvBookTagTableCell *shown = shownTagCell(r)) {
        shown->deleteView()->setHidden(true);
        const std::weak_ptr<ui::View> inner = shown->contentViewInner()->sharedFromThis();
        ui::View::animate(kSlideBackSeconds, [inner] {
            if (const auto view = inner.lock())
                view->setFrame(view->bounds());
        });
    }
    unfoldDragTag();
    if (!grouped)
        armRestoreInset();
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
        // 1.
        fnd::DelayedCalls::cancel(senderKey(this), kRestoreInset, {});
        setContentInset(ui::EdgeInsets { 0, 0, kDragBottomInset, 0 });
        // 2. The subtree travels folded, so it can never be dropped inside itself.
        const BookTagRowPtr row = m_rows.visible()[path->row];
        m_dragTag.reset();
        if (BookTagRows::hasChildren(*row->tag) && !BookTagRows::isFolded(*row->tag)) {
            expandOrCollapseTag(row->tag);
            m_dragTag = row->tag;
        }
        // 3.-5. The row's picture, lifted.
        const QRectF rect = rectForRowAtIndexPath(*path);
        if (CvBookTagTableCell *cell = shownTagCell(path->row)) {
            const AppServices *services = AppServices::current();
            const qreal scale = services ? services->getMainScreenScale() : 1;
            ui::View *content = cell->contentView();
            const QColor ground = content->backgroundColor();
            content->setBackgroundColor(QColor(255, 255, 255, 0));
            const QImage picture = ui::ViewRenderer(scale).renderToImage(*cell, scale);
            content->setBackgroundColor(ground);
            std::shared_ptr<ui::View> floating;
            if (ui::View *existing = viewWithTag(kFloatingViewTag))
                floating = existing->sharedFromThis();
            if (!floating) {
                floating = std::make_shared<ui::ImageView>(ui::Image(picture, scale));
                floating->setTag(kFloatingViewTag);
                addSubview(floating);
                floating->setFrame(rect);
            }
            m_floating = floating;
            ui::Layer *layer = floating->layer();
            layer->setShadowOffset(QSizeF(0, 0));
            layer->setShadowColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
            layer->setShadowOpacity(0.5);
            layer->setShadowRadius(10);
            const QPointF centre(bounds().center().x(), at.y());
            ui::View::animate(kLiftSeconds, [floating, centre] {
                floating->setTransform(QTransform::fromScale(kLift, kLift));
                floating->setCenter(centre);
            });
        }
        // 6.
        m_grabbedObject = row;
        m_addingIndexPath = path;
        reloadTagRows({ path->row });
        // 7. Scrolls once a frame while the drag lasts.
        m_scrollingRate = 0;
        m_tickId = ui::AnimationClock::shared().subscribe([this](double) { scrollTable(); });
        return;
    }
    case State::Changed: {
        if (!m_addingIndexPath)
            return;
        if (m_floating)
            m_floating->setCenter(QPointF(bounds().center().x(), at.y()));
        updateAddingIndexPathForCurrentLocation(at);
        const qreal e = at.y() - contentOffset().y();
        const qreal height = bounds().height();
        const qreal zone = height / 6;
        if (e > height - zone)
            m_scrollingRate = std::min<qreal>(1, (e - (height - zone)) / zone);
        else if (e <= zone)
            m_scrollingRate = -std::min<qreal>(1, (zone - std::max<qreal>(e, 0)) / zone);
        else
            m_scrollingRate = 0;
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
    // 3.1 / 4.
    if (m_tickId)
        ui::AnimationClock::shared().unsubscribe(m_tickId);
    m_tickId = 0;
    m_scrollingRate = 0;
    armRestoreInset();
    const auto done = [this] {
        if (m_floating)
            m_floating->removeFromSuperview();
        m_floating.reset();
        m_grabbedObject.reset();
        reloadData();
        refreshSelection();
        unfoldDragTag();
        m_addingIndexPath.reset();
    };
    if (!dropped || !m_floating) {
        // A cancelled drag leaves no tick, picture or inset behind; the steps made are stored.
        done();
        return;
    }
    // 3.2-3.3
    const std::shared_ptr<ui::View> floating = m_floating;
    const QRectF target = rectForRowAtIndexPath(*m_addingIndexPath);
    const std::weak_ptr<ui::View> weak = sharedFromThis();
    ui::View::animate(
        kSettleSeconds,
        [floating, target] {
            floating->setTransform(QTransform());
            floating->setFrame(target);
        },
        [weak, done](bool) {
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
    if (!m_addingIndexPath || m_scrollingRate == 0)
        return;
    const QPointF offset = contentOffset();
    qreal y = offset.y() + m_scrollingRate;
    const qreal end = contentSize().height() + contentInset().bottom;
    if (y < 0)
        y = 0;
    else if (end >= bounds().height())
        y = std::min(y, end - bounds().height());
    else
        y = offset.y();
    const qreal dy = y - offset.y();
    setContentOffset(QPointF(offset.x(), y));
    // The pointer stays put on screen: in the tree it moved with the content.
    m_pointer.ry() += dy;
    if (m_floating && m_pointer.y() >= 0)
        m_floating->setCenter(QPointF(bounds().center().x(), m_pointer.y()));
    updateAddingIndexPathForCurrentLocation(m_pointer);
}
