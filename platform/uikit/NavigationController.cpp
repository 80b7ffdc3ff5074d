#include "platform/uikit/NavigationController.h"

#include "platform/uikit/Palette.h"

namespace ui {

NavigationController::NavigationController(const ViewControllerPtr &root)
{
    if (root) {
        m_stack.append(root);
        addChildViewController(root);
        root->didMoveToParentViewController(this);
    }
}

ViewController *NavigationController::topViewController() const
{
    return m_stack.isEmpty() ? nullptr : m_stack.last().get();
}

void NavigationController::viewDidLoad()
{
    if (m_stack.isEmpty())
        return;
    View *content = m_stack.last()->view();
    content->setFrame(view()->bounds());
    content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view()->addSubview(m_stack.last()->sharedView());
}

void NavigationController::pushViewController(const ViewControllerPtr &controller, bool animated)
{
    if (!controller || m_stack.contains(controller))
        return;
    ViewControllerPtr from = m_stack.isEmpty() ? nullptr : m_stack.last();
    m_stack.append(controller);
    addChildViewController(controller);
    transition(from, controller, animated, true, {});
    controller->didMoveToParentViewController(this);
}

ViewControllerPtr NavigationController::popViewController(bool animated)
{
    if (m_stack.size() < 2)
        return nullptr;
    ViewControllerPtr from = m_stack.takeLast();
    transition(from, m_stack.last(), animated, false, { from });
    return from;
}

QList<ViewControllerPtr> NavigationController::popToRootViewController(bool animated)
{
    if (m_stack.size() < 2)
        return {};
    QList<ViewControllerPtr> popped = m_stack.mid(1);
    m_stack.resize(1);
    transition(popped.last(), m_stack.first(), animated, false, popped);
    return popped;
}

void NavigationController::setViewControllers(const QList<ViewControllerPtr> &controllers, bool animated)
{
    ViewControllerPtr from = m_stack.isEmpty() ? nullptr : m_stack.last();
    QList<ViewControllerPtr> leaving;
    for (const ViewControllerPtr &c : m_stack) {
        if (!controllers.contains(c))
            leaving.append(c);
    }
    m_stack = controllers;
    for (const ViewControllerPtr &c : controllers) {
        if (c->parentViewController() != this) {
            addChildViewController(c);
            c->didMoveToParentViewController(this);
        }
    }
    ViewControllerPtr to = m_stack.isEmpty() ? nullptr : m_stack.last();
    if (from == to) {
        for (const ViewControllerPtr &c : leaving)
            c->removeFromParentViewController();
        return;
    }
    transition(from, to, animated, true, leaving);
}

void NavigationController::transition(const ViewControllerPtr &from, const ViewControllerPtr &to,
    bool animated, bool forward, QList<ViewControllerPtr> leaving)
{
    if (!isViewLoaded()) {
        // Nothing is shown yet: viewDidLoad installs the top view.
        for (const ViewControllerPtr &c : leaving) {
            c->willMoveToParentViewController(nullptr);
            c->removeFromParentViewController();
        }
        return;
    }
    const bool shown = isAppeared();
    const QRectF b = view()->bounds();
    animated = animated && shown && from && to;
    for (const ViewControllerPtr &c : leaving)
        c->willMoveToParentViewController(nullptr);
    if (shown) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        if (to)
            to->beginAppearanceTransition(true, animated);
    }
    if (to) {
        View *tv = to->view();
        tv->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        tv->setFrame(b);
        view()->addSubview(to->sharedView());
    }
    auto finish = [from, to, shown, leaving](bool) {
        if (from && from != to && from->isViewLoaded())
            from->view()->removeFromSuperview();
        if (shown) {
            if (from)
                from->endAppearanceTransition();
            if (to)
                to->endAppearanceTransition();
        }
        for (const ViewControllerPtr &c : leaving)
            c->removeFromParentViewController();
    };
    if (!animated) {
        finish(true);
        return;
    }
    View *tv = to->view();
    View *fv = from->view();
    const qreal w = b.width();
    tv->setFrame(b.translated(forward ? w : -w / 3, 0));
    View::animate(
        Palette::current().transitionDuration,
        [&] {
            tv->setFrame(b);
            fv->setFrame(b.translated(forward ? -w / 3 : w, 0));
        },
        [finish, fv, b](bool finished) {
            fv->setFrame(b); // ready for when it comes back
            finish(finished);
        });
}

} // namespace ui
