#include "platform/uikit/ViewAnimator.h"

#include "platform/uikit/AnimationClock.h"

#include <QRectF>
#include <QTransform>
#include <cmath>

namespace ui {

namespace {

// Cubic timing curve through (0,0), (x1,y1), (x2,y2), (1,1): solve x(s) = t for s, answer y(s).
double bezierEase(double t, double x1, double y1, double x2, double y2)
{
    auto coord = [](double s, double p1, double p2) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (coord(s, x1, x2) < t)
            lo = s;
        else
            hi = s;
    }
    return coord(s, y1, y2);
}

double applyCurve(unsigned curve, double t)
{
    switch (curve) {
    case ViewAnimationOptionCurveLinear:
        return t;
    case ViewAnimationOptionCurveEaseIn:
        return bezierEase(t, 0.42, 0, 1, 1);
    case ViewAnimationOptionCurveEaseOut:
        return bezierEase(t, 0, 0, 0.58, 1);
    default:
        return bezierEase(t, 0.42, 0, 0.58, 1);
    }
}

qreal lerp(qreal a, qreal b, double t)
{
    return a + (b - a) * t;
}

// An affine transform as scale, shear, rotation and translation (Qt's row vectors: the first row
// is sx times the rotated x axis, the second sy times the rotated y axis plus shear along x).
struct Decomposed
{
    qreal sx, sy, shear, angle, dx, dy;
};

Decomposed decompose(const QTransform &m)
{
    Decomposed d { 1, 1, 0, 0, m.dx(), m.dy() };
    qreal ax = m.m11(), ay = m.m12(), bx = m.m21(), by = m.m22();
    d.sx = std::hypot(ax, ay);
    if (d.sx == 0)
        return d;
    if (ax * by - ay * bx < 0)
        d.sx = -d.sx; // a mirror: carried by the x scale, so the angle stays continuous
    ax /= d.sx;
    ay /= d.sx;
    qreal k = ax * bx + ay * by;
    bx -= k * ax;
    by -= k * ay;
    d.sy = std::hypot(bx, by);
    d.shear = d.sy == 0 ? 0 : k / d.sy;
    d.angle = std::atan2(ay, ax);
    return d;
}

QTransform compose(const Decomposed &d)
{
    const qreal c = std::cos(d.angle), s = std::sin(d.angle);
    return QTransform(d.sx * c, d.sx * s, d.sy * (d.shear * c - s), d.sy * (d.shear * s + c), d.dx, d.dy);
}

// Blends two affine transforms part by part, the rotation along the shorter way round, so a
// rotated view keeps its size while it turns (an element-wise blend would shrink it half-way).
QTransform blendTransforms(const QTransform &p, const QTransform &q, double t)
{
    if (!p.isAffine() || !q.isAffine()) {
        return QTransform(lerp(p.m11(), q.m11(), t), lerp(p.m12(), q.m12(), t), lerp(p.m13(), q.m13(), t),
            lerp(p.m21(), q.m21(), t), lerp(p.m22(), q.m22(), t), lerp(p.m23(), q.m23(), t),
            lerp(p.m31(), q.m31(), t), lerp(p.m32(), q.m32(), t), lerp(p.m33(), q.m33(), t));
    }
    const Decomposed a = decompose(p), b = decompose(q);
    qreal turn = b.angle - a.angle;
    while (turn > M_PI)
        turn -= 2 * M_PI;
    while (turn < -M_PI)
        turn += 2 * M_PI;
    return compose({ lerp(a.sx, b.sx, t), lerp(a.sy, b.sy, t), lerp(a.shear, b.shear, t), a.angle + turn * t,
        lerp(a.dx, b.dx, t), lerp(a.dy, b.dy, t) });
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
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    const bool animate = m_enabled && duration > 0;
    m_captures.push_back({ animate, AnimationClock::shared().now() + std::max(0.0, delay), duration,
        options & (3u << 16), group });
    if (animations)
        animations();
    m_captures.pop_back();
    group->closed = true;
    if (group->pending == 0)
        m_readyCompletions.emplace_back(group, true);
    if (m_captures.empty())
        flushCompletions();
    updateSubscription();
}

void ViewAnimator::performWithoutAnimation(const std::function<void()> &changes)
{
    m_captures.push_back({ false, 0, 0, 0, nullptr });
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
    }
}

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
    }
}

QVariant ViewAnimator::interpolate(const QVariant &a, const QVariant &b, double t)
{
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
    default: {
        return QVariant::fromValue(blendTransforms(a.value<QTransform>(), b.value<QTransform>(), t));
    }
    }
}

void ViewAnimator::propertyChanged(
    View &view, Layer::Property property, const QVariant &from, const QVariant &to)
{
    Layer *layer = view.layer();
    const Capture *cap = m_captures.empty() ? nullptr : &m_captures.back();
    // Any running animation of this property ends now, unfinished: the new change wins. A second
    // change in the same block only moves that block's target.
    for (size_t i = 0; i < m_anims.size(); ++i) {
        if (m_anims[i].layer != layer || m_anims[i].property != property)
            continue;
        if (cap && cap->animate && m_anims[i].group == cap->group) {
            m_anims[i].to = to;
            return;
        }
        endAnim(i, false);
        break;
    }
    std::weak_ptr<View> weak = view.weak_from_this();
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
    if (auto v = a.view.lock())
        clear(*a.layer, a.property);
    else
        finished = false;
    if (!finished)
        a.group->finished = false;
    if (--a.group->pending == 0 && a.group->closed)
        m_readyCompletions.emplace_back(a.group, a.group->finished);
}

void ViewAnimator::tick(double now)
{
    // Animations that end in this tick end in the order of their end times, so a long step of the
    // clock completes groups in the same order as many small steps would.
    std::vector<Anim> done;
    for (size_t i = 0; i < m_anims.size();) {
        Anim &a = m_anims[i];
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
        apply(*a.layer, a.property, interpolate(a.from, a.to, applyCurve(a.curve, t)));
        ++i;
    }
    std::stable_sort(done.begin(), done.end(),
        [](const Anim &x, const Anim &y) { return x.start + x.duration < y.start + y.duration; });
    for (Anim &a : done)
        finishAnim(a, !a.view.expired());
    flushCompletions();
    updateSubscription();
}

void ViewAnimator::flushCompletions()
{
    if (m_flushing)
        return;
    m_flushing = true;
    // Completions may start new animations, which may end others; keep going until quiet.
    while (!m_readyCompletions.empty()) {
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
    const bool busy = !m_anims.empty() || !m_readyCompletions.empty();
    if (busy && m_subscription == 0)
        m_subscription = clock.subscribe([this](double now) { tick(now); });
    else if (!busy && m_subscription != 0) {
        clock.unsubscribe(m_subscription);
        m_subscription = 0;
    }
}

} // namespace ui
