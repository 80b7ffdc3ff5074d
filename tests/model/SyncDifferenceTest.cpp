/*
 * Checks how the notes of a notebook are compared with the BookNoteSync copies kept from the last
 * sync. Each test sets up notes and copies, saves, and then asks the tool for the difference or
 * has it bring old copies up to date. A note without a matching copy is new, and a copy without a
 * matching note is deleted.
 */
#include "MovingTestSupport.h"

namespace {

class SyncDifference : public movingtest::MovingTest
{
protected:
    // Turns each pair into "noteid/evernoteid", with "-" for a missing second id, and sorts them,
    // so the tests do not depend on the order of the result.
    static QStringList ids(const QList<QVariantMap> &pairs)
    {
        QStringList out;
        for (const QVariantMap &p : pairs)
            out.append(p.value("noteid").toString() + "/" + p.value("evernoteid", "-").toString());
        out.sort();
        return out;
    }
};

TEST_F(SyncDifference, DifferenceTable)
{
    note("same", "T", { { "evernoteid", "e1" } });
    insert("BookNoteSync", { { "noteid", "same" }, { "topicid", "T" }, { "evernoteid", "e1" } });
    note("new", "T");
    insert("BookNoteSync", { { "noteid", "gone" }, { "topicid", "T" } });
    note("got-ever", "T", { { "evernoteid", "e2" } });
    insert("BookNoteSync", { { "noteid", "got-ever" }, { "topicid", "T" } });
    // With cards only, notes that have a groupnoteid are left out. So "merged" is new only in the
    // full comparison, while "merged-since", whose copy has no groupnoteid yet, shows up as
    // deleted only with cards only.
    note("merged", "T", { { "groupnoteid", "same" } });
    note("merged-since", "T", { { "groupnoteid", "same" } });
    insert("BookNoteSync", { { "noteid", "merged-since" }, { "topicid", "T" } });
    insert("BookNoteSync", { { "noteid", "merged-copy" }, { "topicid", "T" }, { "groupnoteid", "same" } });
    note("old-copy", "T");
    insert("BookNoteSync", { { "noteid", "old-copy" } });
    note("elsewhere", "U");
    insert("BookNoteSync", { { "noteid", "elsewhere" }, { "topicid", "U" } });
    save();

    const struct
    {
        bool cardOnly;
        QStringList newSet;
        QStringList delSet;
        const char *why;
    } kCases[] = {
        { false, { "got-ever/e2", "merged/-", "new/-" }, { "gone/-", "got-ever/-", "merged-copy/-" },
            "new notes, deleted notes, a changed evernoteid on both sides; a copy without topicid counts" },
        { true, { "got-ever/e2", "new/-" }, { "gone/-", "got-ever/-", "merged-since/-" },
            "cards only: merged notes never new, a card merged since the sync shows through its copy" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        const auto d = tool()->getLocalDiffernceForSync("T", c.cardOnly);
        EXPECT_EQ(ids(d.newSet), c.newSet);
        EXPECT_EQ(ids(d.delSet), c.delSet);
    }
}

TEST_F(SyncDifference, AllSyncedGivesEmptySets)
{
    note("a", "T", { { "evernoteid", "x" } });
    insert("BookNoteSync", { { "noteid", "a" }, { "topicid", "T" }, { "evernoteid", "x" } });
    save();
    const auto d = tool()->getLocalDiffernceForSync("T", false);
    EXPECT_TRUE(d.newSet.isEmpty());
    EXPECT_TRUE(d.delSet.isEmpty());
}

TEST_F(SyncDifference, OldCopiesTakeTheirNotesIdsOrGo)
{
    note("kept", "T", { { "evernoteid", "e" } });
    insert("BookNoteSync", { { "noteid", "kept" } });
    insert("BookNoteSync", { { "noteid", "orphan" } });
    // It has no note either, but its topicid is already set, so the update must pass it over and
    // not delete it like "orphan".
    insert("BookNoteSync", { { "noteid", "current" }, { "topicid", "U" } });
    save();
    tool()->updateNoteSyncVersion();
    save();
    const auto kept = tool()->getNoteSyncFromId("kept");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->value("topicid").toString(), "T");
    EXPECT_EQ(kept->value("evernoteid").toString(), "e");
    EXPECT_FALSE(tool()->getNoteSyncFromId("orphan")) << "a copy whose note is gone is deleted";
    EXPECT_EQ(tool()->getNoteSyncFromId("current")->value("topicid").toString(), "U");
}

} // namespace
