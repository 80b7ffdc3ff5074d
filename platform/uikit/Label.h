#pragma once
// Read-only text: plain or attributed, one font and colour as defaults, alignment, a line limit
// with truncation, and optional shrinking of a one-line text to fit its width. Text is laid out
// with QTextLayout and drawn with QPainter text calls, so a PDF painter receives real text.
// The text block is centred vertically in the label, as in the touch interface.
// Thread contract: main thread only.
#include "platform/uikit/AttributedString.h"
#include "platform/uikit/LabelStyle.h"
#include "platform/uikit/View.h"

#include <QColor>
#include <QFont>
#include <memory>
#include <vector>

class QTextLayout;

namespace ui {

class Label : public View
{
public:
    explicit Label(const QRectF &frame = {});
    ~Label() override;

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    // The attributed source when one was set; otherwise the plain text with the label's font,
    // colour and alignment.
    AttributedString attributedText() const;
    bool hasAttributedText() const { return m_hasAttributed; }
    void setAttributedText(const AttributedString &text);

    const QFont &font() const { return m_font; }
    void setFont(const QFont &font);
    const QColor &textColor() const { return m_look.text; }
    void setTextColor(const QColor &color);
    QColor highlightedTextColor() const { return m_look.highlightedText; }
    void setHighlightedTextColor(const QColor &color);
    const LabelStyle &style() const { return m_look; }
    void setStyle(const LabelStyle &style);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    // 0: as many lines as the bounds hold.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool on);
    qreal minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(qreal factor);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The size the text needs within size.width (0 or less: no limit), honouring numberOfLines.
    QSizeF sizeThatFits(const QSizeF &size) const override;
    // Where the text goes in bounds when limited to `lines` lines.
    virtual QRectF textRectForBounds(const QRectF &bounds, int lines) const;
    virtual void drawTextInRect(QPainter &painter, const QRectF &rect);
    void drawRect(QPainter &painter, const QRectF &rect) override;
    // In a PDF page a label is the picture of its text; a subclass may draw it as text instead.
    bool drawLayerInContext(QPainter &painter) override;

    // The index in `text()` of the character drawn at `point` (label coordinates), as the label
    // lays its text out in its bounds; -1 beside every character (or past a line's end).
    int characterIndexAtPoint(const QPointF &point) const;

    // Whether the last drawn or measured layout cut text off (for tests and tooltips).
    bool isTruncated(const QSizeF &size) const;
    // The font scale applied by shrink-to-fit for a width (1 when none).
    qreal fontScaleForWidth(qreal width) const;
    // Text layouts made so far: measuring and drawing at a width already laid out reuse it.
    int layoutsMade() const { return m_layoutsMade; }

private:
    struct Laid;
    // `colour`, when valid, replaces every run's text colour (disabled or highlighted drawing).
    Laid layOut(qreal width, qreal maxHeight, qreal fontScale, const QColor &colour = {}) const;
    // The layout for these limits from the cache (made and kept when missing). Invariant: the
    // cache only holds layouts of the current text, font, colour, alignment and line settings.
    const Laid &laidOut(qreal width, qreal maxHeight, qreal fontScale) const;
    void dropLayouts();
    AttributedString shownText(qreal fontScale) const;
    void changed();

    QString m_text;
    AttributedString m_attributed;
    bool m_hasAttributed = false;
    QFont m_font;
    LabelStyle m_look;
    TextAlignment m_alignment = TextAlignment::Natural;
    int m_numberOfLines = 1;
    LineBreakMode m_lineBreakMode = LineBreakMode::TruncateTail;
    bool m_adjustsFontSize = false;
    qreal m_minimumScaleFactor = 0;
    bool m_highlighted = false;
    bool m_enabled = true;
    struct CachedLayout
    {
        qreal width, maxHeight, fontScale;
        std::shared_ptr<const Laid> laid;
    };
    mutable std::vector<CachedLayout> m_layouts; // most recently used last
    mutable int m_layoutsMade = 0;
};

} // namespace ui
