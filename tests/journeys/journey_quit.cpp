// Quitting: the application ends cleanly with nothing on stderr that a user would be warned by,
// and the preferences window closes from the keyboard.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

// The lines of a run's stderr that are warnings of the toolkit or the web engine.
QStringList warnings(const QString &stderrText)
{
    QStringList out;
    for (const QString &line : stderrText.split('\n', Qt::SkipEmptyParts)) {
        if (line.contains("WebEnginePage") || line.contains("still not deleted") || line.startsWith("QObject")
            || line.contains("Release of profile"))
            out << line;
    }
    return out;
}

} // namespace

TEST(Journey, QuitLeavesNoWarningAndPreferencesCloseFromTheKeyboard)
{
    Journey j("quit");
    ASSERT_TRUE(
        j.addBook("Garden Manual.pdf", vltest::journeyBook({ .title = "Garden Manual", .pages = 6 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    Screen s;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &shown) { return !vltest::booksPaneLabel(shown, "Garden Manual").isEmpty(); }, 60000,
        &s))
        << s.describe().toStdString();
    j.shot("library");

    // Preferences (Ctrl+,) open as their own window; Escape closes them, and so does Ctrl+W.
    for (const QString &closeKey : { QStringLiteral("Escape"), QStringLiteral("ctrl+w") }) {
        j.key("ctrl+comma");
        ASSERT_TRUE(j.waitForScreen(
            [](const Screen &shown) {
                for (const Screen::Window &w : shown.windows)
                    if (w.kind == "window" && w.title != "Vellorance" && w.active)
                        return true;
                return false;
            },
            20000, &s))
            << s.describe().toStdString();
        j.shot("preferences-before-" + closeKey);
        j.key(closeKey);
        EXPECT_TRUE(j.waitForScreen(
            [](const Screen &shown) {
                int windows = 0;
                for (const Screen::Window &w : shown.windows)
                    windows += w.kind == "window";
                return windows == 1;
            },
            20000, &s))
            << closeKey.toStdString() << " leaves the preferences open: " << s.describe().toStdString();
    }

    j.key("ctrl+q");
    ASSERT_TRUE(j.waitForExit(30000)) << "Ctrl+Q ends the application";
    EXPECT_FALSE(j.crashed());
    EXPECT_EQ(j.exitCode(), 0);
    EXPECT_EQ(warnings(j.stderrText()), QStringList()) << j.stderrText().toStdString();
}
