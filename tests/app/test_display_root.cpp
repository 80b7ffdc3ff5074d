// The library shelf of a fresh start under a real X server, and the progress display and a
// command menu in a popover rendered over it. Run with VL_KEEP_TEST_HOME=1 to keep the PNGs (their
// paths are printed).
#include "app/CvUIProgressDisplay.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "support/AppRun.h"

#include <QImage>
#include <gtest/gtest.h>
#include <iostream>

namespace {

bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The skeleton of a fresh start, as the window shows it (points are pixels at scale 1).
QImage freshStartShot(vltest::AppRun &app)
{
    // This profile has seen the first-start prompts, so nothing covers the page.
    EXPECT_TRUE(app.seedDefaults(vltest::AppRun::promptsSeen()));
    const QString png = app.outputPath("library.png");
    // The launch's last step comes after the first layout; on a loaded machine a fixed wait
    // may shoot the window before its panes are in place.
    const auto result = app.run({}, "waitfor touchLaunch 20000\nwait 500\nshot " + png + "\nquit\n");
    EXPECT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    std::cout << "library shot: " << png.toStdString() << std::endl;
    return QImage(png);
}

} // namespace

TEST(DisplayRoot, AFreshStartShowsTheLibrarySkeletonAndAMessageAndMenuOverIt)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    const QImage shot = freshStartShot(app);
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.size(), QSize(1200, 800));

    // The home shelf over the whole window: the tab bar along the top, the tag tree's column on the
    // left and the book grid beside it; the home web page beneath it does not show.
    const QColor tabBar = toQColor(InterfaceTheme::defaultTabBarColor());
    const QColor column = toQColor(InterfaceTheme::defaultBackgroundColor());
    const QColor grid = toQColor(InterfaceTheme::defaultNotebookColor());
    const QColor grey = toQColor({ 0.9, 0.9, 0.9, 1 });
    EXPECT_TRUE(near(shot.pixelColor(300, 20), tabBar)) << "the tab bar along the top";
    EXPECT_TRUE(near(shot.pixelColor(1190, 20), tabBar)) << "the tab bar spans the window";
    EXPECT_TRUE(near(shot.pixelColor(100, 400), column)) << "the tags' column on the left";
    EXPECT_TRUE(near(shot.pixelColor(900, 400), grid)) << "the book grid beside it";
    EXPECT_TRUE(near(shot.pixelColor(900, 790), grid)) << "the grid reaches the window's bottom";
    EXPECT_FALSE(near(shot.pixelColor(0, 400), grey)) << "no home web page border on the left";
    EXPECT_FALSE(near(shot.pixelColor(599, 400), grey)) << "no line between a home page and a books pane";

    // Over it: a message and a three-section menu in a popover, rendered in this process.
    ui::AnimationClock::shared().setManual(true);
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 800));
    auto ground = std::make_shared<ui::ImageView>(ui::Image(shot));
    ground->setFrame(window->bounds());
    window->addSubview(ground);
    CvUIProgressDisplay display([&] { return window.get(); });
    display.showHUD("Saved to the library", "3 books", nullptr, QRectF(100, 250, 400, 300), 30);

    auto menu = std::make_shared<CvUIMenuController>();
    menu->rowHeight = 44;
    const QStringList titles { "Import", "Export", "Share", "Sort by title", "Sort by date", "Large icons",
        "Small icons", "List" };
    for (const QString &t : titles)
        menu->commandTable << QVariantMap { { "title", t }, { "checked", t == "List" } };
    menu->sections = { QVariantMap { { "offset", 0 }, { "count", 3 }, { "noheader", true } },
        QVariantMap { { "offset", 3 }, { "count", 2 }, { "title", "Sort" } },
        QVariantMap { { "offset", 5 }, { "count", 3 }, { "title", "View" } } };
    CvUIPopoverController popover(menu, CvUIPopoverController::Mode::System);
    popover.setPopoverPreferContentSize(QSizeF(280, 8 * 44 + 2 * 30));
    popover.presentPopoverFromRect(
        QRectF(620, 756, 44, 44), window.get(), ui::PopoverArrowDirectionDown, false);
    ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 1);
    window->layoutIfNeeded();
    menu->menuTableView->layoutIfNeeded();
    const QImage over = ui::ViewRenderer().renderToImage(*window, 1);
    const QString png = app.outputPath("hud-and-menu.png");
    ASSERT_TRUE(over.save(png));
    std::cout << "message and menu: " << png.toStdString() << std::endl;

    // The message box: dark, centred in its frame (300, 400), beside its text.
    const QColor box = over.pixelColor(200, 372);
    EXPECT_LT(box.lightness(), 80) << "the message's dark box";
    // The menu: rows in the bubble, the header bands light grey over white, the rows white.
    ui::TableView *table = menu->menuTableView.get();
    ASSERT_EQ(table->numberOfSections(), 3);
    auto at = [&](const QPointF &tablePoint) {
        const QPointF p = table->convertPointTo(tablePoint, nullptr);
        return over.pixelColor(int(p.x()), int(p.y()));
    };
    const QRectF header = table->rectForHeaderInSection(1);
    EXPECT_EQ(header.height(), 30);
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 0);
    const QColor band = at(QPointF(header.right() - 4, header.center().y()));
    const QColor row = at(QPointF(header.right() - 4, table->rectForRowAtIndexPath({ 1, 0 }).center().y()));
    EXPECT_LT(band.lightness(), row.lightness()) << "the header band is darker than a row";
    EXPECT_GT(band.lightness(), 200) << "a light band";
    EXPECT_GT(row.lightness(), 240) << "rows on white";
}
