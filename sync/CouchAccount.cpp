/*
 * Checks a typed server address and derives from an account the names used for its user and its
 * database.
 */
#include "sync/CouchAccount.h"

#include <QHostAddress>

namespace cloud {

QString CouchAccount::recordName() const
{
    return user + QLatin1Char('@')
        + server.toString(
            QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::StripTrailingSlash);
}

QString CouchAccount::databaseName() const
{
    // "anna" gives "userdb-616e6e61". Hexadecimal keeps any user name within the characters
    // CouchDB allows in a database name.
    return QStringLiteral("userdb-") + QString::fromLatin1(user.toUtf8().toHex());
}

bool CouchAccount::isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl CouchAccount::parseAddress(const QString &text, QString *error)
{
    // A bare host name gets the scheme http here, so unless it is this machine it ends as
    // CloudAddressNeedsHttps.
    QUrl url = QUrl::fromUserInput(text.trimmed());
    const QString scheme = url.scheme().toLower();
    QString why;
    if (!url.isValid() || url.host().isEmpty())
        why = QStringLiteral("CloudAddressInvalid");
    else if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        why = QStringLiteral("CloudAddressInvalid");
    else if (scheme == QLatin1String("http") && !isLoopback(url.host()))
        why = QStringLiteral("CloudAddressNeedsHttps");
    else if (!url.userInfo().isEmpty())
        why = QStringLiteral("CloudAddressHasPassword");
    if (error)
        *error = why;
    if (!why.isEmpty())
        return {};
    // Built from checked parts, which drops any path or query. Without a typed port, https takes
    // 443 and http takes 5984.
    QUrl out;
    out.setScheme(scheme);
    out.setHost(url.host());
    out.setPort(url.port(scheme == QLatin1String("https") ? 443 : 5984));
    return out;
}

} // namespace cloud
