// The outline's structure edits over the fixture store: what the child lists and the root list
// read back from the file after each edit and after its undo, the ids the outline has no row for,
// the refusals (sorted list, another author's note, no previous sibling, a root in an outdent)
// and the root-list repair of a build.
#include "OutlineFixture.h"

#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Uuid.h"
#include "support/FakeNoteEditability.h"
#include "support/FakeOutlineTitleEditor.h"

#include <functional>

using namespace outlinetest;

namespace {

// The root list after the fixture's first build: the root rows in order, "gone" (no note) kept
// after p1, the id that preceded it.
const QString kRoots = QStringLiteral("q1|nb|na|x|e2|e1|top|low|b1|p2|p1|gone");

// Adds to the filled store a parent with both kinds of children, those with rows and those
// without, and fixes the id of new notes. The tests edit through the table and then compare lists
// read back from the file, which shows that an edit was saved and not merely applied in memory.
class OutlineStructureTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        fill();
        // p1's children with rows: c1, c2 (with g1) and c4; ghost (no note), h1 (hidden) and m1
        // (merged) have none.
        note("c4", 21, { { "notetitle", "last child" } });
        // The ids without rows stand between c2 and c4, so an edit that rebuilt the list from the
        // rows alone would lose them or move them.
        tool()->getNoteFromId(QStringLiteral("p1"))->setMindlinks(QStringLiteral("c1|c2|ghost|h1|m1|c4"));
        ASSERT_TRUE(tool()->savedb());
        // Each new note gets the id "NEW", so expected lists can name it. Two new notes in one
        // test would share that id.
        fnd::Uuid::setGeneratorForTesting([] { return QStringLiteral("NEW"); });
    }
    void TearDown() override
    {
        // The generator is set for the whole process, so it is put back before the next test.
        fnd::Uuid::setGeneratorForTesting({});
        OutlineTest::TearDown();
    }
    // Writes the rows as one line, with a dot for each level of depth: p2 with its child c3 reads
    // "p2 .c3". Order and depth are then checked by a single string comparison.
    static QString tree(const NoteInfoList &rows)
    {
        QStringList out;
        for (const auto &row : rows)
            out.append(QString(row->level, QLatin1Char('.')) + row->note->noteid());
        return out.join(QLatin1Char(' '));
    }
    static int rowOf(const DigestTableView &table, const QString &id)
    {
        for (int i = 0; i < table.infoLst().size(); ++i) {
            if (table.infoLst()[i]->note->noteid() == id)
                return i;
        }
        ADD_FAILURE() << "no row for " << id.toStdString();
        return -1;
    }
    // Every stored child list and the root list ("T1"), as the file holds them.
    QHash<QString, QString> storedLists()
    {
        QHash<QString, QString> lists;
        const auto context = reopened();
        for (const auto &note : context->fetchObjects(store::FetchRequest(QStringLiteral("BookNote"))))
            lists.insert(note->value("noteid").toString(), note->value("mindlinks").toString());
        lists.insert(QStringLiteral("T1"), topicOnDisk("T1")->value("mindlinks").toString());
        return lists;
    }
    // The marker keeps a missing record apart from a record whose list is empty.
    QString storedList(const QString &id)
    {
        const auto record = id == QLatin1String("T1") ? topicOnDisk(id) : noteOnDisk(id);
        return record ? record->value("mindlinks").toString() : QStringLiteral("<no record>");
    }
    bool storedClosed(const QString &id) { return noteOnDisk(id)->value("mindclose").toBool(); }
    // Saves the fold before the outline is built, so the table starts with that subtree closed.
    void fold(const QString &id)
    {
        tool()->getNoteFromId(id)->setMindclose(true);
        ASSERT_TRUE(tool()->savedb());
    }

    // Decides whether edits are allowed. Most tests leave it alone; the one about the read-only
    // warning switches it off.
    vltest::FakeNoteEditability editability;
};

// One edit and what it must leave behind. Only the lists that change are named; the test fills in
// the others from the state before the edit. A case with no lists at all also skips the undo
// check.
struct EditCase
{
    // Also becomes the name of the test, so it has to be unique and made of letters and digits.
    const char *name;
    QString folded; // folded before the build
    // The edit; its answer when it gives one.
    std::function<std::optional<bool>(DigestTableView &)> edit;
    // Stays empty for edits that return nothing, which matches the empty optional such an edit
    // hands back.
    std::optional<bool> answer;
    QHash<QString, QString> lists; // stored afterwards; every other list is unchanged
    QString open; // stored as open afterwards
    QString shownStart; // the shown rows afterwards start with these
};

// GoogleTest finds this by the type's namespace and prints the name when a case fails. It has to
// stay in the same namespace as EditCase.
void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.name;
}

// A free function, because the edits in the table are plain lambdas without a fixture object. It
// searches the shown rows, so a note that is folded away or filtered out gives -1.
int rowIndex(const DigestTableView &table, const QString &id)
{
    for (int i = 0; i < table.infoLst().size(); ++i) {
        if (table.infoLst()[i]->note->noteid() == id)
            return i;
    }
    return -1;
}

// Editing mode is switched on first, then the rows are added one by one to the selection. Section
// 0 is enough, because the unsorted outline of one notebook has a single section.
void selectRows(DigestTableView &table, const QStringList &ids)
{
    table.setEditing(true, false);
    for (const QString &id : ids)
        table.selectRowAtIndexPath(
            ui::IndexPath { 0, rowIndex(table, id) }, false, ui::TableView::ScrollPosition::None);
}

const std::vector<EditCase> &editCases()
{
    using T = DigestTableView;
    static const std::vector<EditCase> cases {
        { "TabOnTheFirstRowMakesItsNewParent", {},
            [](T &t) {
                // There is no row above q1 to become its parent, so a new note takes q1's place in
                // the root list and q1 becomes its child.
                t.increaseLineLevel("q1");
                return std::optional<bool>();
            },
            {}, { { "NEW", "q1" }, { "T1", "NEW|nb|na|x|e2|e1|top|low|b1|p2|p1|gone" } }, {}, "NEW .q1 nb" },
        { "TabUnderAFoldedSiblingOpensIt", "x",
            [](T &t) {
                // The sibling above e2 is x, folded over y. e2 goes after y, and x has to open or
                // the row just moved would vanish.
                t.increaseLineLevel("e2");
                return std::optional<bool>();
            },
            {}, { { "x", "y|e2" }, { "T1", "q1|nb|na|x|e1|top|low|b1|p2|p1|gone" } }, "x",
            "q1 nb na x .y .e2 e1" },
        { "TabUnderAnOpenSiblingTakesTheSubtree", {},
            [](T &t) {
                // p1 goes behind c3 with everything below it one level deeper: c1 from 1 to 2, g1
                // from 2 to 3. In the root list "gone" stays although the id before it has left.
                t.increaseLineLevel("p1");
                return std::optional<bool>();
            },
            {}, { { "p2", "c3|p1" }, { "T1", "q1|nb|na|x|e2|e1|top|low|b1|p2|gone" } }, "p1",
            "q1 nb na x .y e2 e1 top low b1 p2 .c3 .p1 ..c1 ..c2 ...g1 ..c4" },
        { "ShiftTabTakesTheFollowingSiblings", {},
            [](T &t) {
                // c1 becomes a root, and the siblings below it that have rows, c2 and c4, become
                // its children. The ids without rows stay with p1. The depth of g1 does not
                // change, since c2 is still at level 1.
                t.decreaseLineLevel("c1");
                return std::optional<bool>();
            },
            {}, { { "c1", "c2|c4" }, { "p1", "ghost|h1|m1" }, { "T1", kRoots + "|c1" } }, {},
            "q1 nb na x .y e2 e1 top low b1 p2 .c3 p1 c1 .c2 ..g1 .c4" },
        { "ShiftTabOnAFoldedRootOnlyOpensIt", "x",
            [](T &t) {
                // A root cannot move further out, so the lists stay as they are and the fold state
                // is the only change.
                t.decreaseLineLevel("x");
                return std::optional<bool>();
            },
            {}, {}, "x", "q1 nb na x .y e2" },
        { "ReturnOnAnOpenParentMakesItsFirstChild", {},
            [](T &t) {
                // p1 is open and its children are visible, so the row directly below it is its
                // first child, and that is where the new note goes.
                t.createGroupFor(rowIndex(t, "p1"), false, true, true);
                return std::optional<bool>();
            },
            {}, { { "p1", "NEW|c1|c2|ghost|h1|m1|c4" }, { "NEW", "" } }, {}, {} },
        { "ReturnOnAFoldedParentMakesASiblingAfterItsSubtree", {},
            [](T &t) {
                // The folded c3 hides d3. The new note becomes c3's sibling in p2's list, and its
                // row stands between c3 and p1.
                t.createGroupFor(rowIndex(t, "c3"), false, true, true);
                return std::optional<bool>();
            },
            {}, { { "p2", "c3|NEW" }, { "NEW", "" } }, {}, "q1 nb na x .y e2 e1 top low b1 p2 .c3 .NEW p1" },
        { "ReturnOnARootRewritesTheRootList", {},
            [](T &t) {
                // b1 has no children, so the new note follows it as a root, ahead of p2.
                t.createGroupFor(rowIndex(t, "b1"), false, true, true);
                return std::optional<bool>();
            },
            {}, { { "T1", "q1|nb|na|x|e2|e1|top|low|b1|NEW|p2|p1|gone" }, { "NEW", "" } }, {}, {} },
        { "MultiIndentKeepsAdjacentSiblingsInOrder", {},
            [](T &t) {
                // Both rows go under x, the sibling above the first of them. Moving them one after
                // another by the single-row rule could put e1 under e2 instead.
                selectRows(t, { "e2", "e1" });
                return std::optional<bool>(t.increaseMultiLineLevel());
            },
            true, { { "x", "y|e2|e1" }, { "T1", "q1|nb|na|x|top|low|b1|p2|p1|gone" } }, {},
            "q1 nb na x .y .e2 .e1 top" },
        { "MultiOutdentMakesRootsOfChildren", {},
            [](T &t) {
                // Each row takes the unselected siblings that follow it: c1 is followed by the
                // selected c2 and gets none, while c2 keeps g1 and gets c4. Both land at the end
                // of the root list, in their order.
                selectRows(t, { "c1", "c2" });
                return std::optional<bool>(t.decreaseMultiLineLevel());
            },
            true, { { "p1", "ghost|h1|m1" }, { "c1", "" }, { "c2", "g1|c4" }, { "T1", kRoots + "|c1|c2" } },
            {}, {} },
        { "MultiIndentOfTheFirstRowIsRefused", {},
            [](T &t) {
                // nb alone could go under q1, but q1 has no sibling above it, and one row that
                // cannot move refuses the whole selection. A single Tab on q1 makes a new parent
                // instead.
                selectRows(t, { "q1", "nb" });
                return std::optional<bool>(t.increaseMultiLineLevel());
            },
            false, {}, {}, {} },
        { "MultiOutdentWithARootIsRefused", {},
            [](T &t) {
                // y could move out of x, but b1 is already a root, so neither moves.
                selectRows(t, { "y", "b1" });
                return std::optional<bool>(t.decreaseMultiLineLevel());
            },
            false, {}, {}, {} },
    };
    return cases;
}

// Joins the shared set-up with the case parameter, so each edit starts from a newly filled store.
class OutlineEditTable : public OutlineStructureTest, public ::testing::WithParamInterface<EditCase>
{
};

} // namespace

// Runs one edit on a fresh outline, compares every stored list with the state before, and then
// expects a single undo to restore that state.
TEST_P(OutlineEditTable, StoresTheListsAndOneUndoTakesThemBack)
{
    const EditCase &c = GetParam();
    if (!c.folded.isEmpty())
        fold(c.folded);
    auto table = outline();
    table->initTemplate();
    const QHash<QString, QString> before = storedLists();
    // The expected lists are written against this root list, so a different start would make the
    // later failures meaningless.
    ASSERT_EQ(before.value("T1"), kRoots) << "the build keeps the id without a note after p1";

    const std::optional<bool> answer = c.edit(*table);
    EXPECT_EQ(answer, c.answer);
    // Laying the case's changes over the old state makes the comparison cover lists that should
    // not have changed as well.
    QHash<QString, QString> expected = before;
    for (auto it = c.lists.cbegin(); it != c.lists.cend(); ++it)
        expected.insert(it.key(), it.value());
    EXPECT_EQ(storedLists(), expected);
    if (!c.open.isEmpty())
        EXPECT_FALSE(storedClosed(c.open)) << "opened: " << c.open.toStdString();
    if (!c.shownStart.isEmpty())
        EXPECT_TRUE(tree(table->infoLst()).startsWith(c.shownStart)) << tree(table->infoLst()).toStdString();
    EXPECT_EQ(noteOnDisk("h1")->value("mindlinks").toString(), QString()) << "the hidden note is untouched";

    // Refused edits, and the one that only opens a note, change no list that an undo would have to
    // restore.
    if (c.lists.isEmpty())
        return;
    // After an edit that made a note, the record "NEW" has to be gone too, since the earlier state
    // has no such key.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(storedLists(), before) << "one undo step";
}

INSTANTIATE_TEST_SUITE_P(Edits, OutlineEditTable, ::testing::ValuesIn(editCases()),
    [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

// The new row is selected and noted as the one to edit at once, while the editor itself opens 100
// ms later. The fake editor only records which note it was opened for.
TEST_F(OutlineStructureTest, TabOnTheFirstRowOpensTheTitleEditorOnTheNewRowATenthOfASecondLater)
{
    QStringList edited;
    vltest::FakeOutlineTitleEditor titleEditor(
        [&](DigestTableView &, const DigestTableView::TitleEdit &edit) {
            edited.append(edit.note->noteid());
        });
    auto table = outline();
    table->setTitleEditor(&titleEditor);
    table->initTemplate();
    EXPECT_TRUE(table->increaseLevel("q1")) << "a new parent row was made";
    EXPECT_TRUE(tree(table->infoLst()).startsWith("NEW .q1 nb"));
    EXPECT_EQ(table->selIndexPath(), (ui::IndexPath { 0, 0 }));
    EXPECT_EQ(table->tempEditNote()->noteid(), "NEW");
    // At 99 ms nothing has opened yet; one more millisecond brings the single call.
    fnd::Clock::advance(99);
    EXPECT_TRUE(edited.isEmpty());
    fnd::Clock::advance(1);
    EXPECT_EQ(edited, QStringList { "NEW" });
    table->setTitleEditor(nullptr);
}

// Edits a parent while a filter hides some of its children. The new note must go to the front of
// p1's list with the other ids left in place, although c2 has no row at that moment.
TEST_F(OutlineStructureTest, IdsWithoutRowsKeepTheirPlacesWhileFilteredAndThroughARebuild)
{
    auto table = outline();
    table->initTemplate();
    table->setSearchText("apple");
    table->loadBookNotes(nullptr);
    // Taken after the filtered load, so the comparison below measures the new note alone.
    const QHash<QString, QString> before = storedLists();
    ASSERT_EQ(tree(table->infoLst()).indexOf("c2"), -1) << "c2 is filtered out";
    table->createGroupFor(rowIndex(*table, "p1"), false, false, true);
    QHash<QString, QString> expected = before;
    expected.insert("p1", "NEW|c1|c2|ghost|h1|m1|c4");
    expected.insert("NEW", "");
    EXPECT_EQ(storedLists(), expected);

    table->setSearchText({});
    // Without filter text the build repairs lists again, and it must find nothing to change in
    // what the edit stored.
    table->loadBookNotes(nullptr);
    EXPECT_EQ(storedLists(), expected) << "the rebuild keeps every list";
}

// In a sorted list a row's neighbours say nothing about its place in the tree, so the edits that
// depend on them have to be refused. A new note may still be added at the end, but it enters no
// parent's list and not the root list either.
TEST_F(OutlineStructureTest, ASortedListRefusesTreeEditsButTakesANewNoteAtItsEnd)
{
    auto table = outline();
    table->setSortType(1);
    table->initTemplate();
    const QHash<QString, QString> before = storedLists();
    const int count = int(table->infoLst().size());
    EXPECT_FALSE(table->increaseLevel("p1"));
    table->decreaseLevel("c1");
    table->increaseLineLevel("e1");
    EXPECT_FALSE(table->createGroupFor(rowIndex(*table, "p1"), false, true, true));
    table->setEditing(true, false);
    // With a row selected, the two refusals below cannot come from an empty selection.
    table->selectRowAtIndexPath(ui::IndexPath { 0, 1 }, false, ui::TableView::ScrollPosition::None);
    EXPECT_FALSE(table->increaseMultiLineLevel());
    EXPECT_FALSE(table->decreaseMultiLineLevel());
    EXPECT_EQ(storedLists(), before);

    // The index is one past the last row, which means the end of the list.
    EXPECT_TRUE(table->createGroupFor(count, false, false, false));
    ASSERT_TRUE(noteOnDisk("NEW"));
    EXPECT_EQ(noteOnDisk("NEW")->value("highlight_style").toString(), "tarnel-annotation1c");
    QHash<QString, QString> expected = before;
    expected.insert("NEW", QString());
    EXPECT_EQ(storedLists(), expected) << "no list is written from a sorted list";
}

// Three refusals at 0, 150 and 300 ms each restart a 200 ms wait. There is silence up to 499 ms
// and one warning at 500; without the restart the first would have appeared at 200.
TEST_F(OutlineStructureTest, ABurstOfRefusedEditsShowsOneReadOnlyWarningAfterTheLast)
{
    auto table = outline();
    table->initTemplate();
    const QHash<QString, QString> before = storedLists();
    // Switched off only after the build, so the outline is complete and just the edits are
    // refused.
    editability.editable = false;
    QList<QVariantMap> shown;
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kShowHUD, nullptr, [&](const fnd::Notification &n) { shown.append(n.userInfo()); });
    table->increaseLineLevel("e1");
    fnd::Clock::advance(150);
    table->decreaseLineLevel("c1");
    fnd::Clock::advance(150);
    table->setEditing(true, false);
    // Row 3 is x, which has na above it and could otherwise be indented.
    table->selectRowAtIndexPath(ui::IndexPath { 0, 3 }, false, ui::TableView::ScrollPosition::None);
    EXPECT_FALSE(table->increaseMultiLineLevel());
    fnd::Clock::advance(199);
    EXPECT_TRUE(shown.isEmpty());
    fnd::Clock::advance(1);
    // A further second shows that the earlier refusals left no warning of their own behind.
    fnd::Clock::advance(1000);
    // Removed before the assertion, which can leave the test early while the handler still refers
    // to the local list.
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().value("message").toString(), "ReadOnlyWarning");
    EXPECT_EQ(shown.first().value("duration").toDouble(), 2.0);
    EXPECT_EQ(storedLists(), before);
}

// A build adds missing roots to a stored root list only when that list is not empty, no filter is
// set and the outline does not show flashcard contents. In the repaired case "gone" has no id
// before it and stays in front, the missing roots follow in book order, and p2 and p1 keep their
// stored order.
TEST_F(OutlineStructureTest, TheRootListRepairKeepsAnEmptyListAndStaysOutOfFiltersAndFlashcards)
{
    struct Case
    {
        const char *name;
        QString stored;
        QString filter;
        bool flashcards;
        QString expected;
    };
    const Case cases[] {
        { "empty stays empty", "", {}, false, "" },
        { "filtering", "p2|p1", "apple", false, "p2|p1" },
        { "flashcard contents", "p2|p1", {}, true, "p2|p1" },
        { "repaired, the id without a note kept", "gone|p2|p1", {}, false,
            "gone|q1|nb|na|x|e2|e1|top|low|b1|p2|p1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store, and a build may have rewritten the list, so each case stores
        // its own start first.
        tool()->getTopicFromId("T1")->setMindlinks(c.stored);
        ASSERT_TRUE(tool()->savedb());
        auto table = outline();
        table->setSearchText(c.filter);
        table->setFlashCardsOutline(c.flashcards);
        table->initTemplate();
        EXPECT_EQ(storedList("T1"), c.expected);
    }
}

// p1 is an open root, so moving it out does nothing. The clock has advanced by a minute, which
// would give p1 a later date if its unchanged list were written again.
TEST_F(OutlineStructureTest, AnUnchangedChildListKeepsItsDate)
{
    auto table = outline();
    table->initTemplate();
    // Read after the build, because the build itself may write and date notes.
    const QDateTime date = noteOnDisk("p1")->value("note_date").toDateTime();
    fnd::Clock::advance(60000);
    table->decreaseLineLevel("p1");
    EXPECT_EQ(noteOnDisk("p1")->value("note_date").toDateTime(), date);
    EXPECT_EQ(storedList("p1"), "c1|c2|ghost|h1|m1|c4");
}

// Covers the ways a note can lack a row: hidden, unknown, or under the folded c3. The last two
// calls run in editing mode with nothing selected.
TEST_F(OutlineStructureTest, EditsOfNotesWithoutRowsChangeNothing)
{
    auto table = outline();
    table->initTemplate();
    const QHash<QString, QString> before = storedLists();
    EXPECT_FALSE(table->increaseLevel("h1")) << "hidden";
    EXPECT_FALSE(table->increaseLevel("nope"));
    table->decreaseLevel("nope");
    table->decreaseLevel("d3"); // under a folded note
    table->setEditing(true, false);
    EXPECT_FALSE(table->increaseMultiLineLevel()) << "nothing selected";
    EXPECT_FALSE(table->decreaseMultiLineLevel());
    EXPECT_EQ(storedLists(), before);
}
