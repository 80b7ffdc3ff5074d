/*
 * Maps a value in a range to a thumb position on a track, and a finger position back to a value.
 * Drawing, hit testing and tracking share trackRectForBounds and thumbRectForBounds, so the thumb
 * is grabbed where it is painted. A touch passes through begin, continue and end or cancel; begin
 * records the grab offset and starting value that the later steps rely on. Value changes go
 * through setValue, which clamps and asks for a redraw, while events are sent only from the
 * tracking methods.
 */
#include "platform/uikit/Slider.h"

#include "platform/uikit/Geometry.h"
#include "platform/uikit/Touch.h"

#include <QPainter>
#include <algorithm>

namespace ui {

Slider::Slider(const QRectF &frame)
    : Control(frame)
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
}

void Slider::setValue(float value)
{
    // The upper bound is never below m_min, which std::clamp requires.
    value = std::clamp(value, m_min, std::max(m_min, m_max));
    if (value == m_value)
        return;
    m_value = value;
    setNeedsDisplay();
}

// A minimum above the maximum pushes the maximum up with it: with a range of 0 to 1 and value 0.5,
// a new minimum of 2 makes both ends and the value 2. No event is sent.
void Slider::setMinimumValue(float value)
{
    m_min = value;
    m_max = std::max(m_max, m_min);
    const float v = m_value;
    m_value = m_min - 1; // force the clamp and the redraw
    setValue(v);
}

void Slider::setMaximumValue(float value)
{
    m_max = value;
    m_min = std::min(m_min, m_max);
    const float v = m_value;
    // The thumb's position depends on the range, so a redraw is needed even if the value itself
    // stays the same.
    m_value = m_min - 1;
    setValue(v);
}

void Slider::setStyle(const SliderStyle &style)
{
    m_style = style;
    setNeedsDisplay();
}

// A null image stored for a state falls back to the normal one just like a missing entry. The
// result may still be null, which tells the callers to use the flat style.
Image Slider::lookup(const QHash<ControlState, Image> &images, ControlState state)
{
    Image image = images.value(state);
    return image.isNull() ? images.value(ControlStateNormal) : image;
}

void Slider::setThumbImage(const Image &image, ControlState state)
{
    m_thumbs.insert(state, image);
    setNeedsDisplay();
}
Image Slider::thumbImageForState(ControlState state) const
{
    return lookup(m_thumbs, state);
}
void Slider::setMinimumTrackImage(const Image &image, ControlState state)
{
    m_minTracks.insert(state, image);
    setNeedsDisplay();
}
Image Slider::minimumTrackImageForState(ControlState state) const
{
    return lookup(m_minTracks, state);
}
void Slider::setMaximumTrackImage(const Image &image, ControlState state)
{
    m_maxTracks.insert(state, image);
    setNeedsDisplay();
}
Image Slider::maximumTrackImageForState(ControlState state) const
{
    return lookup(m_maxTracks, state);
}

QSizeF Slider::thumbSize() const
{
    const Image thumb = currentThumbImage();
    return thumb.isNull() ? QSizeF(m_style.thumbDiameter, m_style.thumbDiameter) : thumb.size();
}

QRectF Slider::trackRectForBounds(const QRectF &b) const
{
    // The minimum track's image sets the height for both parts of the track; a maximum track image
    // is drawn into that same height.
    const Image track = minimumTrackImageForState(state());
    const qreal h = track.isNull() ? m_style.trackHeight : track.size().height();
    return QRectF(b.left(), b.center().y() - h / 2, b.width(), h);
}

QRectF Slider::thumbRectForBounds(const QRectF &b, const QRectF &track, float value) const
{
    const QSizeF s = thumbSize();
    const float span = m_max - m_min;
    // An empty range puts the thumb at the left end instead of dividing by zero. On a track 200
    // wide with a 28 point thumb, the middle value gives x = 0.5 * 172 = 86, so the thumb's centre
    // is at 100.
    const qreal f = span > 0 ? (value - m_min) / span : 0;
    // The thumb's edges stay on the track: its centre runs from half a thumb in at either end.
    const qreal x = track.left() + f * std::max<qreal>(0, track.width() - s.width());
    return QRectF(x, b.center().y() - s.height() / 2, s.width(), s.height());
}

QSizeF Slider::sizeThatFits(const QSizeF &size) const
{
    return { size.width() > 0 ? size.width() : bounds().width(),
        std::max(m_style.height, thumbSize().height()) };
}

QRectF Slider::thumbHitRect() const
{
    const QRectF b = bounds();
    const qreal o = m_style.thumbHitOutset;
    // Negative insets enlarge the rectangle: a 28 point thumb with an outset of 12 is grabbed
    // within a square of 52.
    return geom::insetBy(thumbRectForBounds(b, trackRectForBounds(b), m_value), -o, -o);
}

bool Slider::pointInside(const QPointF &point, const Event *event) const
{
    return Control::pointInside(point, event) || thumbHitRect().contains(point);
}

bool Slider::beginTrackingWithTouch(Touch *touch, Event *)
{
    const QPointF p = touch->locationInView(this);
    // Returning false declines a touch that is not on the thumb, before any tracking state is
    // changed.
    if (!thumbHitRect().contains(p))
        return false;
    const QRectF b = bounds();
    // Remembering the distance from the thumb's centre keeps the thumb from jumping under the
    // finger on the first move.
    m_grabOffset = p.x() - thumbRectForBounds(b, trackRectForBounds(b), m_value).center().x();
    m_valueAtBegin = m_value;
    return true;
}

bool Slider::continueTrackingWithTouch(Touch *touch, Event *event)
{
    const QRectF b = bounds();
    const QRectF track = trackRectForBounds(b);
    const qreal travel = track.width() - thumbSize().width();
    // A thumb as wide as the track has nowhere to go; tracking goes on without a change, and the
    // division below is avoided.
    if (travel <= 0)
        return true;
    // The inverse of thumbRectForBounds: with the track at 0, travel 172 and thumb 28, a finger at
    // 103 that grabbed 3 right of the centre gives 103 - 3 - 14 = 86, half of the travel.
    const qreal x = touch->locationInView(this).x() - m_grabOffset - track.left() - thumbSize().width() / 2;
    const float v = m_min + float(std::clamp(x / travel, 0.0, 1.0)) * (m_max - m_min);
    if (trackTo(v) && m_continuous)
        sendActionsForControlEvents(ControlEventValueChanged, event);
    return true;
}

void Slider::endTrackingWithTouch(Touch *touch, Event *event)
{
    // The last position is applied first, so the comparison below sees the final value. A
    // continuous slider reports this last change from inside the call.
    continueTrackingWithTouch(touch, event);
    if (!m_continuous && m_value != m_valueAtBegin)
        sendActionsForControlEvents(ControlEventValueChanged, event);
}

void Slider::cancelTrackingWithEvent(Event *event)
{
    // A cancelled drag keeps where the thumb went (as the touch interface does); an end-only
    // slider still owes its listeners that change.
    if (!m_continuous && m_value != m_valueAtBegin)
        sendActionsForControlEvents(ControlEventValueChanged, event);
}

bool Slider::trackTo(float value)
{
    const float old = m_value;
    setValue(value);
    // Compared after setValue has clamped, so dragging on past an end reports no further changes.
    return m_value != old;
}

void Slider::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF b = bounds();
    const QRectF track = trackRectForBounds(b);
    const QRectF thumb = thumbRectForBounds(b, track, m_value);
    const ControlState s = state();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(painter.opacity() * m_style.disabledAlpha);
    // The two parts meet at the thumb's centre, and the thumb is painted last, over the joint.
    const QRectF minPart(track.left(), track.top(), thumb.center().x() - track.left(), track.height());
    const QRectF maxPart(thumb.center().x(), track.top(), track.right() - thumb.center().x(), track.height());
    const Image minImage = minimumTrackImageForState(s), maxImage = maximumTrackImageForState(s);
    const qreal r = track.height() / 2;
    painter.setPen(Qt::NoPen);
    if (!minImage.isNull())
        minImage.drawInRect(painter, minPart, tintColor());
    else {
        painter.setBrush(m_style.minimumTrack.isValid() ? m_style.minimumTrack : tintColor());
        painter.drawRoundedRect(minPart, r, r);
    }
    if (!maxImage.isNull())
        maxImage.drawInRect(painter, maxPart, tintColor());
    else {
        painter.setBrush(m_style.maximumTrack);
        painter.drawRoundedRect(maxPart, r, r);
    }
    const Image thumbImage = currentThumbImage();
    if (!thumbImage.isNull())
        thumbImage.drawInRect(painter, thumb, tintColor());
    else {
        painter.setPen(QPen(m_style.thumbOutline, 0.5));
        painter.setBrush(m_style.thumb);
        // The inset keeps the half-point outline within the thumb's rectangle.
        painter.drawEllipse(thumb.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.restore();
}

} // namespace ui
