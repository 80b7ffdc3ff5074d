#pragma once
// What a comment typed into the note line's inline field becomes: the note's title, or a comment
// item that is plain ("TextNote") or rich ("HtmlNote" with its HTML document, its RTF and a zero
// size, measured when the item is first rendered). A comment is rich when some run differs from
// the field's own look (bold, italic, another size, underline, strike-through, kerning, another
// colour) and it holds more than hashtags.
// Thread contract: reentrant (the rich form needs a QGuiApplication for its QTextDocument).
#include "platform/uikit/AttributedString.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariantMap>

class InlineComment
{
public:
    // The text as it is stored: each line separator (Shift+Return) a "\n", and each unpaired
    // surrogate U+FFFD, so the store always gets valid UTF-8.
    static QString storedText(const QString &text);
    // Whether a run of `text` differs from the field's `font` and `color`.
    static bool isStyled(const ui::AttributedString &text, const QFont &font, const QColor &color);
    // The title a text gives: line breaks and "#" removed, trimmed, cut to NoteTextEdit::kMaxTitleLength.
    static QString titleFrom(const QString &text);
    // A web address never becomes a title.
    static bool mayBeTitle(const QString &title);
    // Whether a styled text of hashtags alone stays a plain comment (the note line's field) or is
    // rich like any other styled text (text typed into an outline row).
    enum class HashtagRule { PlainWhenOnlyHashtags, None };
    // The comment item of the field's content; `author` is left out when empty.
    static QVariantMap commentItem(const ui::AttributedString &text, const QFont &font, const QColor &color,
        const QString &author, HashtagRule rule = HashtagRule::PlainWhenOnlyHashtags);
};
