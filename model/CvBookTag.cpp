#include "model/CvBookTag.h"

#include "base/RecordHash.h"

QString CvBookTag::contentHash() const
{
    QVariantMap d;
    if (!taglinks().isEmpty())
        d.insert(QStringLiteral("taglinks"), taglinks());
    if (!tagname().isEmpty())
        d.insert(QStringLiteral("tagname"), tagname());
    d.insert(QStringLiteral("version"), QStringLiteral("1.0"));
    return recordHashText(d);
}

QVariantMap CvBookTag::dictionaryOfDataCRC() const
{
    static const QStringList excluded { QStringLiteral("usn"), QStringLiteral("synchash"),
        QStringLiteral("tagclose") };
    return recordCrcMap(valuesExcept(excluded));
}

QString CvBookTag::hashOfDataCRC() const
{
    return recordHashText(dictionaryOfDataCRC());
}
