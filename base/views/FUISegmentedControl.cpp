/*
 * Paints a segmented control from a handful of stored colours, fonts and a radius. Fill and
 * divider colours and the radius rebuild the images through configureFlatSegmentedControl; fonts
 * and title colours go out as text attributes through setupFonts. defaultColors overwrites all of
 * these values at construction, on each theme notification and on a font size change, and ends, in
 * the same call, in delayDefaults for the ones taken from the theme.
 */
#include "base/views/FUISegmentedControl.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Font.h"

using ui::ControlStateNormal;
using ui::ControlStateSelected;

FUISegmentedControl::FUISegmentedControl(const QRectF &frame, qreal fontSize)
    : FUISegmentedControl(QStringList(), frame, fontSize)
{
}

FUISegmentedControl::FUISegmentedControl(const QStringList &items, const QRectF &frame, qreal fontSize)
    : ui::SegmentedControl(items, frame)
    , m_fontSize(fontSize)
{
    defaultColors();
    // The block captures the bare `this`, so the destructor has to remove the observer under the
    // same pointer, or a later theme change would call into a destroyed control.
    fnd::NotificationCenter::defaultCenter().addObserver(static_cast<const void *>(this),
        InterfaceTheme::kRefreshThemeName, nullptr, [this](const fnd::Notification &) { defaultColors(); });
}

FUISegmentedControl::~FUISegmentedControl()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

void FUISegmentedControl::setFontSize(qreal size)
{
    m_fontSize = size;
    // Runs the whole reset, so colours, fonts or a radius set by a caller are lost here; only the
    // font size itself persists across resets.
    defaultColors();
}

void FUISegmentedControl::defaultColors()
{
    setCornerRadius(0);
    // White with alpha 0: unselected segments let what is behind them show through.
    setDeselectedColor(QColor(255, 255, 255, 0));
    setSelectedFont(ui::Font::systemFont(m_fontSize));
    setDeselectedFont(ui::Font::systemFont(m_fontSize));
    setSelectedFontColor(Qt::white);
    layer()->setBorderWidth(1);
    delayDefaults();
}

void FUISegmentedControl::delayDefaults()
{
    // 0.9 of the theme tint plus 0.1 of black, opaque.
    const QColor c = toQColor(
        RgbaColor::mix(InterfaceTheme::defaultTintColorForDarkBackground(), RgbaColor::black(), 0.9));
    // One colour serves the selected fill, the dividers, the unselected titles and the border, so
    // a tint channel of 0.5 gives 0.45 in all four. The border is set on the layer directly: a
    // later setDividerColor leaves it as it is.
    setSelectedColor(c);
    setDividerColor(c);
    setDeselectedFontColor(c);
    layer()->setBorderColor(c);
    setNeedsDisplay();
}

void FUISegmentedControl::setSelectedColor(const QColor &color)
{
    m_selectedColor = color;
    configureFlatSegmentedControl();
}

void FUISegmentedControl::setDeselectedColor(const QColor &color)
{
    m_deselectedColor = color;
    configureFlatSegmentedControl();
}

void FUISegmentedControl::setDividerColor(const QColor &color)
{
    m_dividerColor = color;
    configureFlatSegmentedControl();
}

void FUISegmentedControl::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    configureFlatSegmentedControl();
}

void FUISegmentedControl::setSelectedFont(const QFont &font)
{
    m_selectedFont = font;
    setupFonts();
}

void FUISegmentedControl::setDeselectedFont(const QFont &font)
{
    m_deselectedFont = font;
    setupFonts();
}

void FUISegmentedControl::setSelectedFontColor(const QColor &color)
{
    m_selectedFontColor = color;
    setupFonts();
}

void FUISegmentedControl::setDeselectedFontColor(const QColor &color)
{
    m_deselectedFontColor = color;
    setupFonts();
}

void FUISegmentedControl::configureFlatSegmentedControl()
{
    setBackgroundImage(FlatUIKit::imageWithColor(m_selectedColor, m_cornerRadius), ControlStateSelected);
    setBackgroundImage(FlatUIKit::imageWithColor(m_deselectedColor, m_cornerRadius), ControlStateNormal);
    const ui::Image divider = FlatUIKit::imageWithColor(m_dividerColor, 0);
    // A divider is stored per pair of neighbouring states, so all four pairs get the same image.
    for (ui::ControlState left : { ControlStateNormal, ControlStateSelected })
        for (ui::ControlState right : { ControlStateNormal, ControlStateSelected })
            setDividerImage(divider, left, right);
}

void FUISegmentedControl::setupFonts()
{
    // Text shadows of the touch interface are transparent and unset here: Qt draws none.
    ui::TextAttributes selected;
    selected.foregroundColor = m_selectedFontColor;
    selected.font = m_selectedFont;
    setTitleTextAttributes(selected, ControlStateSelected);
    ui::TextAttributes normal;
    normal.foregroundColor = m_deselectedFontColor;
    normal.font = m_deselectedFont;
    setTitleTextAttributes(normal, ControlStateNormal);
}
