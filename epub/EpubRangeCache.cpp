/*
 * Keeps page ranges in the store, keyed by book and layout, and reads them back after checking
 * them. Lookup and store find a record through the same query, so a layout that is counted again
 * overwrites its record instead of adding a second. The ranges travel as an archived list, and
 * decoding rejects the whole list at the first pair that does not fit.
 */
#include "epub/EpubRangeCache.h"

#include "model/CvEpubRange.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"

#include <QVariantList>

namespace {

std::shared_ptr<CvEpubRange> matching(store::Context &context, const EpubRangeKey &key)
{
    store::FetchRequest request(QString(entity::kEpubRange));
    // Both identities are tried against the one stored field, so a record saved under the short
    // identity is still found once the book has a long one.
    request.setPredicate(
        QStringLiteral("(%K = %@ or %K = %@) and %K = %@ and %K = %@ and %K = %@ and %K = %@ "
                       "and %K = %@"),
        { QString(attr::kBookmd5), key.md5, QString(attr::kBookmd5), key.md5real, QString(attr::kViewwidth),
            key.width, QString(attr::kViewheight), key.height, QString(attr::kFontsize), key.fontSize,
            QString(attr::kRangeFontname), key.fontName, QString(attr::kVersion), EpubRangeCache::kVersion });
    request.setFetchLimit(1);
    const auto found = context.fetchObjects(request);
    return found.isEmpty() ? nullptr : store::recordCast<CvEpubRange>(found.first());
}

} // namespace

std::optional<QList<EpubPageRange>> EpubRangeCache::lookup(
    store::Context &context, const EpubRangeKey &key, int pageCount)
{
    const auto record = matching(context, key);
    if (!record)
        return std::nullopt;
    auto ranges = decode(record->rangedata());
    // Well-formed ranges are still refused when their number differs: 12 ranges for a package of
    // 13 pages count as no record.
    if (!ranges || ranges->size() != pageCount)
        return std::nullopt;
    return ranges;
}

bool EpubRangeCache::store(
    store::Context &context, const EpubRangeKey &key, const QList<EpubPageRange> &ranges)
{
    auto record = matching(context, key);
    if (!record)
        record = store::recordCast<CvEpubRange>(context.insertNewObject(QString(entity::kEpubRange)));
    if (!record)
        return false;
    // A record found by the short identity moves to the long one here. The other key fields are
    // written as the query compares them, so the next lookup finds this record.
    record->setBookmd5(key.md5real);
    record->setFontname(key.fontName);
    record->setFontsize(key.fontSize);
    record->setViewwidth(key.width);
    record->setViewheight(key.height);
    record->setVersion(kVersion);
    record->setRangedata(encode(ranges));
    const auto tool = CvModelTool::boundTo(context);
    const CommitResult result = EditCommit::save(*tool, EditCommit::Notice::ByCaller);
    if (!result.isStored())
        qWarning("page ranges of %s not stored: %s", qPrintable(key.md5real), qPrintable(result.message()));
    return result.isStored();
}

QByteArray EpubRangeCache::encode(const QList<EpubPageRange> &ranges)
{
    QVariantList list;
    list.reserve(ranges.size());
    // The explicit QVariant keeps each pair as one element; appending a bare QVariantList would
    // add its two numbers to the outer list.
    for (const EpubPageRange &r : ranges)
        list.append(QVariant(QVariantList { qlonglong(r.location), qlonglong(r.length) }));
    return fnd::ArchiveCodec::encode(list);
}

std::optional<QList<EpubPageRange>> EpubRangeCache::decode(const QByteArray &bytes)
{
    fnd::ArchiveCodec::Status status = fnd::ArchiveCodec::Status::Ok;
    const QVariant value = fnd::ArchiveCodec::decode(bytes, &status);
    if (status != fnd::ArchiveCodec::Status::Ok || value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<EpubPageRange> ranges;
    // End of the ranges read so far, where the next must start: [0, 500], [500, 300] moves it from
    // 0 to 500 to 800, while a second pair starting at 510 is rejected. An empty list decodes to
    // no ranges, not to a failure.
    qlonglong next = 0;
    for (const QVariant &item : value.toList()) {
        const QVariantList pair = item.toList();
        if (item.typeId() != QMetaType::QVariantList || pair.size() != 2)
            return std::nullopt;
        bool locationOk = false;
        bool lengthOk = false;
        const qlonglong location = pair.at(0).toLongLong(&locationOk);
        const qlonglong length = pair.at(1).toLongLong(&lengthOk);
        // Subtracting from INT_MAX avoids an overflowing sum and keeps the end within int, so the
        // casts below lose nothing. A length of 0 is accepted.
        if (!locationOk || !lengthOk || location != next || length < 0 || length > INT_MAX - next)
            return std::nullopt;
        ranges.append({ int(location), int(length) });
        next = location + length;
    }
    return ranges;
}
