#pragma once
// The bar along the top of a navigation controller: the top controller's left items (or a back
// button), its right items, and its title (or title view) centred on the bar when it fits between
// them, else centred in the room they leave. Opaque bars push the content below them; translucent
// ones (the default) lie over it.
// Thread contract: main thread only.
#include "platform/uikit/NavigationBarStyle.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/View.h"

#include <functional>

namespace ui {

class Label;

class NavigationBar : public View
{
public:
    explicit NavigationBar(const QRectF &frame = {});
    ~NavigationBar() override;

    const NavigationBarStyle &style() const { return m_style; }
    void setStyle(const NavigationBarStyle &style);
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }

    // Shows the item; `fallbackTitle` is used when the item has none, `backTitle` titles the back
    // button (none when empty or the item hides it or has left items).
    void showItem(
        const std::shared_ptr<NavigationItem> &item, const QString &fallbackTitle, const QString &backTitle);
    NavigationItem *topItem() const { return m_item.lock().get(); }
    // Runs when the back button is tapped.
    void setBackHandler(std::function<void()> handler) { m_back = std::move(handler); }

    QString shownTitle() const;
    View *titleView() const;
    BarButtonItem *backItem() const { return m_backItem.get(); }

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void layoutSubviews() override;
    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    void rebuild();
    QList<BarButtonItemPtr> leftItems() const;

    NavigationBarStyle m_style;
    bool m_translucent = true;
    std::weak_ptr<NavigationItem> m_item;
    QString m_fallbackTitle;
    QString m_backTitle;
    BarButtonItemPtr m_backItem;
    std::shared_ptr<Label> m_titleLabel;
    QList<ViewPtr> m_shown;
    std::function<void()> m_back;
};

} // namespace ui
