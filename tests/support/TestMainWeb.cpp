#include "platform/web/WebSetup.h"
#include "support/TestHome.h"

#ifdef VL_TEST_SEED_DEFAULTS
#include "platform/foundation/UserDefaults.h"
#endif

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// The main of the web view tests: as TestMainQt, with the web set-up the application makes first
// (scheme, shared GL contexts, the root-only sandbox rule) before the QApplication exists.
int main(int argc, char **argv)
{
    vltest::installTestHome();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_FONT_DPI", "72", 1);
    ui::WebSetup::prepareProcess();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tessaly");
    QCoreApplication::setApplicationName("Vellorance");
#ifdef VL_TEST_SEED_DEFAULTS
    // A test's profile counts as having this version's samples: a launch in a test installs none,
    // so its library holds only what the test puts there (the sample tests remove the mark).
    fnd::UserDefaults::standardUserDefaults().setObject(
        QStringLiteral("1.6.1"), QStringLiteral("corvane_sampleversion"));
#endif
    const int status = RUN_ALL_TESTS();
    // Web views hand their pages over for deletion a turn later; the profile must outlive them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
