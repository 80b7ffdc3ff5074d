#include "support/TestHome.h"

#ifdef VL_TEST_SEED_DEFAULTS
#include "platform/foundation/UserDefaults.h"
#endif

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Tests that need Qt run with one QApplication on the main thread. `make test` chooses the
// platform (offscreen, or xcb under Xvfb); run by hand, the offscreen platform is the default.
int main(int argc, char **argv)
{
    vltest::installTestHome();
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // As in the application: a font point is one point of the view tree.
    setenv("QT_FONT_DPI", "72", 1);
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
    return RUN_ALL_TESTS();
}
