#pragma once
// Process set-up for web views. Qt WebEngine fixes its schemes, its GL context sharing and
// Chromium's sandbox when the first QApplication starts, so prepareProcess() runs first in main()
// (and in the web test programs), before any QApplication exists.
// Thread contract: main thread, before QApplication; the rule functions are pure.
#include <QByteArray>

namespace ui {

class WebSetup
{
public:
    // The scheme our pages, templates, books and bundled libraries load through.
    static const QByteArray &corvaneScheme();
    // The scheme of action links on outside pages; registered so it is never handed to the desktop.
    static const QByteArray &actionScheme();

    enum class Sandbox { Kept, TurnedOff };
    // Chromium refuses to start its sandbox as root; only then is it turned off (with a warning).
    // Any other user keeps it, whatever the environment asks.
    static Sandbox sandboxFor(unsigned effectiveUid);

    // Registers the corvane scheme, asks for shared GL contexts and applies sandboxFor() to this
    // process. Calling it again does nothing; calling it after QApplication exists is a
    // programming error (asserted) because WebEngine has then read its settings.
    static void prepareProcess();
    static bool isPrepared();
};

} // namespace ui
