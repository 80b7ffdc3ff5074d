#pragma once
// A bar of items side by side, each an equal share of the bar's width (whole points, so the items
// together fill it exactly), with its image above its title. The selected item shows in the tint
// colour (or its selected image), the others in grey. A click on an item selects it and tells the
// delegate; setting the items keeps the selection when the selected item stays, and animated the
// new items fade in. Each item has a view of its own, so an owner can place a badge over it.
// Thread contract: main thread only.
#include "platform/uikit/TabBarDelegate.h"
#include "platform/uikit/TabBarItem.h"
#include "platform/uikit/TabBarStyle.h"
#include "platform/uikit/View.h"

#include <QList>

namespace ui {

class TabBar : public View
{
public:
    static constexpr qreal kDefaultHeight = 49;

    explicit TabBar(const QRectF &frame = {});
    ~TabBar() override;

    TabBarDelegate *delegate() const { return m_delegateLifetime.expired() ? nullptr : m_delegate; }
    void setDelegate(TabBarDelegate *delegate);

    const QList<TabBarItemPtr> &items() const { return m_items; }
    void setItems(const QList<TabBarItemPtr> &items, bool animated = false);
    TabBarItem *selectedItem() const { return m_selected; }
    // Null, or an item that is not on the bar, selects nothing. Tells the delegate nothing.
    void setSelectedItem(TabBarItem *item);

    // The item's view (null when the item is not on the bar); its frame is in the bar's bounds.
    View *viewForItem(const TabBarItem *item) const;
    QRectF frameForItem(const TabBarItem *item) const;

    const TabBarStyle &barStyle() const { return m_look; }
    void setBarStyle(const TabBarStyle &style);

    void layoutSubviews() override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    void tintColorDidChange() override;

private:
    class ItemView;
    friend class ItemView;
    void itemClicked(TabBarItem *item);

    TabBarDelegate *m_delegate = nullptr;
    std::weak_ptr<const void> m_delegateLifetime;
    QList<TabBarItemPtr> m_items;
    QList<std::shared_ptr<ItemView>> m_views;
    TabBarItem *m_selected = nullptr;
    TabBarStyle m_look;
};

} // namespace ui
