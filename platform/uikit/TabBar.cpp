/*
 * Shows a row of items through one ItemView each and turns a touch that ends inside an item into a
 * selection. setItems matches views to items, layoutSubviews shares out the width, and each
 * ItemView draws itself from the bar's style, tint colour and selected item. Because that state
 * lives in the bar, a change to it has to mark the item views for redrawing. A click runs through
 * itemClicked, which selects first and then tells the delegate.
 */
#include "platform/uikit/TabBar.h"

#include "platform/uikit/Font.h"
#include "platform/uikit/Touch.h"

#include <QPainter>
#include <cmath>

namespace ui {

// One item's place on the bar: draws the item and takes its clicks.
class TabBar::ItemView : public View
{
public:
    ItemView(TabBar &bar, TabBarItemPtr item)
        : m_bar(bar)
        , m_item(std::move(item))
    {
        // The bar's background has to show through behind the image and title.
        setOpaque(false);
        setContentMode(ContentMode::Redraw);
    }
    TabBarItem *item() const { return m_item.get(); }

    // Where the touch begins or moves does not matter; touchesEnded alone decides whether it was a
    // click.
    void touchesBegan(const TouchSet &, Event &) override { }
    void touchesMoved(const TouchSet &, Event &) override { }
    void touchesCancelled(const TouchSet &, Event &) override { }
    void touchesEnded(const TouchSet &touches, Event &) override
    {
        // Lifting the finger outside the item gives the click up.
        if (!touches.isEmpty() && bounds().contains(touches.first()->locationInView(this)))
            m_bar.itemClicked(m_item.get());
    }

    void drawRect(QPainter &painter, const QRectF &) override
    {
        const TabBarStyle &look = m_bar.m_look;
        const bool selected = m_bar.m_selected == m_item.get();
        const QColor colour = selected ? m_bar.tintColor() : look.unselected;
        const QRectF b = bounds();
        const QFont font = Font::systemFont(look.titleFontSize);
        const QFontMetricsF metrics(font);
        // Placed from the bottom up. With a 49 high item, a bottom margin of 2 and a text line of
        // 12, the title starts at 35 and the 30 high image at 35 - 30 - 1 = 4. In a lower bar the
        // image stops at the top edge and may reach into the title.
        const qreal titleTop = b.bottom() - look.titleBottomMargin - metrics.height();
        const Image &image
            = selected && !m_item->selectedImage().isNull() ? m_item->selectedImage() : m_item->image();
        if (!image.isNull()) {
            const qreal side = look.imageSide;
            const QRectF r(b.center().x() - side / 2, std::max(b.top(), titleTop - side - 1), side, side);
            // A tab's image is a template unless it says otherwise (a selected image is drawn as it is).
            if (selected && !m_item->selectedImage().isNull())
                image.drawInRect(painter, r);
            else if (image.renderingMode() == Image::RenderingMode::AlwaysOriginal)
                image.drawInRect(painter, r);
            else
                image.imageWithRenderingMode(Image::RenderingMode::AlwaysTemplate)
                    .drawInRect(painter, r, colour);
        }
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRectF(b.left(), titleTop, b.width(), metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, metrics.elidedText(m_item->title(), Qt::ElideRight, b.width()));
    }

private:
    TabBar &m_bar;
    const TabBarItemPtr m_item;
};

TabBar::TabBar(const QRectF &frame)
    : View(frame)
{
    setContentMode(ContentMode::Redraw);
    setBackgroundColor(m_look.background);
}

TabBar::~TabBar() = default;

void TabBar::setDelegate(TabBarDelegate *delegate)
{
    m_delegate = delegate;
    // delegate() answers null once this token has expired, so the raw pointer is not used after
    // the delegate is gone.
    m_delegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
}

void TabBar::setItems(const QList<TabBarItemPtr> &items, bool animated)
{
    QList<std::shared_ptr<ItemView>> views;
    for (const TabBarItemPtr &item : items) {
        std::shared_ptr<ItemView> view;
        // An item that stays keeps its view, so it does not fade in again and keeps its subviews.
        for (const auto &old : std::as_const(m_views))
            if (old->item() == item.get())
                view = old;
        if (!view) {
            view = std::make_shared<ItemView>(*this, item);
            addSubview(view);
            if (animated) {
                view->setAlpha(0);
                View::animate(m_look.itemsFadeDuration, [v = view.get()] { v->setAlpha(1); });
            }
        }
        views.append(view);
    }
    for (const auto &old : std::as_const(m_views))
        if (!views.contains(old))
            old->removeFromSuperview();
    m_items = items;
    m_views = views;
    // Has to come after m_views is replaced, since the lookup goes through it. It compares
    // addresses only and does not read the old item.
    if (!viewForItem(m_selected))
        m_selected = nullptr;
    setNeedsLayout();
    // Laid out at once, so frameForItem is right as soon as this returns.
    layoutIfNeeded();
}

void TabBar::setSelectedItem(TabBarItem *item)
{
    TabBarItem *const now = viewForItem(item) ? item : nullptr;
    if (now == m_selected)
        return;
    m_selected = now;
    for (const auto &v : std::as_const(m_views))
        v->setNeedsDisplay();
}

View *TabBar::viewForItem(const TabBarItem *item) const
{
    for (const auto &v : m_views)
        if (item && v->item() == item)
            return v.get();
    return nullptr;
}

QRectF TabBar::frameForItem(const TabBarItem *item) const
{
    const View *v = viewForItem(item);
    return v ? v->frame() : QRectF();
}

void TabBar::setBarStyle(const TabBarStyle &style)
{
    // The style changes drawing only; frames come from the bounds and the number of items, so no
    // layout is needed.
    m_look = style;
    setBackgroundColor(style.background);
    setNeedsDisplay();
    for (const auto &v : std::as_const(m_views))
        v->setNeedsDisplay();
}

void TabBar::layoutSubviews()
{
    const QRectF b = bounds();
    const int n = int(m_views.size());
    for (int i = 0; i < n; ++i) {
        // Edges are rounded, not widths: three items on 100 points get edges 0, 33, 67 and 100.
        // Each right edge is the next left edge, so no gap opens. With no items the loop does not
        // run and nothing is divided by 0.
        const qreal left = std::round(b.left() + b.width() * i / n);
        const qreal right = std::round(b.left() + b.width() * (i + 1) / n);
        m_views[i]->setFrame(QRectF(left, b.top(), right - left, b.height()));
    }
}

void TabBar::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    painter.fillRect(QRectF(b.left(), b.top(), b.width(), 0.5), m_look.separator);
}

void TabBar::tintColorDidChange()
{
    for (const auto &v : std::as_const(m_views))
        v->setNeedsDisplay();
}

void TabBar::itemClicked(TabBarItem *item)
{
    // The delegate may let go of the bar; this holds it until the call returns.
    const auto keep = weak_from_this().lock();
    setSelectedItem(item);
    if (TabBarDelegate *d = delegate())
        d->tabBarDidSelectItem(this, item);
}

} // namespace ui
