#pragma once
// Two controllers side by side: the primary column on the left at its preferred width, the
// secondary filling the rest. The primary column can be hidden.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

namespace ui {

class SplitViewController : public ViewController
{
public:
    enum class DisplayMode { PrimaryHidden, AllVisible };

    // [primary, secondary]; either may be missing.
    const QList<ViewControllerPtr> &viewControllers() const { return childViewControllers(); }
    void setViewControllers(const ViewControllerPtr &primary, const ViewControllerPtr &secondary);
    ViewController *primaryViewController() const { return m_primary.get(); }
    ViewController *secondaryViewController() const { return m_secondary.get(); }

    qreal preferredPrimaryColumnWidth() const { return m_primaryWidth; }
    void setPreferredPrimaryColumnWidth(qreal w);
    DisplayMode displayMode() const { return m_mode; }
    void setDisplayMode(DisplayMode mode);

    void loadView() override;

private:
    class SplitView;
    void layoutColumns();

    ViewControllerPtr m_primary;
    ViewControllerPtr m_secondary;
    qreal m_primaryWidth = 320;
    DisplayMode m_mode = DisplayMode::AllVisible;
};

} // namespace ui
