// Process start. Until the application shell is built, this opens one empty main window
// titled with the product name.
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>

namespace {

bool hasDisplay()
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true; // the caller chose a platform (offscreen, xcb, wayland)
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

int main(int argc, char **argv)
{
    if (!hasDisplay()) {
        std::fprintf(stderr,
            "vellorance: no display found. Start it from a desktop session "
            "(DISPLAY or WAYLAND_DISPLAY must be set).\n");
        return 1;
    }
    // Views are laid out in points and a font of size 17 must be 17 points of the view tree tall,
    // whatever the screen's dots per inch: fonts are resolved at 72 dpi.
    qputenv("QT_FONT_DPI", "72");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tessaly");
    QCoreApplication::setApplicationName("Vellorance");
    QGuiApplication::setApplicationDisplayName("Vellorance");

    QMainWindow window;
    window.setWindowTitle("Vellorance");
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
