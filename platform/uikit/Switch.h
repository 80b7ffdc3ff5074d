#pragma once
// A flat on/off switch, 80 x 30 by default, with optional texts shown on the free side of the
// track ("ON" beside the knob when on, "OFF" when off). A tap toggles it; a drag moves the knob
// and the side it ends on wins. ValueChanged is sent once per touch that changed the state, never
// for setOn. The knob slides on the animation clock when animated.
// Thread contract: main thread only.
#include "platform/uikit/Control.h"
#include "platform/uikit/SwitchStyle.h"

#include <QString>

namespace ui {

class Switch : public Control
{
public:
    explicit Switch(const QRectF &frame = {});
    ~Switch() override;

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    QString onText() const { return m_onText; }
    void setOnText(const QString &text);
    QString offText() const { return m_offText; }
    void setOffText(const QString &text);
    const SwitchStyle &style() const { return m_style; }
    void setStyle(const SwitchStyle &style);

    // Where the knob is drawn: 0 at the off end, 1 at the on end (between while sliding).
    qreal knobPosition() const { return m_knob; }
    QRectF knobRect() const;

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void drawRect(QPainter &painter, const QRectF &rect) override;
    void tintColorDidChange() override { setNeedsDisplay(); }

    bool beginTrackingWithTouch(Touch *touch, Event *event) override;
    bool continueTrackingWithTouch(Touch *touch, Event *event) override;
    void endTrackingWithTouch(Touch *touch, Event *event) override;
    void cancelTrackingWithEvent(Event *event) override;

private:
    qreal knobTravel() const;
    void slideKnobTo(qreal target, bool animated);
    void stopSlide();

    bool m_on = false;
    qreal m_knob = 0;
    QString m_onText;
    QString m_offText;
    SwitchStyle m_style;
    // Tracking: where the touch began and whether it moved far enough to be a drag, not a tap.
    qreal m_touchStartX = 0;
    qreal m_knobAtStart = 0;
    bool m_dragged = false;
    int m_slideTick = 0;
};

} // namespace ui
