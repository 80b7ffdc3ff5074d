#pragma once
// Sharing notebooks with a nearby device, as far as the root keeps it: the listener published
// under our service type, the peer finder started once the listener has a name, and the current
// peer connection (its streams and names), which the exchange will fill in once it is built.
//
// States: stopped (no listener, or one stopped in the background) and listening. Going to the
// background stops the listener and the finder and ends a connection only when a peer stream is
// open; coming back starts the listener again and a new finder when the listener has a name.
// Thread contract: main thread only.
#include <QByteArray>
#include <QString>
#include <memory>

class BonjourPicker;
class BonjourServer;
class QIODevice;

class RootSharing
{
public:
    static const QString kDomain; // "local."
    static const QString kServiceType; // "_dezizidar._tcp."

    // The peer connection: streams and names of the device at the other end.
    struct Connection
    {
        std::shared_ptr<QIODevice> inputStream, outputStream;
        quint64 openCount = 0;
        QString friendName, myName, version;
        QByteArray data;
    };

    RootSharing();
    ~RootSharing();
    RootSharing(const RootSharing &) = delete;
    RootSharing &operator=(const RootSharing &) = delete;

    // Makes the listener with `delegate` (the root) and starts it; any connection is ended.
    void start(const void *delegate);
    // Ends the connection: no streams, nothing opened.
    void setupForNewGame();
    // A new peer finder that leaves out our own published name.
    void startPicker();
    void didEnterBackground();
    void willEnterForeground();

    BonjourServer *server() const { return m_server.get(); }
    BonjourPicker *picker() const { return m_picker.get(); }
    Connection &connection() { return m_connection; }
    const Connection &connection() const { return m_connection; }

private:
    std::shared_ptr<BonjourServer> m_server;
    std::shared_ptr<BonjourPicker> m_picker;
    Connection m_connection;
};
