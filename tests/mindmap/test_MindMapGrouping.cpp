// Grouping and merging on the map, read back from the store file with sqlite3: where a new group
// note goes and the order of its children, merging a node with its selected child, what merging
// does to text and excerpt notes and to a note of another notebook, and unmerging again; each
// one undo step; a merge after a failed save.
#include "MindMapTapsFixture.h"

#include "model/CvBookNote.h"
#include "model/CvUndoManager.h"
#include "model/EditCommit.h"
#include "platform/store/StoreCoordinator.h"

using namespace mindmaptest;

class MindMapGroupingTest : public MindMapTapsTest
{
protected:
    void SetUp() override
    {
        MindMapTapsTest::SetUp();
        topic("T2");
        // p holds a, b, c and d; q holds z; r1 and r2 are roots.
        note("p", 1, { { "notetitle", "Parent" }, { "mindpos", "0,0;;;" }, { "mindlinks", "a|b|c|d" } });
        for (const char *id : { "a", "b", "c", "d" })
            note(id, 2, { { "notetitle", QString("Note ") + id } });
        note("q", 3, { { "notetitle", "Queue" }, { "mindpos", "0,3000;;;" }, { "mindlinks", "z" } });
        note("z", 4, { { "notetitle", "Zed" } });
        note("r1", 5, { { "notetitle", "Root one" }, { "mindpos", "4000,0;;;" } });
        note("r2", 6, { { "notetitle", "Root two" }, { "mindpos", "4000,2000;;;" } });
        ASSERT_TRUE(tool()->savedb());
        show();
    }
    void select(const QStringList &ids)
    {
        QList<MindMapSelEntry> entries;
        for (const QString &id : ids)
            entries.append({ nodeOf(id), nullptr });
        canvas()->setSelViewLst(entries);
    }
    // Groups or merges the selection and lets the refresh that follows rebuild the map.
    QString combine(bool merge)
    {
        const auto made = canvas()->multiGroup(merge);
        EXPECT_NE(made, nullptr);
        if (editor())
            endEditing();
        wait(0.1);
        m_view->refreshFromDB();
        return made ? made->noteid() : QString();
    }
    QStringList notesLeft() const { return rows("select noteid from e_BookNote order by noteid"); }
};

TEST_F(MindMapGroupingTest, ThreeSiblingsGoUnderANewNoteAtTheFirstOnesPlaceInSelectionOrder)
{
    select({ "b", "d", "c" });
    const QString g = combine(false);
    EXPECT_EQ(stored("p", "mindlinks"), "a|" + g);
    EXPECT_EQ(stored(g, "mindlinks"), "b|d|c");
    ASSERT_NE(nodeOf(g), nullptr);
    EXPECT_EQ(nodeOf(g)->parentNote(), nodeOf("p"));

    CvUndoManager::sharedInstance()->undo();
    wait(0.1);
    EXPECT_EQ(stored("p", "mindlinks"), "a|b|c|d") << "one undo step";
}

TEST_F(MindMapGroupingTest, RootsOrDifferentBranchesGoUnderANewRootAtTheFirstOnesPlace)
{
    const QString r1pos = stored("r1", "mindpos");
    select({ "r1", "r2" });
    const QString g = combine(false);
    EXPECT_EQ(stored(g, "mindlinks"), "r1|r2");
    EXPECT_NEAR(stored(g, "mindpos").section(',', 0, 0).toDouble(), r1pos.section(',', 0, 0).toDouble(), 0.5)
        << "at the first root's position";
    EXPECT_NEAR(stored(g, "mindpos").section(',', 1, 1).section(';', 0, 0).toDouble(),
        r1pos.section(',', 1, 1).section(';', 0, 0).toDouble(), 0.5);
    ASSERT_NE(nodeOf(g), nullptr);
    EXPECT_EQ(nodeOf(g)->parentNote(), nullptr);
    EXPECT_EQ(nodeOf("r1")->parentNote(), nodeOf(g));

    const QPointF at = nodeOf("a")->frame().topLeft();
    select({ "a", "z" });
    const QString h = combine(false);
    EXPECT_EQ(stored(h, "mindlinks"), "a|z");
    EXPECT_EQ(stored("p", "mindlinks"), "b|c|d");
    EXPECT_EQ(rows("select count(*) from e_BookNote where noteid = 'q' and mindlinks like '%z%'"),
        QStringList { "0" });
    ASSERT_NE(nodeOf(h), nullptr);
    EXPECT_EQ(nodeOf(h)->parentNote(), nullptr) << "a new root";
    EXPECT_NEAR(stored(h, "mindpos").section(',', 0, 0).toDouble(), at.x() - 480000, 0.5) << "where a stood";
}

TEST_F(MindMapGroupingTest, MergingKeepsExcerptNotesAsMembersAndDeletesTextNotes)
{
    // b becomes an excerpt note with a child k, selected with it.
    tool()->getNoteFromId("b")->setStartpage(3);
    tool()->getNoteFromId("b")->setHighlight_text("Quoted words");
    tool()->getNoteFromId("b")->setMindlinks("k");
    note("k", 7, { { "notetitle", "Kid" } });
    ASSERT_TRUE(tool()->savedb());
    m_view->refreshFromDB();
    select({ "b", "k", "c" });
    const QString leader = combine(true);
    EXPECT_EQ(stored("b", "groupnoteid"), leader) << "the excerpt note stays as a member";
    EXPECT_FALSE(notesLeft().contains("k")) << "a text note merged is deleted";
    EXPECT_FALSE(notesLeft().contains("c"));
    EXPECT_EQ(stored("p", "mindlinks"), "a|" + leader + "|d");
    EXPECT_EQ(nodeOf("b"), nullptr) << "the map shows the leader alone";
    ASSERT_NE(nodeOf(leader), nullptr);

    // Unmerging brings every member back; the leader, left with nothing, goes.
    select({ leader });
    canvas()->setFocusNote(nodeOf(leader));
    canvas()->unmerge();
    wait(0.1);
    EXPECT_EQ(stored("b", "groupnoteid"), "<none>");
    EXPECT_EQ(stored("k", "notetitle"), "Kid");
    EXPECT_EQ(stored("c", "notetitle"), "Note c");
    EXPECT_FALSE(notesLeft().contains(leader));
}

TEST_F(MindMapGroupingTest, MergingChildrenFoldsTheSubtreeButNeverANoteOfAnotherNotebook)
{
    note("other", 8, { { "notetitle", "Elsewhere" }, { "topicid", "T2" } });
    tool()->getNoteFromId("q")->setMindlinks("z|other");
    ASSERT_TRUE(tool()->savedb());
    m_view->refreshFromDB();
    select({ "q" });
    canvas()->mergeChildren();
    wait(0.1);
    EXPECT_FALSE(notesLeft().contains("z")) << "a text child merged is deleted";
    EXPECT_TRUE(notesLeft().contains("other"));
    EXPECT_EQ(stored("other", "notetitle"), "Elsewhere") << "another notebook's note is never merged";
    const auto q = store::recordCast<CvBookNote>(noteOnDisk("q"));
    ASSERT_NE(q, nullptr);
    QStringList texts;
    for (const QVariant &item : q->notes())
        texts << item.toMap().value("text").toString();
    EXPECT_TRUE(texts.contains("Zed")) << "the child's title is the leader's now";
}

// Earlier changes are saved before children are merged, so that a merge whose save fails takes only
// itself back. When they cannot be saved the user is told, nothing is merged, and the store keeps
// the notes as they were (never one of the two changed notes without the other).
TEST_F(MindMapGroupingTest, MergingChildrenAfterAFailedSaveTellsTheUserAndMergesNothing)
{
    struct Alerts : CommitFailureHost
    {
        void commitFailed(const CommitResult &result) override { shown.append(result); }
        QList<CommitResult> shown;
    } alerts;
    EditCommit::setFailureHost(&alerts);
    for (const char *id : { "r1", "r2" })
        tool()->getNoteFromId(id)->setNotetitle(QStringLiteral("unsaved"));
    auto updates = std::make_shared<int>(0);
    main()->coordinator()->setFaultInjector([updates](const QByteArray &sql) {
        return sql.trimmed().toUpper().startsWith("UPDATE") && ++*updates == 2;
    });
    select({ "q" });
    canvas()->mergeChildren();
    main()->coordinator()->setFaultInjector({});
    wait(0.1);
    EditCommit::setFailureHost(nullptr);

    ASSERT_EQ(alerts.shown.size(), 1) << "the user is told";
    EXPECT_EQ(alerts.shown.first().state(), CommitResult::State::RolledBack);
    EXPECT_TRUE(notesLeft().contains("z")) << "nothing merged";
    EXPECT_EQ(stored("q", "mindlinks"), "z");
    EXPECT_EQ(stored("r1", "notetitle"), "Root one") << "nothing of the failed save is on disk";
    EXPECT_EQ(stored("r2", "notetitle"), "Root two");
}
