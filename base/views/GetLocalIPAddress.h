#pragma once
// This machine's IPv4 address on its local network, as dotted text, so that a nearby device can
// connect back to the local transfer site. Never empty: "0.0.0.0" when there is none.
// Thread contract: no state; any thread.
#include <QHostAddress>
#include <QList>
#include <QString>

// What the choice looks at of one network interface, in the system's list order.
struct LocalInterfaceInfo
{
    QString name;
    bool up = false;
    bool loopback = false;
    bool isVirtual = false; // tunnels, bridges, container and VM links
    bool cellular = false; // point-to-point (modem) links
    QList<QHostAddress> addresses;
};

// The first IPv4 address of the first interface that is up, not loopback and not virtual, taking
// wired and wireless links before cellular ones; "0.0.0.0" when none has one.
QString localIPAddressFrom(const QList<LocalInterfaceInfo> &interfaces);
// The system's interfaces, as localIPAddressFrom sees them.
QList<LocalInterfaceInfo> systemInterfaces();
QString GetLocalIPAddress();
