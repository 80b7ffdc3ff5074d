#pragma once
// What a tab bar tells: the user chose an item (also the one already selected). Selecting by code
// tells nothing. Held weakly, with a lifetime token like the other delegates.
#include <memory>

namespace ui {

class TabBar;
class TabBarItem;

class TabBarDelegate
{
public:
    TabBarDelegate() = default;
    TabBarDelegate(const TabBarDelegate &) { }
    TabBarDelegate &operator=(const TabBarDelegate &) { return *this; }
    virtual ~TabBarDelegate() = default;
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    virtual void tabBarDidSelectItem(TabBar *tabBar, TabBarItem *item) { }

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace ui
