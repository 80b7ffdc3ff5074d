// The reader's tool bar picked by mouse: the rectangle tool gets the underline; the pencil shows the
// drawing bar in the tool bar's place; the brush is remembered for the next start; the palette
// turns Done into Close, the first Done closes the palette and the second ends drawing, back to the
// rectangle tool. The pen's palette shows its widths and colours; what is clicked there is kept,
// and its picker replaces a colour of its table.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kTitle = QStringLiteral("Tool Picks");
const QColor kCover(200, 60, 40);
// The default theme's tint: the underline under the current tool.
const QColor kTint(105, 122, 180);
// The tool bar: 44 high along the interface's foot; its buttons 50 wide and 40 high. With the
// document alone, undo and redo take its first 100 points and the tools follow from x 105.
constexpr int kBarHeight = 44;
constexpr int kButtonWidth = 50;
constexpr int kFirstTool = 105;
enum Tool { kPan = 0, kText = 1, kRect = 2, kLasso = 3, kPencil = 4 };
// The drawing bar starts 100 points in: line, pen, brush, eraser, palette.
constexpr int kDrawBarLeft = 100;
enum Pen { kPen = 1, kBrush = 2, kPalette = 4 };

QRect toolBar(const Screen &s)
{
    return QRect(s.host.left(), s.host.bottom() + 1 - kBarHeight, s.host.width(), kBarHeight);
}

QRect toolButton(const Screen &s, Tool tool)
{
    return QRect(toolBar(s).left() + kFirstTool + tool * kButtonWidth, toolBar(s).top(), kButtonWidth, 40);
}

QPoint penButton(const Screen &s, Pen pen)
{
    return QPoint(
        toolBar(s).left() + kDrawBarLeft + pen * kButtonWidth + kButtonWidth / 2, toolBar(s).top() + 20);
}

// The tool whose button's foot shows the underline, -1 for none, -2 for more than one.
int underlined(const QImage &shot, const Screen &s)
{
    int found = -1;
    for (const Tool t : { kPan, kText, kRect, kLasso, kPencil }) {
        const QRect r = toolButton(s, t);
        const QRect foot(r.left() + 6, r.top() + 37, r.width() - 12, 2);
        if (vltest::pixelsOf(shot, foot, kTint) >= 8)
            found = found == -1 ? t : -2;
    }
    return found;
}

// The drawing bar's Done button (its title), empty while the bar is hidden.
QRect doneButton(const Screen &s, const QString &title)
{
    const QRect r = s.label(title);
    return r.intersects(toolBar(s)) ? r : QRect();
}

} // namespace

TEST(Journey, ToolsArePickedOnTheToolBarByMouse)
{
    Journey j("tools");
    ASSERT_TRUE(
        j.addBook("Tool Picks.pdf", vltest::journeyBook({ .title = kTitle, .pages = 3, .cover = kCover })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, kTitle, kCover)) << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    Screen s = j.screen();
    QImage shot;
    ASSERT_TRUE(j.waitForShot("pan",
        [&](const QImage &grab) {
            shot = grab;
            return underlined(grab, s) == kPan;
        }))
        << "the pan tool is the first one's: " << underlined(shot, s);

    // The rectangle tool.
    j.click(toolButton(s, kRect).center());
    EXPECT_TRUE(j.waitForShot("rectangle",
        [&](const QImage &grab) {
            shot = grab;
            return underlined(grab, s) == kRect;
        }))
        << "underlined: " << underlined(shot, s);

    // The pencil: the drawing bar with its Done button covers the tool bar.
    j.click(toolButton(s, kPencil).center());
    Screen shown;
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &now) { return !doneButton(now, "Done").isEmpty(); }, Journey::kWaitMs, &shown))
        << shown.describe().toStdString();
    // The pen, the pen kind chosen first, is marked: its button filled with the tint.
    const QPoint pen = penButton(s, kPen);
    const QRect penRect(pen.x() - 20, pen.y() - 15, 40, 30);
    EXPECT_TRUE(j.waitForShot("drawing", [&](const QImage &grab) {
        return vltest::pixelsOf(grab, penRect, kTint) > 150;
    })) << "the drawing bar covers the tools with the pen marked";

    // The brush, remembered in the settings.
    j.click(penButton(s, kBrush));
    EXPECT_TRUE(j.waitForScreen([&](const Screen &) {
        return j.profile().readDefaults().value(QStringLiteral("corvane_lastpenmode")).toString() == "brush";
    })) << "the brush is kept";

    // The palette: Done reads Close; the first Done closes the palette only.
    j.click(penButton(s, kPalette));
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &now) { return !doneButton(now, "Close").isEmpty(); }, Journey::kWaitMs, &shown))
        << shown.describe().toStdString();
    EXPECT_FALSE(j.shot("palette").isNull());
    j.click(doneButton(shown, "Close").center());
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &now) { return !doneButton(now, "Done").isEmpty(); }, Journey::kWaitMs, &shown))
        << "still drawing: " << shown.describe().toStdString();

    // The pen's palette: a row of widths over a row of colours just above the bar. A width and a
    // colour clicked are the pen's from now on; the picker replaces the chosen colour in the
    // palette's table. Choosing the brush again closes it.
    j.click(penButton(s, kPen));
    j.click(penButton(s, kPalette));
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &now) { return !doneButton(now, "Close").isEmpty(); }, Journey::kWaitMs, &shown))
        << shown.describe().toStdString();
    const QRect bar = toolBar(s);
    const auto colourDot = [&](int i) { return QPoint(bar.left() + 10 + 44 * i + 22, bar.top() - 22); };
    const auto widthDot = [&](int i) { return QPoint(bar.left() + 10 + 44 * i + 22, bar.top() - 66); };
    const QColor yellow(255, 255, 0), green(0, 255, 0), blue(0, 0, 255), red(255, 0, 0);
    EXPECT_TRUE(j.waitForShot("palette-rows", [&](const QImage &grab) {
        const auto dot = [&](int i) { return QRect(colourDot(i) - QPoint(6, 6), QSize(12, 12)); };
        return vltest::pixelsOf(grab, dot(1), yellow) > 100 && vltest::pixelsOf(grab, dot(2), green) > 100
            && vltest::pixelsOf(grab, dot(3), blue) > 100 && vltest::pixelsOf(grab, dot(4), red) > 100
            && vltest::darkPixels(grab, QRect(colourDot(0) - QPoint(6, 6), QSize(12, 12))) > 100
            && vltest::darkPixels(grab, QRect(widthDot(5) - QPoint(4, 4), QSize(8, 8))) > 40;
    })) << "the palette shows black, yellow, green, blue and red under the widths";
    j.click(widthDot(5));
    j.click(colourDot(3));
    EXPECT_TRUE(j.waitForScreen([&](const Screen &) {
        const QVariantMap stored = j.profile().readDefaults();
        return stored.value(QStringLiteral("corvane_painterwidth")).toDouble() == 11
            && stored.value(QStringLiteral("corvane_paintercolor")).toString() == "0 0 1 1";
    })) << "the width and colour clicked are the pen's: "
        << j.profile().readDefaults().value(QStringLiteral("corvane_paintercolor")).toString().toStdString();

    // The picker, over the blue chosen: a touch on its hue bar and one in its square, then Done.
    j.click(QPoint(bar.left() + 230 + 22, bar.top() - 22));
    const QRect pickerDone = j.waitForLabel("Done");
    ASSERT_FALSE(pickerDone.isEmpty()) << "the colour picker opens: " << j.screen().describe().toStdString();
    const QPoint picker = pickerDone.center() - QPoint(238, 398);
    j.click(picker + QPoint(42, 332));
    j.click(picker + QPoint(260, 60));
    j.shot("palette-picker");
    j.click(pickerDone.center());
    EXPECT_TRUE(j.waitForScreen([&](const Screen &) {
        const QStringList table
            = j.profile().readDefaults().value(QStringLiteral("corvane_highlightcolortable")).toStringList();
        return table.size() == 6 && table.at(3) != "0 0 1 1" && table.at(4) == "1 0 0 1";
    })) << "the picked colour takes blue's place in the table: "
        << j.profile()
               .readDefaults()
               .value(QStringLiteral("corvane_highlightcolortable"))
               .toStringList()
               .join(", ")
               .toStdString();
    ASSERT_TRUE(j.waitForScreen([&](const Screen &now) { return now.label("Done").isEmpty(); }))
        << "the picker closes";
    j.shot("palette-picked");
    j.click(penButton(s, kBrush));
    ASSERT_TRUE(j.waitForScreen(
        [&](const Screen &now) { return !doneButton(now, "Done").isEmpty(); }, Journey::kWaitMs, &shown))
        << "the brush closes the palette: " << shown.describe().toStdString();
    // The settings reach the disk about a second after their last change.
    EXPECT_TRUE(j.waitForScreen([&](const Screen &) {
        return j.profile().readDefaults().value(QStringLiteral("corvane_lastpenmode")).toString() == "brush";
    })) << "the brush is kept for the next start";

    // The second Done ends drawing: the tools show again, the rectangle tool underlined.
    j.click(doneButton(shown, "Done").center());
    EXPECT_TRUE(j.waitForScreen([&](const Screen &now) { return doneButton(now, "Done").isEmpty(); }))
        << "the drawing bar goes";
    EXPECT_TRUE(j.waitForShot("rectangle-again",
        [&](const QImage &grab) {
            shot = grab;
            return underlined(grab, s) == kRect;
        }))
        << "back to the rectangle tool: " << underlined(shot, s);
    j.kill();
    EXPECT_EQ(j.profile().readDefaults().value(QStringLiteral("corvane_lastpenmode")).toString(), "brush");
}
