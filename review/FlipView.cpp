#include "review/FlipView.h"

#include "platform/uikit/Font.h"

#include <QPainter>

namespace {
// The text keeps this far from each side (points).
constexpr qreal kTextMargin = 10;
} // namespace

FlipView::FlipView(int animationType, const QRectF &frame)
    : ui::View(frame)
    , m_animationType(animationType)
{
    setOpaque(false);
}

void FlipView::printText(
    const QString &text, const QImage &image, const QColor &background, const QColor &textColor)
{
    m_frames.append({ text, image, background, textColor });
    setCurrentFrame(int(m_frames.size()) - 1);
}

void FlipView::setCurrentFrame(int index)
{
    if (index == m_currentFrame || index < -1 || index >= m_frames.size())
        return;
    m_currentFrame = index;
    setNeedsDisplay();
}

void FlipView::drawRect(QPainter &painter, const QRectF &)
{
    if (m_currentFrame < 0)
        return;
    const Frame &f = m_frames.at(m_currentFrame);
    const QRectF b = bounds();
    painter.fillRect(b, f.background);
    if (!f.image.isNull()) {
        // Only the top-left bounds-sized region of the picture carries content.
        const qreal ratio = f.image.devicePixelRatio();
        const QRectF source(0, 0, b.width() * ratio, b.height() * ratio);
        painter.drawImage(b, f.image, source);
    }
    if (!f.text.isEmpty()) {
        painter.setPen(f.textColor);
        painter.setFont(ui::Font::fontWithNameOrSystem(m_fontName, m_fontSize));
        const QRectF area(
            m_textOffset.x(), m_textOffset.y(), b.width() - 2 * kTextMargin, b.height() - m_textOffset.y());
        const Qt::Alignment align = m_alignment == QLatin1String("center") ? Qt::AlignHCenter : Qt::AlignLeft;
        painter.drawText(area, int(align | Qt::AlignTop | Qt::TextWordWrap), f.text);
    }
}
