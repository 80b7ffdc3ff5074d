/*
 * Writes events to a file as JSON lines. The constructor opens the file and subscribes to
 * notifications; these and direct callers meet in record(), which builds its line first and takes
 * the lock just for the write.
 */
#include "app/TraceWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdio>

TraceWriter::TraceWriter(const QString &filePath)
    : m_file(filePath)
{
    // Started before the subscription below, because record() reads the clock for "t".
    m_clock.start();
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "vellorance: cannot open trace file %s: %s\n", qPrintable(filePath),
            qPrintable(m_file.errorString()));
        return;
    }
    m_observer = fnd::NotificationCenter::defaultCenter().addHandler(
        QString(), nullptr, [this](const fnd::Notification &n) {
            record(QStringLiteral("notification"), n.name(), n.userInfo());
        });
}

TraceWriter::~TraceWriter()
{
    // The id is still 0 when the file could not be opened, as the constructor then returned before
    // subscribing.
    if (m_observer)
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
}

void TraceWriter::record(const QString &kind, const QString &name, const QVariantMap &info)
{
    QJsonObject line;
    line.insert(QStringLiteral("t"), m_clock.elapsed());
    line.insert(QStringLiteral("kind"), kind);
    line.insert(QStringLiteral("name"), name);
    if (!info.isEmpty()) {
        QJsonObject json;
        for (auto it = info.cbegin(); it != info.cend(); ++it) {
            const QJsonValue v = QJsonValue::fromVariant(it.value());
            // A valid value that converts to JSON null is written through toString(); an invalid
            // QVariant stays null.
            json.insert(it.key(), v.isNull() && it.value().isValid() ? QJsonValue(it.value().toString()) : v);
        }
        line.insert(QStringLiteral("info"), json);
    }
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    QMutexLocker locker(&m_lock);
    if (!m_file.isOpen())
        return;
    m_file.write(bytes);
    m_file.flush();
}
