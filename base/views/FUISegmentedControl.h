#pragma once
// The flat segmented control of the whole interface: solid colour segments with a one-point
// border, white text on the selected segment and theme-coloured text on the others. It follows
// the theme by itself: every "RefreshTheme" resets fonts, colours and corner radius to the default
// look built from the current theme's tint (callers that want other fonts set them again).
// Thread contract: main thread only.
#include "platform/uikit/SegmentedControl.h"

#include <QFont>

class FUISegmentedControl : public ui::SegmentedControl
{
public:
    explicit FUISegmentedControl(const QRectF &frame = {}, qreal fontSize = 14);
    // A control made from items gets the same start as one made from a frame.
    explicit FUISegmentedControl(const QStringList &items, const QRectF &frame = {}, qreal fontSize = 14);
    ~FUISegmentedControl() override;

    qreal fontSize() const { return m_fontSize; }
    void setFontSize(qreal size);
    void defaultColors();

    QColor selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const QColor &color);
    QColor deselectedColor() const { return m_deselectedColor; }
    void setDeselectedColor(const QColor &color);
    QColor dividerColor() const { return m_dividerColor; }
    void setDividerColor(const QColor &color);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    QFont selectedFont() const { return m_selectedFont; }
    void setSelectedFont(const QFont &font);
    QFont deselectedFont() const { return m_deselectedFont; }
    void setDeselectedFont(const QFont &font);
    QColor selectedFontColor() const { return m_selectedFontColor; }
    void setSelectedFontColor(const QColor &color);
    QColor deselectedFontColor() const { return m_deselectedFontColor; }
    void setDeselectedFontColor(const QColor &color);

private:
    void delayDefaults();
    void configureFlatSegmentedControl();
    void setupFonts();

    qreal m_fontSize = 14;
    QColor m_selectedColor;
    QColor m_deselectedColor;
    QColor m_dividerColor;
    qreal m_cornerRadius = 0;
    QFont m_selectedFont;
    QFont m_deselectedFont;
    QColor m_selectedFontColor;
    QColor m_deselectedFontColor;
};
