// One upload batch's limits: the records it takes before it closes with more to send, and the
// media that travel with their note.
#include "sync/UploadBatch.h"

#include <gtest/gtest.h>

namespace {

using cloud::CacheEntry;
using cloud::UploadBatch;

// Fills upload batches the way an upload does, asking for room before each note or deletion, and
// checks where a batch closes and what it holds by then. Room is judged on what is already in the
// batch, so the item that crosses a limit is still taken and the next one is refused. Notes left
// over go into a second batch, which starts at the index where the first stopped. Record names are
// numbered because a batch's entries are looked up by name.
CloudRecord noteRecord(int i)
{
    CloudRecord record;
    record.recordType = QStringLiteral("BookNote");
    record.recordName = QStringLiteral("note-%1").arg(i);
    return record;
}

// Takes the notebook record (when `withNotebook`) and then notes from `next` on while the batch
// has room, as an upload does; answers the notes taken.
int takeNotes(UploadBatch &batch, int next, int total, bool withNotebook)
{
    if (withNotebook) {
        CloudRecord notebook;
        notebook.recordType = QStringLiteral("Topic");
        notebook.recordName = QStringLiteral("T");
        batch.save(notebook, CacheEntry {});
    }
    int taken = 0;
    // The bound is tested first, so room is asked for only while a note is left to send.
    for (int i = next; i < total && batch.roomForNote(); ++i, ++taken)
        batch.save(noteRecord(i), CacheEntry {});
    return taken;
}

TEST(UploadBatch, ClosesAtItsRecordLimitWithMoreToSend)
{
    struct Case
    {
        const char *why;
        bool errorHeld;
        int notes;
        int firstRecords; // the notebook record and the notes of the first batch
        bool firstMore;
        int secondNotes;
    };
    // Room ends once the count passes 200, or 100 with an error held. In the second case the
    // notebook and 100 notes make 101 records. The next batch starts at note 100 without a
    // notebook record, so it takes 101 of the remaining 150.
    const Case cases[] = {
        { "250 new notes: the notebook and 200 notes, then 50", false, 250, 201, true, 50 },
        { "an earlier error held: 100 records and the note crossing them", true, 250, 101, true, 101 },
        { "everything fits: no more", false, 150, 151, false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        UploadBatch first(c.errorHeld);
        const int taken = takeNotes(first, 0, c.notes, true);
        EXPECT_EQ(first.saves().size(), c.firstRecords);
        EXPECT_EQ(first.more(), c.firstMore);
        EXPECT_EQ(first.entries().size(), c.firstRecords) << "each saved record keeps its entry";
        UploadBatch second(c.errorHeld);
        EXPECT_EQ(takeNotes(second, taken, c.notes, false), c.secondNotes);
    }
}

TEST(UploadBatch, DeletionsCountTowardsTheLimit)
{
    UploadBatch batch(false);
    int deleted = 0;
    // The 201st deletion is taken because 200 records still leave room. The bound of 300 ends the
    // loop even if the batch never closes.
    while (deleted < 300 && batch.roomForDeletion())
        batch.remove(QStringLiteral("gone-%1").arg(deleted++));
    EXPECT_EQ(batch.deletions().size(), 201);
    EXPECT_TRUE(batch.more());
    EXPECT_FALSE(batch.roomForNote()) << "no note joins a full batch";
}

TEST(UploadBatch, ANotesMediaTravelWithItAndCloseTheBatchAfterIt)
{
    UploadBatch batch(false);
    ASSERT_TRUE(batch.roomForNote());
    batch.save(noteRecord(0), CacheEntry {});
    for (int m = 0; m < 3; ++m) {
        CloudRecord media;
        media.recordType = QStringLiteral("Media");
        media.recordName = QStringLiteral("note-0|md5-%1").arg(m);
        CacheEntry entry;
        entry.parentId = QStringLiteral("note-0");
        entry.hash = QStringLiteral("md5-%1").arg(m);
        // Each media counts its size plus a fixed overhead: 481,920 after the first, 963,840 after
        // the second and 1,445,760 after the third. No room is asked for between them, so a note
        // is not parted from its media.
        batch.saveMedia(media, entry, 400000);
    }
    EXPECT_EQ(batch.mediaBytes(), 1445760) << "the third media still goes with its note";
    EXPECT_EQ(batch.saves().size(), 4);
    EXPECT_EQ(batch.entries().value("note-0|md5-2").hash, "md5-2");
    EXPECT_FALSE(batch.roomForNote()) << "past 1,048,575 counted bytes no further note is taken";
    EXPECT_TRUE(batch.more());

    UploadBatch small(false);
    // The overhead is subtracted so that size and overhead together land exactly on the limit,
    // which still counts as room. The record's type plays no part in this check.
    small.saveMedia(noteRecord(1), CacheEntry {}, 1048575 - UploadBatch::kMediaOverhead);
    EXPECT_TRUE(small.roomForNote()) << "exactly 1,048,575 counted bytes leave room";
}

TEST(UploadBatch, EachMissingMediaIsFetchedOnce)
{
    UploadBatch batch(false);
    for (const char *name : { "n|a", "n|b", "n|a" })
        batch.fetch(QString::fromLatin1(name));
    // The repeated name is dropped and the order of first asking is kept.
    EXPECT_EQ(batch.fetches(), (QStringList { "n|a", "n|b" }));
    EXPECT_TRUE(batch.isEmpty()) << "fetches alone send nothing";
}

} // namespace
