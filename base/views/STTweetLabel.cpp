/*
 * Keeps the text as set apart from the text shown and rebuilds the second from the first. The
 * text, protocol and attribute setters store their value and call determineHotWords(), which finds
 * the ranges and goes on to updateText() to colour them and hand the result to the base label. In
 * label mode no scan is made, so the ranges stay empty and the text gets no hot-word colours.
 */
#include "base/views/STTweetLabel.h"

#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/Font.h"

#include <limits>

STTweetLabel::STTweetLabel(const QRectF &frame, bool labelMode)
    : CvUILabel(frame)
    , m_labelMode(labelMode)
{
    setupLabel();
}

QFont STTweetLabel::labelFont() const
{
    // The desktop font named like the label's font at its size ("HelveticaNeue", 14 as defaults).
    const QString name
        = ui::Font::fontName(font()).isEmpty() ? QStringLiteral("HelveticaNeue") : ui::Font::fontName(font());
    // A font sized in pixels reports a point size of -1 and so comes out at 14.
    const qreal size = font().pointSizeF() > 0 ? font().pointSizeF() : 14;
    return ui::Font::fontWithNameOrSystem(name, size);
}

void STTweetLabel::setupLabel()
{
    setBackgroundColor(Qt::transparent);
    setClipsToBounds(false);
    setUserInteractionEnabled(true);
    setNumberOfLines(0);
    m_textSelectable = true;
    const QFont hotFont = STTweetText::defaultFont();
    m_attributesText.foregroundColor = textColor();
    m_attributesText.font = labelFont();
    m_attributesHandle = { hotFont, QColor(Qt::red), {}, {}, false };
    m_attributesHashtag = { hotFont, QColor::fromRgbF(0.2f, 0.2f, 1.0f), {}, {}, false };
    m_attributesLink = { hotFont, QColor::fromRgbF(129 / 255.0f, 171 / 255.0f, 193 / 255.0f), {}, {}, false };
    // This setter starts a pass, but during construction the text is still null and the pass ends
    // at once.
    setValidProtocols({ QStringLiteral("http"), QStringLiteral("https") });
}

ui::TextAttributes STTweetLabel::completedWithLabel(ui::TextAttributes attributes) const
{
    if (!attributes.font)
        attributes.font = font();
    if (!attributes.foregroundColor)
        attributes.foregroundColor = textColor();
    return attributes;
}

void STTweetLabel::setText(const QString &text)
{
    m_cleanText = text;
    // An attributed text left from before would win over the new plain one in updateText().
    m_cleanAttributedText.reset();
    determineHotWords();
}

void STTweetLabel::setAttributedText(const ui::AttributedString &text)
{
    m_cleanText = text.string();
    m_cleanAttributedText = text;
    determineHotWords();
}

void STTweetLabel::setValidProtocols(const QStringList &protocols)
{
    m_validProtocols = protocols;
    determineHotWords();
}

void STTweetLabel::setAttributes(const ui::TextAttributes &attributes)
{
    m_attributesText = completedWithLabel(attributes);
    determineHotWords();
}

void STTweetLabel::setAttributes(const ui::TextAttributes &attributes, int hotWord)
{
    ui::TextAttributes *slot
        = STTweetText::attributesSlot(hotWord, m_attributesHandle, m_attributesHashtag, m_attributesLink);
    // An unknown kind has no slot: nothing is stored, though the pass below still runs.
    if (slot)
        *slot = completedWithLabel(attributes);
    determineHotWords();
}

std::optional<ui::TextAttributes> STTweetLabel::attributesForHotWord(int hotWord) const
{
    const ui::TextAttributes *slot
        = STTweetText::attributesSlot(hotWord, m_attributesHandle, m_attributesHashtag, m_attributesLink);
    return slot ? std::optional<ui::TextAttributes>(*slot) : std::nullopt;
}

void STTweetLabel::setTextColor(const QColor &color)
{
    // The qualified call reaches the base label; unqualified, it would call this method again.
    ui::Label::setTextColor(color);
    m_attributesText.foregroundColor = color;
    // This replaces a font given earlier to setAttributes() for the plain text.
    m_attributesText.font = labelFont();
}

void STTweetLabel::determineHotWords()
{
    // A null text stops the pass and leaves the shown text and the ranges as they are; an empty
    // text that is not null goes through.
    if (m_cleanText.isNull())
        return;
    if (!m_labelMode)
        m_rangesOfHotWords = HotWordScanner::scanHotWords(m_cleanText, m_validProtocols);
    updateText();
}

void STTweetLabel::updateText()
{
    // The colours go onto a copy, so those of one pass do not stay in the stored source for the
    // next.
    ui::AttributedString shown = m_cleanAttributedText ? *m_cleanAttributedText
                                                       : ui::AttributedString(m_cleanText, m_attributesText);
    STTweetText::applyHotWords(
        shown, m_rangesOfHotWords, m_attributesHandle, m_attributesHashtag, m_attributesLink);
    setFont(labelFont());
    // The base setters are named in full: this class's own would store the text and start another
    // pass, without end.
    if (m_cleanAttributedText || !m_rangesOfHotWords.isEmpty())
        ui::Label::setAttributedText(shown);
    else
        ui::Label::setText(m_cleanText);
}

QSizeF STTweetLabel::suggestedFrameSizeToFitEntireStringConstraintedToWidth(qreal width) const
{
    if (m_cleanText.isEmpty())
        return { 0, 0 };
    return sizeThatFits(QSizeF(width, std::numeric_limits<qreal>::max()));
}

void STTweetLabel::setDetectionBlock(DetectionBlock block)
{
    m_detectionBlock = std::move(block);
    // An empty block turns off the touches that setupLabel() had turned on.
    setUserInteractionEnabled(bool(m_detectionBlock));
}

bool STTweetLabel::tapAtPoint(const QPointF &point)
{
    const int index = charIndexAtLocation(point);
    if (index == kNoCharacter)
        return false;
    for (const HotWordRecord &r : std::as_const(m_rangesOfHotWords)) {
        // Ranges are half-open: location 4 with length 5 covers the indexes 4 to 8.
        if (index >= r.location && index < r.location + r.length) {
            if (m_detectionBlock)
                m_detectionBlock(
                    r.hotWord, m_cleanText.mid(r.location, r.length), r.protocol, r.location, r.length);
            return true;
        }
    }
    return false;
}

void STTweetLabel::copy(void *)
{
    ui::Pasteboard::generalPasteboard()->setString(m_cleanText.mid(m_selectionLocation, m_selectionLength));
}
