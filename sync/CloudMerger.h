#pragma once
// Merges fetched cloud records into the note store, attribute by attribute, with the record
// cache entry as the common base: a value changed only in the cloud is taken, one changed here is
// kept (and its notebook marked to upload again), one changed on both sides stays local. Every
// merged record refreshes its cache entry to the cloud version just merged, so a local value that
// won differs from the base at the next upload.
//
// What a record may touch (these rules keep records of one database from reaching another's):
//   - a note or notebook is merged only into a local one of the same database: the notebook's
//     `forumid` (empty for the own database) must be the record's zone key; otherwise the local
//     record is left alone and nothing is cached;
//   - the notebook option "publicCloud" is the owner's local choice: a fetched notebook never sets
//     or clears it, a new one arrives without it;
//   - a fetched notebook never clears a local `syncmode` (1 keeps the notebook out of uploads);
//   - a note or notebook deleted here since its last sync (cache entry, no local record) is not
//     made again; records of notebooks in "corvane_filteredtopics" are skipped, cache included.
//
// Nothing is saved by mergeRecord(): the changes wait in the worker's note context and the cache
// context until saveAndRefresh(), which saves both, or rolls both back and tells the user.
//
// Thread contract: the engine's worker only (both contexts belong to it).
#include "model/CloudRecord.h"
#include "platform/store/Record.h"
#include "sync/CloudDatabase.h"

#include <QSet>
#include <QStringList>

#include <functional>

namespace fnd {
class UserDefaults;
}
namespace store {
class Context;
}

namespace cloud {

class CloudRecordCache;

// The engine state the merge writes and the fetch stages read and empty.
struct MergeState
{
    QSet<QString> downloadedTopics; // notebooks of every merged note and notebook
    QSet<QString> fetchDirtyTopics; // notebooks where a local value won: they upload again
    QStringList dirtyNoteLst; // notes whose start or end position a merge moved
    bool hasBookTagsDirty = false;
    bool hasRepetitionDirty = false;
};

class CloudMerger
{
public:
    struct Parts
    {
        std::function<store::Context *()> notes; // the worker's note context
        std::function<CloudRecordCache *()> cache; // null while the cache is not open
        fnd::UserDefaults *defaults = nullptr;
        std::function<QString()> currentUser; // the signed-in user's record name
        // Has the interface refresh after a saved batch: the one notebook it touched, or all
        // (empty id). Called on the worker; the receiver hops to the main thread.
        std::function<void(const QString &topicid)> refresh;
        // Tells the user (a string key); called on the worker.
        std::function<void(const QString &key)> tell;
        // Downloads a book another user offers (file name, address); may be empty.
        std::function<void(const QString &fileName, const QString &url)> downloadBook;
    };

    explicit CloudMerger(Parts parts);

    // The local record that now holds the merged state, or null when nothing local was created or
    // updated (skipped, media, links, shares, deleted here). `force` merges an unchanged record.
    store::RecordPtr mergeRecord(const CloudRecord &record, CloudDatabase db, bool force = false);
    // Saves the note context and the cache after a batch. A failed note save rolls both back and
    // tells the user ("CloudMergeNotSaved"); answers false then, and the caller keeps its token.
    // The interface is refreshed either way once the note context had changes.
    bool saveAndRefresh();

    MergeState &state() { return m_state; }

private:
    store::RecordPtr mergeNote(const CloudRecord &record, CloudDatabase db);
    store::RecordPtr mergeTopic(const CloudRecord &record, CloudDatabase db);
    void mergeMedia(const CloudRecord &record, CloudDatabase db);
    void mergeBookLink(const CloudRecord &record, CloudDatabase db);
    store::RecordPtr mergeBookConfig(const CloudRecord &record);
    store::RecordPtr mergeBookTag(const CloudRecord &record);
    store::RecordPtr mergeReview(const CloudRecord &record);
    bool filtered(const QString &topicid) const;
    QString currentUser() const;

    Parts m_parts;
    MergeState m_state;
    QStringList m_filtered; // "corvane_filteredtopics", read at the start of each merge
};

} // namespace cloud
