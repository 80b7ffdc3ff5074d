#pragma once
// The hot-word parser: finds the hashtags ("#word"), handles ("@word") and web links of a plain
// text (HotWordScanner) and builds rich text in which each kind carries its own attributes.
// Short-lived: a caller makes one, sets its attributes, then its text, and reads the list.
// Thread contract: an instance belongs to the thread that made it; the static helpers are
// reentrant and run on any thread.
#include "base/HotWordScanner.h"
#include "platform/uikit/AttributedString.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class STTweetText
{
public:
    STTweetText();

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    const QString &cleanText() const { return m_cleanText; }
    void setCleanText(const QString &text) { m_cleanText = text; }

    void setValidProtocols(const QStringList &protocols);
    const QStringList &validProtocols() const { return m_validProtocols; }

    // Complete the dictionary (font, colour) and store it, then detect again.
    void setAttributes(const ui::TextAttributes &attributes);
    void setAttributes(const ui::TextAttributes &attributes, int hotWord);
    std::optional<ui::TextAttributes> attributesForHotWord(int hotWord) const;

    const ui::TextAttributes &attributesText() const { return m_attributesText; }
    void setAttributesText(const ui::TextAttributes &a) { m_attributesText = a; }
    const ui::TextAttributes &attributesHandle() const { return m_attributesHandle; }
    void setAttributesHandle(const ui::TextAttributes &a) { m_attributesHandle = a; }
    const ui::TextAttributes &attributesHashtag() const { return m_attributesHashtag; }
    void setAttributesHashtag(const ui::TextAttributes &a) { m_attributesHashtag = a; }
    const ui::TextAttributes &attributesLink() const { return m_attributesLink; }
    void setAttributesLink(const ui::TextAttributes &a) { m_attributesLink = a; }

    const QList<HotWordRecord> &hotWordsList() const { return m_rangesOfHotWords; }
    const QList<HotWordRecord> &rangesOfHotWords() const { return m_rangesOfHotWords; }
    void setRangesOfHotWords(const QList<HotWordRecord> &list) { m_rangesOfHotWords = list; }

    ui::AttributedString getAttributedString() const;

    // --- Shared with the hot-word label (the scan itself is HotWordScanner's) ---
    // "HelveticaNeue" 14, or the system font 14 where it is not installed.
    static QFont defaultFont();
    // Adds the default font and black where the dictionary has none.
    static ui::TextAttributes completed(ui::TextAttributes attributes);
    // The one of three per-kind attributes that a hot-word kind selects; null for any other kind.
    template <typename Attributes>
    static Attributes *attributesSlot(int hotWord, Attributes &handle, Attributes &hashtag, Attributes &link)
    {
        switch (hotWord) {
        case HotWordHandle:
            return &handle;
        case HotWordHashtag:
            return &hashtag;
        case HotWordLink:
            return &link;
        default:
            return nullptr;
        }
    }
    // Replaces the attributes of each record's range by those of its kind, in list order.
    static void applyHotWords(ui::AttributedString &text, const QList<HotWordRecord> &records,
        const ui::TextAttributes &handle, const ui::TextAttributes &hashtag, const ui::TextAttributes &link);

private:
    void determineHotWords();

    QString m_text;
    QList<HotWordRecord> m_rangesOfHotWords;
    QString m_cleanText;
    QStringList m_validProtocols;
    ui::TextAttributes m_attributesText;
    ui::TextAttributes m_attributesHandle;
    ui::TextAttributes m_attributesHashtag;
    ui::TextAttributes m_attributesLink;
};
