#pragma once
// The root view of one host window: owns the first responder, the root view controller and the
// touches in flight; turns input into touch, wheel, right-click and key deliveries; collects
// damage for the host widget. Everything is callable without a host widget, which is how tests
// script touches and keys.
// Thread contract: main thread only.
#include "platform/uikit/Event.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"

#include <QHash>
#include <QRegion>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ui {

class HostWidget;
class NativeWidgetView;
class SyntheticPinch;
class ViewController;
using ViewControllerPtr = std::shared_ptr<ViewController>;

class Event;

class Window : public View
{
public:
    explicit Window(const QRectF &frame = {});
    ~Window() override;

    ViewController *rootViewController() const { return m_rootViewController.get(); }
    // Installs the controller's view as the window's only content, resized to the window.
    void setRootViewController(const ViewControllerPtr &controller);
    void makeKeyAndVisible();
    bool isKeyWindow() const { return m_key; }

    Responder *firstResponder() const { return m_firstResponder; }
    // Used by Responder; the window does not check canBecomeFirstResponder here.
    void setFirstResponder(Responder *responder);

    HostWidget *hostWidget() const { return m_host; }
    void setHostWidget(HostWidget *host) { m_host = host; }
    // Device pixels per point of the screen the window is on.
    qreal screenScale() const { return m_scale; }
    void setScreenScale(qreal scale);
    // Time of the last user input on the animation clock's time line (0 before any).
    double lastInputTime() const { return m_lastInput; }

    // ---- Touch input (mouse, pen, scripted) ----------------------------------------------
    // Begins a touch at a window point; answers its id. type Stylus carries pen pressure.
    int beginTouch(const QPointF &windowPoint, double time, Touch::Type type = Touch::Type::Direct,
        qreal force = 1, KeyModifierFlags flags = 0);
    // `coalesced`: the samples this move stands for, oldest first, ending at this one (a pen's
    // samples of one frame); empty: just this move.
    void moveTouch(int id, const QPointF &windowPoint, double time, qreal force = 1,
        std::vector<Touch::Sample> coalesced = {});
    void endTouch(int id, const QPointF &windowPoint, double time);
    void cancelTouch(int id, double time);
    // Cancels every touch in flight (the host window lost the mouse, a modal took over).
    void cancelAllTouches(double time);
    // Ends the touches whose view is `root` or inside it (the subtree left the window or was
    // hidden): the view and the subtree's recognizers get one touches-cancelled each and go back
    // to Possible; recognizers of views still in the window keep the sequence to its end, so a
    // scroll view's drag goes on when the row under the finger is recycled.
    void cancelTouchesInView(const View *root, double time);
    // Hands the touched views the touches an interceptor held back (delaysTouchesInView) once
    // none holds them any more; interceptors call it when their delay runs out.
    void releaseHeldTouches(double time);

    // ---- Other input ---------------------------------------------------------------------
    // Delivers a wheel turn to the view under the point and up its chain; true when consumed.
    // A Command-wheel turn that no view consumes drives the pinch recognizers under the point
    // (SyntheticPinch): a burst of them is one pinch.
    bool sendScrollWheel(const QPointF &windowPoint, const QPointF &delta, bool precise, double time,
        KeyModifierFlags flags = 0, Event::ScrollPhase phase = Event::ScrollPhase::None);
    // A touch pad pinch: Began at a window point, Changed with the scale since it began, Ended.
    // Drives the pinch recognizers under the point with two synthetic touches. Began answers
    // whether any recognizer takes part.
    enum class PinchPhase { Began, Changed, Ended };
    bool sendPinch(PinchPhase phase, const QPointF &windowPoint, qreal scale, double time);
    bool sendRightClick(const QPointF &windowPoint, double time, KeyModifierFlags flags = 0);
    // A smart-magnify event to the view under the point (then up its responder chain).
    bool sendSmartMagnify(const QPointF &windowPoint, double time, KeyModifierFlags flags = 0);
    // The pointer shape the view under the point asks for (the arrow over nothing).
    Cursor cursorAt(const QPointF &windowPoint);
    // Key press: the space-bar monitor first, then the key commands of the responder chain from
    // the first responder (from the root controller when there is none). True when handled.
    bool sendKeyPress(const QString &input, KeyModifierFlags flags, bool autoRepeat, double time);
    bool sendKeyRelease(const QString &input, KeyModifierFlags flags, double time);
    // Answer true to eat the key (pressed and released both reach it).
    using SpaceBarMonitor = std::function<bool(bool pressed, bool autoRepeat)>;
    void setSpaceBarMonitor(SpaceBarMonitor monitor) { m_spaceMonitor = std::move(monitor); }
    // Every key command the chain from the first responder offers, nearest first.
    QList<KeyCommand> activeKeyCommands() const;

    // ---- Damage --------------------------------------------------------------------------
    // Adds a window rectangle that needs paint; the host widget is told to schedule an update.
    // upperPlane says the change is in what the upper plane draws (a view inside an upper-plane
    // subtree, or the whole window), not only in what shows through it from below.
    void invalidateWindowRect(const QRectF &rect, bool upperPlane = false);
    QRegion takeDamage();
    // The part of the damage taken so far that changed the upper plane's own drawing; cleared
    // by the call. The host's upper plane re-renders its cached image only there.
    QRegion takeUpperPlaneDamage();
    bool hasDamage() const { return !m_damage.isEmpty(); }
    // Runs layoutIfNeeded over the tree (the host calls it before painting).
    void layoutTree();
    // Asks the host widget for a layout and paint pass soon (no-op without a host).
    void scheduleSync();

    // ---- Native widgets ------------------------------------------------------------------
    const QList<NativeWidgetView *> &nativeWidgetViews() const { return m_nativeViews; }
    void registerNativeWidgetView(NativeWidgetView *view);
    void unregisterNativeWidgetView(NativeWidgetView *view);
    // Views of the tree that paint on the upper plane (set by View::setPaintsAboveNativeWidgets).
    QList<View *> upperPlaneViews() const;

    // ---- Presentations -------------------------------------------------------------------
    // Content presented over the window (controllers, popovers, alerts, menus) registers under
    // its owner's address. `resized` runs after each change of the window's size; `teardown`
    // runs once when the window closes or is destroyed (newest presentation first, its entry
    // already dropped) and takes the content down without completions or user handlers, which
    // would call back into a window that is going away. Owners unregister when they come down
    // by themselves; unregistering an unknown owner does nothing.
    struct Presentation
    {
        std::function<void()> resized;
        std::function<void()> teardown;
    };
    void registerPresentation(const void *owner, Presentation presentation);
    void unregisterPresentation(const void *owner);
    // Tears down everything presented (the host calls it when its window closes). Idempotent.
    void dismissPresentations();

    Responder *nextResponder() const override;

    // Whether a popup menu closes itself on a touch outside it (true); a window with a rule of its
    // own answers false and applies it in sendEvent().
    virtual bool closesPopupMenuOnOutsideTouch() const { return true; }

protected:
    void boundsSizeChanged(const QSizeF &oldSize) override;
    // Every touch delivery passes here: `event` holds every touch in flight, the delivered one in
    // its new phase. The base hands it to the recognizers and the view of its sequence; an
    // override may look before and after calling it, and must call it exactly once.
    virtual void sendEvent(Event &event);

private:
    struct Sequence;
    struct Delivery;
    void noteInput(double time);
    // Keeps this window's share of the backing image budget in step with its size and scale.
    void updateBudgetShare();
    void deliver(int id, Touch::Phase phase, double time, KeyModifierFlags flags);
    View *hitView(const QPointF &windowPoint);

    ViewControllerPtr m_rootViewController;
    Responder *m_firstResponder = nullptr;
    HostWidget *m_host = nullptr;
    qreal m_scale = 1;
    qint64 m_budgetShare = 0;
    double m_lastInput = 0;
    bool m_key = false;
    bool m_tearingDown = false;
    int m_nextTouchId = 1;
    std::map<int, std::shared_ptr<Touch>> m_touches;
    std::map<int, std::shared_ptr<Sequence>> m_sequences;
    Delivery *m_delivery = nullptr; // the touch delivery sendEvent() hands on (innermost)
    SpaceBarMonitor m_spaceMonitor;
    std::unique_ptr<SyntheticPinch> m_syntheticPinch;
    QRegion m_damage;
    QRegion m_upperDamage;
    QList<NativeWidgetView *> m_nativeViews;
    std::vector<std::pair<const void *, Presentation>> m_presentations; // oldest first
    QPointF m_lastTapPoint;
    double m_lastTapTime = -1e9;
    int m_lastTapCount = 0;
};

} // namespace ui
