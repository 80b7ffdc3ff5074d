/*
 * Turns the theme into an invert flag and a multiply colour, then paints them as passes over a
 * finished picture. Inverting comes first: white paper turns black and stays black under the
 * multiply, while black text turns white and then takes the theme's text colour.
 */
#include "base/views/PageTheme.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"

#include <QPainter>

namespace {

} // namespace

PageTheme PageTheme::current(PageColour pageColour)
{
    PageTheme theme;
    if (InterfaceTheme::currentTheme() == QLatin1String("Gray")) {
        theme.m_invert = true;
        theme.m_multiply = toQColor(InterfaceTheme::defaultTextColor());
    } else if (pageColour == PageColour::Multiply) {
        const RgbaColor page = InterfaceTheme::defaultBookPageColor();
        // Multiplying by white changes nothing, so the colour stays invalid and apply() skips that
        // pass.
        if (!(page == RgbaColor::white()))
            theme.m_multiply = toQColor(page);
    }
    return theme;
}

void PageTheme::apply(QPainter &painter, const QRectF &area) const
{
    if (!m_invert && !m_multiply.isValid())
        return;
    painter.save();
    if (m_invert) {
        // White in difference mode turns every opaque colour c into 1 - c.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(area, Qt::white);
    }
    if (m_multiply.isValid()) {
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(area, m_multiply);
    }
    painter.restore();
}
