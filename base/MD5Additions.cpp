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

QString dataDescription(const QByteArray &data)
{
    const QByteArray hex = data.toHex();
    QString out;
    out.reserve(hex.size() + hex.size() / 8 + 2);
    out += QLatin1Char('<');
    for (qsizetype i = 0; i < hex.size(); i += 8) {
        if (i > 0)
            out += QLatin1Char(' ');
        out += QLatin1String(hex.mid(i, 8));
    }
    out += QLatin1Char('>');
    return out;
}
