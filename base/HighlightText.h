#pragma once
// Emphasis markup of excerpt texts: a passage wrapped in double asterisks ("**like this**") is
// emphasised. An emphasis is two asterisks not preceded by an asterisk, then a character that is
// not a blank, tab or asterisk, then as few characters as possible (line breaks included) ending
// with such a character, then two asterisks not followed by an asterisk — the language of
//   (?<!\*)\*{2}(?=[^ \t*])([\s\S]+?)(?<=[^ \t*])\*{2}(?!\*)
// taken left to right without overlaps. So "** a**", "**a **" and "***a***" hold none and
// "**a** and **b**" holds two.
//
// The scan is hand-written and linear: the pattern run by a backtracking engine restarts its lazy
// run at every opener and is quadratic on texts with many unclosed "**".
//
// The styled form (bold runs in a font) is built by the views from emphasisRuns().
// Thread contract: reentrant, no state.
#include <QList>
#include <QString>

class HighlightText
{
public:
    // One emphasis: its whole span (markers included) and its inner text, in UTF-16 units.
    struct Emphasis
    {
        qsizetype start = 0;
        qsizetype length = 0;
        qsizetype innerStart() const { return start + 2; }
        qsizetype innerLength() const { return length - 4; }
        bool operator==(const Emphasis &) const = default;
    };
    static QList<Emphasis> emphases(const QString &text);

    // Every emphasis replaced by its inner text; a text without "**" comes back unchanged.
    static QString highlight_text_plain(const QString &text);
    // Escaped for HTML (the 32 HTML 4.01 special characters by their named entities, the
    // apostrophe as "&apos;"), each emphasis as "<strong>inner</strong>"; with `mask` the inner text
    // becomes min(its escaped length, 5) underscores.
    static QString highlight_text_html(const QString &text, bool mask = false);

    // The text trimmed at both ends with emphases replaced by their inner text, and the ranges the
    // inner texts now occupy (start, length), in text order. No ranges: no emphasis (the styled
    // form is then the plain trimmed text).
    struct Stripped
    {
        QString text;
        QList<std::pair<qsizetype, qsizetype>> runs;
    };
    static Stripped emphasisRuns(const QString &text);
    // The index in `text` of the character shown at `shownIndex` in its styled form, which shows
    // each emphasis without its two markers of two characters.
    static int storedIndexOfShown(const QString &text, int shownIndex);

    static QString escapeHtml(const QString &text);
};
