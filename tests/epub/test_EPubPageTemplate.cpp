// The book page a spine file becomes: the template's values in order, margins and column rule,
// fonts and line heights, the Chinese font swap, the chapter's own styles, and the page a picture
// shows. A probe template echoes every slot with its number.
#include "epub/EPubPageTemplate.h"
#include "epub/EPubWebView.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// "T1[%@] ... T20[%@] N1[%f] ... N9[%f]": each value shows beside the number of its slot. The
// ninth number stands between the font family and the column rule, as the real template's does.
QString probeTemplate()
{
    QString t;
    // `arg` replaces only a percent sign followed by a digit, so %1 becomes the slot's number
    // while %@ and %f stay for the code under test.
    for (int i = 1; i <= 14; ++i)
        t += QStringLiteral("T%1[%@]\n").arg(i);
    for (int i = 1; i <= 9; ++i)
        t += QStringLiteral("N%1[%f]\n").arg(i);
    for (int i = 15; i <= 20; ++i)
        t += QStringLiteral("T%1[%@]\n").arg(i);
    return t;
}

// Reads up to the first bracket that ends a line, across line breaks, since style sheets span
// several. The opening bracket belongs to the match, so T1 does not find T10. An absent slot gives
// "<missing>", which no empty value can be mistaken for.
QString slot(const QString &page, const QString &name)
{
    const QRegularExpression re(QRegularExpression::escape(name) + QStringLiteral("\\[(.*?)\\]\\n"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(page);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<missing>");
}

// Single marker words stand in for the two style sheets, so a slot shows at a glance which sheet
// went into it.
EPubPageTemplate::Resources probeResources()
{
    return { probeTemplate(), QStringLiteral("BUILTIN"), QStringLiteral("FORMAT") };
}

// Everything not set here keeps its default, so a test changes only the inputs it is about.
EPubPageTemplate::Inputs inputs(const QString &text, const QSizeF &size)
{
    EPubPageTemplate::Inputs in;
    in.text = text;
    in.size = size;
    return in;
}

// A whole sentence of plain prose, because the page's language and with it the line height depend
// on the text.
const QString kEnglish = QStringLiteral(
    "<html><head><title>c</title></head><body><p>The history of the river valley and the towns "
    "along its banks, told from the old records of the county and the letters of its people.</p>"
    "</body></html>");

} // namespace

TEST(EPubPageTemplate, FillsTheTwentyTextsAndNineNumbersInOrder)
{
    EPubPageTemplate::Inputs in;
    in.text = kEnglish;
    in.size = QSizeF(1000, 700);
    in.fontName = QStringLiteral("Palatino");
    in.fontSize = 130;
    in.backGroundColor = QStringLiteral("#F0E0D0");
    in.textColor = QStringLiteral("#101010");
    const EPubPageTemplate::Page page = EPubPageTemplate::build(in, probeResources());

    // Slots 7 and 15 borrow their own values from the page, so here they prove only their
    // position. The start of slot 7 is checked below, where 6 is the length of FORMAT; the column
    // rule of slot 15 has its own test.
    const QStringList texts = { "height=700", "", "1", "#7F7F7F", "<title>c</title>", "BUILTIN",
        "FORMAT" + page.texts[6].mid(6), "#F0E0D0", "#101010", "#0000FF", "#FFFF00", "#FFFBB5", "justify",
        "Palatino", page.texts[14], "#FFFFFF", "#FFFF00", "#FFFF00", "#FFFF00",
        "<p>The history of the river valley and the towns along its banks, told from the old records of "
        "the county and the letters of its people.</p>" };
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(slot(page.html, QStringLiteral("T%1").arg(i + 1)), texts[i]) << "text " << i + 1;
    EXPECT_TRUE(page.texts[6].startsWith(QStringLiteral("FORMAT")));
    EXPECT_TRUE(page.texts[6].size() > 6) << "the highlight styles follow the format sheet";
    // The first number is the effective margin and the last two are the raw one; all show 66 here
    // because 66 is above the least margin.
    const QStringList numbers = { "66.000000", "0.000000", "130.000000", "1.500000", "40.000000", "1.000000",
        "1.000000", "66.000000", "66.000000" };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(slot(page.html, QStringLiteral("N%1").arg(i + 1)), numbers[i]) << "number " << i + 1;
    // Only the first two letters count, so a language code with a region would pass as well.
    EXPECT_EQ(page.language.left(2), QStringLiteral("en"));
}

TEST(EPubPageTemplate, MarginsAndColumnRuleFollowTheViewAndTheReadersMargin)
{
    struct Case
    {
        QSizeF size;
        int layout;
        qreal marginPro;
        bool small;
        qreal raw, effective;
        QString rule;
        const char *why;
    };
    // The page height is the view's less the margin twice: 700 - 2 * 66 = 568, and 800 - 2 * 55 =
    // 690. A wide view gets columns of half its width, a tall one of its full width. A reader's
    // margin of 0 means none is set, so the raw margin follows from the view and the device.
    // Scrolling has no fixed height and no columns.
    const Case cases[] = {
        { { 1000, 700 }, 1, 0, false, 66, 66,
            "height: 568px !important;width: 1000px !important;margin-top: 66px !important;"
            "-webkit-column-width: 500px !important;-webkit-column-gap: 0px !important;",
            "a wide page: two columns a screen" },
        { { 700, 1000 }, 1, 0, false, 90, 90,
            "height: 820px !important;width: 700px !important;margin-top: 90px !important;"
            "-webkit-column-width: 700px !important;-webkit-column-gap: 0px !important;",
            "a tall page: one column" },
        { { 400, 800 }, 1, 0, true, 36, 55,
            "height: 690px !important;width: 400px !important;margin-top: 55px !important;"
            "-webkit-column-width: 400px !important;-webkit-column-gap: 0px !important;",
            "a small-margin device in portrait" },
        { { 1000, 700 }, 1, 30, false, 30, 55,
            "height: 590px !important;width: 1000px !important;margin-top: 55px !important;"
            "-webkit-column-width: 500px !important;-webkit-column-gap: 0px !important;",
            "a reader's margin under the least" },
        { { 1000, 700 }, 0, 70, false, 70, 70,
            "width: 1000px !important;margin-top: 70px !important;margin-bottom: 70px !important;",
            "scrolling, with a wide reader's margin" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const qreal raw = EPubPageTemplate::rawMargin(c.marginPro, c.size, c.small);
        EXPECT_EQ(raw, c.raw);
        // The effective margin is never under 55: the raw 36 and 30 are both raised to it, while
        // 66, 70 and 90 pass unchanged.
        EXPECT_EQ(EPubPageTemplate::effectiveMargin(raw), c.effective);
        EXPECT_EQ(EPubPageTemplate::columnRule(c.layout, c.size, c.effective), c.rule);
        EPubPageTemplate::Inputs in = inputs(kEnglish, c.size);
        in.pageLayout = c.layout;
        in.marginPro = c.marginPro;
        in.smallMargin = c.small;
        const QString page = EPubPageTemplate::build(in, probeResources()).html;
        EXPECT_EQ(slot(page, "T15"), c.rule);
        EXPECT_EQ(slot(page, "N1"), QString::number(c.effective, 'f', 6));
        // These two slots keep the raw margin even where the first was raised. With a reader's
        // margin of 30 the page holds 55 in N1 and 30 here.
        EXPECT_EQ(slot(page, "N8"), QString::number(c.raw, 'f', 6));
        EXPECT_EQ(slot(page, "N9"), QString::number(c.raw, 'f', 6));
        // The viewport is fixed along the side that does not scroll: the height when pages turn
        // sideways, the width when the text runs down.
        EXPECT_EQ(slot(page, "T1"),
            c.layout == 1 ? QStringLiteral("height=%1").arg(int(c.size.height()))
                          : QStringLiteral("width=%1").arg(int(c.size.width())));
    }
}

TEST(EPubPageTemplate, FontsLineHeightsAndTheChineseFontSwap)
{
    // The same passage in both scripts, so that the script alone accounts for a different font.
    const QString simplified
        = QStringLiteral("<body><p>这个国家的历史与文化，从古代的记录和人们的书信里讲起。"
                         "这里的河流和城镇都有很长的历史。</p></body>");
    const QString traditional
        = QStringLiteral("<body><p>這個國家的歷史與文化，從古代的記錄和人們的書信裡講起。"
                         "這裡的河流和城鎮都有很長的歷史。</p></body>");
    struct Case
    {
        QString text;
        QString fontName;
        QString family;
        QString lineHeight;
        QString font;
        const char *why;
    };
    // The part after the bar scales the line height, on a base of 1.8 for Chinese and 1.5 for
    // other text: 1.2 * 1.8 = 2.16 and 1.2 * 1.5 = 1.8. An empty name and a null one differ: only
    // the null one falls back to Georgia.
    const Case cases[] = {
        { simplified, "Song|1.2", "Song", "2.160000", "\"STHeitiSC", "Chinese text, scale 1.2" },
        { kEnglish, "Song|1.2", "Song", "1.800000", "\"STHeitiSC", "other text, scale 1.2" },
        { simplified, "Song", "Song", "1.800000", "\"STHeitiSC", "Chinese text, no scale" },
        { kEnglish, "", "", "1.500000", "\"STHeitiSC", "an empty name: an empty family" },
        { kEnglish, QString(), "Georgia", "1.500000", "\"STHeitiSC", "no name at all" },
        { traditional, "Kai", "Kai", "1.800000", "\"STHeitiTC", "Traditional Chinese takes its own font" },
        { kEnglish, "A\"B<c>\\d", "ABcd", "1.500000", "\"STHeitiSC",
            "nothing in a name ends the CSS string" },
    };
    EPubPageTemplate::Resources r = probeResources();
    // The swap changes the font name within the template's own text, so the probe needs a line
    // that holds it. The expected names have an opening quote and no closing one, as only the
    // start of the line is compared.
    r.pageTemplate += QStringLiteral("F[x \"STHeitiSC\", serif; \"STHeitiSCX]\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EPubPageTemplate::Inputs in = inputs(c.text, QSizeF(1000, 700));
        in.fontName = c.fontName;
        const EPubPageTemplate::Page page = EPubPageTemplate::build(in, r);
        EXPECT_EQ(slot(page.html, "T14"), c.family);
        EXPECT_EQ(slot(page.html, "N4"), c.lineHeight);
        EXPECT_TRUE(slot(page.html, "F").startsWith(QStringLiteral("x ") + c.font))
            << slot(page.html, "F").toStdString();
    }
    // The expected product is computed in float too; in double it would differ in the last digits
    // and the exact comparison would fail.
    EXPECT_EQ(EPubPageTemplate::lineHeight(1.2f, true), 1.2f * 1.8f);
}

TEST(EPubPageTemplate, TheChaptersHeadBodyAndOwnStyles)
{
    struct Case
    {
        QString text;
        QString head;
        QString body;
        bool builtIn;
        const char *why;
    };
    // Only type="text/css" in double quotes counts as the chapter's own styles, and slot 6 then
    // stays empty. The second row has a style element in single quotes and still gets the built-in
    // sheet.
    const Case cases[] = {
        { "<HTML><HEAD><link rel='stylesheet' type=\"text/css\" href='s.css'/></HEAD><BODY "
          "class='x'>b</BODY></HTML>",
            "<link rel='stylesheet' type=\"text/css\" href='s.css'/>", "b", false,
            "a head with its own text/css styles, tags in capitals" },
        { "<html><head><style type='text/css'>p{}</style></head><body>b</body></html>",
            "<style type='text/css'>p{}</style>", "b", true, "single quotes are not its own styles" },
        { "<p>no tags</p>", "", "<p>no tags</p>", true, "no head, no body: the whole text" },
        { "<html><body >b", "", "b", true, "a body never closed runs to the end" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(EPubPageTemplate::head(c.text), c.head);
        EXPECT_EQ(EPubPageTemplate::body(c.text), c.body);
        const EPubPageTemplate::Inputs in = inputs(c.text, QSizeF(1000, 700));
        EXPECT_EQ(slot(EPubPageTemplate::build(in, probeResources()).html, "T6"),
            c.builtIn ? QStringLiteral("BUILTIN") : QString());
    }
    // A value is never read for placeholders, and "%%" is a percent sign.
    EXPECT_EQ(EPubPageTemplate::fill(QStringLiteral("%@|%.0f%%|%@|%d"), { "100%@", "%f" }, { 120, 7.9 }),
        QStringLiteral("100%@|120%|%f|7"));
}

TEST(EPubPageTemplate, AFileThatIsNoTextShowsAsACoverPageNamingIt)
{
    // The length is given because the bytes contain zeros, and a string without it would end at
    // the first of them.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const QString page = EPubWebView::pageText(png, true, QStringLiteral("pic 1.png"));
    // The space in the file's name has to be escaped in the address, hence %20.
    EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"pic%201.png\" alt=\"cover\"")));
    // A bullet escaped twice becomes the character itself, 8226 being 2022 in hex, and the empty
    // title element is dropped.
    EXPECT_TRUE(
        EPubPageTemplate::fixedText(QStringLiteral("a&amp;#8226;b<title/>")) == QStringLiteral("a\u2022b"));
}

TEST(EPubPageTemplate, TheBuiltInResourcesHoldWhatThePageNeeds)
{
    const EPubPageTemplate::Resources &r = EPubPageTemplate::resources();
    ASSERT_FALSE(r.pageTemplate.isEmpty());
    // Values go in by position, so one placeholder more or less would push every later text into
    // the wrong slot.
    EXPECT_EQ(r.pageTemplate.count(QStringLiteral("%@")), 20);
    EXPECT_TRUE(r.pageTemplate.contains(QStringLiteral("id=\"corvane_viewport\"")));
    EXPECT_TRUE(r.pageTemplate.contains(QStringLiteral("id=\"tarnel-bookinner\"")));
    // This is the name the swap for Traditional Chinese looks for; without it in the real template
    // the swap would do nothing.
    EXPECT_TRUE(r.pageTemplate.contains(QStringLiteral("\"STHeitiSC")));
    EXPECT_FALSE(r.builtInStyle.isEmpty());
    EXPECT_FALSE(r.formatStyle.isEmpty());
}
