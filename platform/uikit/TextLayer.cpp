/*
 * Setters store a value and go through changed(), which drops the cached bitmap and marks the
 * Label stale. Nothing is laid out until a draw or isTruncated() calls configure(), which brings
 * the Label up to date. Drawing then paints the Label straight into the painter, or once into
 * m_raster and from there to the painter.
 */
#include "platform/uikit/TextLayer.h"

#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"

#include <QPainter>

namespace ui {

TextLayer::TextLayer()
    : m_label(std::make_unique<Label>())
{
}

// Defined here because the header only forward-declares Label, and unique_ptr needs the complete
// type to delete it.
TextLayer::~TextLayer() = default;

void TextLayer::changed()
{
    m_configured = false;
    m_raster = QImage();
    setNeedsDisplay();
}

void TextLayer::setString(const QString &text)
{
    m_string = text;
    m_hasAttributed = false;
    m_attributed = AttributedString();
    changed();
}

void TextLayer::setAttributedString(const AttributedString &text)
{
    m_attributed = text;
    // Keeps the plain text in step, as drawInContext() tests m_string for emptiness in both modes.
    m_string = text.string();
    m_hasAttributed = true;
    changed();
}

void TextLayer::setFontName(const QString &name)
{
    m_fontName = name;
    changed();
}

void TextLayer::setFontSize(qreal size)
{
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(size > 0))
        return;
    m_fontSize = size;
    changed();
}

void TextLayer::setForegroundColor(const QColor &color)
{
    m_foreground = color;
    changed();
}

void TextLayer::setWrapped(bool on)
{
    m_wrapped = on;
    changed();
}

void TextLayer::setAlignmentMode(TextAlignment alignment)
{
    m_alignment = alignment;
    changed();
}

void TextLayer::setTruncationMode(TruncationMode mode)
{
    m_truncation = mode;
    changed();
}

void TextLayer::setShouldRasterize(bool on)
{
    m_rasterize = on;
    changed();
}

void TextLayer::setRasterizationScale(qreal scale)
{
    if (!(scale > 0))
        return;
    m_rasterScale = scale;
    changed();
}

void TextLayer::configure() const
{
    Label &label = *m_label;
    const QSizeF size = bounds().size();
    // Checked on each call, before the early return, because a bounds change does not reset
    // m_configured.
    if (label.bounds().size() != size)
        label.setFrame(QRectF(QPointF(0, 0), size));
    if (m_configured)
        return;
    label.setFont(Font::fontWithNameOrSystem(m_fontName, m_fontSize));
    label.setTextColor(m_foreground);
    label.setTextAlignment(m_alignment);
    label.setNumberOfLines(m_wrapped ? 0 : 1);
    // End truncation wins over wrapping: a wrapped layer with End gets TruncateTail, not WordWrap.
    const bool end = m_truncation == TruncationMode::End;
    label.setLineBreakMode(
        end ? LineBreakMode::TruncateTail : (m_wrapped ? LineBreakMode::WordWrap : LineBreakMode::Clip));
    if (m_hasAttributed)
        label.setAttributedText(m_attributed);
    else
        label.setText(m_string);
    m_configured = true;
}

void TextLayer::drawText(QPainter &painter) const
{
    configure();
    const QRectF area(QPointF(0, 0), bounds().size());
    // A label centres its text block vertically; a text layer keeps it at the top.
    QRectF text = m_label->textRectForBounds(area, m_wrapped ? 0 : 1);
    text.moveTop(0);
    painter.save();
    painter.translate(bounds().topLeft());
    // Intersecting keeps a clip the caller has already set.
    painter.setClipRect(area, Qt::IntersectClip);
    m_label->drawTextInRect(painter, text);
    painter.restore();
}

void TextLayer::drawInContext(QPainter &painter)
{
    if (m_string.isEmpty() || bounds().isEmpty())
        return;
    if (!m_rasterize) {
        drawText(painter);
        return;
    }
    const QSizeF size = bounds().size();
    // Only the size is compared here, since changed() has already nulled the image for other
    // settings.
    if (m_raster.isNull() || m_rasterSize != size) {
        // At scale 2, 100.5 x 20 gives 201 x 40 pixels. A side that rounds to 0 becomes 1, because
        // a zero-sized QImage is null and cannot be painted on.
        const QSize px = (size * m_rasterScale).toSize().expandedTo(QSize(1, 1));
        m_raster = QImage(px, QImage::Format_ARGB32_Premultiplied);
        m_raster.fill(Qt::transparent);
        QPainter p(&m_raster);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(m_rasterScale, m_rasterScale);
        // Cancels the translation to the bounds' corner in drawText(), so the text starts at pixel
        // (0, 0).
        p.translate(-bounds().topLeft());
        drawText(p);
        m_rasterSize = size;
    }
    painter.drawImage(bounds(), m_raster);
}

void TextLayer::drawInFlippedContext(QPainter &painter)
{
    // Flip about the middle of the bounds: the y-up painter then sees the text as drawn y-down.
    painter.save();
    const QRectF b = bounds();
    // Together with the scale this maps y to top + bottom - y: for bounds from 10 to 40, 10
    // becomes 40 and 40 becomes 10.
    painter.translate(0, b.top() + b.bottom());
    painter.scale(1, -1);
    drawInContext(painter);
    painter.restore();
}

bool TextLayer::isTruncated() const
{
    configure();
    return m_label->isTruncated(bounds().size());
}

} // namespace ui
