/*
 * Paints the rectangles of the current drag over the page view. Colour and fill are read from the
 * user default at each paint, so a changed style shows with the next repaint. Without a page view
 * a paint only clears the overlay.
 */
#include "epub/EUIHighlightingView.h"

#include "base/views/CvThemeColors.h"
#include "epub/EPubWebView.h"
#include "model/HighlightStyle.h"
#include "platform/foundation/UserDefaults.h"

#include <QPainter>

EUIHighlightingView::EUIHighlightingView(const QRectF &frame)
    : ui::View(frame)
{
    setHidden(true);
    setOpaque(false);
    setUserInteractionEnabled(false);
    setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setPaintsAboveNativeWidgets(true);
}

QString EUIHighlightingView::newHighlightStyle()
{
    const QString style
        = fnd::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("default_highlightStyle"));
    return style.isEmpty() ? HighlightStyle::kDefaultStyle : style;
}

int EUIHighlightingView::highStyleColorType()
{
    return HighlightStyle::colorIndexOfStyle(newHighlightStyle());
}

int EUIHighlightingView::highStyleFillType()
{
    return HighlightStyle::fillTypeOfStyle(newHighlightStyle());
}

void EUIHighlightingView::drawRect(QPainter &painter, const QRectF &)
{
    const int fill = highStyleFillType();
    // A style without digits gives -1, which is raised to the first colour.
    const RgbaColor color = HighlightStyle::colorFromIndex(qMax(0, highStyleColorType()));
    QColor fillColor = toQColor(color);
    fillColor.setAlphaF(kFillAlpha);
    QColor lineColor = toQColor(color);
    lineColor.setAlphaF(kLineAlpha);
    // Source mode overwrites the old pixels, alpha included; blending a transparent fill over them
    // would leave the previous rectangles standing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(bounds(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!m_webView)
        return;
    for (const QRectF &r : m_webView->highlightingRects()) {
        // Fill 0 or -1 passes both tests and gets fill and underline; 1 only fills, 2 only
        // underlines.
        if (fill <= 1)
            painter.fillRect(r, fillColor);
        if (fill == 2 || fill < 1) {
            painter.setPen(QPen(lineColor, kLineWidth, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));
        }
    }
}
