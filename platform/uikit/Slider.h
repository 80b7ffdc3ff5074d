#pragma once
// A horizontal slider choosing a value between a minimum and a maximum with a thumb on a track.
// Only the thumb is grabbed (a touch on the track elsewhere moves nothing); the thumb then follows
// the finger's horizontal movement, clamped to the ends. A continuous slider sends ValueChanged
// with every change while tracking; a non-continuous one sends it once, when the touch ends and
// the value differs from where it began. Setting the value in code sends nothing.
// Looks: thumb, minimum-track and maximum-track images per state with the usual fallback
// (exact state, then normal), else the style's flat look.
// Thread contract: main thread only.
#include "platform/uikit/Control.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/SliderStyle.h"

#include <QHash>

namespace ui {

class Slider : public Control
{
public:
    explicit Slider(const QRectF &frame = {});

    float value() const { return m_value; }
    // Clamped to [minimum, maximum].
    void setValue(float value);
    float minimumValue() const { return m_min; }
    void setMinimumValue(float value);
    float maximumValue() const { return m_max; }
    void setMaximumValue(float value);
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool continuous) { m_continuous = continuous; }

    const SliderStyle &style() const { return m_style; }
    void setStyle(const SliderStyle &style);
    void setThumbImage(const Image &image, ControlState state);
    Image thumbImageForState(ControlState state) const;
    void setMinimumTrackImage(const Image &image, ControlState state);
    Image minimumTrackImageForState(ControlState state) const;
    void setMaximumTrackImage(const Image &image, ControlState state);
    Image maximumTrackImageForState(ControlState state) const;
    Image currentThumbImage() const { return thumbImageForState(state()); }

    QRectF trackRectForBounds(const QRectF &bounds) const;
    QRectF thumbRectForBounds(const QRectF &bounds, const QRectF &trackRect, float value) const;

    QSizeF sizeThatFits(const QSizeF &size) const override;
    bool pointInside(const QPointF &point, const Event *event) const override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

    bool beginTrackingWithTouch(Touch *touch, Event *event) override;
    bool continueTrackingWithTouch(Touch *touch, Event *event) override;
    void endTrackingWithTouch(Touch *touch, Event *event) override;
    void cancelTrackingWithEvent(Event *event) override;

private:
    static Image lookup(const QHash<ControlState, Image> &images, ControlState state);
    QSizeF thumbSize() const;
    QRectF thumbHitRect() const;
    // Sets the value from tracking; answers whether it changed.
    bool trackTo(float value);

    float m_value = 0;
    float m_min = 0;
    float m_max = 1;
    bool m_continuous = true;
    SliderStyle m_style;
    QHash<ControlState, Image> m_thumbs;
    QHash<ControlState, Image> m_minTracks;
    QHash<ControlState, Image> m_maxTracks;
    // While tracking: where the finger grabbed the thumb, relative to its centre, and the value
    // when the touch began (a non-continuous slider reports only a change against it).
    qreal m_grabOffset = 0;
    float m_valueAtBegin = 0;
};

} // namespace ui
