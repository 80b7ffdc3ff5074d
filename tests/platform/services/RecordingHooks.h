#pragma once
// Connection hooks for the web server tests: answer a few fixed routes and record, in order, what
// the server told them of bodies ("begin N", "part NAME FILE", "piece N", "end part", "end yes|no").
// Pieces are joined per part so a test can compare contents whatever the chunking was. Parts with
// a safe file name are also written to `uploadFolder` when one is set.
#include "platform/services/HttpConnectionHooks.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QWaitCondition>
#include <memory>
#include <ostream>

namespace services::test {

struct RecordedPart
{
    QString name;
    QString fileName;
    QByteArray rawFileName;
    QByteArray content;
    bool operator==(const RecordedPart &) const = default;
};

inline void PrintTo(const RecordedPart &p, std::ostream *os)
{
    *os << "{" << p.name.toStdString() << ", " << p.fileName.toStdString() << ", "
        << p.rawFileName.toStdString() << ", " << p.content.size() << " bytes}";
}

// Shared by every connection of one server.
struct HookLog
{
    QMutex mutex;
    QWaitCondition changed;
    QStringList events;
    QList<RecordedPart> parts;
    QString uploadFolder;
    QString templatePath;
    QString downloadPath;
    QString downloadName;

    void add(const QString &event)
    {
        QMutexLocker lock(&mutex);
        events.append(event);
        changed.wakeAll();
    }
    // Waits (up to 10 s) until an event starting with `prefix` was recorded.
    bool waitFor(const QString &prefix)
    {
        QMutexLocker lock(&mutex);
        for (int i = 0; i < 100; ++i) {
            for (const QString &e : events) {
                if (e.startsWith(prefix))
                    return true;
            }
            changed.wait(&mutex, 100);
        }
        return false;
    }
};

class RecordingHooks : public HttpConnectionHooks
{
public:
    explicit RecordingHooks(HookLog &log)
        : m_log(log)
    {
    }

    bool supportsMethod(const QString &method, const QString &path) override
    {
        return method == u"POST" ? path == u"/upload" : HttpConnectionHooks::supportsMethod(method, path);
    }
    bool expectsBody(const HttpRequest &request) override
    {
        // Any form: a form without a boundary is left to the server to refuse.
        return request.header("Content-Type").startsWith("multipart/form-data");
    }
    qint64 bodyLimit(const HttpRequest &request) override
    {
        return request.path == u"/upload" ? qint64(1) << 40 : kDefaultBodyLimit;
    }
    std::optional<HttpResponse> response(const HttpRequest &request) override
    {
        if (request.path == u"/upload")
            return HttpResponse::data("stored\n", "text/plain");
        if (request.path == u"/ok")
            return HttpResponse::data("ok\n", "text/plain");
        if (request.path == u"/page.html")
            return HttpResponse::fromTemplate(m_log.templatePath, { { "Name", "Ada" }, { "Count", "3" } });
        if (request.path == u"/download")
            return HttpResponse::file(m_log.downloadPath, {}, m_log.downloadName);
        if (request.path == u"/missing")
            return HttpResponse::notFound();
        return std::nullopt;
    }
    void bodyBegan(qint64 size) override { m_log.add(QStringLiteral("begin %1").arg(size)); }
    void partBegan(const HttpUploadPart &part) override
    {
        m_log.add(QStringLiteral("part %1 %2").arg(part.name, part.fileName));
        QMutexLocker lock(&m_log.mutex);
        m_log.parts.append({ part.name, part.fileName, part.rawFileName, {} });
        if (!m_log.uploadFolder.isEmpty() && !part.fileName.isEmpty()) {
            m_file = std::make_unique<QFile>(QDir(m_log.uploadFolder).filePath(part.fileName));
            m_file->open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
    }
    void bodyPiece(QByteArrayView bytes) override
    {
        if (m_file) {
            m_file->write(bytes.data(), bytes.size());
            return; // big uploads go to disk only
        }
        QMutexLocker lock(&m_log.mutex);
        if (!m_log.parts.isEmpty())
            m_log.parts.last().content += bytes;
        else
            m_log.parts.append({ {}, {}, {}, bytes.toByteArray() });
    }
    void partEnded() override
    {
        m_file.reset();
        m_log.add(QStringLiteral("end part"));
    }
    void bodyEnded(bool finished) override
    {
        m_file.reset();
        m_log.add(finished ? QStringLiteral("end yes") : QStringLiteral("end no"));
    }

private:
    HookLog &m_log;
    std::unique_ptr<QFile> m_file;
};

} // namespace services::test
