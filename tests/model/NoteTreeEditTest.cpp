// The one write of the note tree (outline rows, map nodes): what a child list holds on disk after
// an editor shows its children, that ids the editor does not show keep their place, that a note
// is dated exactly when its list changed, and that moves leave every other id where it was.
#include "ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/EditCommit.h"
#include "model/NoteTreeEdit.h"
#include "platform/foundation/Clock.h"

#include <QTimeZone>

namespace {

// Each note made below gets this as its note_date, so a stored date equal to the advanced clock
// must come from the edit under test.
const QDateTime kTreeWritten(QDate(2025, 2, 1), QTime(9, 0), QTimeZone::utc());

class NoteTreeEditTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        fnd::Clock::setManual(kTreeWritten);
        StoreTest::SetUp();
        ASSERT_TRUE(main());
    }
    void TearDown() override
    {
        StoreTest::TearDown();
        fnd::Clock::setSystem();
    }
    // Notebook T (clean) with notes of the given child lists, written at kTreeWritten; the clock
    // then moves on so that a new date shows.
    void make(const QList<std::pair<QString, QString>> &notes, const QString &roots = {})
    {
        insert("Topic", { { "topicid", "T" }, { "syncdirty", false }, { "mindlinks", roots } });
        for (const auto &[id, links] : notes) {
            QVariantMap values { { "noteid", id }, { "topicid", "T" }, { "note_date", kTreeWritten } };
            // A null text means the list is never written, which differs from writing an empty
            // one. A note given {} here therefore starts with no child list at all.
            if (!links.isNull())
                values.insert("mindlinks", links);
            insert("BookNote", values);
        }
        // Notes and notebook must be on disk before the edit, because the helpers below read from
        // there and not from the objects in memory.
        ASSERT_TRUE(tool()->savedb());
        fnd::Clock::advance(60 * 1000);
    }
    std::shared_ptr<CvBookNote> get(const QString &id) { return tool()->getNoteFromId(id); }
    QString listOnDisk(const QString &id) const
    {
        const auto disk = noteOnDisk(id);
        // The marker keeps a missing record apart from a note with an empty list; both would
        // otherwise read as empty text.
        return disk ? disk->stringValue("mindlinks") : QStringLiteral("(missing)");
    }
    // The clock stands still after make(), so once this is true for a note it stays true. Check
    // that a note was not dated before the first edit that dates it.
    bool datedNow(const QString &id) const
    {
        const auto disk = noteOnDisk(id);
        return disk && disk->dateValue("note_date") == fnd::Clock::now();
    }
    // The mark also stays set after the first change, so the clean state has to be checked first.
    bool notebookDirty() const
    {
        const auto topic = topicOnDisk("T");
        return topic && topic->boolValue("syncdirty");
    }
};

NoteTreeEdit::IsShown shownAmong(const QStringList &ids)
{
    // The ids are captured by value, so the predicate stays valid after the caller's temporary
    // list is gone.
    return [ids](const QString &id) { return ids.contains(id); };
}

} // namespace

// keptList works on plain text and a predicate, so this test needs no store and no fixture.
TEST(NoteTreeKeptList, IdsTheEditorDoesNotShowKeepTheirPlace)
{
    struct Case
    {
        const char *why;
        QString stored;
        QStringList shown;
        QStringList rows; // the ids the editor shows anywhere
        QString result;
    };
    // A stored id missing from the shown children is dropped if the editor has a row for it, and
    // kept if it has none. With "a|h|b" and the new order b, a, the unknown h follows its old
    // predecessor a, which gives "b|a|h". With "a|b|h" and just a left, b is dropped and h falls
    // back to the nearest kept id before it, giving "a|h".
    const Case kCases[] = {
        { "a reorder of shown ids", "a|b|c", { "c", "a", "b" }, { "a", "b", "c" }, "c|a|b" },
        { "an unshown id stays after its predecessor", "a|h|b", { "b", "a" }, { "a", "b" }, "b|a|h" },
        { "an unshown id first stays at the front", "h|a|b", { "b", "a" }, { "a", "b" }, "h|b|a" },
        { "a shown id that left is dropped", "a|b|c", { "a", "c" }, { "a", "b", "c" }, "a|c" },
        { "an unshown id whose predecessor left follows the last kept one", "a|b|h", { "a" }, { "a", "b" },
            "a|h" },
        { "nothing shown keeps the unshown ids", "a|h", {}, { "a" }, "h" },
        { "a new list from nothing", "", { "x", "y" }, { "x", "y" }, "x|y" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NoteTreeEdit::keptList(c.stored, c.shown, shownAmong(c.rows)), c.result);
    }
}

TEST_F(NoteTreeEditTest, AChildListIsStoredAndTheNoteDatedOnlyWhenItChanges)
{
    make({ { "P", "a|h|b" }, { "a", {} }, { "b", {} }, { "h", {} }, { "E", {} } });
    // h is left out, which makes it the child that the editor does not show.
    const auto rows = shownAmong({ "P", "a", "b", "E" });

    // Merging h back in gives "a|h|b" again. The comparison is made on that merged list, not on
    // the two ids passed, so nothing is written.
    EXPECT_FALSE(NoteTreeEdit::setChildren(*get("P"), { "a", "b" }, rows)) << "the same children";
    EXPECT_FALSE(datedNow("P"));
    EXPECT_FALSE(notebookDirty()) << "nothing to sync";

    EXPECT_TRUE(NoteTreeEdit::setChildren(*get("P"), { "b", "a" }, rows));
    EXPECT_EQ(listOnDisk("P"), "b|a|h") << "on disk, the hidden child kept after its predecessor";
    EXPECT_TRUE(datedNow("P"));
    EXPECT_TRUE(notebookDirty());

    // A list never written counts as changed; an emptied list is stored as none.
    EXPECT_TRUE(NoteTreeEdit::setChildren(*get("E"), {}, rows));
    EXPECT_TRUE(noteOnDisk("E")->isNil("mindlinks"));
    EXPECT_TRUE(datedNow("E"));
}

TEST_F(NoteTreeEditTest, TheRootsAreTheRootOrderOrTheFocusNotesChildren)
{
    make({ { "a", {} }, { "b", {} }, { "F", "a" } }, "a|h|b");
    const auto rows = shownAmong({ "a", "b", "F" });
    auto topic = tool()->getTopicFromId("T");
    ASSERT_TRUE(topic);
    EXPECT_TRUE(NoteTreeEdit::setRoots(*topic, { "b", "a" }, rows));
    EXPECT_EQ(topicOnDisk("T")->stringValue("mindlinks"), "b|a|h");
    EXPECT_TRUE(notebookDirty());

    // With this option set, setRoots() writes to the list of note F and leaves that of the
    // notebook alone.
    topic->setOptions(QVariantMap { { "FocusNoteId", "F" } });
    EXPECT_TRUE(NoteTreeEdit::setRoots(*topic, { "b", "a" }, rows));
    // Kept ids come from the list being written. F held just "a", so the h of the notebook's root
    // list does not turn up here.
    EXPECT_EQ(listOnDisk("F"), "b|a") << "a focused notebook's roots are the focus note's children";
    EXPECT_TRUE(datedNow("F"));
    EXPECT_EQ(topicOnDisk("T")->stringValue("mindlinks"), "b|a|h") << "the root order is untouched";
}

TEST_F(NoteTreeEditTest, AMoveLeavesEveryOtherIdWhereItWas)
{
    // h1, h2 and h3 have no note records, so a move has to carry along ids it cannot look up.
    make({ { "P", "h1|a|h2" }, { "Q", "x|h3|y" }, { "a", {} }, { "x", {} }, { "y", {} } });
    // The last note is the sibling to insert before. The moved id leaves its old parent in the
    // same call, so it is never listed under both.
    NoteTreeEdit::move(get("a"), *get("Q"), get("y"));
    EXPECT_EQ(listOnDisk("P"), "h1|h2");
    EXPECT_EQ(listOnDisk("Q"), "x|h3|a|y");
    EXPECT_TRUE(datedNow("P"));
    EXPECT_TRUE(datedNow("Q"));
    EXPECT_TRUE(notebookDirty());

    NoteTreeEdit::move(get("a"), *get("P"), nullptr);
    EXPECT_EQ(listOnDisk("P"), "h1|h2|a") << "without a sibling at the end";
    EXPECT_EQ(listOnDisk("Q"), "x|h3|y");

    // Takes a out of its parent's list and reports that it did. The second call finds no parent
    // and returns false.
    EXPECT_TRUE(NoteTreeEdit::detach(get("a")));
    EXPECT_EQ(listOnDisk("P"), "h1|h2");
    EXPECT_FALSE(NoteTreeEdit::detach(get("a"))) << "a root stays where it is";
}

TEST_F(NoteTreeEditTest, InsideAnEditTheListsGoBackWithItsUndo)
{
    make({ { "P", "a" }, { "Q", {} }, { "a", {} } });
    {
        // The inner block ends the edit before the undo below runs.
        EditCommit edit(QStringLiteral("outlineLevel"), { { "topicid", "T" } });
        // Handing over the edit ties both list changes, the removal from P and the insertion into
        // Q, to one step.
        NoteTreeEdit::move(get("a"), *get("Q"), nullptr, &edit);
        ASSERT_TRUE(edit.commit().isStored());
    }
    EXPECT_EQ(listOnDisk("Q"), "a");
    // A single undo must bring back both lists. Undoing just one would leave a under two parents
    // or under none.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(get("Q")->mindlinks(), QString());
    EXPECT_EQ(get("P")->mindlinks(), "a");
}
