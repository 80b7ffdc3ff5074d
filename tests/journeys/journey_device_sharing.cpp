// Sending a notebook to a nearby device, as far as one instance goes: a book opened from its
// cover, the notebook shown alone, the export menu's Send to a Nearby Device row; the share screen
// shows the radar and its prompt while no other device is found, and Close takes it away again.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/NotebookSteps.h"
#include "journeys/ReadingSteps.h"

#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

TEST(Journey, TheShareScreenOpensFromTheExportMenuAndLooksForNearbyDevices)
{
    Journey j("device_sharing");
    const QString title = QStringLiteral("Sharing Primer");
    ASSERT_TRUE(
        j.addBook(title + QStringLiteral(".pdf"), vltest::journeyBook({ .title = title, .pages = 2 })));
    ASSERT_TRUE(j.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(j.start()) << j.failure().toStdString();
    ASSERT_TRUE(vltest::openBookFromCover(j, title)) << j.screen().describe().toStdString();
    j.key("ctrl+6");
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return x.shows("Outline"); }))
        << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());

    const QString picked = vltest::pickExportMenuRow(j, QStringLiteral("Send to a Nearby Device"));
    ASSERT_TRUE(picked.isEmpty()) << picked.toStdString();
    Screen shown;
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return x.shows("Send") && x.shows("Close"); }, Journey::kWaitMs, &shown))
        << shown.describe().toStdString();
    EXPECT_FALSE(j.waitForLabel(QStringLiteral("Looking for nearby devices…")).isEmpty())
        << j.screen().describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.shot(QStringLiteral("share-screen-looking"));

    j.click(j.screen().label(QStringLiteral("Close")).center());
    ASSERT_TRUE(j.waitForScreen([](const Screen &x) { return !x.shows("Send"); }))
        << j.screen().describe().toStdString();
}
