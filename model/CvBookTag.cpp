/*
 * Computes two hash texts for a tag: one over its name, child links and a fixed version mark, the
 * other over a CRC map of its values without usn, synchash and tagclose.
 */
#include "model/CvBookTag.h"

#include "base/RecordHash.h"
#include "model/CorvaneSchema.h"

QString CvBookTag::contentHash() const
{
    QVariantMap d;
    if (!taglinks().isEmpty())
        d.insert(attr::kTaglinks, taglinks());
    if (!tagname().isEmpty())
        d.insert(attr::kTagname, tagname());
    d.insert(QStringLiteral("version"), QStringLiteral("1.0"));
    return recordHashText(d);
}

QVariantMap CvBookTag::dictionaryOfDataCRC() const
{
    static const QStringList excluded { attr::kUsn, attr::kSynchash, attr::kTagclose };
    return recordCrcMap(valuesExcept(excluded));
}

QString CvBookTag::hashOfDataCRC() const
{
    return recordHashText(dictionaryOfDataCRC());
}
