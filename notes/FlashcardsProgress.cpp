/*
 * Keeps flashcard review positions as one archived map in the user defaults. write replaces the
 * whole map, so a caller changing one position reads the map, alters the entry named by key and
 * writes everything back.
 */
#include "notes/FlashcardsProgress.h"

#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueText.h"

const QString FlashcardsProgress::kDefaultsKey = QStringLiteral("corvane_flashcards_progressmap");

QVariantMap FlashcardsProgress::read()
{
    const QByteArray archive = fnd::UserDefaults::standardUserDefaults().dataForKey(kDefaultsKey);
    if (archive.isEmpty())
        return {};
    const QVariant value = fnd::ArchiveCodec::decode(archive);
    if (value.typeId() != QMetaType::QVariantMap)
        return {}; // damaged, or not a map: no review has a position
    return value.toMap();
}

void FlashcardsProgress::write(const QVariantMap &map)
{
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setObject(fnd::ArchiveCodec::encode(map), kDefaultsKey);
    defaults.synchronize();
}

QString FlashcardsProgress::key(const QStringList &topics, const std::optional<QString> &filter)
{
    // Having no topics leaves that entry out, while an empty filter is kept, so a filter of "" and
    // no filter build different dictionaries.
    QVariantMap k;
    if (!topics.isEmpty())
        k.insert(QStringLiteral("topics"), topics);
    if (filter)
        k.insert(QStringLiteral("filter"), *filter);
    return fnd::ValueText::text(k);
}
