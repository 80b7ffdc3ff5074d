/*
 * Collects one notebook's upload and decides when it is full. The caller asks for room before each
 * deletion or note, then adds records without further tests.
 */
#include "sync/UploadBatch.h"

namespace cloud {

UploadBatch::UploadBatch(bool errorHeld)
    : m_recordLimit(errorHeld ? kRecordLimitAfterError : kRecordLimit)
{
}

bool UploadBatch::roomForDeletion()
{
    // Once m_more is set, both room tests refuse for good, so a batch closed by media takes no
    // deletions either.
    if (overRecordLimit())
        m_more = true;
    return !m_more;
}

bool UploadBatch::roomForNote()
{
    // Both limits must be passed, not just reached: at 200 records another note is still taken, at
    // 201 none.
    if (m_mediaBytes > kMediaLimit || overRecordLimit())
        m_more = true;
    return !m_more;
}

void UploadBatch::save(const CloudRecord &record, const std::optional<CacheEntry> &entry)
{
    m_saves.append(record);
    if (entry)
        m_entries.insert(record.recordName, *entry);
}

void UploadBatch::saveMedia(const CloudRecord &record, const CacheEntry &entry, qint64 fileSize)
{
    save(record, entry);
    // Two files of 500,000 bytes count 1,163,840 with the overhead and close the batch to further
    // notes.
    m_mediaBytes += fileSize + kMediaOverhead;
}

void UploadBatch::remove(const QString &recordName)
{
    m_deletions.append(recordName);
}

void UploadBatch::fetch(const QString &recordName)
{
    if (!m_fetches.contains(recordName))
        m_fetches.append(recordName);
}

} // namespace cloud
