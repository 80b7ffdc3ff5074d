// The preferences window of the real application under a real X server (Xvfb) with a small window
// manager: Preferences is chosen by its shortcut from the desktop (xdotool), the theme "Gray" is
// clicked on the General pane (xdotool, at the place the same pane lays the button out in this
// process), and the library repaints in the Gray theme. The General pane is grabbed as a PNG and
// checked for its radio groups: the clicked "Gray" shows checked, the other themes alike
// unchecked. Run with VL_KEEP_TEST_HOME=1 to keep the PNGs (their paths are printed).
#include "app/GeneralPreferenceController.h"
#include "app/PreferencesWindowController.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "platform/foundation/UserDefaults.h"
#include "support/AppRun.h"
#include "support/WindowManager.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QStyleOptionButton>
#include <QThread>
#include <QToolBar>
#include <gtest/gtest.h>
#include <iostream>

namespace {

QSize windowSize(WId id)
{
    QSize size;
    for (const QString &line :
        vltest::xdotool({ "getwindowgeometry", "--shell", QString::number(id) }).split('\n')) {
        if (line.startsWith("WIDTH="))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith("HEIGHT="))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

// The radio indicator of each theme button, in window coordinates of a window of `size` laid out
// as the application lays out its General pane.
QList<QRect> themeIndicators(const QSize &size)
{
    PreferencesWindowController prefs("Preferences");
    auto *pane = new GeneralPreferenceController({});
    prefs.addPane(pane);
    prefs.window()->resize(size);
    prefs.window()->setAttribute(Qt::WA_DontShowOnScreen);
    prefs.window()->show();
    QList<QRect> out;
    for (QAbstractButton *b : pane->themeGroup()->buttons()) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        const QRect r = b->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, b);
        out << QRect(b->mapTo(prefs.window(), r.topLeft()), r.size());
    }
    return out;
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
        && std::abs(a.blue() - b.blue()) <= 3;
}

} // namespace

TEST(DisplayPrefs, PreferencesFromTheDesktopAndAClickOnGrayRepaintTheLibraryGray)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::WindowManager wm;
    ASSERT_TRUE(wm.start()) << "scripts/install-deps installs the window manager";
    vltest::AppRun app;
    ASSERT_TRUE(app.seedDefaults(vltest::AppRun::promptsSeen()));
    const QString ready = app.outputPath("prefs-ready.png");
    const QString library = app.outputPath("prefs-library-gray.png");
    const QString general = app.outputPath("prefs-general.png");
    const QString script = "waitfor touchLaunch 10000\nwait 300\nshot " + ready
        + "\nwaitfor RefreshTheme 20000\nwait 1500\nshot " + library + "\nquit\n";
    QList<QRect> indicators;
    int clickExit = -1;
    const auto result = app.run({}, script, 60000, [&] {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()
            && (!QFileInfo::exists(ready) || vltest::activeWindowName() != "Vellorance"))
            QThread::msleep(100);
        vltest::xdotool({ "key", "ctrl+comma" });
        WId prefs = 0;
        while (!deadline.hasExpired() && !(prefs = vltest::windowNamed("Preferences")))
            QThread::msleep(100);
        if (!prefs)
            return;
        QThread::msleep(500); // mapped and painted
        indicators = themeIndicators(windowSize(prefs));
        const QPoint gray = indicators.value(2).center();
        QProcess click;
        click.start("xdotool",
            { "mousemove", "--window", QString::number(prefs), QString::number(gray.x()),
                QString::number(gray.y()), "click", "1" });
        click.waitForFinished(5000);
        clickExit = click.exitCode();
        QThread::msleep(500);
        QGuiApplication::primaryScreen()->grabWindow(prefs).save(general);
    });
    wm.stop();
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    ASSERT_EQ(clickExit, 0);
    std::cout << "library before: " << ready.toStdString()
              << "\nlibrary after Gray: " << library.toStdString()
              << "\nGeneral pane: " << general.toStdString() << std::endl;
    EXPECT_EQ(app.readDefaults().value("corvane_uitheme").toString(), "Gray");

    // The library's shelf in the Gray theme's colours (the theme as this process reads it), seen in
    // its tab bar along the top.
    fnd::UserDefaults &d = fnd::UserDefaults::standardUserDefaults();
    const QColor defaultShelf = toQColor(InterfaceTheme::defaultTabBarColor());
    d.setObject("Gray", InterfaceTheme::kThemeKey);
    const QColor grayShelf = toQColor(InterfaceTheme::defaultTabBarColor());
    d.removeObjectForKey(InterfaceTheme::kThemeKey);
    ASSERT_FALSE(near(defaultShelf, grayShelf));
    const QImage before = QImage(ready).convertToFormat(QImage::Format_RGB32);
    const QImage after = QImage(library).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(after.isNull());
    const QPoint strip(400, 20);
    ASSERT_TRUE(before.rect().contains(strip) && after.rect().contains(strip))
        << "the window came up " << before.width() << "x" << before.height() << ", then " << after.width()
        << "x" << after.height();
    EXPECT_TRUE(near(before.pixelColor(strip), defaultShelf))
        << "the library started in the default theme, not " << qPrintable(before.pixelColor(strip).name());
    EXPECT_TRUE(near(after.pixelColor(strip), grayShelf))
        << "the library repainted Gray, not " << qPrintable(after.pixelColor(strip).name());

    // The General pane's theme group: five indicators; the checked one differs, the rest look alike.
    const QImage pane = QImage(general).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(pane.isNull());
    ASSERT_EQ(indicators.size(), 5);
    QList<QImage> looks;
    for (const QRect &r : indicators)
        looks << pane.copy(r);
    EXPECT_NE(looks.at(2), looks.at(0)) << "Gray shows checked";
    for (int i : { 1, 3, 4 })
        EXPECT_EQ(looks.at(i), looks.at(0)) << "theme " << i << " shows unchecked like the first";
    EXPECT_NE(looks.at(0), QImage(looks.at(0).size(), QImage::Format_RGB32)) << "indicators are drawn";
}
