/*
 * Builds two change-detection texts for a book's settings: contentHash() from a few chosen fields,
 * hashOfDataCRC() from whatever attributes remain after an exclusion list.
 */
#include "model/CvBookConfig.h"

#include "base/RecordHash.h"
#include "model/CorvaneSchema.h"

QString CvBookConfig::contentHash() const
{
    QVariantMap d;
    // The hash keys are the record hash's own spelling, not always the attribute's.
    const auto addText = [this, &d](const char *key, const QString &attribute) {
        const QString text = string(attribute);
        if (!text.isEmpty())
            d.insert(QLatin1String(key), text);
    };
    addText("title", attr::kTitle);
    addText("taglist", attr::kTaglist);
    addText("fontname", attr::kFontName);
    const QVariant scale = value(attr::kFontScale);
    // A scale of 0 still enters the hash; only an unset one is left out.
    if (scale.isValid())
        d.insert(QStringLiteral("fontscale"), scale);
    d.insert(QStringLiteral("version"), QStringLiteral("1.0"));
    return recordHashText(d);
}

QVariantMap CvBookConfig::dictionaryOfDataCRC() const
{
    // An attribute missing from this list counts as a change, so new sync bookkeeping must be
    // added here.
    static const QStringList excluded { attr::kUsn, attr::kSynchash, attr::kCloudurl, attr::kSyncmode,
        attr::kFontName, attr::kFontScale, attr::kCurrpage, attr::kCurrpageoff, attr::kCurrpagepercent };
    return recordCrcMap(valuesExcept(excluded));
}

QString CvBookConfig::hashOfDataCRC() const
{
    return recordHashText(dictionaryOfDataCRC());
}
