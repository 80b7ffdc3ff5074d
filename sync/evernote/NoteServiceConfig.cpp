/*
 * Builds the client's settings in three layers and derives service addresses from them. Build
 * values come first, the ini file replaces those it names, and the environment may then replace
 * the host. The same host parsing serves both building an address and judging whether a given one
 * belongs to the service.
 */
#include "sync/evernote/NoteServiceConfig.h"

#include "platform/foundation/StandardFolders.h"

#include <QSettings>

namespace {

QString hostOnly(const QString &hostAndPort)
{
    return QUrl(QStringLiteral("http://") + hostAndPort).host();
}

int portOf(const QString &hostAndPort)
{
    // Gives -1 when the text names no port, which callers test with a sign comparison.
    return QUrl(QStringLiteral("http://") + hostAndPort).port();
}

} // namespace

NoteServiceConfig NoteServiceConfig::load()
{
    NoteServiceConfig config;
    config.host = QStringLiteral(VL_NOTESERVICE_HOST);
    config.chinaHost = QStringLiteral(VL_NOTESERVICE_CHINA_HOST);
    config.consumerKey = QStringLiteral(VL_NOTESERVICE_CONSUMER_KEY);
    config.consumerSecret = QStringLiteral(VL_NOTESERVICE_CONSUMER_SECRET);
    QSettings file(
        fnd::StandardFolders::configFolder() + QStringLiteral("/noteservice.ini"), QSettings::IniFormat);
    const auto take = [&file](const char *key, QString *into) {
        // An absent or blank entry keeps the build's value, so the file may name a single key.
        const QString value = file.value(QLatin1String(key)).toString().trimmed();
        if (!value.isEmpty())
            *into = value;
    };
    take("host", &config.host);
    take("chinaHost", &config.chinaHost);
    take("consumerKey", &config.consumerKey);
    take("consumerSecret", &config.consumerSecret);
    // Read last so that it wins over the file; a value with any other host is ignored.
    const QString local = qEnvironmentVariable("VL_NOTESERVICE_HOST").trimmed();
    if (!local.isEmpty() && isLoopbackHost(hostOnly(local)))
        config.host = local;
    return config;
}

bool NoteServiceConfig::isComplete() const
{
    return !host.isEmpty() && !consumerKey.isEmpty() && !consumerSecret.isEmpty();
}

bool NoteServiceConfig::isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1");
}

QUrl NoteServiceConfig::serviceUrl(const QString &path) const
{
    QUrl url;
    url.setScheme(isLoopbackHost(hostOnly(host)) ? QStringLiteral("http") : QStringLiteral("https"));
    url.setHost(hostOnly(host));
    const int port = portOf(host);
    if (port > 0)
        url.setPort(port);
    url.setPath(path);
    return url;
}

bool NoteServiceConfig::isServiceUrl(const QUrl &url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // The default of 443 lets an address without a port match a host configured as "name:443".
    const auto sameHost = [&url](const QString &configured) {
        return !configured.isEmpty() && url.host().compare(hostOnly(configured), Qt::CaseInsensitive) == 0
            && (portOf(configured) <= 0 || url.port(443) == portOf(configured)
                || url.port() == portOf(configured));
    };
    if (url.scheme() == QLatin1String("https"))
        return sameHost(host) || sameHost(chinaHost);
    // Plain HTTP needs both the address and the configured service to be on loopback.
    if (url.scheme() == QLatin1String("http"))
        return isLoopbackHost(url.host()) && isLoopbackHost(hostOnly(host)) && sameHost(host);
    return false;
}
