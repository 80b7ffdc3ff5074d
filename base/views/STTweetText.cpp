/*
 * Scans a plain text into hot-word records and, on request, lays each kind's attributes over the
 * base ones. Some setters detect again and so replace the records, while those for the clean text,
 * the ranges and the single attribute members only store. getAttributedString() works from what is
 * stored at that moment, so the records must belong to the current clean text.
 */
#include "base/views/STTweetText.h"

#include "platform/uikit/Font.h"

// The three copies rely on m_attributesText being declared before them, since members are
// initialised in declaration order.
STTweetText::STTweetText()
    : m_validProtocols { QStringLiteral("http"), QStringLiteral("https") }
    , m_attributesText(completed({}))
    , m_attributesHandle(m_attributesText)
    , m_attributesHashtag(m_attributesText)
    , m_attributesLink(m_attributesText)
{
}

QFont STTweetText::defaultFont()
{
    return ui::Font::fontWithNameOrSystem(QStringLiteral("HelveticaNeue"), 14);
}

ui::TextAttributes STTweetText::completed(ui::TextAttributes attributes)
{
    if (!attributes.font)
        attributes.font = defaultFont();
    if (!attributes.foregroundColor)
        attributes.foregroundColor = QColor(Qt::black);
    return attributes;
}

void STTweetText::applyHotWords(ui::AttributedString &text, const QList<HotWordRecord> &records,
    const ui::TextAttributes &handle, const ui::TextAttributes &hashtag, const ui::TextAttributes &link)
{
    for (const HotWordRecord &r : records) {
        // A kind other than handle or hashtag takes the link's attributes. Where ranges overlap,
        // the later record wins.
        const ui::TextAttributes &a
            = r.hotWord == HotWordHandle ? handle : (r.hotWord == HotWordHashtag ? hashtag : link);
        text.setAttributes(a, r.location, r.length);
    }
}

void STTweetText::setText(const QString &text)
{
    m_text = text;
    m_cleanText = text;
    determineHotWords();
}

void STTweetText::setValidProtocols(const QStringList &protocols)
{
    m_validProtocols = protocols;
    determineHotWords();
}

void STTweetText::setAttributes(const ui::TextAttributes &attributes)
{
    m_attributesText = completed(attributes);
    determineHotWords();
}

void STTweetText::setAttributes(const ui::TextAttributes &attributes, int hotWord)
{
    if (ui::TextAttributes *slot
        = attributesSlot(hotWord, m_attributesHandle, m_attributesHashtag, m_attributesLink))
        *slot = completed(attributes);
    determineHotWords();
}

std::optional<ui::TextAttributes> STTweetText::attributesForHotWord(int hotWord) const
{
    const ui::TextAttributes *slot
        = attributesSlot(hotWord, m_attributesHandle, m_attributesHashtag, m_attributesLink);
    return slot ? std::optional<ui::TextAttributes>(*slot) : std::nullopt;
}

void STTweetText::determineHotWords()
{
    // A null text keeps the old records; with any other text the scan overwrites records given
    // through setRangesOfHotWords().
    if (m_cleanText.isNull())
        return;
    m_rangesOfHotWords = HotWordScanner::scanHotWords(m_cleanText, m_validProtocols);
}

ui::AttributedString STTweetText::getAttributedString() const
{
    ui::AttributedString out(m_cleanText, m_attributesText);
    applyHotWords(out, m_rangesOfHotWords, m_attributesHandle, m_attributesHashtag, m_attributesLink);
    return out;
}
