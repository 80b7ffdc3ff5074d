#pragma once
// The picture of a table row lifted off while the row is dragged: the cell drawn on a clear ground at
// the screen's scale, grown to 1.05 times with a soft grey shadow, floating in a host view (the table
// itself, or a view over it such as the window's root view) and centred across the table at the
// pointer's height. The empty placeholder row under it is the table's own business.
//
// The host owns the picture; the lift only watches it, so a host that goes takes the picture along.
// At most one picture per host: a lift finding one already there (its tag, kViewTag) takes it over.
// Thread contract: main thread only.
#include <QRectF>
#include <functional>
#include <memory>

namespace ui {
class TableViewCell;
class View;
} // namespace ui

class RowLift
{
public:
    static constexpr int kViewTag = 100000;
    static constexpr qreal kScale = 1.05;
    static constexpr double kLiftSeconds = 0.2;
    static constexpr double kSettleSeconds = 0.25;

    // `table`: the view whose coordinates the rows and the pointer are given in; it outlives this.
    explicit RowLift(ui::View &table);

    // Draws `cell` (standing at `rowRect`), puts its picture into `host` over the row and moves it,
    // growing, to the table's middle at height `y`.
    void lift(ui::TableViewCell &cell, const QRectF &rowRect, ui::View &host, qreal y);
    // The picture centred on the table's middle at height `y`, at once; nothing while none shows.
    void follow(ui::View &host, qreal y);
    // The picture shrinks back onto `rowRect`; `done` runs when that ends or is cut short. False,
    // with nothing run, when no picture shows.
    bool settle(ui::View &host, const QRectF &rowRect, std::function<void()> done);
    // The picture goes.
    void drop();

    // The picture while it shows.
    ui::View *picture() const { return m_picture.lock().get(); }

private:
    QPointF toHost(const QPointF &point, ui::View &host) const;
    QRectF toHost(const QRectF &rect, ui::View &host) const;

    ui::View &m_table;
    std::weak_ptr<ui::View> m_picture;
};
