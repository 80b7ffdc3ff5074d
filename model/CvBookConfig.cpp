#include "model/CvBookConfig.h"

#include "base/RecordHash.h"

QString CvBookConfig::contentHash() const
{
    QVariantMap d;
    const auto addText = [this, &d](const char *key, const char *attribute) {
        const QString text = string(QLatin1String(attribute));
        if (!text.isEmpty())
            d.insert(QLatin1String(key), text);
    };
    addText("title", "title");
    addText("taglist", "taglist");
    addText("fontname", "fontName");
    const QVariant scale = value(QStringLiteral("fontScale"));
    if (scale.isValid())
        d.insert(QStringLiteral("fontscale"), scale);
    d.insert(QStringLiteral("version"), QStringLiteral("1.0"));
    return recordHashText(d);
}

QVariantMap CvBookConfig::dictionaryOfDataCRC() const
{
    static const QStringList excluded { QStringLiteral("usn"), QStringLiteral("synchash"),
        QStringLiteral("cloudurl"), QStringLiteral("syncmode"), QStringLiteral("fontName"),
        QStringLiteral("fontScale"), QStringLiteral("currpage"), QStringLiteral("currpageoff"),
        QStringLiteral("currpagepercent") };
    return recordCrcMap(valuesExcept(excluded));
}

QString CvBookConfig::hashOfDataCRC() const
{
    return recordHashText(dictionaryOfDataCRC());
}
