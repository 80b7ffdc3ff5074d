#pragma once
// A controller of one view: loads it lazily, runs the appearance lifecycle, holds child
// controllers and presents modal controllers. Controllers are shared objects; a parent holds its
// children and a presenter holds the presented controller.
// Lifecycle: viewDidLoad once, after the view is made; viewWillAppear / viewDidAppear when the
// view enters a window through a container or presentation, viewWillDisappear / viewDidDisappear
// when it leaves; appearance calls are balanced (no Did without Will, no second Appear).
// Thread contract: main thread only.
#include "platform/uikit/Responder.h"
#include "platform/uikit/View.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

namespace ui {

class BarButtonItem;
class NavigationController;
class NavigationItem;
class SplitViewController;
class ViewController;
using ViewControllerPtr = std::shared_ptr<ViewController>;

enum class ModalPresentationStyle { FullScreen, FormSheet, OverCurrentContext, Popover };
// How an animated presentation comes and goes: sliding up from the window's bottom edge (and back
// down) while the cover fades, or fading in and out in place.
enum class ModalTransitionStyle { CoverVertical, CrossDissolve };

class ViewController : public Responder, public std::enable_shared_from_this<ViewController>
{
public:
    ViewController();
    ~ViewController() override;
    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;

    // Loads the view on first use.
    View *view();
    ViewPtr sharedView();
    bool isViewLoaded() const { return m_view != nullptr; }
    // Installs a view made elsewhere (before or instead of loadView).
    void setView(const ViewPtr &view);

    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { }
    virtual void viewDidAppear(bool animated) { }
    virtual void viewWillDisappear(bool animated) { }
    virtual void viewDidDisappear(bool animated) { }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }

    QString title() const { return m_title; }
    // Also the navigation item's title.
    void setTitle(const QString &title);
    // What a navigation bar shows while this controller is on top (made on first use).
    NavigationItem *navigationItem();
    std::shared_ptr<NavigationItem> sharedNavigationItem();
    // What a navigation controller's toolbar shows while this controller is on top.
    const QList<std::shared_ptr<BarButtonItem>> &toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(const QList<std::shared_ptr<BarButtonItem>> &items);
    QSizeF preferredContentSize() const { return m_preferredContentSize; }
    void setPreferredContentSize(const QSizeF &size);
    // Told when a child's preferred size changes (popovers and containers resize).
    virtual void preferredContentSizeDidChangeForChild(ViewController *child) { }

    // ---- Containment ---------------------------------------------------------------------
    ViewController *parentViewController() const { return m_parent; }
    const QList<ViewControllerPtr> &childViewControllers() const { return m_children; }
    void addChildViewController(const ViewControllerPtr &child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController *parent) { }
    virtual void didMoveToParentViewController(ViewController *parent) { }

    // Appearance forwarding for containers that move child views themselves.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    bool isAppeared() const { return m_appearance == Appearance::Appeared; }

    // ---- Presentation --------------------------------------------------------------------
    // Shows the controller's view over this controller's window (full window, or centred at its
    // preferred size for form sheets) and calls completion when it is in place.
    void presentViewController(
        const ViewControllerPtr &controller, bool animated, std::function<void()> completion = {});
    // Dismisses the controller this one presented (or this one, when it was presented). With
    // nothing presented the completion runs at once.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    // A presentation comes down at once, without completions, when its window closes or is
    // destroyed or its presenter is destroyed; a presenter it covered is not shown again.
    ViewController *presentedViewController() const { return m_presented.get(); }
    ViewController *presentingViewController() const { return m_presenting; }
    ModalPresentationStyle modalPresentationStyle() const { return m_modalStyle; }
    void setModalPresentationStyle(ModalPresentationStyle s) { m_modalStyle = s; }
    ModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle s) { m_transitionStyle = s; }

    NavigationController *navigationController() const;
    SplitViewController *splitViewController() const;

    Responder *nextResponder() const override;
    Window *responderWindow() const override;

protected:
    // Called by the view tree when the controller's view was laid out.
    friend class View;
    void viewLayoutHook(bool before);

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    // Removes the presentation container from the window (and the registration there).
    void removePresentationContainer();
    // Takes this presented controller (and everything above it) down at once: disappearance
    // calls run, completions of transitions in flight do not.
    void tearDownPresentation();

    ViewPtr m_view;
    QString m_title;
    std::shared_ptr<NavigationItem> m_navigationItem;
    QList<std::shared_ptr<BarButtonItem>> m_toolbarItems;
    QSizeF m_preferredContentSize;
    ViewController *m_parent = nullptr;
    QList<ViewControllerPtr> m_children;
    ViewControllerPtr m_presented;
    ViewController *m_presenting = nullptr;
    ViewPtr m_presentationContainer;
    bool m_presentationTornDown = false; // transitions still in flight finish silently
    ModalPresentationStyle m_modalStyle = ModalPresentationStyle::FullScreen;
    ModalTransitionStyle m_transitionStyle = ModalTransitionStyle::CoverVertical;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_appearAnimated = false;
};

} // namespace ui
