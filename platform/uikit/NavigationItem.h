#pragma once
// What a controller shows in the navigation bar while it is on top: a title (or a title view in
// its place) and bar button items on the left and right. With no left items and a controller
// below it, the bar shows a back button titled with the controller below's title, unless
// hidesBackButton. The bar that shows the item listens for its changes.
// Thread contract: main thread only.
#include "platform/uikit/BarButtonItem.h"

#include <QList>
#include <QString>
#include <functional>

namespace ui {

class NavigationItem
{
public:
    NavigationItem() = default;
    NavigationItem(const NavigationItem &) = delete;
    NavigationItem &operator=(const NavigationItem &) = delete;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    ViewPtr titleView() const { return m_titleView; }
    void setTitleView(const ViewPtr &view);
    const QList<BarButtonItemPtr> &leftBarButtonItems() const { return m_left; }
    void setLeftBarButtonItems(const QList<BarButtonItemPtr> &items);
    void setLeftBarButtonItem(const BarButtonItemPtr &item);
    const QList<BarButtonItemPtr> &rightBarButtonItems() const { return m_right; }
    void setRightBarButtonItems(const QList<BarButtonItemPtr> &items);
    void setRightBarButtonItem(const BarButtonItemPtr &item);
    bool hidesBackButton() const { return m_hidesBack; }
    void setHidesBackButton(bool hides);

    // Set by the bar showing the item; runs after every change.
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    void changed();

    QString m_title;
    ViewPtr m_titleView;
    QList<BarButtonItemPtr> m_left;
    QList<BarButtonItemPtr> m_right;
    bool m_hidesBack = false;
    std::function<void()> m_changed;
};

} // namespace ui
