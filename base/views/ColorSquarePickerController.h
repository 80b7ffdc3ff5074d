#pragma once
// A colour picker for any colour: a saturation and brightness square over a hue bar, the chosen
// colour in a swatch beside a Done button. Seeded with a colour; every touch that moves a marker
// reports the new colour at once (didChangeColor), Done reports the final choice (didSelectColor)
// once. The square moves only saturation and brightness, the bar only the hue; a grey seed keeps
// hue 0 until the bar is touched. Preferred size 320 x 480.
// Thread contract: main thread only.
#include "base/views/NEOColorPickerBaseViewController.h"

#include <memory>

namespace ui {
class Button;
class View;
}

class ColorSquarePickerController : public NEOColorPickerBaseViewController
{
public:
    explicit ColorSquarePickerController(const QColor &seed = Qt::red);
    ~ColorSquarePickerController() override;

    // Moves both markers to the colour (its alpha is dropped) without telling the delegate.
    void setColor(const QColor &color);
    qreal hue() const { return m_hue; } // 0 to 1
    qreal saturation() const { return m_saturation; }
    qreal brightness() const { return m_brightness; }

    // The two areas a touch moves, in the controller's view coordinates (for tests and demos).
    QRectF squareFrame() const;
    QRectF hueBarFrame() const;
    ui::Button *doneButton() const { return m_done.get(); }

    // Called by the square and the bar while a touch moves over them (unit coordinates, clamped).
    void squareTouched(qreal saturation, qreal brightness);
    void hueBarTouched(qreal hue);

protected:
    void loadView() override;

private:
    class Square;
    class HueBar;
    void colorChanged(bool tell);

    qreal m_hue = 0;
    qreal m_saturation = 1;
    qreal m_brightness = 1;
    std::shared_ptr<Square> m_square;
    std::shared_ptr<HueBar> m_bar;
    std::shared_ptr<ui::View> m_swatch;
    std::shared_ptr<ui::Button> m_done;
};
