/*
 * Picks the address by reading the system's interfaces into plain LocalInterfaceInfo records and
 * then choosing among them, so the choice depends on nothing but the list it is given. Interfaces
 * are classed by flags, by type and by name prefix.
 */
#include "base/views/GetLocalIPAddress.h"

#include <QNetworkInterface>

namespace {

bool hasVirtualName(const QString &name)
{
    // Matched at the start of the name and case-sensitively: "tun0" and "br-lan" count as virtual,
    // "br0" does not.
    static const char *const kPrefixes[] = { "docker", "veth", "virbr", "br-", "vmnet", "vboxnet", "tun",
        "tap", "wg", "zt", "lxc", "lxdbr", "cni", "flannel" };
    for (const char *p : kPrefixes)
        if (name.startsWith(QLatin1String(p)))
            return true;
    return false;
}

QString firstIPv4(const LocalInterfaceInfo &info)
{
    for (const QHostAddress &a : info.addresses)
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return {};
}

} // namespace

QString localIPAddressFrom(const QList<LocalInterfaceInfo> &interfaces)
{
    // Two walks over the list: the first skips cellular links, the second takes only them. A wired
    // link that has just IPv6 addresses is passed over, so a modem link with IPv4 can still win.
    for (bool cellularPass : { false, true }) {
        for (const LocalInterfaceInfo &info : interfaces) {
            if (!info.up || info.loopback || info.isVirtual || info.cellular != cellularPass)
                continue;
            const QString address = firstIPv4(info);
            if (!address.isEmpty())
                return address;
        }
    }
    return QStringLiteral("0.0.0.0");
}

QList<LocalInterfaceInfo> systemInterfaces()
{
    QList<LocalInterfaceInfo> out;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : all) {
        LocalInterfaceInfo info;
        info.name = i.name();
        info.up = i.flags().testFlag(QNetworkInterface::IsUp);
        info.loopback
            = i.flags().testFlag(QNetworkInterface::IsLoopBack) || i.type() == QNetworkInterface::Loopback;
        info.isVirtual = i.type() == QNetworkInterface::Virtual || hasVirtualName(i.name());
        info.cellular = i.type() == QNetworkInterface::Ppp || i.name().startsWith(QLatin1String("wwan"));
        for (const QNetworkAddressEntry &e : i.addressEntries())
            info.addresses.append(e.ip());
        out.append(info);
    }
    return out;
}

QString GetLocalIPAddress()
{
    return localIPAddressFrom(systemInterfaces());
}
