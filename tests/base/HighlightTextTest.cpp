// Emphasis markup of excerpt texts, and the scan that finds it.
#include "base/HighlightText.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

#include "support/QtPrinters.h"

// Runs each text through three outputs: markers removed, markers turned into strong elements, and
// the same HTML with the emphasised words masked. Where no valid pair of markers is found, the
// asterisks must survive in all three.
TEST(HighlightText, PlainAndHtmlForms)
{
    struct Case
    {
        const char *why;
        QString text;
        QString plain;
        QString html;
        // Expected HTML when the second argument is true; text outside the emphasis stays
        // readable.
        QString masked;
    };
    const Case cases[] = {
        { "one emphasis", "The **cell** wall", "The cell wall", "The <strong>cell</strong> wall",
            "The <strong>____</strong> wall" },
        { "two emphases", "**a** and **b**", "a and b", "<strong>a</strong> and <strong>b</strong>",
            "<strong>_</strong> and <strong>_</strong>" },
        { "blanks inside the markers are no emphasis", "a ** b ** c", "a ** b ** c", "a ** b ** c",
            "a ** b ** c" },
        { "a blank after the opener", "** a**", "** a**", "** a**", "** a**" },
        { "a blank before the closer", "**a **", "**a **", "**a **", "**a **" },
        { "a third asterisk touches each marker", "***a***", "***a***", "***a***", "***a***" },
        { "an emphasis needs an inner character", "****", "****", "****", "****" },
        { "a line break inside stays one emphasis", "**a\nb**", "a\nb", "<strong>a\nb</strong>",
            "<strong>___</strong>" },
        { "a mask shows at most five underscores", "**abcdefghijkl**", "abcdefghijkl",
            "<strong>abcdefghijkl</strong>", "<strong>_____</strong>" },
        { "escaping comes first; the mask counts escaped characters", "**a&b**", "a&b",
            "<strong>a&amp;b</strong>", "<strong>_____</strong>" },
        { "quotes, apostrophes and typographic characters by name",
            QStringLiteral(u"\"x\" 'y' \u2013 \u20ac <"), QStringLiteral(u"\"x\" 'y' \u2013 \u20ac <"),
            "&quot;x&quot; &apos;y&apos; &ndash; &euro; &lt;",
            "&quot;x&quot; &apos;y&apos; &ndash; &euro; &lt;" },
        { "other characters stay as they are", QStringLiteral(u"é ü 日本"), QStringLiteral(u"é ü 日本"),
            QStringLiteral(u"é ü 日本"), QStringLiteral(u"é ü 日本") },
        { "the nearest closer ends the emphasis", "**a**b**", "ab**", "<strong>a</strong>b**",
            "<strong>_</strong>b**" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(HighlightText::highlight_text_plain(c.text), c.plain);
        EXPECT_EQ(HighlightText::highlight_text_html(c.text), c.html);
        // The mask has one underscore per character up to five: cell gives four, while a&b has
        // become the seven characters a&amp;b by then and gives five.
        EXPECT_EQ(HighlightText::highlight_text_html(c.text, true), c.masked);
    }
}

TEST(HighlightText, StyledRunsAreTrimmedAndPlacedInTheStrippedText)
{
    // In the raw text y stands at 6. Two leading blanks and two asterisks before it disappear,
    // which leaves 2; zz moves from 16 to 8, after two blanks and six asterisks.
    const HighlightText::Stripped s = HighlightText::emphasisRuns(QStringLiteral("  x **y** and **zz**  "));
    EXPECT_EQ(s.text, "x y and zz");
    // The runs are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(s.runs.size(), 2);
    // Each pair is start and length, counted in the trimmed text without markers.
    EXPECT_EQ(s.runs[0], std::make_pair(qsizetype(2), qsizetype(1)));
    EXPECT_EQ(s.runs[1], std::make_pair(qsizetype(8), qsizetype(2)));
    const HighlightText::Stripped none = HighlightText::emphasisRuns(QStringLiteral("  x y  "));
    EXPECT_EQ(none.text, "x y");
    EXPECT_TRUE(none.runs.isEmpty()) << "no markup: the plain trimmed text";
}

// The hand-written scan must find exactly what the markup's regular expression finds.
TEST(HighlightText, ScanAgreesWithThePattern)
{
    // The outer lookarounds refuse a third asterisk, the inner ones a blank, tab or asterisk next
    // to a marker; a line break may touch it. [\s\S] lets an emphasis cross lines, and the lazy +?
    // stops at the nearest closer.
    const QRegularExpression pattern(
        QStringLiteral(R"((?<!\*)\*{2}(?=[^ \t*])([\s\S]+?)(?<=[^ \t*])\*{2}(?!\*))"),
        QRegularExpression::CaseInsensitiveOption);
    // Three of the eight characters are asterisks, so markers, and runs too long to be markers,
    // turn up often in short texts.
    const QString alphabet = QStringLiteral("**ab \t\n*");
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator rng(42);
    for (int round = 0; round < 5000; ++round) {
        QString text;
        // Lengths run from 0 to 15, so the empty text is covered too.
        const int length = int(rng.bounded(16));
        for (int i = 0; i < length; ++i)
            text += alphabet[int(rng.bounded(int(alphabet.size())))];
        QList<HighlightText::Emphasis> want;
        auto it = pattern.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            // Start and length of the whole match, markers included; emphases must report the same
            // span.
            want.append({ m.capturedStart(), m.capturedLength() });
        }
        // The texts are random, so the failing one has to be printed with the mismatch.
        SCOPED_TRACE(text.toStdString());
        ASSERT_EQ(HighlightText::emphases(text), want);
    }
}

// Many unclosed openers: a backtracking run of the pattern is quadratic here; the scan is linear.
// (A hang would be caught by the test timeout, not by a clock here.)
TEST(HighlightText, UnclosedOpenersScanInOnePass)
{
    // 800000 characters in which each marker after the first follows a blank and so cannot close
    // an emphasis.
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("**a ");
    EXPECT_TRUE(HighlightText::emphases(text).isEmpty());
    // The text ends in a blank, so this also shows that the plain form is not trimmed, unlike the
    // result of emphasisRuns.
    EXPECT_EQ(HighlightText::highlight_text_plain(text), text);
}
