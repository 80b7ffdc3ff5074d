/*
 * Keeps the logical state m_on apart from the knob position m_knob, which runs from 0 (off) to 1
 * (on) and drives all drawing. A touch moves only the knob; m_on is settled when the touch ends,
 * and the knob then slides to the matching end. Slides are driven by a clock subscription held in
 * m_slideTick, where 0 means none is running. Only the end of a touch sends ValueChanged; setOn
 * sends nothing.
 */
#include "platform/uikit/Switch.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Touch.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// A touch that moves less than this is a tap and toggles the switch.
constexpr qreal kDragThreshold = 4;
} // namespace

// An empty frame keeps its origin and takes the default style's size.
Switch::Switch(const QRectF &frame)
    : Control(frame.isEmpty() ? QRectF(frame.topLeft(), SwitchStyle().size) : frame)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
}

Switch::~Switch()
{
    // The clock's callback captures this, so it must be unsubscribed before the object goes.
    stopSlide();
}

void Switch::setOn(bool on, bool animated)
{
    // The knob is checked too: during a slide, calling with the same state and no animation still
    // makes the knob jump to its end.
    if (on == m_on && m_knob == (on ? 1 : 0))
        return;
    m_on = on;
    slideKnobTo(on ? 1 : 0, animated && window());
}

void Switch::setOnText(const QString &text)
{
    m_onText = text;
    setNeedsDisplay();
}

void Switch::setOffText(const QString &text)
{
    m_offText = text;
    setNeedsDisplay();
}

void Switch::setStyle(const SwitchStyle &style)
{
    m_style = style;
    setNeedsDisplay();
}

QSizeF Switch::sizeThatFits(const QSizeF &) const
{
    return m_style.size;
}

qreal Switch::knobTravel() const
{
    const QRectF b = bounds();
    // The knob is inset equally at both ends, so the inset cancels out. Bounds of 51 by 31 with an
    // inset of 2 give a travel of 20 and a knob of 27, whose right edge ends at 2 + 20 + 27 = 49.
    return std::max<qreal>(0, b.width() - b.height());
}

QRectF Switch::knobRect() const
{
    const QRectF b = bounds();
    const qreal d = b.height() - 2 * m_style.knobInset;
    return QRectF(b.left() + m_style.knobInset + m_knob * knobTravel(), b.top() + m_style.knobInset, d, d);
}

void Switch::slideKnobTo(qreal target, bool animated)
{
    // Ends a running slide first, so that two callbacks never write m_knob at once.
    stopSlide();
    if (!animated || m_style.toggleDuration <= 0) {
        m_knob = target;
        setNeedsDisplay();
        return;
    }
    const double start = AnimationClock::shared().now();
    const qreal from = m_knob;
    // Scaled by the distance left, so the speed stays constant: from 0.75 to 1 takes a quarter of
    // the full duration. With no distance the duration is 0, and the first tick finishes the
    // slide.
    const double duration = m_style.toggleDuration * std::abs(target - from);
    m_slideTick = AnimationClock::shared().subscribe([this, start, from, target, duration](double now) {
        const double t = duration > 0 ? std::clamp((now - start) / duration, 0.0, 1.0) : 1.0;
        m_knob = from + (target - from) * t;
        setNeedsDisplay();
        if (t >= 1)
            stopSlide();
    });
}

void Switch::stopSlide()
{
    if (!m_slideTick)
        return;
    AnimationClock::shared().unsubscribe(m_slideTick);
    m_slideTick = 0;
}

bool Switch::beginTrackingWithTouch(Touch *touch, Event *)
{
    // Catches a sliding knob where it is; the drag then starts from that position.
    stopSlide();
    m_touchStartX = touch->locationInView(this).x();
    m_knobAtStart = m_knob;
    m_dragged = false;
    return true;
}

bool Switch::continueTrackingWithTouch(Touch *touch, Event *)
{
    const qreal dx = touch->locationInView(this).x() - m_touchStartX;
    // Once the threshold is passed the touch stays a drag, even if the finger returns to its
    // start, so it can no longer toggle as a tap.
    if (!m_dragged && std::abs(dx) < kDragThreshold)
        return true;
    m_dragged = true;
    const qreal travel = knobTravel();
    // With a travel of 20, moving 12 points right from the off end puts the knob at 0.6.
    m_knob = travel > 0 ? std::clamp(m_knobAtStart + dx / travel, 0.0, 1.0) : m_knobAtStart;
    setNeedsDisplay();
    return true;
}

void Switch::endTrackingWithTouch(Touch *touch, Event *event)
{
    // Takes in the final position, which may itself turn the touch into a drag.
    continueTrackingWithTouch(touch, event);
    bool on = m_on;
    // A drag chooses the side the knob is on, so 0.6 means on; a drag that ends on the side it
    // began with sends no event. A tap toggles only if it is released inside the tracking area.
    if (m_dragged)
        on = m_knob >= 0.5;
    else if (isInsideTrackingArea(touch->locationInView(this)))
        on = !m_on;
    const bool changed = on != m_on;
    // Stored before the event goes out, so that listeners read the new state.
    m_on = on;
    slideKnobTo(on ? 1 : 0, window() != nullptr);
    if (changed)
        sendActionsForControlEvents(ControlEventValueChanged, event);
}

void Switch::cancelTrackingWithEvent(Event *)
{
    // m_on was not touched while tracking, so the knob simply returns to it, and there is no
    // change to report.
    slideKnobTo(m_on ? 1 : 0, window() != nullptr);
}

void Switch::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    const qreal r = b.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(painter.opacity() * m_style.disabledAlpha);
    painter.setPen(Qt::NoPen);
    // The track blends from the off colour to the on colour as the knob crosses.
    const QColor on = m_style.onTrack.isValid() ? m_style.onTrack : tintColor();
    const QColor off = m_style.offTrack;
    // At a knob position of 0.25, each channel is three quarters of the off colour and one quarter
    // of the on colour.
    auto mix = [this](qreal a, qreal c) { return a + (c - a) * m_knob; };
    const QColor track
        = QColor::fromRgbF(float(mix(off.redF(), on.redF())), float(mix(off.greenF(), on.greenF())),
            float(mix(off.blueF(), on.blueF())), float(mix(off.alphaF(), on.alphaF())));
    painter.setBrush(track);
    painter.drawRoundedRect(b, r, r);
    const QRectF knob = knobRect();
    // The text sits in the part of the track the knob leaves free.
    const bool showOn = m_knob >= 0.5;
    // The text changes at the same halfway point that decides a drag, so it shows which state
    // letting go would choose.
    const QString text = showOn ? m_onText : m_offText;
    if (!text.isEmpty()) {
        const QRectF free = showOn ? QRectF(b.left(), b.top(), knob.left() - b.left(), b.height())
                                   : QRectF(knob.right(), b.top(), b.right() - knob.right(), b.height());
        painter.setFont(Font::boldSystemFont(m_style.textFontSize));
        painter.setPen(showOn ? m_style.onText : m_style.offText);
        painter.drawText(free, Qt::AlignCenter, text);
        // The text needed a pen; without this reset the knob would be drawn with an outline in the
        // text's colour.
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(m_style.knob);
    painter.drawEllipse(knob);
    painter.restore();
}

} // namespace ui
