#pragma once
// One DNS-SD service as discovery sees it: its name, type ("_dezizidar._tcp.") and domain
// ("local."), and once resolved its host, port and addresses. Two descriptions are the same
// service when name, type and domain match (types and domains compared without a trailing dot).
// Thread contract: none (a plain value).
#include <QHostAddress>
#include <QList>
#include <QString>

namespace services {

struct BonjourService
{
    QString name;
    QString type;
    QString domain;
    QString hostName;
    quint16 port = 0;
    QList<QHostAddress> addresses;

    bool sameService(const BonjourService &other) const;
    // `text` without its trailing dot, as avahi writes types and domains.
    static QString withoutTrailingDot(const QString &text);
};

} // namespace services
