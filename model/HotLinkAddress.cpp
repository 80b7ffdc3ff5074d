#include "model/HotLinkAddress.h"

QUrl HotLinkAddress::addressToOpen(const QString &word)
{
    const QString text = word.trimmed();
    if (text.isEmpty())
        return {};
    QString written = text;
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
        if (text.size() == 4)
            return {}; // "www." names no host
        written = QStringLiteral("http://") + text;
    }
    const QUrl url(written, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    if (url.host().isEmpty())
        return {};
    return url;
}
