/*
 * Lets a row be dragged to the left to uncover a delete button, and passes a tap on it to the data
 * source. install() gives a cell a pan recognizer with this object as delegate; the delegate
 * methods decide whether a drag counts, and handle() then moves the row and the button. One button
 * serves the whole table and moves from cell to cell. m_row is set only once a swipe has ended
 * open, and hide() clears it, so it tells an open row from one still being dragged or closing.
 */
#include "platform/uikit/TableViewSwipeToDelete.h"

#include "platform/uikit/Button.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/TableViewDataSource.h"
#include "platform/uikit/TableViewDelegate.h"
#include "platform/uikit/Touch.h"

#include <QFontMetricsF>
#include <cmath>

namespace ui {

namespace {
constexpr qreal kOvershoot = 1.5; // how far past the button's width a drag may slide the row
constexpr qreal kFlickSpeed = 300; // points per second to the left that leave the button shown
} // namespace

TableViewSwipeToDelete::TableViewSwipeToDelete(TableView &table)
    : m_table(table)
{
}

TableViewSwipeToDelete::~TableViewSwipeToDelete() = default;

void TableViewSwipeToDelete::install(TableViewCell *cell)
{
    // A recognizer with this object as delegate is our own, so installing twice on a cell adds
    // nothing.
    for (const auto &r : cell->gestureRecognizers())
        if (auto *g = dynamic_cast<GestureRecognizer *>(r.get()); g && g->delegate() == this)
            return;
    // The handler keeps a plain `this`, so the recognizer must not fire after this object is gone;
    // uninstall() takes it off the cell.
    auto pan = std::make_shared<PanGestureRecognizer>(
        [this](GestureRecognizer &g) { handle(static_cast<PanGestureRecognizer &>(g)); });
    pan->setDelegate(this);
    cell->addGestureRecognizer(pan);
}

void TableViewSwipeToDelete::uninstall(TableViewCell *cell)
{
    if (isShownIn(cell))
        hide(false);
    // Loops over a copy, because removing a recognizer changes the cell's own list.
    const auto recognizers = cell->gestureRecognizers();
    for (const auto &r : recognizers)
        if (auto *g = dynamic_cast<GestureRecognizer *>(r.get()); g && g->delegate() == this) {
            g->setDelegate(nullptr);
            cell->removeGestureRecognizer(g);
        }
}

bool TableViewSwipeToDelete::isActive() const
{
    // The second test covers a first drag and a closing animation, when m_row is empty but the
    // button is still in a cell.
    return m_row || (m_button && m_button->superview());
}

bool TableViewSwipeToDelete::isShownIn(const TableViewCell *cell) const
{
    return m_button && m_button->superview() == cell;
}

QString TableViewSwipeToDelete::title(const IndexPath &p) const
{
    QString title;
    if (TableViewDelegate *d = m_table.tableDelegate())
        title = d->titleForDeleteConfirmationButtonForRowAtIndexPath(&m_table, p);
    return title.isEmpty() ? QStringLiteral("Delete") : title;
}

qreal TableViewSwipeToDelete::buttonWidth(const IndexPath &p) const
{
    const TableViewStyle &s = m_table.tableStyle();
    const QFontMetricsF fm(Font::systemFont(s.deleteButtonFontSize));
    // With a padding of 15 and a minimum of 74, a title 60 wide gives 90, while one 30 wide gives
    // 74.
    return std::ceil(
        qMax(s.deleteButtonMinimumWidth, fm.horizontalAdvance(title(p)) + 2 * s.deleteButtonPadding));
}

bool TableViewSwipeToDelete::gestureRecognizerShouldReceiveTouch(GestureRecognizer *, Touch *touch)
{
    // The button and other controls in the row take their own touches.
    for (View *v = touch->view(); v && v != &m_table; v = v->superview())
        if (dynamic_cast<Control *>(v))
            return false;
    return true;
}

bool TableViewSwipeToDelete::gestureRecognizerShouldBegin(GestureRecognizer *recognizer)
{
    // Both casts rely on install() being the place that sets this delegate: it does so for pan
    // recognizers on table cells only.
    auto *pan = static_cast<PanGestureRecognizer *>(recognizer);
    auto *cell = static_cast<TableViewCell *>(recognizer->view());
    const auto p = cell ? m_table.indexPathForCell(cell) : std::nullopt;
    const QPointF t = pan->translationInView(&m_table);
    TableViewDataSource *source = m_table.dataSource();
    // A tie between the two directions is refused too: a move of (-10, 4) may begin, (-5, 5) may
    // not.
    if (!p || m_table.isEditing() || !source || std::abs(t.x()) <= std::abs(t.y()))
        return false; // a vertical drag is the scroll view's
    if (m_row == p)
        return true; // the row showing its button slides either way
    return t.x() < 0 && source->canEditRowAtIndexPath(&m_table, *p);
}

void TableViewSwipeToDelete::handle(PanGestureRecognizer &pan)
{
    auto *cell = static_cast<TableViewCell *>(pan.view());
    // The cell may have lost its row during the drag; there is then nothing to move.
    const auto p = cell ? m_table.indexPathForCell(cell) : std::nullopt;
    if (!p)
        return;
    const qreal width = buttonWidth(*p);
    const qreal cellWidth = cell->bounds().width(), cellHeight = cell->bounds().height();
    switch (pan.state()) {
    case GestureRecognizer::State::Began:
        // Must come before showButton(), since hide() finds the cell to close through the button's
        // superview.
        if (m_row && m_row != p)
            hide(true);
        showButton(cell, *p);
        [[fallthrough]];
    case GestureRecognizer::State::Changed: {
        // m_row stays set while an open row is dragged, so the drag goes on from the open
        // position. With a width of 74, dragging 20 to the right gives -74 + 20 = -54. The limits
        // are -111 and 0, so the row never slides right of its resting place.
        const qreal start = m_row == p ? -width : 0;
        cell->setSwipeOffset(qBound(-width * kOvershoot, start + pan.translationInView(&m_table).x(), 0.0));
        m_button->setFrame(QRectF(cellWidth + cell->swipeOffset(), 0, width, cellHeight));
        break;
    }
    case GestureRecognizer::State::Ended:
        // With a width of 74 the row stays open beyond 37, or after a quick enough flick to the
        // left however short the drag was.
        if (-cell->swipeOffset() > width / 2 || pan.velocityInView(&m_table).x() < -kFlickSpeed) {
            // Set before the animation, because commit() ignores taps while m_row is empty.
            m_row = p;
            Button *button = m_button.get();
            View::animate(m_table.tableStyle().rowAnimationDuration, [=] {
                cell->setSwipeOffset(-width);
                button->setFrame(QRectF(cellWidth - width, 0, width, cellHeight));
            });
            break;
        }
        hide(true);
        break;
    default:
        // Any other state closes the row at once, without an animation.
        hide(false);
        break;
    }
}

void TableViewSwipeToDelete::showButton(TableViewCell *cell, const IndexPath &p)
{
    const TableViewStyle &s = m_table.tableStyle();
    if (!m_button) {
        m_button = std::make_shared<Button>(Button::ButtonType::Custom);
        m_button->addTarget([this](Control &, Event *) { commit(); }, ControlEventTouchUpInside);
    }
    // Set on each use, as the shared button may still carry another row's title.
    m_button->setTitle(title(p), ControlStateNormal);
    m_button->setTitleColor(s.deleteButtonText, ControlStateNormal);
    m_button->titleLabel()->setFont(Font::systemFont(s.deleteButtonFontSize));
    m_button->setBackgroundColor(s.deleteButton);
    // Starts just beyond the cell's right edge; handle() falls through to its Changed case, which
    // moves it to match the drag.
    m_button->setFrame(QRectF(cell->bounds().width(), 0, buttonWidth(p), cell->bounds().height()));
    if (m_button->superview() != cell)
        cell->addSubview(m_button);
}

void TableViewSwipeToDelete::hide(bool animated)
{
    // Cleared first, even when the row closes with an animation, so that a tap on the departing
    // button finds no row to delete.
    m_row.reset();
    auto *cell = m_button ? dynamic_cast<TableViewCell *>(m_button->superview()) : nullptr;
    if (!cell)
        return;
    std::shared_ptr<Button> button = m_button;
    if (!animated) {
        cell->setSwipeOffset(0);
        button->removeFromSuperview();
        return;
    }
    // The completion may run after this object is gone, so it checks this token before it reads
    // m_row. It holds its own reference to the button, and removes it only from a cell that is
    // back at offset 0.
    std::weak_ptr<int> alive = m_alive;
    View::animate(
        m_table.tableStyle().rowAnimationDuration,
        [cell, button] {
            cell->setSwipeOffset(0);
            button->setFrame(button->frame().translated(cell->bounds().width() - button->frame().left(), 0));
        },
        [this, alive, button](bool) {
            // A new swipe may have taken the button since: leave it there.
            if (!alive.expired() && !m_row && button->superview())
                if (auto *c = dynamic_cast<TableViewCell *>(button->superview()); c && c->swipeOffset() == 0)
                    button->removeFromSuperview();
        });
}

void TableViewSwipeToDelete::commit()
{
    if (!m_row)
        return; // the button is already going away: a second tap commits nothing
    // Copied because hide() clears m_row. The row is closed without animation before the source is
    // told, since the source may delete the row during the call.
    const IndexPath p = *m_row;
    hide(false);
    if (TableViewDataSource *source = m_table.dataSource())
        source->commitEditingStyle(&m_table, TableViewDataSource::EditingStyle::Delete, p);
}

} // namespace ui
