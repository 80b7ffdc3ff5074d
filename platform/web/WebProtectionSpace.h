#pragma once
// Where a password belongs: the server (or proxy) and realm that asked for it. Credentials are
// kept and found by the whole space, so a password given to one realm or port never answers
// another.
#include <QString>

namespace ui {

struct WebProtectionSpace
{
    QString host; // lower case
    int port = -1;
    QString realm;
    QString scheme; // the URL scheme of the request ("http", "https")
    bool proxy = false;

    QString key() const
    {
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(proxy ? QStringLiteral("proxy") : QStringLiteral("server"), scheme, host)
            .arg(port)
            .arg(realm);
    }
    bool operator==(const WebProtectionSpace &other) const { return key() == other.key(); }
};

} // namespace ui
