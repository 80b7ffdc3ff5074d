/*
 * Packs a change into the notice's map and unpacks it again, with both directions sharing the key
 * constants. The note and the noupdate flag are written only when set; a missing key reads back as
 * null or false.
 */
#include "model/StoreChange.h"

#include "model/CvBookNote.h"

namespace {
const QString kTopicId = QStringLiteral("topicid");
const QString kNote = QStringLiteral("note");
const QString kNoUpdate = QStringLiteral("noupdate");
const QString kChanged = QStringLiteral("changed");
constexpr unsigned kAnyKind
    = StoreChange::Note | StoreChange::Notebook | StoreChange::Tree | StoreChange::Review;
} // namespace

QVariantMap StoreChange::userInfo() const
{
    QVariantMap info { { kTopicId, topicId }, { kChanged, kinds } };
    if (note)
        info.insert(kNote, QVariant::fromValue(note));
    if (noUpdate)
        info.insert(kNoUpdate, true);
    return info;
}

StoreChange StoreChange::from(const QVariantMap &userInfo)
{
    StoreChange change;
    // A missing key gives 1 | 2 | 4 | 8 = 15, so has() is true for each kind, while a stored 0
    // stays 0.
    change.kinds = userInfo.contains(kChanged) ? userInfo.value(kChanged).toUInt() : kAnyKind;
    change.topicId = userInfo.value(kTopicId).toString();
    change.note = userInfo.value(kNote).value<std::shared_ptr<CvBookNote>>();
    change.noUpdate = userInfo.value(kNoUpdate).toBool();
    return change;
}
