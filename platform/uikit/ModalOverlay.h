#pragma once
// The full-window layer under an alert, a popover or a menu: it covers the window (dimmed or
// clear), takes every touch outside the modal content, reports taps on itself, and, unless its
// owner says otherwise, holds delayed calls back for as long as it is open (they run, in order,
// once it closes), so that work armed before the modal opened cannot act under it. Opening it cancels every
// touch in flight in the window, so no drag under it waits for a release that the cover takes. No nested
// event loop is run. When its window closes or is destroyed while it is open, the overlay closes itself (so
// the hold on delayed calls is lifted) and then tells its owner, which takes its content down quietly. Thread
// contract: main thread only.
#include "platform/uikit/GestureRecognizerDelegate.h"

#include <QColor>
#include <QPointF>
#include <functional>
#include <memory>

namespace ui {

class TapGestureRecognizer;
class View;
class Window;

class ModalOverlay : private GestureRecognizerDelegate
{
public:
    using TapHandler = std::function<void()>;
    // Hold: delayed calls wait while the overlay is open. KeepRunning: they go on under it, for
    // content that is modal to nothing (a popup menu beside a selection) and only closes on a
    // touch outside.
    enum class DelayedCallPolicy { Hold, KeepRunning };

    // Opens at once over the window; a null window opens nothing (the overlay stays closed).
    ModalOverlay(Window *window, const QColor &dimming, TapHandler onTapOutside,
        DelayedCallPolicy delayedCalls = DelayedCallPolicy::Hold);
    ~ModalOverlay() override;
    ModalOverlay(const ModalOverlay &) = delete;
    ModalOverlay &operator=(const ModalOverlay &) = delete;

    // The covering view: modal content goes on top of it as its subviews.
    View *view() const { return m_view.get(); }
    bool isOpen() const { return m_open; }
    // Removes the covering view and lets delayed calls run again. Idempotent.
    void close();

    // Runs after the overlay closed because its window closes; the owner releases its content
    // there (the handler may destroy this overlay) and calls none of its user handlers.
    void setWindowClosingHandler(std::function<void()> handler) { m_windowClosing = std::move(handler); }
    // Runs after the window's size changed while the overlay is open (the cover follows by itself).
    void setWindowResizedHandler(std::function<void()> handler) { m_windowResized = std::move(handler); }
    // Window points where the cover lets touches through to the views below it (true: through).
    void setPassthroughTest(std::function<bool(const QPointF &windowPoint)> test);

    // Overlays open now (alerts, popovers, menus); for tests and for key routing.
    static int openCount();

private:
    // Touches that begin on the modal content are the content's business.
    bool gestureRecognizerShouldReceiveTouch(GestureRecognizer *recognizer, Touch *touch) override;
    void windowClosing();

    std::shared_ptr<View> m_view;
    std::shared_ptr<TapGestureRecognizer> m_tap;
    Window *m_window = nullptr; // set while open: the overlay is registered there
    std::function<void()> m_windowClosing;
    std::function<void()> m_windowResized;
    bool m_open = false;
    bool m_holdsDelayedCalls = false; // set while open, when it suspended delayed calls
};

} // namespace ui
