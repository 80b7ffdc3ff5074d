/*
 * Keeps a stack of controllers and shows the last one's view beneath a navigation bar and a
 * toolbar. The methods that push, pop or replace change m_stack first and then call transition(),
 * which refreshes the bars from the new top, swaps the views with or without a slide, and pairs
 * the begin and end appearance calls. Until the view is loaded, only the stack and the parent
 * links change; viewDidLoad() then installs whatever is on top. Both bars are created on first
 * use, so they can be configured before the view exists.
 */
#include "platform/uikit/NavigationController.h"

#include "platform/uikit/Palette.h"

namespace ui {

NavigationController::NavigationController(const ViewControllerPtr &root)
{
    // No transition is needed here: the view is not loaded yet, and viewDidLoad() will install the
    // root's view.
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

NavigationBar *NavigationController::navigationBar()
{
    if (!m_bar) {
        m_bar = std::make_shared<NavigationBar>();
        m_bar->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleBottomMargin);
        // The first call must come after a shared_ptr owns this controller. Before that the weak
        // pointer is empty, and it stays so in the handler, so back taps would do nothing.
        std::weak_ptr<ViewController> weak = weak_from_this();
        m_bar->setBackHandler([weak] {
            if (auto self = weak.lock())
                static_cast<NavigationController *>(self.get())->popViewController(true);
        });
    }
    return m_bar.get();
}

Toolbar *NavigationController::toolbar()
{
    if (!m_toolbar) {
        m_toolbar = std::make_shared<Toolbar>();
        m_toolbar->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
        m_toolbar->setHidden(m_toolbarHidden);
    }
    return m_toolbar.get();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    if (hidden == m_barHidden)
        return;
    m_barHidden = hidden;
    navigationBar()->setHidden(hidden);
    layoutBars();
}

void NavigationController::setToolbarHidden(bool hidden, bool)
{
    if (hidden == m_toolbarHidden)
        return;
    m_toolbarHidden = hidden;
    toolbar()->setHidden(hidden);
    layoutBars();
}

QRectF NavigationController::contentRect()
{
    QRectF r = view()->bounds();
    // A translucent navigation bar takes no room, but a visible toolbar takes its height in either
    // case. In a view 320 x 480 with an opaque bar of 44 and no toolbar, the content starts at 44
    // and is 436 high.
    if (!m_barHidden && !navigationBar()->isTranslucent())
        r.setTop(r.top() + navigationBar()->style().height);
    if (!m_toolbarHidden)
        r.setBottom(r.bottom() - toolbar()->style().height);
    return r;
}

void NavigationController::layoutBars()
{
    if (!isViewLoaded())
        return;
    const QRectF b = view()->bounds();
    NavigationBar *bar = navigationBar();
    bar->setFrame(QRectF(b.left(), b.top(), b.width(), bar->style().height));
    Toolbar *tb = toolbar();
    tb->setFrame(QRectF(b.left(), b.bottom() - tb->style().height, b.width(), tb->style().height));
    // The top view is resized only once it sits in this view. During viewDidLoad() it does not
    // yet, so that method sets the frame itself.
    if (!m_stack.isEmpty() && m_stack.last()->isViewLoaded() && m_stack.last()->view()->superview() == view())
        m_stack.last()->view()->setFrame(contentRect());
}

void NavigationController::viewWillLayoutSubviews()
{
    layoutBars();
}

void NavigationController::refreshBars()
{
    if (m_stack.isEmpty()) {
        navigationBar()->showItem(nullptr, {}, {});
        toolbar()->setItems({});
        return;
    }
    const ViewControllerPtr &top = m_stack.last();
    QString back;
    if (m_stack.size() > 1) {
        const ViewControllerPtr &below = m_stack[m_stack.size() - 2];
        // The text comes from the navigation item of the controller below, with a fixed word when
        // it has none. With a single controller the string stays empty, which tells the bar to
        // show no back button.
        back = below->navigationItem()->title();
        if (back.isEmpty())
            back = QStringLiteral("Back");
    }
    navigationBar()->showItem(top->sharedNavigationItem(), top->title(), back);
    toolbar()->setItems(top->toolbarItems());
}

void NavigationController::toolbarItemsChanged(ViewController *controller)
{
    // Changes from a covered controller are ignored; its items are read when refreshBars() runs
    // with it on top.
    if (!m_stack.isEmpty() && m_stack.last().get() == controller)
        toolbar()->setItems(controller->toolbarItems());
}

void NavigationController::viewDidLoad()
{
    // Called for their side effect: they create m_bar and m_toolbar, which are used directly
    // below.
    navigationBar();
    toolbar();
    view()->addSubview(m_bar);
    view()->addSubview(m_toolbar);
    layoutBars();
    refreshBars();
    if (m_stack.isEmpty())
        return;
    View *content = m_stack.last()->view();
    content->setFrame(contentRect());
    content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The bar was added before the toolbar, so placing the content below the bar puts it under
    // both.
    view()->insertSubviewBelow(m_stack.last()->sharedView(), m_bar.get());
}

void NavigationController::pushViewController(const ViewControllerPtr &controller, bool animated)
{
    // A controller can be on the stack once; pushing it again does nothing.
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
    // Taken off before the transition, because refreshBars() reads the new top from m_stack. The
    // local pointer keeps the popped controller alive for the caller.
    ViewControllerPtr from = m_stack.takeLast();
    transition(from, m_stack.last(), animated, false, { from });
    return from;
}

QList<ViewControllerPtr> NavigationController::popToRootViewController(bool animated)
{
    return m_stack.isEmpty() ? QList<ViewControllerPtr> {}
                             : popToViewController(m_stack.first().get(), animated);
}

QList<ViewControllerPtr> NavigationController::popToViewController(ViewController *controller, bool animated)
{
    int index = -1;
    for (int i = 0; i < m_stack.size(); ++i)
        if (m_stack[i].get() == controller)
            index = i;
    // Nothing lies above the top, so popping to it changes nothing; this also makes popping to the
    // root a no-op when it is alone.
    if (index < 0 || index == m_stack.size() - 1)
        return {};
    // With A, B, C, D on the stack and B as the target, index is 1, C and D are popped, the stack
    // is cut to two, and the transition runs from D to B. C gets no appearance calls, as its view
    // was not the one showing.
    QList<ViewControllerPtr> popped = m_stack.mid(index + 1);
    m_stack.resize(index + 1);
    transition(popped.last(), m_stack.last(), animated, false, popped);
    return popped;
}

void NavigationController::setViewControllers(const QList<ViewControllerPtr> &controllers, bool animated)
{
    ViewControllerPtr from = m_stack.isEmpty() ? nullptr : m_stack.last();
    QList<ViewControllerPtr> leaving;
    // Collected before m_stack is overwritten. Controllers in both lists keep their parent link
    // and are not added a second time.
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
    // The visible view stays, so no appearance calls are due, but the controller below may be
    // another one and the back button must follow.
    if (from == to) {
        if (isViewLoaded())
            refreshBars();
        for (const ViewControllerPtr &c : leaving)
            c->removeFromParentViewController();
        return;
    }
    transition(from, to, animated, true, leaving);
}

void NavigationController::transition(const ViewControllerPtr &from, const ViewControllerPtr &to,
    bool animated, bool forward, QList<ViewControllerPtr> leaving)
{
    if (isViewLoaded())
        refreshBars();
    if (!isViewLoaded()) {
        // Nothing is shown yet: viewDidLoad installs the top view.
        for (const ViewControllerPtr &c : leaving) {
            c->willMoveToParentViewController(nullptr);
            c->removeFromParentViewController();
        }
        return;
    }
    const bool shown = isAppeared();
    const QRectF b = contentRect();
    // A slide needs two views and a controller that is on screen. The code after the early return
    // below relies on this when it uses from and to without a null test.
    animated = animated && shown && from && to;
    // Told before the views change; the matching removal from the parent comes last, in finish.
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
        // The incoming view goes in at its final frame, which is already right when there is no
        // animation; a slide moves it to its starting point further down.
        view()->insertSubviewBelow(to->sharedView(), m_bar.get());
    }
    // The captures are copies of the shared pointers, so the controllers live until a slide is
    // over even if the caller drops what a pop returned. The view is removed before the appearance
    // calls end, and the parent links are cut after both.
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
    // The lower view moves a third as far as the upper one. For a width of 300, a push starts the
    // new view at 300 and sends the old one to -100; a pop starts the returning view at -100 and
    // sends the old one out to 300.
    tv->setFrame(b.translated(forward ? w : -w / 3, 0));
    // The first block captures locals by reference and so has to run before this method returns.
    // The second runs when the slide ends and therefore holds copies; finish in it keeps the
    // controller that fv came from alive.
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
