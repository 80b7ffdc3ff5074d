#pragma once
// A stack of controllers of which the top one's view fills the navigation controller's view.
// Pushing and popping run the appearance calls of the two controllers involved; with animation
// the views slide on the animation clock and the calls finish when the slide completes.
// Thread contract: main thread only.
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

    void viewDidLoad() override;

private:
    // Shows `to` in place of `from` (either may be null). Forward slides in from the right.
    // `leaving` are controllers that leave the stack once the transition is over.
    void transition(const ViewControllerPtr &from, const ViewControllerPtr &to, bool animated, bool forward,
        QList<ViewControllerPtr> leaving);

    QList<ViewControllerPtr> m_stack;
};

} // namespace ui
