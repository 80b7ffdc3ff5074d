/*
 * Decides whether typed text stays plain or keeps its styling, and builds the map for the comment
 * item. commentItem() repairs the text first, then compares its runs with the field's look, and
 * only for a styled result fills a QTextDocument from which both HTML and RTF are written.
 */
#include "notes/comments/InlineComment.h"

#include "base/Utf16Text.h"
#include "model/CvBookNote.h"
#include "model/NoteTextEdit.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/uikit/TextFormats.h"

#include <QRegularExpression>
#include <QSizeF>
#include <QTextDocument>

namespace {
constexpr QChar kLineSeparator(0x2028);

ui::AttributedString cleaned(const ui::AttributedString &text)
{
    // Each unpaired surrogate is replaced by one U+FFFD, unit for unit, so the run offsets of the
    // old text still fit the new one.
    ui::AttributedString out(Utf16Text::withoutLoneSurrogates(text.string()));
    for (const ui::AttributedString::Run &run : text.runs())
        out.setAttributes(run.attributes, run.start, run.length);
    return out;
}

// A run without its own colour or font counts as having the field's. Bold and italic count by
// themselves, not against `font`, and a different family at the same size is not a style.
bool runStyled(const ui::TextAttributes &a, const QFont &font, const QColor &color)
{
    if (a.underline || a.strikethrough || a.kern != 0)
        return true;
    if (a.foregroundColor && *a.foregroundColor != color)
        return true;
    if (!a.font)
        return false;
    return a.font->bold() || a.font->italic() || a.font->pointSizeF() != font.pointSizeF();
}
} // namespace

QString InlineComment::storedText(const QString &text)
{
    QString out = Utf16Text::withoutLoneSurrogates(text);
    out.replace(kLineSeparator, QLatin1Char('\n'));
    return out;
}

bool InlineComment::isStyled(const ui::AttributedString &text, const QFont &font, const QColor &color)
{
    for (const ui::AttributedString::Run &run : text.runs()) {
        if (runStyled(run.attributes, font, color))
            return true;
    }
    return false;
}

QString InlineComment::titleFrom(const QString &text)
{
    QString title = text;
    // Line breaks leave no space behind: "Chapter\n#one" becomes "Chapterone".
    title.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    title = title.trimmed();
    title.remove(QLatin1Char('#'));
    return Utf16Text::left(title, NoteTextEdit::kMaxTitleLength);
}

bool InlineComment::mayBeTitle(const QString &title)
{
    return !title.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !title.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QVariantMap InlineComment::commentItem(const ui::AttributedString &typed, const QFont &font,
    const QColor &color, const QString &author, HashtagRule rule)
{
    const ui::AttributedString text = cleaned(typed);
    const QString plain = storedText(text.string());
    bool styled = isStyled(text, font, color);
    if (styled && rule == HashtagRule::PlainWhenOnlyHashtags) {
        // Hashtags alone carry no style worth keeping.
        static const QRegularExpression hashtag(QStringLiteral("#\\S+\\s*"));
        styled = !QString(plain).remove(hashtag).trimmed().isEmpty();
    }
    QVariantMap item { { QStringLiteral("text"), plain },
        { QStringLiteral("type"), styled ? CvBookNote::kHtmlNote : CvBookNote::kTextNote } };
    if (styled) {
        QTextDocument document;
        ui::TextFormats::fill(document, text, font, color);
        item.insert(QStringLiteral("html"), document.toHtml());
        item.insert(QStringLiteral("htmlSize"), QSizeF(0, 0));
        // When the writer gives no bytes the key is left out, not stored empty.
        if (const QByteArray rtf = rtf::RtfWriter::write(document); !rtf.isEmpty())
            item.insert(QStringLiteral("rtf"), rtf);
    }
    if (!author.isEmpty())
        item.insert(QStringLiteral("author"), author);
    return item;
}
