// Content streams cut at marker fills: each piece draws what lay between its markers, with the
// state in force where it starts, balanced; streams the cut cannot follow give nothing.
#include "platform/pdfkit/PdfContentSplitter.h"

#include <gtest/gtest.h>

using pdfkit::PdfContentSplitter;

namespace {

// The rectangle lies far outside ordinary page coordinates and its sides are unequal, so no
// drawing in these tests can be taken for a marker.
const QRectF kMarker(-23456, -21234, 37, 41);
// Spells the same four numbers as kMarker, in the x y w h order of "re"; change both together. The
// trailing newline keeps Q apart from the token that follows when test strings are joined.
const QByteArray kMarkerFill = "q /CSp cs 0 0 0 scn -23456 -21234 37 41 re f Q\n";

int count(const QByteArray &text, const QByteArray &word)
{
    // Compares whole tokens, after simplified() has turned line breaks into spaces, so "q\nq Q"
    // holds two "q" and the q of a longer word does not count.
    int n = 0;
    for (const QByteArray &token : text.simplified().split(' '))
        n += token == word;
    return n;
}

} // namespace

TEST(PdfContentSplitter, PiecesCarryTheStateInForceAndStayBalanced)
{
    // When the marker comes, the first q is still open and the red fill's q is already closed. The
    // second piece must therefore reopen one level and repeat the clip in it, but not the red
    // colour.
    const QByteArray content = "/GSa gs 1 0 0 -1 0 100 cm\n"
                               "q 0 0 50 50 re W n\n"
                               "q 1 0 0 rg 0 0 5 5 re f Q\n"
        + kMarkerFill
        + "q 0 1 0 rg 1 1 2 2 re f Q\n"
          "Q\n";
    const auto pieces = PdfContentSplitter(kMarker).split(content);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), 2u);
    const QByteArray &first = (*pieces)[0].content;
    const QByteArray &second = (*pieces)[1].content;
    struct Case
    {
        const char *why;
        bool holds;
    } cases[] = {
        { "the first piece paints its own fill", first.contains("0 0 5 5 re") },
        { "and not the next one's", !second.contains("0 0 5 5 re") && !first.contains("1 1 2 2 re") },
        { "no marker is left", !first.contains("-23456") && !second.contains("-23456") },
        { "the second starts in the page's state", second.startsWith("/GSa gs\n1 0 0 -1 0 100 cm\nq\n") },
        { "inside the clip set before the marker", second.contains("0 0 50 50 re\nW\nn\n") },
        { "balanced", count(first, "q") == count(first, "Q") && count(second, "q") == count(second, "Q") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(c.holds) << first.toStdString() << "----\n" << second.toStdString();
    }
    EXPECT_TRUE((*pieces)[0].paints);
    EXPECT_TRUE((*pieces)[1].paints);
}

TEST(PdfContentSplitter, PiecesThatPaintNothingSaySoAndDropTheirEmptyLevels)
{
    // Two markers make three pieces. The matrix set in the first must reappear in the second
    // although neither paints.
    const QByteArray content = "1 0 0 -1 0 100 cm q Q\n" + kMarkerFill + "q 0 0 1 rg 2 w Q\n" + kMarkerFill
        + "BT /F1 9 Tf 10 10 Td <0001> Tj ET\n";
    const auto pieces = PdfContentSplitter(kMarker).split(content);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), 3u);
    EXPECT_FALSE((*pieces)[0].paints);
    EXPECT_FALSE((*pieces)[1].paints) << "colours and line widths alone paint nothing";
    EXPECT_EQ((*pieces)[1].content.simplified(), QByteArray("1 0 0 -1 0 100 cm"))
        << "a saved level that keeps nothing is taken out";
    EXPECT_TRUE((*pieces)[2].paints) << "text shows";
}

TEST(PdfContentSplitter, StreamsItCannotFollowGiveNothing)
{
    struct Case
    {
        const char *why;
        // Only one of these streams holds the marker's rectangle, so the refusal has to come from
        // the operators themselves, whether or not there is anything to cut.
        QByteArray content;
    } cases[] = {
        { "an inline image's bytes are not tokens", "q BI /W 1 /H 1 /BPC 8 /CS /G ID x EI Q" },
        { "marked content could span a cut", "/OC /L1 BDC 0 0 1 1 re f EMC" },
        { "a restore without a save", "Q 0 0 1 1 re f" },
        { "a marker's rectangle stroked, not filled", "-23456 -21234 37 41 re S" },
        { "an unterminated string", "BT (abc Tj ET" },
        { "a text operator outside a text object", "(abc) Tj" },
        { "an operator the cut does not know", "0 0 1 1 re f d0" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(PdfContentSplitter(kMarker).split(c.content).has_value());
    }
}
