#pragma once
// The reader pane's contents pane as a panel of the root view controller, over the notebook
// pane's region beside the open document.
//
// States: closed (no panel), open over the notebook region, open over the whole
// workspace region (expanded), closing (its view sliding out until delayClearSummary). A new
// show() replaces an open panel at once. stop() puts the workspace back in the display mode the
// pane opened in; without a panel it changes nothing, the display mode included.
// Regions are the notebook pane's and the study workspace's bounds in root view coordinates,
// read anew at each use (the workspace lays out between them).
// Thread contract: main thread only.
#include <QRectF>
#include <memory>

class RootPanes;
class RootPopoverSlot;

namespace ui {
class NavigationController;
}

class RootContentsPanel
{
public:
    static constexpr int kClearDelayMs = 200;

    // `panes` (the root) and `popovers` (the root's one popover) outlive this object.
    RootContentsPanel(RootPanes &panes, RootPopoverSlot &popovers);
    ~RootContentsPanel();
    RootContentsPanel(const RootContentsPanel &) = delete;
    RootContentsPanel &operator=(const RootContentsPanel &) = delete;

    // Styles the navigation bar, adds Close and expand, slides the panel up over the notebook
    // region. Only a navigation controller is shown.
    void show(const std::shared_ptr<ui::NavigationController> &panel);
    // Toggles between the notebook region and the workspace region, without animation.
    void expand();
    // Back to the notebook region after a layout change.
    void fitToNotebook();
    // Closes: at once when forced, else sliding out and removed 0.2 s later.
    void stop(bool force);
    // Removes that panel's view.
    void delayClearSummary(const std::shared_ptr<ui::NavigationController> &panel);

    // The open or closing panel; null when closed.
    const std::shared_ptr<ui::NavigationController> &panel() const { return m_panel; }

    QRectF notebookRegion() const;
    QRectF workspaceRegion() const;

private:
    void relayoutWorkspace();

    RootPanes &m_panes;
    RootPopoverSlot &m_popovers;
    std::shared_ptr<ui::NavigationController> m_panel;
};
