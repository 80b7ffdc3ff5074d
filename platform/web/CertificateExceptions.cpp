/*
 * Keeps one process-wide set of strings, each joining a host with a certificate digest; adding and
 * looking up both build the string through keyOf(), so they agree on its form.
 */
#include "platform/web/CertificateExceptions.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSslCertificate>

namespace ui {

namespace {

QSet<QString> &accepted()
{
    static QSet<QString> kAccepted;
    return kAccepted;
}

// Lower-casing the host makes add() and contains() ignore its case.
QString keyOf(const QString &host, const QByteArray &fingerprint)
{
    return host.toLower() + QLatin1Char('|') + QString::fromLatin1(fingerprint.toHex());
}

} // namespace

QByteArray CertificateExceptions::fingerprint(const QSslCertificate &certificate)
{
    // A null certificate gives an empty digest, which add() ignores and contains() answers with
    // false.
    return certificate.isNull() ? QByteArray() : certificate.digest(QCryptographicHash::Sha256);
}

bool CertificateExceptions::contains(const QString &host, const QByteArray &fingerprint)
{
    return !host.isEmpty() && !fingerprint.isEmpty() && accepted().contains(keyOf(host, fingerprint));
}

void CertificateExceptions::add(const QString &host, const QByteArray &fingerprint)
{
    if (host.isEmpty() || fingerprint.isEmpty())
        return;
    accepted().insert(keyOf(host, fingerprint));
}

void CertificateExceptions::clear()
{
    accepted().clear();
}

} // namespace ui
