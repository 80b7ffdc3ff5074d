/*
 * Renders a cell into an image view, adds that to the host and animates it. lift() comes first;
 * follow() and settle() reach the view through the weak pointer and leave things alone once it is
 * gone. settle() keeps the picture in the host even after its animation, so it takes drop() to
 * remove it.
 */
#include "base/views/RowLift.h"

#include "base/AppServices.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/ViewRenderer.h"

RowLift::RowLift(ui::View &table)
    : m_table(table)
{
}

// A host that is the table itself takes the coordinates as they are (no round trip through the
// window's transform).
QPointF RowLift::toHost(const QPointF &point, ui::View &host) const
{
    return &host == &m_table ? point : m_table.convertPointTo(point, &host);
}

QRectF RowLift::toHost(const QRectF &rect, ui::View &host) const
{
    return &host == &m_table ? rect : m_table.convertRectTo(rect, &host);
}

void RowLift::lift(ui::TableViewCell &cell, const QRectF &rowRect, ui::View &host, qreal y)
{
    const AppServices *services = AppServices::current();
    const qreal scale = services ? services->getMainScreenScale() : 1;
    ui::View *content = cell.contentView();
    const QColor ground = content->backgroundColor();
    // Only the rendering may see the clear background, so the cell's own colour is put back
    // straight after it.
    content->setBackgroundColor(QColor(255, 255, 255, 0));
    const QImage picture = ui::ViewRenderer(scale).renderToImage(cell, scale);
    content->setBackgroundColor(ground);

    std::shared_ptr<ui::View> floating;
    // A view already under the tag keeps its image and starts from where it stands; just a new one
    // gets the fresh picture and the row's frame.
    if (ui::View *existing = host.viewWithTag(kViewTag))
        floating = existing->sharedFromThis();
    if (!floating) {
        floating = std::make_shared<ui::ImageView>(ui::Image(picture, scale));
        floating->setTag(kViewTag);
        host.addSubview(floating);
        floating->setFrame(toHost(rowRect, host));
    }
    m_picture = floating;
    ui::Layer *layer = floating->layer();
    layer->setShadowOffset(QSizeF(0, 0));
    layer->setShadowColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
    layer->setShadowOpacity(0.5);
    layer->setShadowRadius(10);
    // The x comes from the table's middle, so the pointer moves the picture only up and down.
    const QPointF centre = toHost(QPointF(m_table.bounds().center().x(), y), host);
    ui::View::animate(kLiftSeconds, [floating, centre] {
        floating->setTransform(QTransform::fromScale(kScale, kScale));
        floating->setCenter(centre);
    });
}

void RowLift::follow(ui::View &host, qreal y)
{
    if (const auto floating = m_picture.lock())
        floating->setCenter(toHost(QPointF(m_table.bounds().center().x(), y), host));
}

// The end of the animation calls done without testing it, so it must hold a function.
bool RowLift::settle(ui::View &host, const QRectF &rowRect, std::function<void()> done)
{
    const auto floating = m_picture.lock();
    if (!floating)
        return false;
    const QRectF target = toHost(rowRect, host);
    ui::View::animate(
        kSettleSeconds,
        [floating, target] {
            // The scale is undone before the frame is set, so the target frame meets an unscaled
            // view.
            floating->setTransform(QTransform());
            floating->setFrame(target);
        },
        [done = std::move(done)](bool) { done(); });
    return true;
}

void RowLift::drop()
{
    if (const auto floating = m_picture.lock())
        floating->removeFromSuperview();
    m_picture.reset();
}
