#pragma once
// Receiving the notebooks a peer announces (processShareNotebook(), the message handler of the
// sharing connection and of the hand-off): the user is asked, then packages and missing books are
// pulled one at a time over HTTP from the peer's transfer site and imported.
//
//   "share_notebooks", "handoff_notebooks": "ShareAcceptTitle"/"ShareAcceptMsg" Yes or No; when a
//       notebook is here already (and not "booksonly") "ReplaceWarningTitle": Replace, Merge or
//       Cancel, once for all; then each notebook from "/notebooks/<topicid>", its missing books
//       from "/bookmd5s/<identity>" (with "booksonly" only the books).
//   "share_notebook" (peers before 2.1): OK or Cancel; the one package from
//       "/topics/<sharename>_<share_guid>.vellorances" (only for the same data model version), the
//       importer's own replace-or-merge question, its "bookfiles" from "/books/<file>", then the
//       receipt "share_notebook_succeeded" and the workspace switches to the notebook.
//   "share_notebook_err": its text in the HUD.
//
// What arrives is outside input and is checked before anything is kept: downloads stream into
// fresh files of a private folder (never a name the peer suggests); a package must hold the
// notebook that was asked for; a book must have the identity it was asked for and a "pdf" or
// "epub" name, and enters the library through the book import under a free name. Pulls go to
// the peer's stream address only.
//
// One receive at a time: announcements while a question is open or a receive runs are dropped.
// Nothing waits inside an event loop of its own: each download's end starts the next step. A
// status of 400 or more skips its item silently; a transport failure (also a stalled download, or
// no peer any more) skips it and is told once at the end with the last such error.
// Thread contract: main thread only.
#include <QHostAddress>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>

class JCDHTTPConnection;
class SharingReceiveHost;

class SharingReceive
{
public:
    static constexpr int kAcceptDelayMs = 200;
    static constexpr int kSingleDelayMs = 100;
    static constexpr int kTransferTimeoutMs = 30'000;

    // `host` outlives this; `pullPort` is the peers' site port (8080).
    SharingReceive(SharingReceiveHost &host, int pullPort);
    ~SharingReceive();
    SharingReceive(const SharingReceive &) = delete;
    SharingReceive &operator=(const SharingReceive &) = delete;

    void processShareNotebook(const QString &messageBody);
    // A question is open or a receive runs (the root's wait display stays hidden meanwhile).
    bool isBusy() const { return m_busy; }

private:
    struct Download
    {
        bool failed = false; // a transport failure (error below)
        QString error;
        int status = 0;
        QString file; // the private file the body went to
        QString suggestedName;
    };
    using Step = std::function<void()>;

    void askToReceive(const QJsonObject &message);
    void processSharingNotebooks(const QStringList &topicIds, bool merge, bool booksOnly);
    void receiveNotebook(int number, const QString &topicId, bool merge);
    void takeNotebook(int number, const QString &topicId, bool merge, const Download &download);
    void queueBooksOf(int number, const QString &topicId);
    void receiveBook(int number, const QString &topicId, const QString &identity);
    void shareWithInfo(const QJsonObject &info);
    void takeSinglePackage(const QJsonObject &info, const Download &download);
    void processBookAndNotebook(const QJsonObject &info, const QString &topicId);
    void receiveBookFile(
        const QString &topicId, const QJsonObject &entry, const std::shared_ptr<int> &copied);

    // Pulls `path` from the peer's site into a fresh private file, then calls `done` (always,
    // once). Without a peer the download fails as a transport failure.
    void download(const QString &path, const QString &label, std::function<void(const Download &)> done);
    // Takes a downloaded book: right identity, "pdf" or "epub", imported into the notebook.
    bool keepBook(const Download &download, const QString &identity, const QString &topicId);
    void remember(const Download &download);
    void next();
    void finishRun();

    SharingReceiveHost &m_host;
    int m_pullPort;
    QTemporaryDir m_folder;
    bool m_busy = false;
    std::deque<Step> m_steps;
    QStringList m_fetched; // identities pulled in this run
    QString m_lastError;
    std::shared_ptr<JCDHTTPConnection> m_load;
    std::shared_ptr<bool> m_alive;
};
