#include "support/TestHome.h"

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
    return RUN_ALL_TESTS();
}
