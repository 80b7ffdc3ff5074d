/*
 * Runs keyed layer animations on the shared clock. Each tick turns the elapsed time into an eased
 * fraction, interpolates between the two end values and writes the result into the layer's
 * presentation values, leaving the model alone. Adding, removing and forgetting all go through
 * take(), which pulls entries out of the list and hands back their stop callbacks. Callbacks run
 * last, once the list and the clock subscription are up to date, because they may call back into
 * the animator. The clock is subscribed to only while some animation has not ended.
 */
#include "platform/uikit/LayerAnimator.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/AnimationMath.h"
#include "platform/uikit/Layer.h"

#include <QSizeF>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

qreal lerp(qreal a, qreal b, double t)
{
    return a + (b - a) * t;
}

QVariant interpolate(const QVariant &a, const QVariant &b, double t)
{
    // The type of the first value picks the branch, and anything but a size is read as a number.
    // Halfway from (0, -3) to (0, -9) is (0, -6).
    if (a.typeId() == QMetaType::QSizeF) {
        const QSizeF p = a.toSizeF(), q = b.toSizeF();
        return QSizeF(lerp(p.width(), q.width(), t), lerp(p.height(), q.height(), t));
    }
    return lerp(a.toDouble(), b.toDouble(), t);
}

} // namespace

LayerAnimator &LayerAnimator::shared()
{
    static LayerAnimator animator;
    return animator;
}

QVariant LayerAnimator::presentationValue(const Layer &layer, LayerAnimation::KeyPath path)
{
    switch (path) {
    case LayerAnimation::KeyPath::RotationZ:
        return AnimationMath::decompose(layer.presentationTransform()).angle;
    case LayerAnimation::KeyPath::Opacity:
        return layer.presentationOpacity();
    case LayerAnimation::KeyPath::ShadowOpacity:
        return layer.presentationShadowOpacity();
    case LayerAnimation::KeyPath::ShadowOffset:
        return layer.presentationShadowOffset();
    // The angle is relative to the animation's base matrix and cannot be read back from the layer,
    // so it starts from 0.
    case LayerAnimation::KeyPath::Transform:
        return 0.0;
    }
    return {};
}

QVariant LayerAnimator::modelValue(const Layer &layer, LayerAnimation::KeyPath path)
{
    switch (path) {
    case LayerAnimation::KeyPath::RotationZ:
        return AnimationMath::decompose(layer.transform()).angle;
    case LayerAnimation::KeyPath::Opacity:
        return layer.opacity();
    case LayerAnimation::KeyPath::ShadowOpacity:
        return layer.shadowOpacity();
    case LayerAnimation::KeyPath::ShadowOffset:
        return layer.shadowOffset();
    case LayerAnimation::KeyPath::Transform:
        return 0.0;
    }
    return {};
}

void LayerAnimator::apply(Layer &layer, const LayerAnimation &spec, const QVariant &value)
{
    switch (spec.keyPath) {
    case LayerAnimation::KeyPath::RotationZ: {
        // Only the angle moves: scale, shear and translation stay the model's.
        AnimationMath::Parts parts = AnimationMath::decompose(layer.transform());
        // The parts are taken from the model on each call, so a scale or translation changed
        // during the turn shows at the next tick.
        parts.angle = value.toDouble();
        layer.setPresentationTransform(AnimationMath::compose(parts));
        break;
    }
    case LayerAnimation::KeyPath::Opacity:
        layer.setPresentationOpacity(value.toDouble());
        break;
    case LayerAnimation::KeyPath::ShadowOpacity:
        layer.setPresentationShadowOpacity(value.toDouble());
        break;
    case LayerAnimation::KeyPath::ShadowOffset:
        layer.setPresentationShadowOffset(value.toSizeF());
        break;
    case LayerAnimation::KeyPath::Transform: {
        QMatrix4x4 m = spec.base;
        // rotate() takes degrees, so -pi/2 becomes -90. It multiplies on the right, so points are
        // turned first and the base, including any perspective in it, acts afterwards.
        m.rotate(float(value.toDouble() * 180 / M_PI), spec.axis);
        layer.setPresentationTransform3D(m);
        break;
    }
    }
}

void LayerAnimator::clear(Layer &layer, LayerAnimation::KeyPath path)
{
    switch (path) {
    case LayerAnimation::KeyPath::RotationZ:
        // RotationZ and Transform share the layer's presentation transform, so clearing either one
        // removes whatever the other has written there until its next tick.
        layer.setPresentationTransform(std::nullopt);
        break;
    case LayerAnimation::KeyPath::Opacity:
        layer.setPresentationOpacity(std::nullopt);
        break;
    case LayerAnimation::KeyPath::ShadowOpacity:
        layer.setPresentationShadowOpacity(std::nullopt);
        break;
    case LayerAnimation::KeyPath::ShadowOffset:
        layer.setPresentationShadowOffset(std::nullopt);
        break;
    case LayerAnimation::KeyPath::Transform:
        layer.setPresentationTransform3D(std::nullopt);
        break;
    }
}

void LayerAnimator::fill(Anim &a, const QVariant &value, bool holds)
{
    if (holds) {
        apply(*a.layer, a.spec, value);
        a.shown = true;
    } else if (a.shown) {
        // The shown flag records that this animation wrote a value, so one that never showed
        // anything does not wipe a value written by another.
        clear(*a.layer, a.spec.keyPath);
        a.shown = false;
    }
}

int LayerAnimator::runningCount() const
{
    // Animations still waiting out their delay count as running, as they need ticks to notice
    // their begin time.
    return int(std::count_if(m_anims.begin(), m_anims.end(), [](const Anim &a) { return !a.ended; }));
}

void LayerAnimator::add(Layer *layer, const LayerAnimation &animation, const QString &key)
{
    if (!layer)
        return;
    auto stops = take([&](const Anim &a) { return a.layer == layer && a.key == key; }, true);
    Anim a;
    a.layer = layer;
    a.key = key;
    a.spec = animation;
    if (!a.spec.from.isValid())
        a.spec.from = presentationValue(*layer, animation.keyPath);
    // The end value is fixed here; a model value changed later does not move it.
    if (!a.spec.to.isValid())
        a.spec.to = modelValue(*layer, animation.keyPath);
    // A negative delay counts as 0. Added at clock time 10 with a delay of 0.5, the animation
    // begins at 10.5.
    a.begin = AnimationClock::shared().now() + std::max(0.0, animation.delay);
    const bool backwards = animation.fillMode == LayerAnimation::FillMode::Backwards
        || animation.fillMode == LayerAnimation::FillMode::Both;
    // Shows the start value right away, since ticks skip the animation until its begin time.
    if (backwards && animation.delay > 0)
        fill(a, a.spec.from, true);
    m_anims.push_back(std::move(a));
    updateSubscription();
    // Runs after the new animation is in the list, so a didStop that looks up this key already
    // finds the replacement.
    for (auto &stop : stops)
        stop(false);
}

void LayerAnimator::remove(Layer *layer, const QString &key)
{
    auto stops = take([&](const Anim &a) { return a.layer == layer && a.key == key; }, true);
    updateSubscription();
    for (auto &stop : stops)
        stop(false);
}

void LayerAnimator::removeAll(Layer *layer)
{
    auto stops = take([&](const Anim &a) { return a.layer == layer; }, true);
    updateSubscription();
    for (auto &stop : stops)
        stop(false);
}

void LayerAnimator::forgetLayer(Layer *layer)
{
    // Shown values are not cleared here: the layer is being destroyed, and clearing would call its
    // setters and repaint for nothing.
    auto stops = take([&](const Anim &a) { return a.layer == layer; }, false);
    updateSubscription();
    for (auto &stop : stops)
        stop(false);
}

QStringList LayerAnimator::keys(const Layer *layer) const
{
    QStringList out;
    for (const Anim &a : m_anims)
        if (a.layer == layer)
            out.append(a.key);
    return out;
}

std::vector<std::function<void(bool)>> LayerAnimator::take(
    const std::function<bool(const Anim &)> &match, bool clearShown)
{
    std::vector<std::function<void(bool)>> stops;
    for (size_t i = 0; i < m_anims.size();) {
        if (!match(m_anims[i])) {
            ++i;
            continue;
        }
        // Moved out before the erase, as its layer, key path and callback are still needed. The
        // index stays, because the next entry slides into this place.
        Anim a = std::move(m_anims[i]);
        m_anims.erase(m_anims.begin() + qsizetype(i));
        if (clearShown && a.shown)
            clear(*a.layer, a.spec.keyPath);
        // An ended animation that was kept has already had its didStop(true) from tick(), so it is
        // not told again.
        if (a.spec.didStop && !a.ended)
            stops.push_back(std::move(a.spec.didStop));
    }
    return stops;
}

void LayerAnimator::tick(double now)
{
    // Callbacks are gathered and run after the loop. Run inside it, one that adds or removes an
    // animation would upset the index and the reference into m_anims.
    std::vector<std::function<void()>> starts;
    std::vector<std::function<void(bool)>> stops;
    for (size_t i = 0; i < m_anims.size();) {
        Anim &a = m_anims[i];
        if (a.ended) {
            ++i;
            continue;
        }
        if (now < a.begin) {
            ++i;
            continue;
        }
        if (!a.started) {
            a.started = true;
            if (a.spec.didStart)
                starts.push_back(a.spec.didStart);
        }
        const double d = a.spec.duration;
        const double repeats = a.spec.repeatCount > 0 ? a.spec.repeatCount : 1;
        const double elapsed = now - a.begin;
        // A duration of 0 or less finishes on the first tick at or after the begin time, with
        // didStart and didStop both run in that tick. An infinite repeat count with a positive
        // duration never gets here.
        if (d <= 0 || elapsed >= d * repeats) {
            if (a.spec.didStop)
                stops.push_back(a.spec.didStop);
            if (a.spec.removedOnCompletion) {
                if (a.shown)
                    clear(*a.layer, a.spec.keyPath);
                m_anims.erase(m_anims.begin() + qsizetype(i));
                continue;
            }
            // Kept: it ends where its last repetition stops, showing that with a forwards fill.
            a.ended = true;
            // The share of the last repetition that was run: 2.5 repeats give 2.5 - 2 = 0.5, and 3
            // give 3 - 2 = 1. Infinity is kept out because subtracting it from itself gives NaN.
            const double last = std::isfinite(repeats) ? repeats - std::ceil(repeats - 1) : 1;
            const QVariant end = last >= 1 || d <= 0
                ? a.spec.to
                : interpolate(a.spec.from, a.spec.to, AnimationMath::ease(a.spec.curve, last));
            fill(a, end,
                a.spec.fillMode == LayerAnimation::FillMode::Forwards
                    || a.spec.fillMode == LayerAnimation::FillMode::Both);
            ++i;
            continue;
        }
        // Position within the current repetition. With a duration of 0.25 and 0.6 elapsed, the
        // remainder 0.1 gives 0.4 of the third repetition. The curve is applied to each repetition
        // anew.
        const double local = std::fmod(elapsed, d) / d;
        // Animations of one property under different keys write the same value, so the one added
        // last shows.
        apply(
            *a.layer, a.spec, interpolate(a.spec.from, a.spec.to, AnimationMath::ease(a.spec.curve, local)));
        a.shown = true;
        ++i;
    }
    updateSubscription();
    for (auto &start : starts)
        start();
    for (auto &stop : stops)
        stop(true);
}

void LayerAnimator::updateSubscription()
{
    auto &clock = AnimationClock::shared();
    // Kept ended animations need no ticks.
    const bool running = runningCount() > 0;
    // A subscription of 0 stands for none, which keeps this from subscribing twice.
    if (running && m_subscription == 0)
        m_subscription = clock.subscribe([this](double now) { tick(now); });
    else if (!running && m_subscription != 0) {
        // Reached from tick() when the last animation ends, so the clock may be asked to
        // unsubscribe a callback that it is just running.
        clock.unsubscribe(m_subscription);
        m_subscription = 0;
    }
}

} // namespace ui
