#pragma once
// A stack of controllers of which the top one's view fills the navigation controller's view.
// Pushing and popping run the appearance calls of the two controllers involved; with animation
// the views slide on the animation clock and the calls finish when the slide completes.
// A navigation bar along the top shows the top controller's navigation item (a back button to the
// controller below when the item has no left items); a toolbar along the bottom, hidden by
// default, shows its toolbar items. Content lies under translucent bars and below opaque ones.
// Popping several controllers at once (to a controller, to the root) runs the appearance calls of
// the outgoing top and the incoming controller only; each popped controller is told it moves to
// no parent before the transition and that it did once it is over, in stack order.
// Thread contract: main thread only.
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/Toolbar.h"
#include "platform/uikit/ViewController.h"

namespace ui {

class NavigationController : public ViewController
{
public:
    NavigationController() = default;
    explicit NavigationController(const ViewControllerPtr &root);

    const QList<ViewControllerPtr> &viewControllers() const { return m_stack; }
    void setViewControllers(const QList<ViewControllerPtr> &controllers, bool animated);
    ViewController *topViewController() const;

    void pushViewController(const ViewControllerPtr &controller, bool animated);
    // Answers the popped controller; nullptr (nothing changes) when only the root is left.
    ViewControllerPtr popViewController(bool animated);
    QList<ViewControllerPtr> popToRootViewController(bool animated);
    // Pops the controllers above `controller`; answers them (empty, nothing changes, when it is
    // the top or not on the stack).
    QList<ViewControllerPtr> popToViewController(ViewController *controller, bool animated);

    NavigationBar *navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    Toolbar *toolbar();
    bool isToolbarHidden() const { return m_toolbarHidden; }
    void setToolbarHidden(bool hidden, bool animated = false);
    // The part of the view the top controller's view fills.
    QRectF contentRect();
    // Called by a controller of the stack whose toolbar items changed.
    void toolbarItemsChanged(ViewController *controller);

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    // Shows `to` in place of `from` (either may be null). Forward slides in from the right.
    // `leaving` are controllers that leave the stack once the transition is over.
    void transition(const ViewControllerPtr &from, const ViewControllerPtr &to, bool animated, bool forward,
        QList<ViewControllerPtr> leaving);

    // Shows the top controller's items in both bars.
    void refreshBars();
    void layoutBars();

    QList<ViewControllerPtr> m_stack;
    std::shared_ptr<NavigationBar> m_bar;
    std::shared_ptr<Toolbar> m_toolbar;
    bool m_barHidden = false;
    bool m_toolbarHidden = true;
};

} // namespace ui
