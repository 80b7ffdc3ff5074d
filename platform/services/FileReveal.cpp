/*
 * Asks the file manager over D-Bus to show a file, without waiting for the answer. Without a
 * session bus, or when the call returns an error, it opens the containing folder through the
 * desktop's URL handler instead; if that fails too, only a warning is logged.
 */
#include "platform/services/FileReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

namespace services {
namespace {

Q_LOGGING_CATEGORY(lcReveal, "vl.services.reveal")

void openFolder(const QString &path)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath())))
        qCWarning(lcReveal) << "no file manager shows" << path;
}

} // namespace

void FileReveal::reveal(const QString &path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService),
        QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString() } << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The path is captured by value because reveal() has returned by then. The watcher has no
    // parent, so the handler must delete it.
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [path](QDBusPendingCallWatcher *w) {
            if (w->isError())
                openFolder(path);
            w->deleteLater();
        });
}

} // namespace services
