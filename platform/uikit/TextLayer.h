#pragma once
// A layer that draws a plain or attributed string in its bounds: font by name (the system font
// when the name is unknown), colour, wrapping, alignment and end truncation, top-aligned. The text
// is laid out by a Label's code, so a text layer and a label with the same settings draw the same
// lines. Drawn as vectors by default (a PDF painter receives real text); with rasterisation on it
// draws from a bitmap made once at the rasterisation scale (the screen scale) and kept until the
// text, its look or the bounds size change. Transform, anchor and position are the layer's own.
// Thread contract: main thread only.
#include "platform/uikit/AttributedString.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ParagraphStyle.h"

#include <QColor>
#include <QImage>
#include <memory>

namespace ui {

class Label;

class TextLayer : public Layer
{
public:
    enum class TruncationMode { None, End };

    TextLayer();
    ~TextLayer() override;

    QString string() const { return m_string; }
    void setString(const QString &text);
    // Replaces the plain string; its own fonts and colours win over the layer's.
    const AttributedString &attributedString() const { return m_attributed; }
    bool hasAttributedString() const { return m_hasAttributed; }
    void setAttributedString(const AttributedString &text);

    QString fontName() const { return m_fontName; }
    void setFontName(const QString &name);
    qreal fontSize() const { return m_fontSize; }
    void setFontSize(qreal size);
    QColor foregroundColor() const { return m_foreground; }
    void setForegroundColor(const QColor &color);
    // Off: one line, cut (or truncated) at the right edge.
    bool isWrapped() const { return m_wrapped; }
    void setWrapped(bool on);
    TextAlignment alignmentMode() const { return m_alignment; }
    void setAlignmentMode(TextAlignment alignment);
    TruncationMode truncationMode() const { return m_truncation; }
    void setTruncationMode(TruncationMode mode);
    bool shouldRasterize() const { return m_rasterize; }
    void setShouldRasterize(bool on);
    qreal rasterizationScale() const { return m_rasterScale; }
    void setRasterizationScale(qreal scale);

    // Draws the text in bounds coordinates into a painter whose y axis points down.
    void drawInContext(QPainter &painter) override;
    // The same into a painter whose y axis points up (a flipped PDF or bitmap context): the text
    // stays upright and at the top of the bounds as seen.
    void drawInFlippedContext(QPainter &painter);
    // Whether the text did not fit the bounds with the current settings.
    bool isTruncated() const;

private:
    void changed();
    void configure() const;
    void drawText(QPainter &painter) const;

    QString m_string;
    AttributedString m_attributed;
    bool m_hasAttributed = false;
    QString m_fontName;
    qreal m_fontSize = 36; // the touch interface's default
    QColor m_foreground { Qt::white };
    bool m_wrapped = false;
    TextAlignment m_alignment = TextAlignment::Natural;
    TruncationMode m_truncation = TruncationMode::None;
    bool m_rasterize = false;
    qreal m_rasterScale = 1;
    std::unique_ptr<Label> m_label; // lays out and draws; never in a view tree
    mutable bool m_configured = false;
    QImage m_raster;
    QSizeF m_rasterSize;
};

} // namespace ui
