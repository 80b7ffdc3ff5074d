#pragma once
// What the note store holds that the record cache does not know, by keys only: which notebooks to
// upload, which notes of one notebook are new, changed or gone, and which review rows are new or
// gone. Only the compared attributes are fetched, as dictionaries; set differences do the rest.
//
// Notebooks: syncable ones (not kept out, with a main book, not a history or linked notebook)
// without a Topic entry outside the public database are new, dirty or not; a dirty one with an
// entry is changed (its flag alone decides). The bookmark notebook counts as dirty, never as new.
// Notes: a note the cache does not know is new; a cached one is changed when its modification
// date differs from the cached date, or else when the CRC-32 of its child list differs from the
// cached map's "mindlinks" (an entry without a readable map counts as changed); a cached one the
// notebook no longer has is gone. Review rows are known by their review-time key, cached in any
// database.
//
// Thread contract: the engine's worker: the note context is that thread's, the cache context the
// cache's.
#include "sync/CloudDatabase.h"

#include <QSet>
#include <QString>

namespace store {
class Context;
}

namespace cloud {

struct ChangeSets
{
    QSet<QString> newSet;
    QSet<QString> changeSet;
    QSet<QString> delSet;
};

class LocalDifferences
{
public:
    static const QString kBookmarkTopicId; // "B8A3326A-A857-4C43-9C5D-FF49131DAE4A"

    static ChangeSets topics(store::Context &notes, store::Context &cache);
    static ChangeSets notesOf(
        const QString &topicid, CloudDatabase db, store::Context &notes, store::Context &cache);
    static ChangeSets reviews(store::Context &notes, store::Context &cache);
};

} // namespace cloud
