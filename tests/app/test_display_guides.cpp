// The user guide menu opened from the Help menu's "User Guide" in the real application under a real
// X server: the dialog of six rows over the library page. Run with VL_KEEP_TEST_HOME=1 to keep
// the PNG (its path is printed).
#include "support/AppRun.h"

#include <QImage>
#include <gtest/gtest.h>
#include <iostream>

TEST(DisplayGuides, HelpUserGuideShowsTheSixRowGuideMenuAsACentredDialog)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    // This profile has seen the first-start prompts, so nothing else covers the page.
    ASSERT_TRUE(app.seedDefaults(vltest::AppRun::promptsSeen()));
    const QString png = app.outputPath("guide-menu.png");
    const auto result = app.run({}, "wait 800\nmenu User Guide\nwait 1600\nshot " + png + "\nquit\n");
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    std::cout << "guide menu shot: " << png.toStdString() << std::endl;
    const QImage shot = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.size(), QSize(1200, 800));

    // The 500 x 524 dialog is centred: a 44-point navigation bar, then six 80-point rows. Rows are
    // told apart by the hairlines between them, counted down a column near the dialog's right edge.
    const QRect dialog((1200 - 500) / 2, (800 - 524) / 2, 500, 524);
    const int x = dialog.right() - 20;
    int lines = 0;
    bool inLine = false;
    for (int y = dialog.top() + 44 + 10; y < dialog.bottom() - 10; ++y) {
        const bool dark = QColor(shot.pixel(x, y)).lightness() < 235;
        if (dark && !inLine)
            ++lines;
        inLine = dark;
    }
    EXPECT_EQ(lines, 5) << "five separators between six rows";
}
