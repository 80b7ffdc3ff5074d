// Highlight styles: parsing the style string, the colour table under the theme, and the three
// generated style sheets.
#include "model/HighlightStyle.h"
#include "base/InterfaceTheme.h"
#include "model/CvBookNote.h"
#include "platform/foundation/UserDefaults.h"

#include "ModelTestSupport.h"

namespace {

class HighlightStyleTest : public modeltest::StoreTest
{
protected:
    // The theme is a stored default, so it is unset here; a theme left on Sepia or Gray would
    // change the colours that the next test expects.
    void TearDown() override
    {
        setTheme(QVariant());
        modeltest::StoreTest::TearDown();
    }
    static void setTheme(const QVariant &name)
    {
        fnd::UserDefaults::standardUserDefaults().setObject(name, InterfaceTheme::kThemeKey);
    }
    // The id comes from m_count, so one test can hold several styled notes. An invalid QVariant
    // makes a note without a style.
    std::shared_ptr<CvBookNote> styled(const QVariant &style)
    {
        auto n = store::recordCast<CvBookNote>(
            insert("BookNote", { { "noteid", QStringLiteral("N%1").arg(++m_count) } }));
        n->setValue("highlight_style", style);
        return n;
    }
    int m_count = 0;
};

} // namespace

TEST_F(HighlightStyleTest, StyleStrings)
{
    struct Case
    {
        const char *why;
        QVariant style;
        int color, fill;
    };
    // The last character is the colour as a hex digit, c being 12 and f 15, and a character
    // between prefix and colour is the fill. In tarnel-annotationc nothing stands between them, so
    // the fill is -1; in the bare prefix the last letter belongs to the prefix, so both are -1.
    const Case cases[] = {
        { "fill 1, colour c", "tarnel-annotation1c", 12, 1 },
        { "the prefix and one character has no fill", "tarnel-annotationc", 12, -1 },
        { "the bare prefix", "tarnel-annotation", -1, -1 },
        { "no style", QVariant(), -1, -1 },
        { "empty style", "", -1, -1 },
        { "the default style", "tarnel-annotation0", 0, -1 },
        { "fill 2, colour f", "tarnel-annotation2f", 15, 2 },
        { "a last character that is no hex digit reads as colour 0", "tarnel-annotation1z", 0, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto n = styled(c.style);
        EXPECT_EQ(n->highStyleColorType(), c.color);
        EXPECT_EQ(n->highStyleFillType(), c.fill);
    }
    EXPECT_EQ(CvBookNote::highStyleFillTypeForStyle("x"), -1) << "shorter than two characters";
    EXPECT_EQ(HighlightStyle::styleName(12, 1), "tarnel-annotation1c");
    EXPECT_EQ(HighlightStyle::styleName(3), "tarnel-annotation3");
}

TEST_F(HighlightStyleTest, ColourTable)
{
    EXPECT_EQ(CvBookNote::colorFromIndexInternal(3), RgbaColor::rgb255(255, 130, 130));
    // The table covers the indices 0 to 15, and the first index past either end answers the clear
    // colour.
    EXPECT_EQ(CvBookNote::colorFromIndexInternal(16), RgbaColor::clear());
    EXPECT_EQ(CvBookNote::colorFromIndexInternal(-1), RgbaColor::clear());
    EXPECT_EQ(CvBookNote::colorFromIndex(15), RgbaColor::rgb255(204, 153, 255))
        << "white blend leaves it alone";

    const RgbaColor fallback = RgbaColor::rgb255(1, 2, 3);
    EXPECT_EQ(styled("tarnel-annotationf")->highlightColor(fallback), RgbaColor::rgb255(204, 153, 255));
    EXPECT_EQ(styled("tarnel-annotation")->highlightColor(fallback), fallback);

    setTheme("Sepia"); // blend 255,245,230
    const RgbaColor sepia = styled("tarnel-annotation3")->highlightColor(fallback);
    // Each channel is multiplied by the blend and divided by 255: 130 x 245 / 255 is 124.9 and 130
    // x 230 / 255 is 117.3. Both are cut to whole numbers, which gives 7C and 75.
    EXPECT_EQ(sepia.hexText(), "FF7C75");
    EXPECT_EQ(
        styled("tarnel-annotation3")->highlightColorForExport(fallback), RgbaColor::rgb255(255, 130, 130))
        << "exports ignore the theme";
}

// The CSS colour is mixed half and half with white. Colour 0 is 253,235,117, so red is (253 + 255)
// / 2 = 254 and blue (117 + 255) / 2 = 186.
TEST_F(HighlightStyleTest, CssColourOfNote)
{
    // 235/255 x 0.5 + 0.5 is just below 245/255 in doubles, so green truncates to 244.
    EXPECT_EQ(CvBookNote::highlightColorOfNote(*styled("tarnel-annotation0")), "rgb(254,244,186)");
    EXPECT_EQ(CvBookNote::highlightColorOfNote(*styled(QVariant())), "rgb(255,255,255)")
        << "white by default";
}

TEST_F(HighlightStyleTest, StyleSheets)
{
    struct Case
    {
        const char *why;
        QString sheet;
        int lines;
        QString first;
        QString last;
    };
    // With sixteen colours, 16, 32 and 64 lines mean one, two and four passes over the table. The
    // 0.93 mix drops fractions too: 253, 235, 117 become 235.3, 218.6, 108.8, written EB, DA, 6C.
    const Case cases[] = {
        { "boxes", CvBookNote::cssStylePrint1(), 16,
            "div.tarnel-annotation0 {     border-width:2px;     border-color: #FDEB75;        }",
            "div.tarnel-annotationf {     border-width:2px;     border-color: #CC99FF;        }" },
        { "borders and backgrounds, 0.93 over black", CvBookNote::cssStylePrint3(), 32,
            "div.tarnel-annotation-border0 {     border-color: #EBDA6C;        }",
            "div.tarnel-annotation-backgroundf {     background: #BD8EED;        }" },
        { "text spans: four passes", CvBookNote::cssStylePrint2(), 64,
            "span.tarnel-annotation0,span.tarnel-annotation0_focus,span.tarnel-annotation00,span.tarnel-"
            "annotation10,"
            "span.tarnel-annotation00_focus,span.tarnel-annotation10_focus {     background: #FDF3AC;      }",
            "span.tarnel-annotation2f,span.tarnel-annotation2f_focus {     border-bottom-color:#CC99FF;     "
            "}" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The final newline is checked and then cut off, since split would otherwise yield an
        // empty last line and make the count one too high.
        ASSERT_TRUE(c.sheet.endsWith('\n'));
        const QStringList lines = c.sheet.chopped(1).split('\n');
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.first(), c.first);
        EXPECT_EQ(lines.last(), c.last);
    }
    // Index 16 opens the second pass and index 32 the third, both at colour 0. The third pass has
    // the colour at half strength over black: 253, 235, 117 become 126, 117, 58, which is 7E753A.
    const QStringList spans = CvBookNote::cssStylePrint2().chopped(1).split('\n');
    EXPECT_EQ(spans[16], "span.tarnel-annotation10 {     border-bottom-color: #FDEB75;      }");
    EXPECT_EQ(spans[32],
        "span.tarnel-annotation0,span.tarnel-annotation0_focus,span.tarnel-annotation00,"
        "span.tarnel-annotation00_focus {         border-bottom-color:#7E753A;     }");

    // The background is the colour at 0.6. Over white, blue 117 becomes 117 x 0.6 + 255 x 0.4 =
    // 172, or AC. Gray first scales by its blend of 100, so blue is 117 x 100 / 255 x 0.6 = 27.5,
    // or 1B, and black adds nothing.
    setTheme("Gray");
    EXPECT_TRUE(CvBookNote::cssStylePrint2().contains("{     background: #3B371B;      }"))
        << "in Gray the light background mixes over black";
}
