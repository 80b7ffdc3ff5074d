/*
 * Records property changes made inside animation blocks and plays them as presentation values laid
 * over the model. Opening a block pushes a Capture; propertyChanged reads the top one and adds an
 * Anim to that block's Group. The clock calls tick, which writes eased values to the layers and
 * retires what has ended. Retiring counts the Group down to its completion, which is queued in
 * m_readyCompletions and run by flushCompletions once the lists are settled.
 */
#include "platform/uikit/ViewAnimator.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/AnimationMath.h"
#include "platform/uikit/Transaction.h"
#include "platform/uikit/Window.h"

#include <QRectF>
#include <QTransform>
#include <cmath>

namespace ui {

namespace {

qreal lerp(qreal a, qreal b, double t)
{
    return a + (b - a) * t;
}

} // namespace

ViewAnimator &ViewAnimator::shared()
{
    static ViewAnimator animator;
    return animator;
}

void ViewAnimator::animate(double duration, double delay, ViewAnimationOptions options,
    const std::function<void()> &animations, std::function<void(bool)> completion)
{
    openBlock(duration, delay, options, std::move(completion), false);
    if (animations)
        animations();
    closeBlock();
}

void ViewAnimator::openBlock(double duration, double delay, ViewAnimationOptions options,
    std::function<void(bool)> completion, bool begun)
{
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    const double now = AnimationClock::shared().now();
    // Opened at 10.0 with a delay of 0.5, the block starts at 10.5; a negative delay counts as 0.
    // A block that does not animate still gets a group, so its completion runs although its
    // changes are plain.
    m_captures.push_back({ m_enabled && duration > 0, now + std::max(0.0, delay), duration,
        options & (3u << 16), group, now, begun });
}

void ViewAnimator::closeBlock()
{
    const std::shared_ptr<Group> group = m_captures.back().group;
    m_captures.pop_back();
    // Once closed is set, finishAnim queues the completion when the last animation ends. A group
    // with nothing pending gets no such call, so it is queued here.
    group->closed = true;
    if (group->pending == 0)
        m_readyCompletions.emplace_back(group, true);
    if (m_captures.empty())
        flushCompletions();
    updateSubscription();
}

void ViewAnimator::beginAnimations()
{
    openBlock(kDefaultBlockDuration, 0, ViewAnimationOptionCurveEaseInOut, {}, true);
}

ViewAnimator::Capture *ViewAnimator::openBegunBlock()
{
    // Looks at the top block alone: one opened by animate inside a begun block hides it from the
    // setters and from commit. The pointer goes stale with the next push or pop.
    return !m_captures.empty() && m_captures.back().begun ? &m_captures.back() : nullptr;
}

void ViewAnimator::setBlockDuration(double duration)
{
    if (Capture *c = openBegunBlock()) {
        // An Anim copies these settings when it is made, so changes already captured keep the old
        // ones.
        c->duration = duration;
        c->animate = m_enabled && duration > 0;
    }
}

void ViewAnimator::setBlockDelay(double delay)
{
    if (Capture *c = openBegunBlock())
        c->start = c->opened + std::max(0.0, delay);
}

void ViewAnimator::setBlockCurve(ViewAnimationOptions curve)
{
    if (Capture *c = openBegunBlock())
        c->curve = curve & (3u << 16);
}

void ViewAnimator::setBlockCompletion(std::function<void(bool)> completion)
{
    if (Capture *c = openBegunBlock())
        c->group->completion = std::move(completion);
}

bool ViewAnimator::commitAnimations()
{
    if (!openBegunBlock())
        return false;
    closeBlock();
    return true;
}

void ViewAnimator::performWithoutAnimation(const std::function<void()> &changes)
{
    // This Capture hides an enclosing animated block from propertyChanged. It has no group, so it
    // is popped directly and not through closeBlock.
    m_captures.push_back({ false, 0, 0, 0, nullptr, 0, false });
    if (changes)
        changes();
    m_captures.pop_back();
    if (m_captures.empty())
        flushCompletions();
}

QVariant ViewAnimator::presentationValue(const Layer &layer, Layer::Property property)
{
    switch (property) {
    case Layer::Property::Position:
        return layer.presentationPosition();
    case Layer::Property::Bounds:
        return layer.presentationBounds();
    case Layer::Property::Opacity:
        return layer.presentationOpacity();
    case Layer::Property::Transform:
        return QVariant::fromValue(layer.presentationTransform());
    case Layer::Property::ShadowOpacity:
        return layer.presentationShadowOpacity();
    case Layer::Property::ShadowOffset:
        return layer.presentationShadowOffset();
    }
    return {};
}

void ViewAnimator::apply(Layer &layer, Layer::Property p, const QVariant &v)
{
    switch (p) {
    case Layer::Property::Position:
        layer.setPresentationPosition(v.toPointF());
        break;
    case Layer::Property::Bounds:
        layer.setPresentationBounds(v.toRectF());
        break;
    case Layer::Property::Opacity:
        layer.setPresentationOpacity(v.toDouble());
        break;
    case Layer::Property::Transform:
        layer.setPresentationTransform(v.value<QTransform>());
        break;
    case Layer::Property::ShadowOpacity:
        layer.setPresentationShadowOpacity(v.toDouble());
        break;
    case Layer::Property::ShadowOffset:
        layer.setPresentationShadowOffset(v.toSizeF());
        break;
    }
}

// Without a presentation value the layer shows its model value again, which has been the new one
// since the setter ran.
void ViewAnimator::clear(Layer &layer, Layer::Property p)
{
    switch (p) {
    case Layer::Property::Position:
        layer.setPresentationPosition(std::nullopt);
        break;
    case Layer::Property::Bounds:
        layer.setPresentationBounds(std::nullopt);
        break;
    case Layer::Property::Opacity:
        layer.setPresentationOpacity(std::nullopt);
        break;
    case Layer::Property::Transform:
        layer.setPresentationTransform(std::nullopt);
        break;
    case Layer::Property::ShadowOpacity:
        layer.setPresentationShadowOpacity(std::nullopt);
        break;
    case Layer::Property::ShadowOffset:
        layer.setPresentationShadowOffset(std::nullopt);
        break;
    }
}

QVariant ViewAnimator::interpolate(const QVariant &a, const QVariant &b, double t)
{
    // The type of a picks the branch and b is read as the same type. Transforms take the default
    // branch, so a property of a further type needs its own case.
    switch (a.typeId()) {
    case QMetaType::QPointF: {
        const QPointF p = a.toPointF(), q = b.toPointF();
        return QPointF(lerp(p.x(), q.x(), t), lerp(p.y(), q.y(), t));
    }
    case QMetaType::QRectF: {
        const QRectF p = a.toRectF(), q = b.toRectF();
        return QRectF(lerp(p.x(), q.x(), t), lerp(p.y(), q.y(), t), lerp(p.width(), q.width(), t),
            lerp(p.height(), q.height(), t));
    }
    case QMetaType::Double:
        return lerp(a.toDouble(), b.toDouble(), t);
    case QMetaType::QSizeF: {
        const QSizeF p = a.toSizeF(), q = b.toSizeF();
        return QSizeF(lerp(p.width(), q.width(), t), lerp(p.height(), q.height(), t));
    }
    default: {
        return QVariant::fromValue(AnimationMath::blend(a.value<QTransform>(), b.value<QTransform>(), t));
    }
    }
}

void ViewAnimator::propertyChanged(
    View &view, Layer::Property property, const QVariant &from, const QVariant &to)
{
    Layer *layer = view.layer();
    // A transaction that turned actions off makes its changes plain, inside a block or not.
    const Capture *cap = m_captures.empty() || Transaction::disableActions() ? nullptr : &m_captures.back();
    // Any running animation of this property ends now, unfinished: the new change wins. A second
    // change in the same block only moves that block's target.
    for (size_t i = 0; i < m_anims.size(); ++i) {
        if (m_anims[i].layer != layer || m_anims[i].property != property)
            continue;
        // Start and from are kept: opacity going from 1 to 0.5 and then to 0 in one block runs
        // from 1 to 0, and pending stays at 1.
        if (cap && cap->animate && m_anims[i].group == cap->group) {
            m_anims[i].to = to;
            return;
        }
        endAnim(i, false);
        break;
    }
    std::weak_ptr<View> weak = view.weak_from_this();
    // A view that no shared_ptr owns yet, as in its constructor, has an expired weak pointer and
    // changes plainly.
    if (!cap || !cap->animate || from == to || weak.expired()) {
        // Outside a block, completions of what this change ended wait for the next tick.
        if (m_captures.empty())
            updateSubscription();
        return;
    }
    Anim a;
    a.view = weak;
    a.layer = layer;
    a.property = property;
    a.from = from;
    a.to = to;
    a.start = cap->start;
    a.duration = cap->duration;
    a.curve = cap->curve;
    a.group = cap->group;
    ++a.group->pending;
    // The model already holds the target, so the old value is put on screen now; otherwise the
    // view would jump to the target until the first tick after the start time.
    apply(*layer, property, from);
    m_anims.push_back(std::move(a));
}

void ViewAnimator::endAnim(size_t index, bool finished)
{
    Anim a = std::move(m_anims[index]);
    m_anims.erase(m_anims.begin() + qsizetype(index));
    finishAnim(a, finished);
}

void ViewAnimator::finishAnim(Anim &a, bool finished)
{
    // The layer is a raw pointer, used only while its view can be locked.
    if (auto v = a.view.lock())
        clear(*a.layer, a.property);
    else
        finished = false;
    if (!finished)
        a.group->finished = false;
    // With two animations pending goes 2, 1, 0, and the second one queues the completion. While
    // the block is open more can join, so closeBlock decides then.
    if (--a.group->pending == 0 && a.group->closed)
        m_readyCompletions.emplace_back(a.group, a.group->finished);
}

void ViewAnimator::endAnimationsIn(const Window *window)
{
    // endAnim erases at i, so the index advances only when nothing was removed.
    for (size_t i = 0; i < m_anims.size();) {
        const std::shared_ptr<View> view = m_anims[i].view.lock();
        if (!view || view->window() == window)
            endAnim(i, false);
        else
            ++i;
    }
    flushCompletions();
    updateSubscription();
}

void ViewAnimator::tick(double now)
{
    // Animations that end in this tick end in the order of their end times, so a long step of the
    // clock completes groups in the same order as many small steps would.
    std::vector<Anim> done;
    for (size_t i = 0; i < m_anims.size();) {
        Anim &a = m_anims[i];
        // Start 10, duration 0.2 and now 10.05 give t = 0.25.
        const double t = a.duration <= 0 ? 1 : std::clamp((now - a.start) / a.duration, 0.0, 1.0);
        if (!a.view.expired() && now < a.start) {
            ++i;
            continue;
        }
        if (a.view.expired() || t >= 1) {
            done.push_back(std::move(a));
            m_anims.erase(m_anims.begin() + qsizetype(i));
            continue;
        }
        apply(*a.layer, a.property, interpolate(a.from, a.to, AnimationMath::ease(a.curve, t)));
        ++i;
    }
    std::stable_sort(done.begin(), done.end(),
        [](const Anim &x, const Anim &y) { return x.start + x.duration < y.start + y.duration; });
    // finishAnim only queues completions. They run after both loops because they can change
    // m_anims.
    for (Anim &a : done)
        finishAnim(a, !a.view.expired());
    flushCompletions();
    updateSubscription();
}

void ViewAnimator::flushCompletions()
{
    if (m_flushing)
        return;
    // A completion that animates comes back here through closeBlock; the flag makes that inner
    // call return, and the loop below picks up its entry.
    m_flushing = true;
    // Completions may start new animations, which may end others; keep going until quiet.
    while (!m_readyCompletions.empty()) {
        // Copied and erased before the call, since the completion can grow the vector.
        auto [group, finished] = m_readyCompletions.front();
        m_readyCompletions.erase(m_readyCompletions.begin());
        if (auto c = std::move(group->completion))
            c(finished);
    }
    m_flushing = false;
}

void ViewAnimator::updateSubscription()
{
    auto &clock = AnimationClock::shared();
    // Queued completions count as busy: those left by a plain change outside a block need a tick
    // to run them.
    const bool busy = !m_anims.empty() || !m_readyCompletions.empty();
    if (busy && m_subscription == 0)
        m_subscription = clock.subscribe([this](double now) { tick(now); });
    else if (!busy && m_subscription != 0) {
        clock.unsubscribe(m_subscription);
        m_subscription = 0;
    }
}

} // namespace ui
