/*
 * Turns a navigation item into subviews and lays them out in a row. showItem() stores the item and
 * hooks its change handler to rebuild(), which works out the wanted views, swaps them against
 * those in m_shown and asks for layout; layoutSubviews() then places left items, right items and
 * the title in the space between. The bar holds the item weakly, so each method locks it again and
 * copes with it being gone. Item callbacks hold the bar weakly too, which requires the bar to be
 * owned by a shared_ptr before showItem() is called.
 */
#include "platform/uikit/NavigationBar.h"

#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"

#include <QPainter>
#include <algorithm>

namespace ui {

NavigationBar::NavigationBar(const QRectF &frame)
    : View(frame)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    m_titleLabel = std::make_shared<Label>();
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setFont(Font::boldSystemFont(m_style.titleFontSize));
    m_titleLabel->setTextColor(m_style.title);
    addSubview(m_titleLabel);
}

NavigationBar::~NavigationBar()
{
    // The item can outlive the bar, so it must not keep a handler that belongs to it.
    if (auto item = m_item.lock())
        item->setChangeHandler({});
}

void NavigationBar::setStyle(const NavigationBarStyle &style)
{
    m_style = style;
    // The label holds its own copy of font and colour and must be told; item widths are measured
    // from m_style during layout, so asking for layout covers them.
    m_titleLabel->setFont(Font::boldSystemFont(m_style.titleFontSize));
    m_titleLabel->setTextColor(m_style.title);
    setNeedsLayout();
    setNeedsDisplay();
}

void NavigationBar::showItem(
    const std::shared_ptr<NavigationItem> &item, const QString &fallbackTitle, const QString &backTitle)
{
    // A replaced item would otherwise go on rebuilding this bar with each change. When the same
    // item is shown again, its handler is simply overwritten below.
    if (auto old = m_item.lock(); old && old != item)
        old->setChangeHandler({});
    m_item = item;
    m_fallbackTitle = fallbackTitle;
    m_backTitle = backTitle;
    if (item) {
        std::weak_ptr<View> weak = weak_from_this();
        item->setChangeHandler([weak] {
            if (auto self = weak.lock())
                static_cast<NavigationBar *>(self.get())->rebuild();
        });
    }
    rebuild();
}

QString NavigationBar::shownTitle() const
{
    // rebuild() sets the label's text even when it hides the label, so the text alone does not
    // tell what is on screen.
    return m_titleLabel->isHidden() ? QString() : m_titleLabel->text();
}

View *NavigationBar::titleView() const
{
    auto item = m_item.lock();
    return item ? item->titleView().get() : nullptr;
}

QList<BarButtonItemPtr> NavigationBar::leftItems() const
{
    auto item = m_item.lock();
    if (item && !item->leftBarButtonItems().isEmpty())
        return item->leftBarButtonItems();
    if (m_backItem)
        return { m_backItem };
    return {};
}

void NavigationBar::rebuild()
{
    auto item = m_item.lock();
    const bool back
        = item && item->leftBarButtonItems().isEmpty() && !item->hidesBackButton() && !m_backTitle.isEmpty();
    // The back item is made anew only when its title differs, so a rebuild for another reason
    // keeps the same button view in place. The comparison includes the arrow prefix because that
    // is part of the stored title.
    if (back && (!m_backItem || m_backItem->title() != QStringLiteral("\u2039 ") + m_backTitle)) {
        std::weak_ptr<View> weak = weak_from_this();
        m_backItem = BarButtonItem::withTitle(
            QStringLiteral("\u2039 ") + m_backTitle, BarButtonItem::Style::Plain, [weak](BarButtonItem &) {
                if (auto self = weak.lock())
                    if (auto &handler = static_cast<NavigationBar *>(self.get())->m_back)
                        handler();
            });
    } else if (!back) {
        // Must happen before leftItems() is called below, which would otherwise still answer the
        // old back button.
        m_backItem.reset();
    }
    QList<ViewPtr> wanted;
    if (item) {
        for (const BarButtonItemPtr &i : leftItems())
            if (ViewPtr v = i->sharedView())
                wanted.append(v);
        for (const BarButtonItemPtr &i : item->rightBarButtonItems())
            if (ViewPtr v = i->sharedView())
                wanted.append(v);
        if (item->titleView())
            wanted.append(item->titleView());
    }
    // A view may have been moved to another parent since it was shown here; the superview test
    // keeps it from being pulled out of there.
    for (const ViewPtr &v : m_shown)
        if (!wanted.contains(v) && v->superview() == this)
            v->removeFromSuperview();
    for (const ViewPtr &v : wanted)
        if (v->superview() != this)
            addSubview(v);
    m_shown = wanted;
    const QString title = item && !item->title().isEmpty() ? item->title() : m_fallbackTitle;
    m_titleLabel->setText(title);
    m_titleLabel->setHidden(!item || item->titleView() || title.isEmpty());
    setNeedsLayout();
}

QSizeF NavigationBar::sizeThatFits(const QSizeF &size) const
{
    return { size.width() > 0 ? size.width() : bounds().width(), m_style.height };
}

void NavigationBar::layoutSubviews()
{
    const QRectF b = bounds();
    auto item = m_item.lock();
    auto place = [&](View *v, qreal x, qreal w) {
        // Views taller than the bar are cut to its height, lower ones keep theirs and are centred:
        // 30 in a bar of 44 starts 7 below the top.
        const qreal h = std::min(v->frame().height(), b.height());
        v->setFrame(QRectF(x, b.top() + (b.height() - h) / 2, w, h));
    };
    qreal left = b.left() + m_style.sideMargin;
    for (const BarButtonItemPtr &i : leftItems()) {
        // An item without a view still uses up its width and so acts as a gap. With a margin and
        // spacing of 8, a first item 60 wide covers 8 to 68 and the next starts at 76.
        const qreal w = i->layoutWidth(m_style.itemFontSize);
        if (View *v = i->view())
            place(v, left, w);
        left += w + m_style.itemSpacing;
    }
    qreal right = b.right() - m_style.sideMargin;
    if (item) {
        // Right items run from the right edge inwards, the first one outermost.
        for (const BarButtonItemPtr &i : item->rightBarButtonItems()) {
            const qreal w = i->layoutWidth(m_style.itemFontSize);
            right -= w;
            if (View *v = i->view())
                place(v, right, w);
            right -= m_style.itemSpacing;
        }
    }
    View *title = item && item->titleView() ? item->titleView().get() : m_titleLabel.get();
    const qreal room = std::max<qreal>(0, right - left);
    // The label is measured for the room there is, while a custom title view keeps the width its
    // owner gave it; both are then limited to the room.
    qreal w = title == m_titleLabel.get() ? m_titleLabel->sizeThatFits({ room, b.height() }).width()
                                          : title->frame().width();
    w = std::min(w, room);
    // Centred on the bar when that keeps it clear of the items, else centred in the room.
    qreal x = b.center().x() - w / 2;
    // Take a bar 320 wide with the left side ending at 76 and the right side starting at 254, so
    // the room is 178. A title 100 wide centres at x = 110 and ends at 210, which is clear. One
    // 170 wide would start at 75 and touch the left side, so it moves to 76 + (178 - 170) / 2 =
    // 80.
    if (x < left || x + w > right)
        x = left + (room - w) / 2;
    if (title == m_titleLabel.get())
        m_titleLabel->setFrame(QRectF(x, b.top(), w, b.height()));
    else
        place(title, x, w);
}

void NavigationBar::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    painter.fillRect(b, m_style.background);
    // The separator lies inside the bounds, over the last half point of the background, so it must
    // be painted after it.
    painter.fillRect(QRectF(b.left(), b.bottom() - 0.5, b.width(), 0.5), m_style.separator);
}

} // namespace ui
