#pragma once
// Keeps the display awake while it lives, through the desktop's org.freedesktop.ScreenSaver
// Inhibit call on the session bus, and lets it sleep again (UnInhibit) when it goes. Without a
// session bus, or when no screen saver answers, it does nothing: a download must not fail for it.
// Thread contract: main thread only.
#include <QString>

class ScreenSaverInhibitor
{
public:
    explicit ScreenSaverInhibitor(const QString &reason);
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor &) = delete;
    ScreenSaverInhibitor &operator=(const ScreenSaverInhibitor &) = delete;

    // Whether the screen saver accepted the inhibition.
    bool isActive() const { return m_cookie != 0; }

private:
    quint32 m_cookie = 0;
};
