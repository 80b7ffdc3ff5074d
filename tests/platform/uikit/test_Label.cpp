// Label sizing, truncation, shrinking, and text that stays text in a PDF.
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

using namespace ui;

TEST(Label, SizeThatFits)
{
    Label label;
    EXPECT_EQ(label.sizeThatFits({ 100, 0 }), QSizeF(0, 0)) << "no text, no size";
    label.setText("one two three four five six seven eight nine ten");
    label.setNumberOfLines(0);
    // A width of 0 sets no limit, so this is the text on a single line, the height that the
    // wrapped text must exceed.
    const QSizeF oneLine = label.sizeThatFits({ 0, 0 });
    const QSizeF wrapped = label.sizeThatFits({ 100, 0 });
    EXPECT_LE(wrapped.width(), 100);
    EXPECT_GT(wrapped.height(), oneLine.height());
    label.setNumberOfLines(2);
    const QSizeF two = label.sizeThatFits({ 100, 0 });
    EXPECT_LT(two.height(), wrapped.height()) << "the line limit caps the height";
    // The sum is rounded up, not each line: a font height of 14.2 gives 28.4 and so 29, where
    // rounding per line would give 30.
    EXPECT_EQ(two.height(), std::ceil(2 * QFontMetricsF(label.font()).height()) + 0);
}

TEST(Label, TruncationAndShrinking)
{
    struct Case
    {
        const char *why;
        int lines;
        qreal width;
        bool shrink;
        bool truncated;
    };
    const Case cases[] = {
        { "a long line in a narrow label is cut", 1, 60, false, true },
        { "a wide label shows it all", 1, 2000, false, false },
        { "shrinking without a floor makes it fit", 1, 60, true, false },
        { "wrapping into enough lines shows it all", 0, 120, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Label label;
        label.setText("a sentence that is rather long for its label");
        label.setNumberOfLines(c.lines);
        label.setAdjustsFontSizeToFitWidth(c.shrink);
        // The height of 400 leaves ample room, so the outcome hangs on the width, the line limit
        // and the shrinking.
        EXPECT_EQ(label.isTruncated({ c.width, 400 }), c.truncated);
    }
    Label floor;
    floor.setText("a sentence that is rather long for its label");
    floor.setAdjustsFontSizeToFitWidth(true);
    floor.setMinimumScaleFactor(0.9);
    // The same text at width 60 fitted above by shrinking freely. It needs a scale below 0.9, so
    // here the scale stops at the minimum and the text is still cut.
    EXPECT_DOUBLE_EQ(floor.fontScaleForWidth(60), 0.9);
    EXPECT_TRUE(floor.isTruncated({ 60, 400 })) << "the floor stops the shrinking";
}

TEST(Label, FontsByNameFallBackToTheSystemFont)
{
    EXPECT_FALSE(Font::fontWithName("NoSuchFontFamily-Bold", 12).has_value());
    EXPECT_EQ(Font::fontWithNameOrSystem("NoSuchFontFamily", 12), Font::systemFont(12));
    // The family is taken from the system font, so the test needs no particular font name to be
    // installed.
    const QString family = Font::systemFont(12).family();
    const auto f = Font::fontWithName(family + "-Bold", 12);
    ASSERT_TRUE(f.has_value()) << "an installed family is found by name";
    EXPECT_EQ(f->weight(), QFont::Bold);
}

TEST(Label, DrawsRealTextIntoAPdf)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // Writer and painter end with this block, painter first, which completes the document.
        // Reading the buffer earlier would find an unfinished PDF.
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        QPainter painter(&writer);
        Label label(QRectF(0, 0, 400, 40));
        label.setText("Findable words");
        label.drawRect(painter, label.bounds());
    }
    // Text drawn as text embeds a font; a rasterised label would be an image instead.
    EXPECT_TRUE(buffer.data().contains("/Font"));
    EXPECT_FALSE(buffer.data().contains("/Subtype /Image"));
}

TEST(Label, MeasuringAgainAtAWidthReusesItsLayout)
{
    Label label;
    label.setNumberOfLines(0);
    label.setText("a row of text long enough to wrap at the narrow width");
    // Only differences from this count are checked, since setting up the label may already have
    // made layouts.
    const int start = label.layoutsMade();
    const QSizeF narrow = label.sizeThatFits({ 80, 0 });
    const QSizeF wide = label.sizeThatFits({ 400, 0 });
    EXPECT_EQ(label.layoutsMade(), start + 2);
    // The two widths alternate on purpose. A label that kept only its latest layout would make ten
    // more here.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(label.sizeThatFits({ 80, 0 }), narrow);
        EXPECT_EQ(label.sizeThatFits({ 400, 0 }), wide);
    }
    EXPECT_EQ(label.layoutsMade(), start + 2) << "widths laid out before are not laid out again";
    // New text must drop the kept layouts: width 400 was measured before, and its old answer would
    // be wrong now. One new measure adds one layout, hence start + 3.
    label.setText("short");
    EXPECT_LT(label.sizeThatFits({ 400, 0 }).width(), wide.width()) << "new text is measured anew";
    EXPECT_EQ(label.layoutsMade(), start + 3);
}
