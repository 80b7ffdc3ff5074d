/*
 * Watches touches around the normal dispatch and keeps the time of the last one. sendEvent notes
 * what is on screen, lets the base class deliver the event, then acts on the touches: a beginning
 * one renews the time and may close the menu and the tips, a lone ending one may schedule
 * forwardTap. Scheduled reports are filed under this window's address, by which a change of
 * observer or the destructor withdraws them.
 */
#include "app/CvWindow.h"

#include "base/views/TapDetectingWindowDelegate.h"
#include "guides/CvCoachTaskManager.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Touch.h"

#include <algorithm>

namespace {
const QByteArray kForwardTap = QByteArrayLiteral("forwardTap:");

// The container itself counts as inside. A null on either side gives false, so a touch without a
// view is treated as outside.
bool inside(const ui::View *view, const ui::View *container)
{
    return view && container && (view == container || view->isDescendantOfView(container));
}
} // namespace

CvWindow::CvWindow(const QRectF &frame)
    : ui::Window(frame)
    , m_lastTouchMs(fnd::Clock::now().toMSecsSinceEpoch())
{
}

CvWindow::~CvWindow()
{
    // The scheduled call captures this, so it must not run once the window is gone.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

QDateTime CvWindow::lastTouchDate() const
{
    return QDateTime::fromMSecsSinceEpoch(m_lastTouchMs.load(), Qt::UTC);
}

void CvWindow::setLastTouchDate(const QDateTime &date)
{
    m_lastTouchMs = date.toMSecsSinceEpoch();
}

double CvWindow::secondsSinceLastTouch() const
{
    // The touch first: a touch stored between reading the clock and reading it would lie in the
    // future. A clock set back counts as no time passed.
    const qint64 touched = m_lastTouchMs.load();
    // Touched at 10000 ms and asked at 11500 gives 1.5 s; asked at 9000 it gives 0.
    return std::max<qint64>(0, fnd::Clock::now().toMSecsSinceEpoch() - touched) / 1000.0;
}

void CvWindow::setControllerThatObserves(TapDetectingWindowDelegate *observer)
{
    // Setting the same observer again keeps its pending report.
    if (observer == m_controllerThatObserves)
        return;
    // A report pending for the old observer would reach an object that may be gone.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_controllerThatObserves = observer;
}

void CvWindow::forwardTap(const QVariantList &location)
{
    if (m_controllerThatObserves)
        m_controllerThatObserves->userDidTapWebView(location);
}

void CvWindow::sendEvent(ui::Event &event)
{
    // Taken before dispatch, because handling the event may change them: a menu first shown by
    // this very touch is not in `menu`, so the touch does not close it. The shared pointers keep
    // menu and pane alive for the checks below.
    const std::shared_ptr<ui::PopupMenu> menu = ui::PopupMenu::shownMenu();
    const auto notePane = m_notePane.lock();
    ui::View *tips = notePane ? notePane->bookToolTip() : nullptr;
    const QList<ui::Touch *> touches = event.allTouches();

    ui::Window::sendEvent(event);

    const auto began = std::find_if(touches.begin(), touches.end(),
        [](const ui::Touch *t) { return t->phase() == ui::Touch::Phase::Began; });
    if (began != touches.end()) {
        m_lastTouchMs = fnd::Clock::now().toMSecsSinceEpoch();
        ui::View *touched = (*began)->view();
        if (menu && menu->isMenuVisible() && !CvCoachTaskManager::sharedInstance().isPlaying()
            && !inside(touched, menu.get()))
            menu->dismissAnimated(true);
        // `tips` is a plain pointer that dispatch may have left stale, so it is compared with the
        // pane's present tips before it is used.
        if (tips && notePane && notePane->bookToolTip() == tips && !inside(touched, tips))
            notePane->dismissBookTips();
    }

    if (!m_controllerThatObserves || touches.size() != 1
        || touches.first()->phase() != ui::Touch::Phase::Ended)
        return;
    const ui::Touch *touch = touches.first();
    // The first view holding the touch ends the search, so the order of the set decides between
    // nested views.
    for (ui::View *view : m_controllerThatObserves->getVisbleViewSet()) {
        if (!inside(touch->view(), view))
            continue;
        const QVariantList location { touch->locationInView(view) };
        if (touch->tapCount() == 1) {
            fnd::DelayedCalls::perform(static_cast<const void *>(this), kForwardTap, location,
                kForwardTapDelayMs, [this, location] { forwardTap(location); });
        } else {
            fnd::DelayedCalls::cancel(static_cast<const void *>(this), kForwardTap, location);
        }
        return;
    }
}
