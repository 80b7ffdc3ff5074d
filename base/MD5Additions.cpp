/*
 * Sends text and hex requests through the one raw digest function, so all results share its
 * algorithm.
 */
#include "base/MD5Additions.h"

#include <QCryptographicHash>

QByteArray dataMD5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QString DataMD5Hex(const QByteArray &data)
{
    return QString::fromLatin1(dataMD5(data).toHex());
}

QByteArray stringMD5(const QString &text)
{
    return dataMD5(text.toUtf8());
}
