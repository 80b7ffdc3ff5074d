/*
 * Lays a cover view over a window to take its touches, reports taps on it to the owner, and can
 * suspend delayed calls while it is up. The constructor sets everything up and close takes it down
 * again, whether called directly, by the destructor or through windowClosing. m_open makes the
 * teardown run once, which keeps the open count and the suspend and resume calls balanced.
 */
#include "platform/uikit/ModalOverlay.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

namespace ui {

namespace {

// Overlays open now across the process; the constructor adds one and close gives it back.
int g_openCount = 0;

// The cover: inside its bounds except where the owner lets touches through.
class OverlayCover : public View
{
public:
    using View::View;
    bool pointInside(const QPointF &point, const Event *event) const override
    {
        if (!View::pointInside(point, event))
            return false;
        // The test works in window coordinates, hence the conversion. When it answers true the
        // cover reports the point as outside itself, so the touch is not claimed here.
        return !passthrough || !passthrough(convertPointTo(point, nullptr));
    }
    std::function<bool(const QPointF &)> passthrough;
};

} // namespace

ModalOverlay::ModalOverlay(
    Window *window, const QColor &dimming, TapHandler onTapOutside, DelayedCallPolicy delayedCalls)
{
    // Without a window no view or recognizer is made, which is why the destructor and
    // setPassthroughTest check for null.
    if (!window)
        return;
    m_view = std::make_shared<OverlayCover>(window->bounds());
    m_view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // An invalid colour means no dimming; the cover is still there to take touches.
    m_view->setBackgroundColor(dimming.isValid() ? dimming : QColor(Qt::transparent));
    m_view->setOpaque(false);
    m_view->setPaintsAboveNativeWidgets(true);
    m_tap = std::make_shared<TapGestureRecognizer>([handler = std::move(onTapOutside)](GestureRecognizer &) {
        if (handler)
            handler();
    });
    m_tap->setCancelsTouchesInView(false);
    m_tap->setDelegate(this);
    m_view->addGestureRecognizer(m_tap);
    window->addSubview(m_view);
    Window::Presentation presentation;
    presentation.resized = [this] {
        if (m_windowResized)
            m_windowResized();
    };
    presentation.teardown = [this] { windowClosing(); };
    window->registerPresentation(this, std::move(presentation));
    m_window = window;
    // Touches under the cover would never see their release: the content above takes the input.
    window->cancelAllTouches(AnimationClock::shared().now());
    // Remembered so that close() resumes delayed calls only if this overlay suspended them.
    m_holdsDelayedCalls = delayedCalls == DelayedCallPolicy::Hold;
    if (m_holdsDelayedCalls)
        fnd::DelayedCalls::suspend();
    m_open = true;
    ++g_openCount;
}

ModalOverlay::~ModalOverlay()
{
    close();
    // The recognizer is shared and may outlive this object, so its pointer back to the overlay is
    // cleared.
    if (m_tap)
        m_tap->setDelegate(nullptr);
}

bool ModalOverlay::gestureRecognizerShouldReceiveTouch(GestureRecognizer *, Touch *touch)
{
    // Accepts touches on the cover itself only; one that lands on a view placed inside it is not a
    // tap outside.
    return touch->view() == m_view.get();
}

void ModalOverlay::close()
{
    if (!m_open)
        return;
    // Cleared before anything else, so a nested close() from a handler run by the removal returns
    // at once.
    m_open = false;
    --g_openCount;
    if (m_window)
        m_window->unregisterPresentation(this);
    m_window = nullptr;
    std::shared_ptr<View> keep = m_view; // the removal may run handlers that drop the owner
    m_view->removeFromSuperview();
    if (m_holdsDelayedCalls)
        fnd::DelayedCalls::resume();
    m_holdsDelayedCalls = false;
}

void ModalOverlay::windowClosing()
{
    m_window = nullptr; // the window dropped our entry already
    // Copied to a local so that it can still be called if closing the overlay leads to its
    // destruction.
    const std::function<void()> handler = m_windowClosing;
    close();
    if (handler)
        handler(); // may destroy this overlay: nothing of it is touched afterwards
}

void ModalOverlay::setPassthroughTest(std::function<bool(const QPointF &windowPoint)> test)
{
    // The downcast holds because the constructor creates m_view as an OverlayCover.
    if (m_view)
        static_cast<OverlayCover *>(m_view.get())->passthrough = std::move(test);
}

int ModalOverlay::openCount()
{
    return g_openCount;
}

} // namespace ui
