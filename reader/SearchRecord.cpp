// SearchRecord: the value form of a search record, written and read here only.
#include "reader/SearchRecord.h"

namespace {

const QString kPage = QStringLiteral("page");
const QString kRect = QStringLiteral("rect");
const QString kImage = QStringLiteral("image");

} // namespace

QVariantMap SearchRecord::toMap() const
{
    QVariantMap map { { kPage, page }, { kImage, image } };
    // The key is left out for a listed page, so fromMap finds no value under it and leaves the
    // optional unset.
    if (rect)
        map.insert(kRect, *rect);
    return map;
}

SearchRecord SearchRecord::fromMap(const QVariantMap &map)
{
    SearchRecord record;
    record.page = map.value(kPage).toInt();
    record.image = map.value(kImage).toByteArray();
    const QVariant rect = map.value(kRect);
    // An integer QRect is taken as well as the QRectF that toMap writes; toRectF converts either.
    if (rect.typeId() == QMetaType::QRectF || rect.typeId() == QMetaType::QRect)
        record.rect = rect.toRectF();
    return record;
}
