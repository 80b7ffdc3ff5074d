// The end-to-end harness itself: a scripted run of the real binary on a fresh profile, and the
// script errors that must end a run with a clear status instead of hanging until its timeout.
#include "support/AppRun.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Every pixel of the image has one colour.
bool isUniform(const QImage &image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] | 0xff000000) != colour)
                return false;
        }
    }
    return true;
}

} // namespace

TEST(Harness, FreshProfileShowsTheLibraryPageAndQuitsOnCtrlQ)
{
    vltest::AppRun app;
    const QString png = app.outputPath("window.png");
    // The first start asks about the successor 0.2 s after launch; "Not Now" leaves the library.
    const auto result = app.run({}, "wait 600\ntap Not Now\nwait 300\nshot " + png + "\nkey Ctrl+Q\n");
    ASSERT_FALSE(result.timedOut) << result.stderrText.toStdString();
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    const QImage shot(png);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1200, 800));
    // The library: the shelf's tab bar along the top in the theme's tab bar colour, read at its
    // left end, beside its items.
    EXPECT_FALSE(isUniform(shot.convertToFormat(QImage::Format_RGB32), qRgb(255, 255, 255)));
    const QColor bar = shot.pixelColor(4, 20);
    const QColor expected = toQColor(InterfaceTheme::defaultTabBarColor());
    EXPECT_NEAR(bar.redF(), expected.redF(), 0.03);
    EXPECT_NEAR(bar.blueF(), expected.blueF(), 0.03);
}

TEST(Harness, ScriptFaultsEndTheRunWithTheirLine)
{
    struct Case
    {
        const char *script;
        int status;
        const char *message;
        const char *why;
    };
    const Case cases[] = {
        { "wait 10\nfrobnicate 1 2\n", 3, "script line 2: unknown command",
            "an unknown command is not skipped" },
        { "click 10\n", 3, "usage: click X Y", "a missing coordinate is not read as 0" },
        { "waitfor NeverPosted 50\n", 3, "waitfor NeverPosted timed out",
            "a lost notification ends the run" },
        { "tap Nowhere To Be Seen\n", 3, "no visible control shows",
            "a tap on nothing is not a silent pass" },
        { "shot /nonexistent-folder/x.png\n", 3, "cannot save the window", "an unsaved shot is a failure" },
        { "key Ctrl+Q+Z+X+Y+W\n", 3, "usage: key SEQ", "a sequence of several keys is refused" },
        { "tool 4\n", 3, "usage: tool N", "only the four selection tools, not the drawing bit" },
        { "export all\n", 3, "usage: export", "the export command takes no words" },
        { "menu No Such Item\n", 3, "no enabled menu item shows \"No Such Item\"",
            "a menu item that is not there is not a silent pass" },
        { "# only a comment\n\nquit\n", 0, "", "comments and blank lines are skipped" },
    };
    vltest::AppRun app;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto result = app.run({}, c.script, 20000);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, c.status);
        EXPECT_TRUE(result.stderrText.contains(c.message)) << result.stderrText.toStdString();
    }
}

TEST(Harness, AnUnreadableScriptIsRefusedAtOnce)
{
    vltest::AppRun app;
    const auto result = app.run({ "--script", app.home() + "/missing.txt" }, {}, 20000);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.stderrText.contains("cannot read script")) << result.stderrText.toStdString();
}
