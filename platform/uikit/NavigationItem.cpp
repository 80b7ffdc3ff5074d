/*
 * Stores what a navigation bar shows for one controller and reports changes through a single
 * callback. The setters save the new value before they call changed(), so a handler that reads the
 * item back sees the new state.
 */
#include "platform/uikit/NavigationItem.h"

namespace ui {

void NavigationItem::changed()
{
    if (m_changed)
        m_changed();
}

void NavigationItem::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    changed();
}

void NavigationItem::setTitleView(const ViewPtr &view)
{
    m_titleView = view;
    changed();
}

void NavigationItem::setLeftBarButtonItems(const QList<BarButtonItemPtr> &items)
{
    m_left = items;
    changed();
}

void NavigationItem::setLeftBarButtonItem(const BarButtonItemPtr &item)
{
    // A null item becomes an empty list, so clearing the side leaves no null entry in it.
    setLeftBarButtonItems(item ? QList<BarButtonItemPtr> { item } : QList<BarButtonItemPtr> {});
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItemPtr> &items)
{
    m_right = items;
    changed();
}

void NavigationItem::setRightBarButtonItem(const BarButtonItemPtr &item)
{
    setRightBarButtonItems(item ? QList<BarButtonItemPtr> { item } : QList<BarButtonItemPtr> {});
}

void NavigationItem::setHidesBackButton(bool hides)
{
    m_hidesBack = hides;
    changed();
}

} // namespace ui
