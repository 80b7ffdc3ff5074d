/*
 * Turns repeated store failures into one log line and one alert per kind. present() builds a key
 * with kindOf(), checks it against two sets, and passes the text from messageOf() to show(), which
 * reschedules itself until the alert appears.
 */
#include "app/StoreErrorAlerts.h"

#include <QtDebug>

StoreErrorAlerts::StoreErrorAlerts(Show show, RetryLater retryLater)
    : m_show(std::move(show))
    , m_retryLater(std::move(retryLater))
{
}

QString StoreErrorAlerts::kindOf(const AppStoreServices::PresentedError &error)
{
    // Domain "Store", code 256 and underlying code 11 give "Store/256/11"; without an underlying
    // error the key ends at "Store/256".
    QString kind = error.domain + QLatin1Char('/') + QString::number(error.code);
    if (error.underlying)
        kind += QLatin1Char('/') + QString::number(int(error.underlying->code));
    return kind;
}

QString StoreErrorAlerts::messageOf(const AppStoreServices::PresentedError &error)
{
    QString message = error.failureReason;
    if (error.underlying && !error.underlying->message.isEmpty())
        message += QStringLiteral("\n\n") + error.underlying->message;
    return message;
}

bool StoreErrorAlerts::present(const AppStoreServices::PresentedError &error)
{
    const QString kind = kindOf(error);
    if (!m_logged.contains(kind)) {
        m_logged.insert(kind);
        qWarning("%s: %s (%s)", qPrintable(error.localizedDescription), qPrintable(error.failureReason),
            error.underlying ? qPrintable(error.underlying->message) : "");
    }
    if (!m_told.contains(kind)) {
        // Entered before show(), so the same failure arriving while the alert still waits to
        // appear starts no second chain of retries.
        m_told.insert(kind);
        show(kind, error.localizedDescription, messageOf(error));
    }
    return false;
}

void StoreErrorAlerts::show(const QString &kind, const QString &title, const QString &message)
{
    if (m_show && m_show(title, message))
        return;
    if (m_retryLater)
        m_retryLater([this, kind, title, message] { show(kind, title, message); });
}
