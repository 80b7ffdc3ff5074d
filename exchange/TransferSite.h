#pragma once
// The local transfer site: the web server a sharing peer pulls notebooks and books from, and that
// browsers on the network may use while a peer is connected (MyHTTPConnection answers every
// request). It listens on port 8080 of every interface in the application; tests and instances
// given their own loopback address name the address and a port of their own (0: any free one).
//
// What the site may hand out is fixed here: library books (by file name or identity), their
// covers, packages exported per request into the site's private folder, and the packages the
// share screen prepared for this connection (offerPackage(), by share id). Nothing else of the
// disk is reachable: no static folder is served, and the store's own files answer 404.
//
// States: stopped, running, draining (stopAfterLastTransfer() while downloads are open: the site
// goes on serving them and stops once the last connection has ended). The private folder lives as
// long as the object; start() after a stop offers nothing from before.
// Thread contract: main thread; the connections run on the server's threads and share only
// `Shared` (its fields are fixed at construction or guarded by its mutex).
#include "platform/services/HttpServer.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>

namespace services {
class Discovery;
}

class TransferSite
{
public:
    static constexpr int kPort = 8080;

    struct Settings
    {
        QString host = QStringLiteral("0.0.0.0");
        int port = kPort; // 0: any free port
    };

    // What the connections share with the site.
    struct Shared
    {
        QString privateFolder; // uploads and per-request packages; owned by the site
        QString documentsFolder; // where uploaded books land

        mutable QMutex mutex;
        QHash<QString, QString> offered; // share id -> package path
        QString accountName;

        std::atomic<int> openConnections { 0 };
        // Set and cleared on the main thread; called there when the last connection ended.
        std::function<void()> idle;

        QString offeredPackage(const QString &shareId) const;
        QString account() const;
    };

    // `discovery` (may be null: not published) outlives the site.
    explicit TransferSite(services::Discovery *discovery = nullptr);
    ~TransferSite();
    TransferSite(const TransferSite &) = delete;
    TransferSite &operator=(const TransferSite &) = delete;

    // Starts serving (a running site stays as it is). Offers and account name stay.
    services::HttpServer::Error start(const Settings &settings);
    bool isRunning() const;
    // The port listened on, or 0.
    int port() const { return m_server.port(); }
    // Stops at once, closing open transfers.
    void stop();
    // Stops now when no transfer is open, else once the last one has ended. Answers whether it
    // stopped at once.
    bool stopAfterLastTransfer();
    bool isDraining() const { return m_draining; }
    int openConnections() const { return m_shared->openConnections; }

    // A package prepared for the connected peer, fetched as "/topics/<name>_<shareId>.vellorances".
    // The site deletes the file when it stops.
    void offerPackage(const QString &shareId, const QString &path);
    // The note-service account name the library pages show.
    void setAccountName(const QString &name);
    QString privateFolder() const { return m_shared->privateFolder; }

private:
    void forgetOffers();

    QTemporaryDir m_folder;
    std::shared_ptr<Shared> m_shared;
    services::HttpServer m_server;
    bool m_draining = false;
};
