/*
 * A colour picker with a saturation and brightness square, a hue bar, a swatch and a Done button.
 * The choice is held as hue, saturation and brightness, each from 0 to 1; touches and setColor
 * write these and then run colorChanged, which derives the RGB colour, refreshes the views once
 * they exist, and tells the delegate only after a touch. The square and the bar keep no colour of
 * their own: they read the owner's values and send touches back as fractions.
 */
#include "base/views/ColorSquarePickerController.h"

#include "platform/uikit/Button.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace {

constexpr QSizeF kPreferredSize(320, 480);
// In the width of 320, x = 20 and a width of 280 leave 20 on both sides; the swatch (20 to 156)
// and Done (176 to 300) keep to the same edges.
constexpr QRectF kSquareFrame(20, 20, 280, 280);
constexpr QRectF kHueBarFrame(20, 316, 280, 32);
constexpr QRectF kSwatchFrame(20, 372, 136, 52);
constexpr QRectF kDoneFrame(176, 372, 124, 52);
constexpr qreal kMarkerRadius = 9;
constexpr qreal kCornerRadius = 6;

// Pins a touch outside a view to its edge: x = 294 in a width of 280 gives 1.05 and becomes 1.
qreal unit(qreal v)
{
    return std::clamp<qreal>(v, 0, 1);
}

void drawMarker(QPainter &p, const QPointF &at)
{
    // The white ring of 1.5 over the black one of 3 leaves a dark rim of 0.75 on each side, so the
    // marker shows on light and dark colours alike.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 3));
    p.drawEllipse(at, kMarkerRadius, kMarkerRadius);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawEllipse(at, kMarkerRadius, kMarkerRadius);
}

} // namespace

// Saturation grows to the right, brightness upwards; the marker sits on the chosen pair.
class ColorSquarePickerController::Square : public ui::View
{
public:
    explicit Square(ColorSquarePickerController *owner)
        : View(kSquareFrame)
        , m_owner(owner)
    {
    }
    void drawRect(QPainter &p, const QRectF &) override
    {
        const QRectF b = bounds();
        // This layer gives the colours at full brightness; the black one over it then darkens them
        // row by row, so halfway down, half black leaves brightness 0.5.
        QLinearGradient across(b.topLeft(), b.topRight());
        across.setColorAt(0, Qt::white);
        across.setColorAt(1, QColor::fromHsvF(float(m_owner->m_hue), 1, 1));
        p.fillRect(b, across);
        QLinearGradient down(b.topLeft(), b.bottomLeft());
        down.setColorAt(0, QColor(0, 0, 0, 0));
        down.setColorAt(1, Qt::black);
        p.fillRect(b, down);
        // View y grows downwards, so brightness is turned round: saturation 0.25 and brightness
        // 0.75 in the 280 square put the marker at (70, 70). follow() does the reverse.
        drawMarker(p,
            QPointF(b.left() + m_owner->m_saturation * b.width(),
                b.top() + (1 - m_owner->m_brightness) * b.height()));
    }
    void touchesBegan(const ui::TouchSet &t, ui::Event &) override { follow(*t.first()); }
    void touchesMoved(const ui::TouchSet &t, ui::Event &) override { follow(*t.first()); }

private:
    void follow(const ui::Touch &touch)
    {
        const QPointF at = touch.locationInView(this);
        const QRectF b = bounds();
        m_owner->squareTouched(
            unit((at.x() - b.left()) / b.width()), unit(1 - (at.y() - b.top()) / b.height()));
    }
    // Not owned: drawing and touches both go through this pointer, so the view must not be used
    // after the controller is gone.
    ColorSquarePickerController *m_owner;
};

// Hues from red through the spectrum back to red, left to right.
class ColorSquarePickerController::HueBar : public ui::View
{
public:
    explicit HueBar(ColorSquarePickerController *owner)
        : View(kHueBarFrame)
        , m_owner(owner)
    {
    }
    void drawRect(QPainter &p, const QRectF &) override
    {
        const QRectF b = bounds();
        QLinearGradient across(b.topLeft(), b.topRight());
        // Stops lie 60 degrees apart, for example i = 2 at 1/3 with green. Between neighbours only
        // one RGB channel changes, so plain blending yields the hues in between.
        for (int i = 0; i <= 6; ++i)
            across.setColorAt(i / 6.0, QColor::fromHsvF(i == 6 ? 0.f : float(i / 6.0), 1, 1));
        p.fillRect(b, across);
        drawMarker(p, QPointF(b.left() + m_owner->m_hue * b.width(), b.center().y()));
    }
    void touchesBegan(const ui::TouchSet &t, ui::Event &) override { follow(*t.first()); }
    void touchesMoved(const ui::TouchSet &t, ui::Event &) override { follow(*t.first()); }

private:
    void follow(const ui::Touch &touch)
    {
        const QRectF b = bounds();
        // Only x counts; moving up or down along the bar changes nothing.
        m_owner->hueBarTouched(unit((touch.locationInView(this).x() - b.left()) / b.width()));
    }
    ColorSquarePickerController *m_owner;
};

ColorSquarePickerController::ColorSquarePickerController(const QColor &seed)
{
    setPreferredContentSize(kPreferredSize);
    // Runs before the views exist, which colorChanged allows for.
    setColor(seed);
}

ColorSquarePickerController::~ColorSquarePickerController() = default;

void ColorSquarePickerController::setColor(const QColor &color)
{
    const QColor hsv = color.toHsv();
    float h = 0, s = 0, v = 0;
    hsv.getHsvF(&h, &s, &v);
    // Qt reports hue -1 for greys. The previous hue is kept then, so going from blue to white
    // leaves the square and the bar on blue.
    if (h >= 0)
        m_hue = h;
    m_saturation = s;
    m_brightness = v;
    // No delegate call here, so a delegate may call setColor without being called back in turn.
    colorChanged(false);
}

QRectF ColorSquarePickerController::squareFrame() const
{
    return kSquareFrame;
}

QRectF ColorSquarePickerController::hueBarFrame() const
{
    return kHueBarFrame;
}

void ColorSquarePickerController::squareTouched(qreal saturation, qreal brightness)
{
    m_saturation = unit(saturation);
    m_brightness = unit(brightness);
    colorChanged(true);
}

void ColorSquarePickerController::hueBarTouched(qreal hue)
{
    // The right end is red again: kept as 1 for the marker, the same colour as 0.
    m_hue = unit(hue);
    colorChanged(true);
}

void ColorSquarePickerController::colorChanged(bool tell)
{
    const QColor color
        = QColor::fromHsvF(float(m_hue >= 1 ? 0 : m_hue), float(m_saturation), float(m_brightness));
    // Stored first, because the swatch and the delegate call below read selectedColor().
    setSelectedColor(color.toRgb());
    // Stands for the bar and the swatch too, as loadView makes all three together.
    if (m_square) {
        m_square->setNeedsDisplay();
        m_bar->setNeedsDisplay();
        m_swatch->setBackgroundColor(selectedColor());
    }
    if (!tell)
        return;
    if (NEOColorPickerViewControllerDelegate *d = delegate())
        d->colorPickerViewControllerDidChangeColor(this, selectedColor());
}

void ColorSquarePickerController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(QPointF(), kPreferredSize));
    root->setBackgroundColor(QColor(0xf2, 0xf2, 0xf7));
    m_square = std::make_shared<Square>(this);
    m_bar = std::make_shared<HueBar>(this);
    m_bar->layer()->setCornerRadius(kCornerRadius);
    // drawRect fills the whole rectangle, so clipping is what rounds the bar's corners; it also
    // cuts off half the marker at hue 0 or 1.
    m_bar->setClipsToBounds(true);
    m_swatch = std::make_shared<ui::View>(kSwatchFrame);
    m_swatch->layer()->setCornerRadius(kCornerRadius);
    // Picks up a colour set before loading, when colorChanged had no swatch to update.
    m_swatch->setBackgroundColor(selectedColor());
    m_done = std::make_shared<ui::Button>(ui::Button::ButtonType::System, kDoneFrame);
    m_done->setTitle(QCoreApplication::translate("Localizable", "Done"), ui::ControlStateNormal);
    m_done->addTarget([this](ui::Control &, ui::Event *) { done(); }, ui::ControlEventTouchUpInside);
    // The casts give the elements one common type, without which the braced list cannot be
    // deduced.
    for (const auto &v :
        { std::static_pointer_cast<ui::View>(m_square), std::static_pointer_cast<ui::View>(m_bar), m_swatch,
            std::static_pointer_cast<ui::View>(m_done) })
        root->addSubview(v);
    setView(root);
}
