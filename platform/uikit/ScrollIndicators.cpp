/*
 * Derives the frames of two knob views from the owner's offset, limits and settings, and fades
 * them on the animation clock. scrolled() stamps the time, marks the indicators as shown, places
 * them and subscribes to the clock; tick() then lowers the alpha and at the end calls hide(),
 * which drops the subscription and the knobs' place in the tree. A knob object is kept after
 * hiding, so being shown means having a superview, not merely existing.
 */
#include "platform/uikit/ScrollIndicators.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ScrollView.h"

namespace ui {

namespace {
std::shared_ptr<View> makeKnob(const ScrollIndicatorStyle &style)
{
    auto v = std::make_shared<View>();
    v->setUserInteractionEnabled(false);
    v->setOpaque(false);
    v->setBackgroundColor(style.knob);
    v->layer()->setCornerRadius(style.thickness / 2);
    return v;
}

// Knob length and position along a track for a visible span of a content extent.
void placeAlong(qreal track, qreal visible, qreal content, qreal offset, qreal lo, qreal hi, qreal minimum,
    qreal &start, qreal &length)
{
    // The knob takes the share of the track that the visible span takes of the content: track 400,
    // visible 400 and content 1600 give 100. content must be above zero, which update() checks
    // first.
    length = qBound(qMin(minimum, track), track * visible / content, track);
    // An offset beyond a limit, as in a bounce, pins the knob to that end of the track.
    const qreal fraction = hi > lo ? qBound(0.0, (offset - lo) / (hi - lo), 1.0) : 0;
    start = fraction * (track - length);
}
} // namespace

ScrollIndicators::ScrollIndicators(ScrollView *owner)
    : m_owner(owner)
{
}

ScrollIndicators::~ScrollIndicators()
{
    // The callback captures this, so the subscription must not outlive the object.
    if (m_timer)
        AnimationClock::shared().unsubscribe(m_timer);
}

void ScrollIndicators::setStyle(const ScrollIndicatorStyle &style)
{
    m_style = style;
    for (View *v : { m_vertical.get(), m_horizontal.get() }) {
        if (!v)
            continue;
        v->setBackgroundColor(style.knob);
        v->layer()->setCornerRadius(style.thickness / 2);
    }
    // Thickness and inset enter only through the frames, which are computed there.
    update();
}

View *ScrollIndicators::verticalKnob() const
{
    return m_vertical && m_vertical->superview() ? m_vertical.get() : nullptr;
}

View *ScrollIndicators::horizontalKnob() const
{
    return m_horizontal && m_horizontal->superview() ? m_horizontal.get() : nullptr;
}

void ScrollIndicators::scrolled()
{
    m_lastScroll = AnimationClock::shared().now();
    m_shown = true;
    update();
    // While a subscription runs, a further scroll only renews m_lastScroll, and that restarts the
    // fade delay.
    if (!m_timer && (verticalKnob() || horizontalKnob()))
        m_timer = AnimationClock::shared().subscribe([this](double now) { tick(now); });
}

void ScrollIndicators::update()
{
    if (!m_shown)
        return;
    const QRectF b = m_owner->bounds();
    const QSizeF content = m_owner->contentSize();
    const QPointF lo = m_owner->minimumContentOffset(), hi = m_owner->maximumContentOffset();
    const QPointF offset = m_owner->contentOffset();
    const qreal t = m_style.thickness, in = m_style.inset;
    const bool vertical = m_owner->showsVerticalScrollIndicator() && hi.y() > lo.y() && content.height() > 0;
    const bool horizontal
        = m_owner->showsHorizontalScrollIndicator() && hi.x() > lo.x() && content.width() > 0;
    // Leave the corner free when both show.
    const qreal corner = vertical && horizontal ? t + in : 0;
    auto show = [this](std::shared_ptr<View> &knob, bool on, const QRectF &frame) {
        if (!on) {
            if (knob)
                knob->removeFromSuperview();
            return;
        }
        if (!knob)
            knob = makeKnob(m_style);
        knob->setFrame(frame);
        // Either of the last two places counts as in front; otherwise two shown knobs would keep
        // displacing each other.
        const auto &subs = m_owner->subviews();
        if (knob->superview() != m_owner)
            m_owner->addSubview(knob);
        else if (subs.size() > 2 && subs.indexOf(knob) < subs.size() - 2)
            m_owner->bringSubviewToFront(knob.get()); // content added since stays behind
    };
    qreal start = 0, length = 0;
    if (vertical)
        placeAlong(b.height() - 2 * in - corner, b.height(), content.height(), offset.y(), lo.y(), hi.y(),
            m_style.minimumLength, start, length);
    // The bounds origin is the content offset, so a frame taken from the bounds edges keeps the
    // knob still on screen while the content moves.
    show(m_vertical, vertical, QRectF(b.right() - in - t, b.top() + in + start, t, length));
    if (horizontal)
        placeAlong(b.width() - 2 * in - corner, b.width(), content.width(), offset.x(), lo.x(), hi.x(),
            m_style.minimumLength, start, length);
    show(m_horizontal, horizontal, QRectF(b.left() + in + start, b.bottom() - in - t, length, t));
    for (View *v : { m_vertical.get(), m_horizontal.get() })
        if (v && v->superview())
            v->setAlpha(1);
}

void ScrollIndicators::tick(double now)
{
    const double fading = now - m_lastScroll - m_style.fadeDelay;
    if (fading < 0)
        return;
    // With the default style, 0.6 s after the last scroll fading is 0.1 and alpha 0.5; at 0.7 s
    // the knobs go. A zero duration hides them at once and avoids the division.
    const qreal alpha = m_style.fadeDuration > 0 ? 1 - fading / m_style.fadeDuration : 0;
    if (alpha <= 0) {
        hide();
        return;
    }
    for (View *v : { m_vertical.get(), m_horizontal.get() })
        if (v && v->superview())
            v->setAlpha(alpha);
}

void ScrollIndicators::hide()
{
    // Makes update() do nothing until the next scrolled(), so a layout pass cannot bring the knobs
    // back.
    m_shown = false;
    if (m_timer) {
        AnimationClock::shared().unsubscribe(m_timer);
        m_timer = 0;
    }
    for (auto *k : { &m_vertical, &m_horizontal })
        if (*k)
            (*k)->removeFromSuperview();
}

} // namespace ui
