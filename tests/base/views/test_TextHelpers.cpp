// Prefix tests, scaled rich text and MD5 hex text.
#include "base/views/TextHelpers.h"
#include "platform/uikit/Font.h"

#include <gtest/gtest.h>

using namespace ui;

// A null prefix and an empty one differ: the empty prefix matches, the null one does not. Testing
// with isEmpty would merge the two cases.
TEST(TextHelpers, PrefixTests)
{
    struct Case
    {
        const char *why;
        QString text, prefix;
        // The results expected from the case-sensitive test and from the one that ignores case.
        bool exact, nocase;
    };
    const Case cases[] = {
        { "a real prefix", "abc", "ab", true, true },
        { "a longer prefix never matches", "abc", "abcd", false, false },
        { "the empty prefix always matches", "abc", QStringLiteral(""), true, true },
        { "a missing prefix never matches", "abc", QString(), false, false },
        { "case matters only to the exact test", "ABC", "ab", false, true },
        { "letters beyond ASCII fold too", QStringLiteral(u"Ärger"), QStringLiteral(u"är"), false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(startsWith(c.text, c.prefix), c.exact);
        EXPECT_EQ(startsNocaseWith(c.text, c.prefix), c.nocase);
    }
}

TEST(TextHelpers, FontScale)
{
    struct Case
    {
        const char *why;
        qreal size, factor, expected;
    };
    const Case cases[] = {
        { "13 points at 1.5 is cut to 19, not 19.5", 13, 1.5, 19 },
        { "factor 1 keeps whole sizes", 12, 1, 12 },
        { "factor 1 cuts a 12.5-point font to 12", 12.5, 1, 12 },
        { "scaling down cuts toward zero", 15, 0.5, 7 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TextAttributes a;
        a.font = Font::systemFont(c.size);
        a.foregroundColor = QColor(Qt::red);
        const AttributedString in("hello", a);
        const AttributedString out = attributedStringWithFontScale(in, c.factor);
        EXPECT_EQ(out.attributesAt(0).font->pointSizeF(), c.expected);
        // Scaling replaces the font only; the run's other attributes come through.
        EXPECT_EQ(out.attributesAt(0).foregroundColor, QColor(Qt::red));
        EXPECT_EQ(in.attributesAt(0).font->pointSizeF(), c.size) << "the source stays as it was";
    }
}

// Two runs, neither with a font: "abc" has just a colour, and "def" a paragraph style. Paragraph
// measures must scale even where there is no font to scale.
TEST(TextHelpers, FontScaleLeavesRunsWithoutFontsAndScalesParagraphMeasures)
{
    TextAttributes plain;
    plain.foregroundColor = QColor(Qt::blue);
    TextAttributes para;
    ParagraphStyle p;
    // The line height multiple is already a ratio, yet it is scaled like the lengths: 1.2 * 2 =
    // 2.4. Paragraph spacing, by contrast, stays at 6.
    p.lineHeightMultiple = 1.2;
    p.lineSpacing = 3;
    p.minimumLineHeight = 10;
    p.maximumLineHeight = 20;
    p.defaultTabInterval = 28;
    p.paragraphSpacing = 6;
    p.alignment = TextAlignment::Center;
    para.paragraphStyle = p;
    AttributedString in("abc", plain);
    in.append(AttributedString("def", para));
    const AttributedString out = attributedStringWithFontScale(in, 2);
    EXPECT_EQ(out.string(), "abcdef");
    // The whole attribute set is compared, so giving the run a default font would also fail here.
    EXPECT_EQ(out.attributesAt(0), plain);
    // Index 4 is the e of "def", inside the second run. The style is optional, and dereferencing
    // relies on scaling having kept it.
    const ParagraphStyle q = *out.attributesAt(4).paragraphStyle;
    EXPECT_DOUBLE_EQ(q.lineHeightMultiple, 2.4);
    EXPECT_DOUBLE_EQ(q.lineSpacing, 6);
    EXPECT_DOUBLE_EQ(q.minimumLineHeight, 20);
    EXPECT_DOUBLE_EQ(q.maximumLineHeight, 40);
    EXPECT_DOUBLE_EQ(q.defaultTabInterval, 56);
    EXPECT_DOUBLE_EQ(q.paragraphSpacing, 6) << "other measures keep their values";
    EXPECT_EQ(q.alignment, TextAlignment::Center);
}

// The result is 32 lowercase hex digits, and the empty text has a digest too rather than an empty
// result.
TEST(TextHelpers, MD5Hex)
{
    EXPECT_EQ(MD5HexString(QString("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5HexString(QString("")), "d41d8cd98f00b204e9800998ecf8427e");
    // The ü and ß take two bytes each in UTF-8 but one in Latin-1, so hashing any other encoding
    // of the string would give a different digest.
    const QString text = QStringLiteral(u"Grüße");
    EXPECT_EQ(MD5HexString(text), MD5HexString(text.toUtf8())) << "a string hashes as its UTF-8 bytes";
}
