#pragma once
// One file transfer taken out of a web view: a plain HTTP(S) request for a download candidate,
// carrying the page's cookies and the credential the page was answered with, written into one of
// our folders under a safe, unique name.
//
// States: Idle -> Running (start) -> Finished | Failed | Cancelled. finished() is emitted once, on
// leaving Running, a turn after start() at the earliest. In Failed and Cancelled the partly written
// file is deleted; in Finished the file holds the whole body (at least the announced length). The
// credential is dropped as soon as the transfer ends and is never logged; errors name the URL by
// scheme and host only.
//
// A second password challenge (the credential was wrong), a certificate error without a confirmed
// exception for that host and certificate, a folder outside ours, a file that cannot be created or
// written, and a silence longer than the transfer timeout each end in Failed.
// Thread contract: main thread.
#include "platform/web/WebDownloadCandidate.h"

#include <QFile>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace ui {

class WebDownload : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Running, Finished, Failed, Cancelled };
    static constexpr int kDefaultTransferTimeoutMs = 30000;

    explicit WebDownload(const WebDownloadCandidate &candidate, QObject *parent = nullptr);
    ~WebDownload() override;

    const WebDownloadCandidate &candidate() const { return m_candidate; }
    // Used for a password challenge of the download's own host, once.
    void setCredential(const QString &user, const QString &password);
    void setCookies(const QList<QNetworkCookie> &cookies);
    // Longest silence of the server before the transfer fails.
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    // How many of the first bytes of the body are kept in memory as they arrive (head()), so a
    // caller can look at the start of the file before the file counts; 0 (the default) keeps none.
    void setHeadLimit(qint64 bytes) { m_headLimit = bytes; }
    const QByteArray &head() const { return m_head; }

    // Starts the transfer into `folder` (DownloadFileName::isAllowedFolder()). Answers false, with
    // the state Failed and finished() emitted a turn later, when the folder is not allowed or the
    // file cannot be created; starting twice is a programming error and answers false.
    bool start(const QString &folder);
    void cancel();

    State state() const { return m_state; }
    // The file written (or being written); empty before start().
    QString filePath() const { return m_filePath; }
    qint64 receivedBytes() const { return m_received; }
    // The length the server announced, or the candidate's; -1 when unknown.
    qint64 expectedBytes() const { return m_expected; }
    QString errorString() const { return m_error; }

Q_SIGNALS:
    void progressed(qint64 received, qint64 expected);
    void finished();

private:
    void onReadyRead();
    void onFinished();
    void end(State state, const QString &error);
    void failLater(const QString &error);
    QString where() const;

    WebDownloadCandidate m_candidate;
    QString m_user;
    QString m_password;
    bool m_credentialUsed = false;
    QList<QNetworkCookie> m_cookies;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
    State m_state = State::Idle;
    QString m_filePath;
    QFile m_file;
    qint64 m_received = 0;
    qint64 m_expected = -1;
    qint64 m_headLimit = 0;
    QByteArray m_head;
    QByteArray m_buffer; // what a read takes from the reply before it goes to the file
    static constexpr qint64 kReadChunk = 1 << 20;
    QString m_error;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QNetworkReply *m_reply = nullptr;
};

} // namespace ui
