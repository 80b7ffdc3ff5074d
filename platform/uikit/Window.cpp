#include "platform/uikit/Window.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/BackingImageBudget.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/NativeWidgetView.h"
#include "platform/uikit/SyntheticPinch.h"
#include "platform/uikit/TouchInterceptor.h"
#include "platform/uikit/ViewController.h"

#include <algorithm>
#include <utility>

namespace ui {

namespace {
// A touch that begins this soon and this near after the last tap ended counts as the next tap.
constexpr double kMultiTapInterval = 0.35;
constexpr qreal kMultiTapDistance = 20;
} // namespace

// One touch from began to ended/cancelled. Interceptors are held strongly so a recognizer removed
// mid-sequence still sees the end of it; the view is weak because it may go away mid-sequence.
struct Window::Sequence
{
    std::weak_ptr<View> view;
    QList<std::shared_ptr<TouchInterceptor>> interceptors;
    // Interceptors whose view left the window mid-sequence: told already, kept alive to the end.
    QList<std::shared_ptr<TouchInterceptor>> retired;
    bool viewBegan = false;
    bool viewHeld = false; // an interceptor delays the view's touches; it has not heard of them yet
    bool viewBlocked = false;
    bool finished = false; // ended or cancelled delivery started; later deliveries are dropped
};

Window::Window(const QRectF &frame)
    : View(frame)
{
    m_window = this;
    m_syntheticPinch = std::make_unique<SyntheticPinch>(this);
    updateBudgetShare();
}

void Window::updateBudgetShare()
{
    BackingImageBudget &budget = BackingImageBudget::shared();
    budget.removeWindowShare(m_budgetShare);
    m_budgetShare = BackingImageBudget::windowShare(bounds().width(), bounds().height(), m_scale);
    budget.addWindowShare(m_budgetShare);
}

Window::~Window()
{
    // Views detached below must not get touches-cancelled: their handlers may reach owners that
    // are already gone (the window often dies last of its stage).
    m_tearingDown = true;
    dismissPresentations();
    m_syntheticPinch.reset();
    Application::shared().windowDestroyed(this);
    m_firstResponder = nullptr;
    // Detach the tree while this object is still whole: subviews look at their window on the way.
    const QList<ViewPtr> subs = subviews();
    for (const ViewPtr &v : subs)
        v->removeFromSuperview();
    m_rootViewController.reset();
    BackingImageBudget::shared().removeWindowShare(m_budgetShare);
}

void Window::setRootViewController(const ViewControllerPtr &controller)
{
    if (controller == m_rootViewController)
        return;
    ViewControllerPtr old = m_rootViewController;
    if (old) {
        if (m_key)
            old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
        if (m_key)
            old->endAppearanceTransition();
    }
    m_rootViewController = controller;
    if (!controller)
        return;
    View *v = controller->view();
    v->setFrame(bounds());
    v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    if (m_key)
        controller->beginAppearanceTransition(true, false);
    addSubview(controller->sharedView());
    if (m_key)
        controller->endAppearanceTransition();
}

void Window::makeKeyAndVisible()
{
    Application::shared().setKeyWindow(this);
    if (m_key)
        return;
    m_key = true;
    if (m_rootViewController) {
        m_rootViewController->beginAppearanceTransition(true, false);
        m_rootViewController->endAppearanceTransition();
    }
}

void Window::setFirstResponder(Responder *responder)
{
    Responder *old = m_firstResponder;
    if (old == responder)
        return;
    m_firstResponder = responder;
    if (old)
        old->didLoseFirstResponder();
}

void Window::setScreenScale(qreal scale)
{
    if (scale <= 0 || scale == m_scale)
        return;
    m_scale = scale;
    updateBudgetShare();
    invalidateAll();
}

void Window::noteInput(double time)
{
    m_lastInput = time;
}

View *Window::hitView(const QPointF &windowPoint)
{
    // Window coordinates are the root's own coordinates.
    return hitTest(windowPoint, nullptr);
}

// ---- Touches -----------------------------------------------------------------------------------

int Window::beginTouch(
    const QPointF &windowPoint, double time, Touch::Type type, qreal force, KeyModifierFlags flags)
{
    noteInput(time);
    const int id = m_nextTouchId++;
    auto touch = std::make_shared<Touch>();
    touch->setWindow(this);
    touch->setType(type);
    touch->setForce(force);
    touch->setTimestamp(time);
    touch->setWindowLocation(windowPoint);
    const bool nextTap = time - m_lastTapTime <= kMultiTapInterval
        && QLineF(windowPoint, m_lastTapPoint).length() <= kMultiTapDistance;
    touch->setTapCount(nextTap ? m_lastTapCount + 1 : 1);

    auto seq = std::make_shared<Sequence>();
    View *hit = hitView(windowPoint);
    touch->setView(hit);
    if (hit) {
        seq->view = hit->weak_from_this();
        for (View *v = hit; v; v = v->superview()) {
            for (const auto &r : v->gestureRecognizers()) {
                if (r->acceptsTouches())
                    seq->interceptors.append(r);
            }
        }
    }
    std::stable_partition(seq->interceptors.begin(), seq->interceptors.end(),
        [](const auto &r) { return r->seesTouchesFirst(); });
    QList<TouchInterceptor *> participants;
    for (const auto &r : seq->interceptors)
        participants.append(r.get());
    for (const auto &r : seq->interceptors)
        r->sequenceBegan(participants);
    m_touches.emplace(id, touch);
    m_sequences.emplace(id, seq);
    deliver(id, Touch::Phase::Began, time, flags);
    return id;
}

void Window::moveTouch(
    int id, const QPointF &windowPoint, double time, qreal force, std::vector<Touch::Sample> coalesced)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    noteInput(time);
    it->second->moveTo(windowPoint);
    it->second->setForce(force);
    it->second->setCoalescedSamples(std::move(coalesced));
    it->second->setTimestamp(time);
    deliver(id, Touch::Phase::Moved, time, 0);
}

void Window::endTouch(int id, const QPointF &windowPoint, double time)
{
    auto it = m_touches.find(id);
    if (it == m_touches.end())
        return;
    noteInput(time);
    Touch *t = it->second.get();
    if (t->windowLocation() != windowPoint)
        t->moveTo(windowPoint);
    t->setCoalescedSamples({});
    t->setTimestamp(time);
    m_lastTapTime = time;
    m_lastTapPoint = windowPoint;
    m_lastTapCount = t->tapCount();
    deliver(id, Touch::Phase::Ended, time, 0);
}

void Window::cancelTouch(int id, double time)
{
    if (m_touches.find(id) == m_touches.end())
        return;
    deliver(id, Touch::Phase::Cancelled, time, 0);
}

void Window::cancelAllTouches(double time)
{
    std::vector<int> ids;
    for (const auto &[id, t] : m_touches)
        ids.push_back(id);
    for (int id : ids)
        cancelTouch(id, time);
}

void Window::cancelTouchesInView(const View *root, double time)
{
    if (m_tearingDown)
        return;
    std::vector<int> ids;
    for (const auto &[id, seq] : m_sequences) {
        const ViewPtr view = seq->view.lock();
        if (view && !seq->finished && view->isDescendantOfView(root))
            ids.push_back(id);
    }
    for (int id : ids) {
        auto seqIt = m_sequences.find(id);
        if (seqIt == m_sequences.end() || seqIt->second->finished)
            continue; // a handler of an earlier cancel ended it
        std::shared_ptr<Sequence> seq = seqIt->second;
        std::shared_ptr<Touch> touchKeep = m_touches.at(id);
        Touch *touch = touchKeep.get();
        const Touch::Phase phase = touch->phase();
        touch->setPhase(Touch::Phase::Cancelled);
        Event event(Event::Type::Touches, time);
        QList<Touch *> all;
        for (const auto &[tid, t] : m_touches)
            all.append(t.get());
        event.setAllTouches(all);
        const TouchSet set { touch };
        // Recognizers of the subtree leave the sequence (kept alive until it ends: the others
        // still name them among their participants); those of views still in the window go on.
        QList<std::shared_ptr<TouchInterceptor>> leaving;
        for (auto it = seq->interceptors.begin(); it != seq->interceptors.end();) {
            View *owner = (*it)->view();
            if (!owner || owner->isDescendantOfView(root)) {
                leaving.append(*it);
                seq->retired.append(*it);
                it = seq->interceptors.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto &r : leaving)
            r->interceptTouchesCancelled(set, event);
        ViewPtr view = seq->view.lock();
        if (view && seq->viewBegan && !seq->viewBlocked)
            view->touchesCancelled(set, event);
        seq->viewBlocked = true;
        for (const auto &r : leaving)
            r->sequenceEnded();
        if (seq->interceptors.isEmpty()) {
            seq->finished = true;
            m_sequences.erase(id);
            m_touches.erase(id);
        } else {
            touch->setPhase(phase);
        }
    }
}

// One touch delivery on its way through sendEvent(): what the base needs to hand it on.
struct Window::Delivery
{
    std::shared_ptr<Sequence> seq;
    Touch *touch = nullptr;
    Touch::Phase phase = Touch::Phase::Began;
    bool handedOn = false;
};

void Window::deliver(int id, Touch::Phase phase, double time, KeyModifierFlags flags)
{
    // Keep both alive for the whole delivery: a handler may cancel every touch re-entrantly, in
    // which case the cancel is delivered at once and whatever this delivery had left is dropped.
    auto seqIt = m_sequences.find(id);
    if (seqIt == m_sequences.end() || seqIt->second->finished)
        return;
    std::shared_ptr<Sequence> seq = seqIt->second;
    std::shared_ptr<Touch> touchKeep = m_touches.at(id);
    Touch *touch = touchKeep.get();
    const bool terminal = phase == Touch::Phase::Ended || phase == Touch::Phase::Cancelled;
    if (terminal)
        seq->finished = true;
    touch->setPhase(phase);

    Event event(Event::Type::Touches, time);
    event.setModifierFlags(flags);
    QList<Touch *> all;
    for (const auto &[tid, t] : m_touches)
        all.append(t.get());
    event.setAllTouches(all);

    Delivery delivery { seq, touch, phase };
    Delivery *outer = std::exchange(m_delivery, &delivery);
    sendEvent(event);
    m_delivery = outer;

    if (terminal) {
        const QList<std::shared_ptr<TouchInterceptor>> interceptors = seq->interceptors;
        for (const auto &r : interceptors)
            r->sequenceEnded();
        m_sequences.erase(id);
        m_touches.erase(id);
    }
}

void Window::sendEvent(Event &event)
{
    Delivery *d = m_delivery;
    if (!d || d->handedOn)
        return;
    d->handedOn = true;
    const std::shared_ptr<Sequence> seq = d->seq;
    Touch *touch = d->touch;
    const Touch::Phase phase = d->phase;
    const bool terminal = phase == Touch::Phase::Ended || phase == Touch::Phase::Cancelled;
    const TouchSet set { touch };

    // A handler may take views out of the window while this runs, and their recognizers leave
    // the sequence then (cancelled at once): the walk goes over the list as it was, skipping
    // those that left.
    const QList<std::shared_ptr<TouchInterceptor>> interceptors = seq->interceptors;
    for (const auto &r : interceptors) {
        if (!terminal && seq->finished)
            return;
        if (!seq->interceptors.contains(r))
            continue;
        switch (phase) {
        case Touch::Phase::Began:
            r->interceptTouchesBegan(set, event);
            break;
        case Touch::Phase::Moved:
        case Touch::Phase::Stationary:
            r->interceptTouchesMoved(set, event);
            break;
        case Touch::Phase::Ended:
            r->interceptTouchesEnded(set, event);
            break;
        case Touch::Phase::Cancelled:
            r->interceptTouchesCancelled(set, event);
            break;
        }
    }

    if (!terminal && seq->finished)
        return;
    ViewPtr view = seq->view.lock();
    if (!view)
        touch->setView(nullptr);
    if (view && !seq->viewBlocked && !seq->viewBegan && seq->viewHeld && phase == Touch::Phase::Ended) {
        // The touch ends while held: the view hears it began after all, then how it ended.
        seq->viewBegan = true;
        touch->setPhase(Touch::Phase::Began);
        view->touchesBegan(set, event);
        touch->setPhase(phase);
    }
    if (view && !seq->viewBlocked) {
        const bool block = std::any_of(seq->interceptors.begin(), seq->interceptors.end(),
            [](const auto &r) { return r->blocksTouchesInView(); });
        const bool delay = phase != Touch::Phase::Ended && phase != Touch::Phase::Cancelled
            && std::any_of(seq->interceptors.begin(), seq->interceptors.end(),
                [](const auto &r) { return r->delaysTouchesInView(); });
        if (block) {
            // Touches held back and never handed over are dropped: the view never heard of them.
            seq->viewBlocked = true;
            if (seq->viewBegan)
                view->touchesCancelled(set, event);
        } else if (!seq->viewBegan) {
            if (delay) {
                seq->viewHeld = true;
            } else if (phase != Touch::Phase::Cancelled) {
                // First delivery to the view, possibly of touches held until now.
                seq->viewBegan = true;
                touch->setPhase(Touch::Phase::Began);
                view->touchesBegan(set, event);
                touch->setPhase(phase);
                if (phase == Touch::Phase::Moved || phase == Touch::Phase::Stationary)
                    view->touchesMoved(set, event);
                else if (phase == Touch::Phase::Ended)
                    view->touchesEnded(set, event);
            }
        } else {
            switch (phase) {
            case Touch::Phase::Began:
                break;
            case Touch::Phase::Moved:
            case Touch::Phase::Stationary:
                view->touchesMoved(set, event);
                break;
            case Touch::Phase::Ended:
                view->touchesEnded(set, event);
                break;
            case Touch::Phase::Cancelled:
                view->touchesCancelled(set, event);
                break;
            }
        }
    }
}

void Window::releaseHeldTouches(double time)
{
    std::vector<int> ids;
    for (const auto &[id, seq] : m_sequences)
        ids.push_back(id);
    for (int id : ids) {
        auto it = m_sequences.find(id);
        if (it == m_sequences.end())
            continue;
        std::shared_ptr<Sequence> seq = it->second;
        if (seq->finished || seq->viewBegan || seq->viewBlocked || !seq->viewHeld)
            continue;
        const auto &rs = seq->interceptors;
        if (std::any_of(rs.begin(), rs.end(), [](const auto &r) { return r->delaysTouchesInView(); })
            || std::any_of(rs.begin(), rs.end(), [](const auto &r) { return r->blocksTouchesInView(); }))
            continue;
        ViewPtr view = seq->view.lock();
        if (!view)
            continue;
        std::shared_ptr<Touch> touch = m_touches.at(id);
        Event event(Event::Type::Touches, time);
        QList<Touch *> all;
        for (const auto &[tid, t] : m_touches)
            all.append(t.get());
        event.setAllTouches(all);
        seq->viewBegan = true;
        const Touch::Phase phase = touch->phase();
        touch->setPhase(Touch::Phase::Began);
        view->touchesBegan({ touch.get() }, event);
        touch->setPhase(phase);
    }
}

// ---- Wheel, right click, keys ------------------------------------------------------------------

bool Window::sendScrollWheel(const QPointF &windowPoint, const QPointF &delta, bool precise, double time,
    KeyModifierFlags flags, Event::ScrollPhase phase)
{
    noteInput(time);
    View *hit = hitView(windowPoint);
    if (!hit)
        return false;
    Event event(Event::Type::Scroll, time);
    event.setLocationInWindow(windowPoint);
    event.setScrollDelta(delta);
    event.setHasPreciseDelta(precise);
    event.setModifierFlags(flags);
    event.setScrollPhase(phase);
    if (hit->scrollWheel(event))
        return true;
    // After the views had their say: a Command-wheel zoom that none of them made is a pinch.
    return (flags & KeyModifierCommand) && m_syntheticPinch->wheel(windowPoint, delta, time, phase);
}

bool Window::sendPinch(PinchPhase phase, const QPointF &windowPoint, qreal scale, double time)
{
    noteInput(time);
    switch (phase) {
    case PinchPhase::Began:
        return m_syntheticPinch->begin(windowPoint, time);
    case PinchPhase::Changed:
        m_syntheticPinch->change(scale, time);
        return m_syntheticPinch->isActive();
    case PinchPhase::Ended:
        m_syntheticPinch->end(time);
        return true;
    }
    return false;
}

bool Window::sendRightClick(const QPointF &windowPoint, double time, KeyModifierFlags flags)
{
    noteInput(time);
    View *hit = hitView(windowPoint);
    if (!hit)
        return false;
    Event event(Event::Type::RightClick, time);
    event.setLocationInWindow(windowPoint);
    event.setModifierFlags(flags);
    return hit->rightMouseDown(event);
}

bool Window::sendSmartMagnify(const QPointF &windowPoint, double time, KeyModifierFlags flags)
{
    noteInput(time);
    View *hit = hitView(windowPoint);
    if (!hit)
        return false;
    Event event(Event::Type::SmartMagnify, time);
    event.setLocationInWindow(windowPoint);
    event.setModifierFlags(flags);
    return hit->smartMagnify(event);
}

Cursor Window::cursorAt(const QPointF &windowPoint)
{
    View *hit = hitView(windowPoint);
    return hit ? hit->cursorAtPoint(hit->convertPointFrom(windowPoint, nullptr)) : Cursor::Arrow;
}

QList<KeyCommand> Window::activeKeyCommands() const
{
    QList<KeyCommand> out;
    const Responder *start = m_firstResponder;
    if (!start)
        start = m_rootViewController ? static_cast<const Responder *>(m_rootViewController.get()) : this;
    for (const Responder *r = start; r; r = r->nextResponder())
        out += r->keyCommands();
    return out;
}

bool Window::sendKeyPress(const QString &input, KeyModifierFlags flags, bool autoRepeat, double time)
{
    noteInput(time);
    if (input == QLatin1String(" ") && m_spaceMonitor && m_spaceMonitor(true, autoRepeat))
        return true;
    for (const KeyCommand &c : activeKeyCommands()) {
        if (c.matches(input, flags)) {
            c.run();
            return true;
        }
    }
    return false;
}

bool Window::sendKeyRelease(const QString &input, KeyModifierFlags, double time)
{
    noteInput(time);
    return input == QLatin1String(" ") && m_spaceMonitor && m_spaceMonitor(false, false);
}

// ---- Damage and planes -------------------------------------------------------------------------

void Window::invalidateWindowRect(const QRectF &rect, bool upperPlane)
{
    const QRect r = rect.toAlignedRect().intersected(QRectF(QPointF(), bounds().size()).toAlignedRect());
    if (r.isEmpty())
        return;
    m_damage += r;
    if (upperPlane)
        m_upperDamage += r;
    scheduleSync();
}

QRegion Window::takeUpperPlaneDamage()
{
    QRegion d = m_upperDamage;
    m_upperDamage = QRegion();
    return d;
}

QRegion Window::takeDamage()
{
    QRegion d = m_damage;
    m_damage = QRegion();
    return d;
}

void Window::layoutTree()
{
    layoutIfNeeded();
}

void Window::scheduleSync()
{
    if (m_host)
        m_host->scheduleSync();
}

void Window::registerNativeWidgetView(NativeWidgetView *view)
{
    if (!m_nativeViews.contains(view))
        m_nativeViews.append(view);
    scheduleSync();
}

void Window::unregisterNativeWidgetView(NativeWidgetView *view)
{
    m_nativeViews.removeAll(view);
}

namespace {
// Where a view comes in the paint order of its window: indices in paint order from the root down.
QList<int> paintOrderPath(const View *v)
{
    QList<int> path;
    for (; v->superview(); v = v->superview())
        path.prepend(int(v->superview()->subviewsInPaintOrder().indexOf(const_cast<View *>(v))));
    return path;
}
} // namespace

QList<View *> Window::upperPlaneViews() const
{
    // From the process's short list of marked views, not by walking the tree: those in this
    // window, shown, and not inside another marked view, in paint order. A view under a hidden
    // ancestor is not on screen (a progress display of a hidden pane), so the plane leaves it out.
    QList<std::pair<QList<int>, View *>> found;
    for (View *v : View::viewsPaintingAboveNativeWidgets()) {
        if (v->window() != this || v == this)
            continue;
        bool nested = false;
        bool hidden = false;
        for (const View *a = v->superview(); a && !nested; a = a->superview()) {
            nested = a->paintsAboveNativeWidgets();
            hidden = hidden || a->isHidden();
        }
        if (!nested && !hidden)
            found.append({ paintOrderPath(v), v });
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<View *> out;
    for (const auto &entry : found)
        out.append(entry.second);
    return out;
}

// ---- Presentations -----------------------------------------------------------------------------

void Window::registerPresentation(const void *owner, Presentation presentation)
{
    m_presentations.emplace_back(owner, std::move(presentation));
}

void Window::unregisterPresentation(const void *owner)
{
    std::erase_if(m_presentations, [owner](const auto &p) { return p.first == owner; });
}

void Window::dismissPresentations()
{
    // A teardown may unregister others or present anew; take one entry at a time.
    while (!m_presentations.empty()) {
        const std::function<void()> teardown = std::move(m_presentations.back().second.teardown);
        m_presentations.pop_back();
        if (teardown)
            teardown();
    }
}

void Window::boundsSizeChanged(const QSizeF &)
{
    updateBudgetShare();
    // A handler may take another presentation down: look each owner up again before its call.
    std::vector<const void *> owners;
    for (const auto &entry : m_presentations)
        owners.push_back(entry.first);
    for (const void *owner : owners) {
        const auto it = std::find_if(m_presentations.begin(), m_presentations.end(),
            [owner](const auto &p) { return p.first == owner; });
        if (it == m_presentations.end() || !it->second.resized)
            continue;
        const std::function<void()> resized = it->second.resized;
        resized();
    }
}

Responder *Window::nextResponder() const
{
    return nullptr;
}

} // namespace ui
