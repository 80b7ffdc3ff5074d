#pragma once
// A label that shows hashtags, handles and web links in their own colours. Every change of the
// text or of a setting that shapes it rescans the text (STTweetText's scan) and rebuilds the shown
// rich text. Taps on hot words are never reported (the character hit test finds no character), so
// callers keep their own tap handling; Copy puts the (always empty) selection on the pasteboard.
// Thread contract: main thread only.
#include "base/views/CvUILabel.h"
#include "base/views/STTweetText.h"

#include <QStringList>
#include <functional>
#include <optional>

class STTweetLabel : public CvUILabel
{
public:
    using DetectionBlock = std::function<void(
        int hotWord, const QString &string, const QString &protocol, int location, int length)>;
    static constexpr int kNoCharacter = -1;

    explicit STTweetLabel(const QRectF &frame = {}, bool labelMode = false);

    void setText(const QString &text);
    void setAttributedText(const ui::AttributedString &text);
    // The text as set (the plain string of an attributed source).
    const QString &text() const { return m_cleanText; }
    void setValidProtocols(const QStringList &protocols);
    const QStringList &validProtocols() const { return m_validProtocols; }
    // Missing font and colour are filled from the label's own, then the text is rescanned.
    void setAttributes(const ui::TextAttributes &attributes);
    void setAttributes(const ui::TextAttributes &attributes, int hotWord);
    const ui::TextAttributes &attributes() const { return m_attributesText; }
    std::optional<ui::TextAttributes> attributesForHotWord(int hotWord) const;
    const QList<HotWordRecord> &hotWordsList() const { return m_rangesOfHotWords; }

    // Sets the label's colour and the plain-text attributes; the shown text changes at the next
    // text or setting change.
    void setTextColor(const QColor &color);
    void setTextAlignment(ui::TextAlignment alignment) { ui::Label::setTextAlignment(alignment); }

    QSizeF suggestedFrameSizeToFitEntireStringConstraintedToWidth(qreal width) const;

    void setDetectionBlock(DetectionBlock block);
    // What a tap on a hot word calls (empty when nothing was set).
    const DetectionBlock &detectionBlock() const { return m_detectionBlock; }
    // Whether a tap at the point (label coordinates) hit a hot word; calls the block when it did.
    bool tapAtPoint(const QPointF &point);
    int charIndexAtLocation(const QPointF &point) const { return kNoCharacter; }
    bool textSelectable() const { return m_textSelectable; }
    void setTextSelectable(bool on) { m_textSelectable = on; }

    bool canBecomeFirstResponder() const override { return true; }
    void copy(void *sender) override;

protected:
    bool handlesStandardAction(const ui::Action &action) const override
    {
        return action == ui::actions::kCopy;
    }

private:
    void setupLabel();
    void determineHotWords();
    void updateText();
    ui::TextAttributes completedWithLabel(ui::TextAttributes attributes) const;
    QFont labelFont() const;

    QString m_cleanText;
    std::optional<ui::AttributedString> m_cleanAttributedText;
    bool m_labelMode = false;
    QList<HotWordRecord> m_rangesOfHotWords;
    ui::TextAttributes m_attributesText;
    ui::TextAttributes m_attributesHandle;
    ui::TextAttributes m_attributesHashtag;
    ui::TextAttributes m_attributesLink;
    QStringList m_validProtocols;
    bool m_textSelectable = true;
    DetectionBlock m_detectionBlock;
    int m_selectionLocation = 0;
    int m_selectionLength = 0;
};
