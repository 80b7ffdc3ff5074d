#pragma once
// A CouchDB-compatible server for the sync tests: pouchdb-server (pinned in tests/support/couchdb,
// installed by scripts/install-deps) started on 127.0.0.1 at a free port, with a private working
// and database folder and one server admin seeded in its configuration. Stopped by its pid.
// A server that cannot start fails the test that asked for it (error() says why).
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

#include <memory>

#include <signal.h>

namespace vltest {

class CouchServer
{
public:
    static constexpr const char *kAdmin = "admin";
    static constexpr const char *kAdminPassword = "admin-secret";

    struct Answer
    {
        int status = 0;
        QByteArray body;
        QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    };

    CouchServer()
        : m_folder(QString::fromStdString(makeTempDir("couch")))
    {
        start();
    }
    ~CouchServer() { stop(); }

    bool isRunning() const { return m_process && m_process->state() == QProcess::Running && m_ready; }
    const QString &error() const { return m_error; }
    int port() const { return m_port; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

    // One request as the server admin (or as nobody), waited for.
    Answer request(
        const QByteArray &method, const QString &path, const QByteArray &body = {}, bool admin = true)
    {
        QNetworkAccessManager manager;
        QUrl target = url();
        target.setPath(path);
        QNetworkRequest request(target);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setTransferTimeout(20000);
        if (admin)
            request.setRawHeader(
                "Authorization", "Basic " + QByteArray(kAdmin).append(':').append(kAdminPassword).toBase64());
        QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Answer answer { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->readAll() };
        reply->deleteLater();
        return answer;
    }
    // A user of the server (a document of its _users database).
    bool addUser(const QString &name, const QString &password)
    {
        const QByteArray doc = QJsonDocument::fromVariant(
            QVariantMap { { "name", name }, { "password", password }, { "roles", QVariantList() },
                { "type",
                    "user" } }).toJson(QJsonDocument::Compact);
        const int status = request("PUT", "/_users/org.couchdb.user:" + name, doc).status;
        return status == 201 || status == 202;
    }

    // The user's own database ("userdb-" and the hexadecimal name), made by the server admin
    // with the user as its only member, as an administrator makes it for a user who may not.
    bool makeUserDatabase(const QString &name)
    {
        const QString db = "/userdb-" + QString::fromLatin1(name.toUtf8().toHex());
        const QByteArray security = QJsonDocument::fromVariant(
            QVariantMap {
                { "members", QVariantMap { { "names", QStringList { name } }, { "roles", QVariantList() } } },
                { "admins", QVariantMap { { "names", QVariantList() }, { "roles", QVariantList() } } } })
                                        .toJson(QJsonDocument::Compact);
        return request("PUT", db).status == 201 && request("PUT", db + "/_security", security).status == 200;
    }
    // Kills the server at once (SIGKILL), as a crash would.
    void kill()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
        m_ready = false;
    }
    // Stops the server where it is (SIGSTOP): connections are still accepted by the system, but
    // no request is answered until thaw().
    void freeze()
    {
        if (m_process)
            ::kill(pid_t(m_process->processId()), SIGSTOP);
    }
    void thaw()
    {
        if (m_process)
            ::kill(pid_t(m_process->processId()), SIGCONT);
    }
    // True while a client holds an open connection to the server's port (as this machine's TCP
    // table lists it), so a request may be in flight.
    bool hasClient() const
    {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        const QString local = QStringLiteral(":%1").arg(m_port, 4, 16, QLatin1Char('0')).toUpper();
        table.readLine(); // the header
        while (!table.atEnd()) {
            const QStringList fields = QString::fromLatin1(table.readLine()).simplified().split(' ');
            // local address, remote address, state (01: established)
            if (fields.size() > 3 && fields[1].endsWith(local) && fields[3] == QLatin1String("01"))
                return true;
        }
        return false;
    }
    // The same server again, on the same port and data.
    bool restart()
    {
        kill();
        start(m_port);
        return isRunning();
    }

private:
    static int freePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        return probe.serverPort(); // released when probe goes
    }

    void start(int port = 0)
    {
        const QString program = QStringLiteral(VL_POUCHDB_SERVER);
        if (!QFile::exists(program)) {
            m_error = "pouchdb-server is not installed (scripts/install-deps): " + program;
            return;
        }
        // pouchdb-server takes 0 for its own default port, so the test picks a free one itself.
        m_port = port ? port : freePort();
        QDir(m_folder).mkpath("db");
        QFile config(m_folder + "/config.json");
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_error = "cannot write the server's configuration";
            return;
        }
        config.write(
            QJsonDocument::fromVariant(QVariantMap { { "admins", QVariantMap { { kAdmin, kAdminPassword } } },
                                           { "log", QVariantMap { { "file", m_folder + "/log.txt" } } } })
                .toJson());
        config.close();
        m_process = std::make_unique<QProcess>();
        m_process->setWorkingDirectory(m_folder);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(m_folder + "/out.txt", QIODevice::Append);
        m_process->start(program,
            { "--host", "127.0.0.1", "--port", QString::number(m_port), "--dir", m_folder + "/db", "--config",
                m_folder + "/config.json" });
        if (!m_process->waitForStarted(20000)) {
            m_error = "pouchdb-server did not start";
            return;
        }
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
            if (request("GET", "/", {}, false).status == 200) {
                m_ready = true;
                return;
            }
            QEventLoop wait;
            QTimer::singleShot(100, &wait, &QEventLoop::quit);
            wait.exec();
        }
        m_error = "pouchdb-server did not answer GET /";
    }

    void stop()
    {
        if (!m_process)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            kill();
    }

    QString m_folder;
    int m_port = 0;
    bool m_ready = false;
    QString m_error;
    std::unique_ptr<QProcess> m_process;
};

} // namespace vltest
