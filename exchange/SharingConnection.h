#pragma once
// The device-to-device sharing connection the root holds for the life of the process: the
// listener that publishes this device's sharing service ("_dezizidar._tcp." in "local."), the peer
// finder (BonjourPicker), the stream pair of the one connected peer with its frame reader, and the
// local transfer site, which runs while a peer is connected.
//
// States (every move below ends in the next one):
//   looking    listener published, finder browsing, no streams
//   connecting streams to a chosen peer are opening (resolve, then connect)
//   accepting  an incoming pair was kept, the listener withdrawn
//   connected  both directions open: finder gone, listener withdrawn, site running, hello sent
//              0.5 s after, frames flow; BonjourConnectionOpen {"IP"} once the peer's hello came
// An error or end of either stream, a short write, a broken frame reader, the share screen's
// break button or going to the background run setupForNewGame(): back to looking.
//
// Only one peer at a time: an incoming pair while streams exist (also one opening) is refused, so
// two devices picking each other at once both fall back to looking. Messages asked for while not
// connected are dropped. Pulls by the receiver go to the stream's peer address (never an address
// a peer claims), and the hello carries this end's stream address.
//
// Instances given their own loopback address (Options::address) bind their site and their
// outgoing connections to it, so two instances on one machine reach each other's sites.
// Thread contract: main thread only.
#include "exchange/BonjourPicker.h"
#include "exchange/SharingFrames.h"
#include "exchange/TransferSite.h"
#include "platform/services/BonjourListener.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class SharingConnectionHost;

class SharingConnection : public QObject
{
    Q_OBJECT
public:
    static const QString kDomain; // "local."
    static const QString kServiceType; // "_dezizidar._tcp."
    static constexpr int kHelloDelayMs = 500;
    static constexpr int kMessageDelayMs = 200;
    static constexpr int kWebSiteClickDelayMs = 1000;
    static constexpr qint64 kReadBytes = 102400;

    struct Options
    {
        QHostAddress address; // null: every interface, outgoing from any
        int sitePort = TransferSite::kPort;
    };

    // `discovery` and `host` outlive the connection.
    SharingConnection(services::Discovery &discovery, SharingConnectionHost &host, Options options,
        QObject *parent = nullptr);
    ~SharingConnection() override;

    // Makes and starts the listener, then setupForNewGame().
    void start();
    void setupForNewGame();
    void presentPicker();
    void startPicker();
    void dismissPicker();
    // Connects to a peer the finder listed.
    void connectToService(const services::BonjourService &service);
    bool bonjourConnected() const { return m_streamOpenCount == 2; }
    // Streams to a peer exist (connecting, accepting or connected).
    bool hasStreams() const { return m_pair; }
    // Writes one frame (zero byte included) when connected and the stream has room.
    void send(const QByteArray &frame);
    // Writes the message `name` with the further keys of `info` (the root's ShareNotebookWithBonjour
    // and ShareNotebooksWithBonjour).
    void sendUserMsg(const QString &name, const QVariantMap &info);
    void startWebServer();
    void stopWebServer();
    void didEnterBackground();
    void willEnterForeground();

    QString myBonjourName() const { return m_myBonjourName; }
    QString friendBonjourName() const { return m_friendBonjourName; }
    std::optional<QString> bonjourVersion() const { return m_bonjourVersion; }
    // The connected peer's address as the stream sees it; null when there is none.
    QHostAddress peerAddress() const;
    BonjourPicker *picker() const { return m_picker.get(); }
    services::BonjourListener *listener() const { return m_listener.get(); }
    TransferSite &site() { return m_site; }
    const Options &options() const { return m_options; }

signals:
    // The streams to a peer were closed (the connection, or the attempt, ended).
    void streamsEnded();

private:
    bool accept(services::StreamPair *pair);
    void openStreams(services::StreamPair *pair);
    void closeStreams();
    void onOpened();
    void onBytes();
    void onResolved(int resolution, const services::BonjourService &service);

    services::Discovery &m_discovery;
    SharingConnectionHost &m_host;
    Options m_options;
    std::unique_ptr<services::BonjourListener> m_listener;
    std::unique_ptr<BonjourPicker> m_picker;
    QPointer<services::StreamPair> m_pair;
    bool m_pairIsOutgoing = false;
    int m_streamOpenCount = 0;
    SharingFrameReader m_reader;
    QString m_myBonjourName;
    QString m_friendBonjourName;
    std::optional<QString> m_bonjourVersion;
    services::Discovery::Id m_resolution = -1;
    TransferSite m_site;
    bool m_siteMade = false;
};
