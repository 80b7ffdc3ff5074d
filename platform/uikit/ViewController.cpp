/*
 * Ties a lazily loaded view to a controller, and controllers to each other as parent and child or
 * as presenter and presented. Parents and presenters own the other side by shared pointer, while
 * the links back are raw and are cleared by hand when either relation ends. Appearance is a small
 * state machine, driven in begin and end pairs and passed on to children. Presenting wraps the
 * controller's view in a container added to the window; it ends through dismissViewController, or
 * through tearDownPresentation when the window or the presenter goes away, and
 * m_presentationTornDown tells late animation callbacks which of the two happened.
 */
#include "platform/uikit/ViewController.h"

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Palette.h"
#include "platform/uikit/PreferredSizeObserver.h"
#include "platform/uikit/SplitViewController.h"
#include "platform/uikit/Window.h"

#include <QDebug>
#include <QHash>
#include <utility>

namespace ui {

namespace {

// The observers of preferred sizes, by controller (see PreferredSizeObserver.h). Never destroyed:
// a controller that another static holds (the completion of an animation still pending at exit)
// leaves this list from a destructor that runs after a function's own statics are gone.
QHash<const ViewController *, std::function<void()>> &preferredSizeObservers()
{
    static auto *observers = new QHash<const ViewController *, std::function<void()>>;
    return *observers;
}

} // namespace

void setPreferredContentSizeObserver(const ViewController &controller, std::function<void()> observer)
{
    // Holds one observer per controller: a second one replaces the first, and an empty function
    // removes it.
    if (observer)
        preferredSizeObservers().insert(&controller, std::move(observer));
    else
        preferredSizeObservers().remove(&controller);
}

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    preferredSizeObservers().remove(this);
    // The view can outlive the controller, for instance in a superview, so its link back and the
    // window's first responder must not keep pointing here.
    if (m_view) {
        if (Window *w = m_view->window(); w && w->firstResponder() == this)
            w->setFirstResponder(nullptr);
        if (m_view->m_rare)
            m_view->m_rare->viewController = nullptr;
    }
    for (const ViewControllerPtr &c : m_children)
        c->m_parent = nullptr;
    // The presenter link is cleared before the teardown, which then returns without touching this
    // half-destroyed object.
    if (m_presented) {
        // What this controller presented would otherwise stay in the window without a presenter.
        m_presented->m_presenting = nullptr;
        m_presented->tearDownPresentation();
    }
}

View *ViewController::view()
{
    return sharedView().get();
}

ViewPtr ViewController::sharedView()
{
    if (!m_view) {
        // An override of loadView must call setView before it asks for view(), or it would enter
        // itself again without end. If it sets nothing, a plain view is used.
        loadView();
        if (!m_view)
            setView(std::make_shared<View>());
        // m_view is set by now, so viewDidLoad can call view() itself. A view given to setView
        // before the first load skips both loadView and viewDidLoad.
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(const ViewPtr &view)
{
    if (view == m_view)
        return;
    if (m_view && m_view->m_rare)
        m_view->m_rare->viewController = nullptr;
    m_view = view;
    if (m_view)
        m_view->rare().viewController = this;
}

void ViewController::loadView()
{
    setView(std::make_shared<View>());
}

void ViewController::setTitle(const QString &title)
{
    m_title = title;
    if (m_navigationItem)
        m_navigationItem->setTitle(title);
}

NavigationItem *ViewController::navigationItem()
{
    return sharedNavigationItem().get();
}

std::shared_ptr<NavigationItem> ViewController::sharedNavigationItem()
{
    // Made on first use with the current title; later changes reach it through setTitle.
    if (!m_navigationItem) {
        m_navigationItem = std::make_shared<NavigationItem>();
        m_navigationItem->setTitle(m_title);
    }
    return m_navigationItem;
}

void ViewController::setToolbarItems(const QList<std::shared_ptr<BarButtonItem>> &items)
{
    m_toolbarItems = items;
    if (NavigationController *nav = navigationController())
        nav->toolbarItemsChanged(this);
}

void ViewController::setPreferredContentSize(const QSizeF &size)
{
    // An unchanged size ends here, so a parent or observer that sets the same size again in reply
    // starts no loop.
    if (size == m_preferredContentSize)
        return;
    m_preferredContentSize = size;
    if (m_parent)
        m_parent->preferredContentSizeDidChangeForChild(this);
    // A copy: the observer may replace or remove itself.
    if (const std::function<void()> observer = preferredSizeObservers().value(this))
        observer();
}

void ViewController::viewLayoutHook(bool before)
{
    if (before)
        viewWillLayoutSubviews();
    else
        viewDidLayoutSubviews();
}

// ---- Containment -------------------------------------------------------------------------------

void ViewController::addChildViewController(const ViewControllerPtr &child)
{
    if (!child || child->m_parent == this || child.get() == this)
        return;
    // child can refer to an element of the old parent's m_children, which the removal below
    // destroys; the copy keeps both the pointer and the controller valid.
    ViewControllerPtr keep = child;
    if (child->m_parent)
        child->removeFromParentViewController();
    // The hook runs while m_parent is still null. didMoveToParentViewController is not called from
    // here.
    keep->willMoveToParentViewController(this);
    m_children.append(keep);
    keep->m_parent = this;
}

void ViewController::removeFromParentViewController()
{
    ViewController *parent = m_parent;
    if (!parent)
        return;
    // The parent's list may hold the last reference, and the members are still used after the
    // removal.
    ViewControllerPtr keep = shared_from_this();
    parent->m_children.removeIf([this](const ViewControllerPtr &c) { return c.get() == this; });
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
}

// ---- Appearance --------------------------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    // The state changes before the hook runs, so a hook that begins the same transition again
    // returns at once. A transition can be reversed midway: Appearing goes straight to
    // Disappearing, and viewDidAppear is then not called.
    if (appearing) {
        if (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing)
            return;
        m_appearance = Appearance::Appearing;
        view(); // appearing loads the view, as showing it would
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing)
            return;
        m_appearance = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
    m_appearAnimated = animated;
    // Children whose views are shown inside ours follow us.
    const QList<ViewControllerPtr> children = m_children;
    for (const ViewControllerPtr &c : children) {
        if (c->isViewLoaded() && m_view && c->m_view->isDescendantOfView(m_view.get()))
            c->beginAppearanceTransition(appearing, animated);
    }
}

void ViewController::endAppearanceTransition()
{
    // With no transition in flight this returns without a hook, so a surplus call changes nothing.
    // Children can be called without checking them first for the same reason.
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearAnimated);
    } else {
        return;
    }
    const QList<ViewControllerPtr> children = m_children;
    for (const ViewControllerPtr &c : children)
        c->endAppearanceTransition();
}

// ---- Presentation ------------------------------------------------------------------------------

void ViewController::presentViewController(
    const ViewControllerPtr &controller, bool animated, std::function<void()> completion)
{
    Window *window = responderWindow();
    // responderWindow does not load the view, so a controller that was never shown is refused as
    // well. A refused call drops its completion.
    if (!controller || m_presented || controller->m_presenting || !window) {
        // The touch interface refuses these too (already presenting, not in a window).
        qWarning("ui::ViewController: presentation refused");
        return;
    }
    const Palette &pal = Palette::current();
    auto self = shared_from_this();
    m_presented = controller;
    controller->m_presenting = this;
    // Reset so that a controller torn down earlier can be presented again.
    controller->m_presentationTornDown = false;

    const bool sheet = controller->m_modalStyle == ModalPresentationStyle::FormSheet;
    auto container = std::make_shared<View>(window->bounds());
    container->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    controller->m_presentationContainer = container;
    View *v = controller->view();
    if (sheet) {
        // The sheet and its dimming lie over everything in the window, native widgets (a web
        // page, a text field) included.
        container->setPaintsAboveNativeWidgets(true);
        container->setBackgroundColor(pal.dimmingOverlay);
        // A preferred size with either side at 0 or below is empty: 540 by 0 gives the palette's
        // sheet size.
        const QSizeF pref = controller->preferredContentSize();
        v->setFrame(geom::rectWithCenter(
            geom::center(container->bounds()), pref.isEmpty() ? pal.formSheetSize : pref));
        v->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin
            | AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin);
        v->layer()->setCornerRadius(pal.formSheetCornerRadius);
        v->setClipsToBounds(true);
    } else {
        v->setFrame(container->bounds());
        v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    }
    // Only a full-screen presentation hides the presenter, so under a sheet the presenter gets no
    // appearance calls.
    const bool coversPresenter = controller->m_modalStyle == ModalPresentationStyle::FullScreen;
    // Begun before the view joins the window, so viewWillAppear runs ahead of its being shown.
    controller->beginAppearanceTransition(true, animated);
    if (coversPresenter)
        beginAppearanceTransition(false, animated);
    container->addSubview(controller->sharedView());
    window->addSubview(container);
    Window::Presentation presentation; // the container follows the window's size by itself
    // A weak pointer, so that the window's record does not keep the controller alive.
    presentation.teardown = [weak = std::weak_ptr<ViewController>(controller)] {
        if (ViewControllerPtr c = weak.lock())
            c->tearDownPresentation();
    };
    window->registerPresentation(controller.get(), std::move(presentation));

    // Holds both controllers until the animation is over. The bool is ignored: an animation cut
    // short still ends the transition, unless a teardown has already done so.
    auto finish = [self, controller, coversPresenter, completion = std::move(completion)](bool) {
        if (controller->m_presentationTornDown)
            return;
        controller->endAppearanceTransition();
        if (coversPresenter)
            self->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (!animated) {
        finish(true);
        return;
    }
    // The starting state is set ahead of the animate call, which then moves it to the final one.
    // In a container 800 high, a view centred at y = 400 starts at 1200 and slides up to 400.
    container->setAlpha(0);
    const QPointF c = v->center();
    if (controller->m_transitionStyle == ModalTransitionStyle::CoverVertical)
        v->setCenter(c + QPointF(0, container->bounds().height()));
    View::animate(
        pal.transitionDuration,
        [&] {
            container->setAlpha(1);
            v->setCenter(c);
        },
        finish);
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    // With nothing presented by this controller, the call passes to its presenter, so a presented
    // controller can dismiss itself.
    if (!m_presented) {
        if (m_presenting)
            m_presenting->dismissViewController(animated, std::move(completion));
        else if (completion)
            completion(); // nothing to take down: the caller still goes on
        return;
    }
    ViewControllerPtr presented = m_presented;
    // Unanimated, so it is finished before this one starts. If A presents B, B presents C and C
    // presents D, dismissing on A removes D, then C, then B.
    if (presented->m_presented)
        presented->dismissViewController(false); // everything above goes too
    auto self = shared_from_this();
    const bool coversPresenter = presented->m_modalStyle == ModalPresentationStyle::FullScreen;
    presented->beginAppearanceTransition(false, animated);
    if (coversPresenter)
        beginAppearanceTransition(true, animated);
    auto finish = [self, presented, coversPresenter, completion = std::move(completion)](bool) {
        if (presented->m_presentationTornDown)
            return;
        presented->removePresentationContainer();
        presented->endAppearanceTransition();
        if (coversPresenter)
            self->endAppearanceTransition();
        // m_presented stays set until here, so a new presentation is refused while the old one
        // slides out. It is cleared before the completion runs, which can therefore present again.
        if (self->m_presented == presented) {
            self->m_presented.reset();
            presented->m_presenting = nullptr;
        }
        if (completion)
            completion();
    };
    ViewPtr container = presented->m_presentationContainer;
    if (!animated || !container) {
        finish(true);
        return;
    }
    View *v = presented->view();
    View::animate(
        Palette::current().transitionDuration,
        [&] {
            // The view is left one container height too low; presentViewController sets its frame
            // afresh the next time.
            container->setAlpha(0);
            if (presented->m_transitionStyle == ModalTransitionStyle::CoverVertical)
                v->setCenter(v->center() + QPointF(0, container->bounds().height()));
        },
        finish);
}

void ViewController::removePresentationContainer()
{
    // Moving the pointer out makes a repeated or nested call return at the check below, while c
    // keeps the container alive.
    const ViewPtr c = std::move(m_presentationContainer);
    if (!c)
        return;
    // The window is asked for first, as the container no longer has one after it is removed.
    if (Window *w = c->window())
        w->unregisterPresentation(this);
    c->removeFromSuperview();
    if (m_view)
        m_view->removeFromSuperview();
}

void ViewController::tearDownPresentation()
{
    const ViewControllerPtr keep = shared_from_this(); // the presenter may hold the only reference
    if (m_presented)
        m_presented->tearDownPresentation();
    // Set before anything is removed, so that a finish callback still waiting on an animation
    // returns without ending the transition a second time.
    m_presentationTornDown = true;
    removePresentationContainer();
    // Does nothing if a dismissal has already begun; the end call then delivers the
    // viewDidDisappear still owed.
    beginAppearanceTransition(false, false);
    endAppearanceTransition();
    ViewController *presenter = std::exchange(m_presenting, nullptr);
    if (!presenter)
        return;
    // A covered presenter is not shown again (its window, or it, is going away); a transition
    // of it still in flight is settled so its appearance calls stay balanced.
    if (m_modalStyle == ModalPresentationStyle::FullScreen)
        presenter->endAppearanceTransition();
    if (presenter->m_presented == keep)
        presenter->m_presented.reset();
}

NavigationController *ViewController::navigationController() const
{
    // Starts at the parent, so a navigation controller does not find itself, and the nearest one
    // wins. Presenters are not searched.
    for (ViewController *c = m_parent; c; c = c->m_parent) {
        if (auto *n = dynamic_cast<NavigationController *>(c))
            return n;
    }
    return nullptr;
}

SplitViewController *ViewController::splitViewController() const
{
    for (ViewController *c = m_parent; c; c = c->m_parent) {
        if (auto *s = dynamic_cast<SplitViewController *>(c))
            return s;
    }
    return nullptr;
}

Responder *ViewController::nextResponder() const
{
    // Follows the view tree first. A controller whose view has no superview passes events to its
    // parent, then to its presenter, and with neither the chain ends in null.
    if (m_view && m_view->superview())
        return m_view->superview();
    if (m_parent)
        return m_parent;
    return m_presenting;
}

Window *ViewController::responderWindow() const
{
    return m_view ? m_view->window() : nullptr;
}

} // namespace ui
