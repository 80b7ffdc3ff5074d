#pragma once
// The working state of one upload batch of a notebook: the records it saves (with the cache entry
// each keeps once saved), the record names it deletes, the media it fetches because neither this
// computer nor the cache has them, and whether it was closed before every difference was taken.
//
// Limits: a batch holds at most the record limit (200; 100 while an error of an earlier operation
// is held) plus the records of the one note that crosses it, and about 1 MiB of media: each media
// record counts its file size plus 81,920 bytes, and no further note is taken once the count
// passes 1,048,575. The limits are tested only before each note and each deletion, so a note's
// own media always travel with it.
//
// Thread contract: a plain value of the engine's worker.
#include "model/CloudRecord.h"
#include "sync/CloudRecordCache.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace cloud {

class UploadBatch
{
public:
    static constexpr int kRecordLimit = 200;
    static constexpr int kRecordLimitAfterError = 100;
    static constexpr qint64 kMediaOverhead = 81920;
    static constexpr qint64 kMediaLimit = 0xFFFFF;

    explicit UploadBatch(bool errorHeld);

    int recordLimit() const { return m_recordLimit; }
    // Whether another deletion, or another note, may be taken; when not, the batch has more.
    bool roomForDeletion();
    bool roomForNote();

    // A record to save, and the cache entry it keeps once saved (none: it keeps none).
    void save(const CloudRecord &record, const std::optional<CacheEntry> &entry);
    // A media record to save, counted by its file's size.
    void saveMedia(const CloudRecord &record, const CacheEntry &entry, qint64 fileSize);
    void remove(const QString &recordName);
    // A media record to fetch (each name once).
    void fetch(const QString &recordName);

    const QList<CloudRecord> &saves() const { return m_saves; }
    const QStringList &deletions() const { return m_deletions; }
    const QHash<QString, CacheEntry> &entries() const { return m_entries; }
    const QStringList &fetches() const { return m_fetches; }
    qint64 mediaBytes() const { return m_mediaBytes; }
    bool more() const { return m_more; }
    bool isEmpty() const { return m_saves.isEmpty() && m_deletions.isEmpty(); }

private:
    bool overRecordLimit() const { return m_saves.size() + m_deletions.size() > m_recordLimit; }

    int m_recordLimit;
    QList<CloudRecord> m_saves;
    QStringList m_deletions;
    QHash<QString, CacheEntry> m_entries;
    QStringList m_fetches;
    qint64 m_mediaBytes = 0;
    bool m_more = false;
};

} // namespace cloud
