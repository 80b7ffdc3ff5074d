/*
 * Moves a cloud record in and out of its archived bytes in ckmeta; on reading, an entry of type
 * "Share" sets the share flag whatever the archive says.
 */
#include "model/CvCloudObject.h"
#include "model/CorvaneSchema.h"

std::optional<CloudRecord> CvCloudObject::ckrecord() const
{
    std::optional<CloudRecord> record = CloudRecord::fromArchive(dataValue(attr::kCkmeta));
    if (record && type() == QLatin1String("Share"))
        record->isShare = true;
    return record;
}

bool CvCloudObject::setCkrecord(const CloudRecord &record)
{
    const bool whole = record.isShare || record.recordType == QLatin1String("TopicBookLink");
    const QByteArray bytes = record.archive(whole);
    if (bytes.isEmpty())
        return false;
    return setValue(attr::kCkmeta, bytes);
}
