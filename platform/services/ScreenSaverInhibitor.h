#pragma once
// Keeps the display awake while it lives, through the desktop's org.freedesktop.ScreenSaver
// Inhibit call on the session bus, and lets it sleep again (UnInhibit) when it goes. The calls
// never block: the cookie arrives while the caller's event loop turns (a download runs one), and
// an answer that comes after the inhibitor is gone is withdrawn at once. Without a session bus,
// or when no screen saver answers, it does nothing: a download must not fail for it.
// Thread contract: main thread only.
#include <QDBusConnection>
#include <QString>
#include <memory>

namespace services {

class ScreenSaverInhibitor
{
public:
    explicit ScreenSaverInhibitor(
        const QString &reason, const QDBusConnection &bus = QDBusConnection::sessionBus());
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor &) = delete;
    ScreenSaverInhibitor &operator=(const ScreenSaverInhibitor &) = delete;

    // Whether the screen saver has accepted the inhibition (so far).
    bool isActive() const;

    struct State; // shared with the pending answer

private:
    std::shared_ptr<State> m_state;
};

} // namespace services
