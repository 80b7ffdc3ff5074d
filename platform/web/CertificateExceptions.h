#pragma once
// The certificates the user accepted this run, each for one host: a server whose certificate the
// system does not trust is let through only when this exact certificate (SHA-256 of its DER form)
// was confirmed for this exact host. Nothing is kept past the process; there is no trust of
// self-signed certificates in general and no host trusted whatever it presents.
// Thread contract: main thread.
#include <QByteArray>
#include <QList>
#include <QString>

class QSslCertificate;

namespace ui {

class CertificateExceptions
{
public:
    static QByteArray fingerprint(const QSslCertificate &certificate);
    static bool contains(const QString &host, const QByteArray &fingerprint);
    static void add(const QString &host, const QByteArray &fingerprint);
    // Forgets every exception.
    static void clear();
};

} // namespace ui
