#include "platform/web/WebSetup.h"
#include "support/TestHome.h"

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
    const int status = RUN_ALL_TESTS();
    // Web views hand their pages over for deletion a turn later; the profile must outlive them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
