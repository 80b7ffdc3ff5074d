// Bringing a note into the outline's view: merged members, folded ancestors, the notebook's focus
// subtree, the pause of the automatic scrolling while the user scrolls during speech, and the row
// look-ups at the ends of the list.
#include "OutlineFixture.h"

#include "mindmap/MindMapNotifications.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"

using namespace outlinetest;

namespace {

// Host callbacks and centre notifications go into one list, posted, so a test can compare the
// whole sequence or count a single name.
class OutlineFocusTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        fill();
        // Three folded ancestors above a4.
        note("a1", 30, { { "startpage", 40 }, { "mindlinks", "a2" }, { "mindclose", true } });
        // The chain runs a1, a2, a3, a4 through mindlinks, each parent with mindclose set, so a4
        // gets a row only once all three flags are cleared.
        note("a2", 31, { { "mindlinks", "a3" }, { "mindclose", true } });
        note("a3", 32, { { "mindlinks", "a4" }, { "mindclose", true } });
        note("a4", 33, { { "notetitle", "deep" } });
        ASSERT_TRUE(tool()->savedb());
        host.onSelectionChanged = [this] { posted.append(vltest::FakeOutlineHost::kSelectionTold); };
        for (const QString &name : { mindmap::kUpdateFromFocusChanged, notif::kRefreshAfterDBChange }) {
            // The handler takes name by value because the loop variable is gone when the
            // notification arrives. It also holds this, which is why TearDown has to remove every
            // id kept here.
            m_observers.append(fnd::NotificationCenter::defaultCenter().addHandler(
                name, nullptr, [this, name](const fnd::Notification &) { posted.append(name); }));
        }
    }
    void TearDown() override
    {
        for (const auto id : std::as_const(m_observers))
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        OutlineTest::TearDown();
    }
    // Saves after setting the option, because storedFocus reads the record from disk. The tests
    // call it before building their table, so initTemplate already finds the focus in place.
    void focusOn(const QString &id)
    {
        const auto topic = tool()->getTopicFromId("T1");
        topic->setOptions({ { "FocusNoteId", id } });
        ASSERT_TRUE(tool()->savedb());
    }
    // Reads the stored record and not the topic in memory. Missing options and a missing key both
    // come back as an empty string.
    QString storedFocus() const
    {
        const auto topic = store::recordCast<CvTopic>(topicOnDisk("T1"));
        return topic->options().value_or(QVariantMap {}).value("FocusNoteId").toString();
    }
    // Gives an empty string both without a selected path and for a path that has no row, so "" in
    // an expectation means that no note is selected.
    static QString selected(DigestTableView &table)
    {
        const auto path = table.selIndexPath();
        const auto row = path ? table.rowAt(*path) : nullptr;
        return row ? row->note->noteid() : QString();
    }

    QStringList posted;
    QList<fnd::NotificationCenter::ObserverId> m_observers;
};

} // namespace

// Every case builds a new table over the same store, so the ancestors opened for a4 stay open for
// the cases after it.
TEST_F(OutlineFocusTest, ANoteIsSelectedThroughItsLeaderAndItsFoldedAncestors)
{
    struct Case
    {
        const char *name;
        QString asked;
        QString selects;
    };
    const Case cases[] {
        { "a merged member focuses its leader", "m1", "p1" },
        { "a shown note", "c2", "c2" },
        { "under three folded ancestors", "a4", "a4" },
        { "a hidden note", "h1", "" },
        { "another notebook's note", "t2a", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto table = outline();
        table->initTemplate();
        posted.clear();
        table->FocusNoteInDigestView(tool()->getNoteFromId(c.asked), false);
        EXPECT_EQ(selected(*table), c.selects);
        // The checks below dereference selIndexPath, which is empty when nothing was selected.
        if (c.selects.isEmpty())
            continue;
        EXPECT_TRUE(table->indexPathsForSelectedRows().contains(*table->selIndexPath()));
        EXPECT_EQ(table->selectType(), 1);
    }
    // Reads from disk: the ancestors are unfolded in the store, not just in the table's rows.
    for (const QString &id : { "a1", "a2", "a3" })
        EXPECT_FALSE(noteOnDisk(id)->value("mindclose").toBool()) << id.toStdString();
}

// Compares the complete list, so a second selection callback, a focus change or a refresh
// notification would each fail the test.
TEST_F(OutlineFocusTest, OpeningTheAncestorsRebuildsOnce)
{
    auto table = outline();
    table->initTemplate();
    posted.clear();
    table->FocusNoteInDigestView(tool()->getNoteFromId("a4"), false);
    EXPECT_EQ(posted, QStringList { vltest::FakeOutlineHost::kSelectionTold }) << "one rebuild";
    EXPECT_EQ(selected(*table), "a4");
}

TEST_F(OutlineFocusTest, ANoteOutsideTheFocusSubtreeDropsItInOneUndoStep)
{
    focusOn("p1");
    auto table = outline();
    table->initTemplate();
    // q1 must have no row at the start, or selecting it later would not show that the focus
    // subtree was dropped.
    ASSERT_EQ(table->indexOfNote(*tool()->getNoteFromId("q1")), -1);
    posted.clear();
    table->FocusNoteInDigestView(tool()->getNoteFromId("q1"), false);
    EXPECT_EQ(storedFocus(), "") << "saved";
    EXPECT_EQ(selected(*table), "q1");
    EXPECT_EQ(posted.count(mindmap::kUpdateFromFocusChanged), 1);
    EXPECT_EQ(posted.count(notif::kRefreshAfterDBChange), 0);
    // The refresh is due 1500 ms after the call: nothing at 1499, exactly one at 1499 + 1. The
    // focus change, in contrast, was counted before the clock moved.
    fnd::Clock::advance(1499);
    EXPECT_EQ(posted.count(notif::kRefreshAfterDBChange), 0);
    fnd::Clock::advance(1);
    EXPECT_EQ(posted.count(notif::kRefreshAfterDBChange), 1);
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(storedFocus(), "p1") << "one undo step";
}

// Asking for the focus note itself is treated like the two notes that cannot be shown: no
// selection, no notification, and the stored focus is untouched.
TEST_F(OutlineFocusTest, TheFocusStaysForTheFocusNoteAHiddenNoteAndAnotherNotebooksNote)
{
    for (const QString &asked : { "p1", "h1", "t2a" }) {
        SCOPED_TRACE(asked.toStdString());
        focusOn("p1");
        auto table = outline();
        table->initTemplate();
        posted.clear();
        table->FocusNoteInDigestView(tool()->getNoteFromId(asked), false);
        EXPECT_EQ(storedFocus(), "p1");
        EXPECT_EQ(selected(*table), "");
        EXPECT_EQ(posted.count(mindmap::kUpdateFromFocusChanged), 0);
    }
}

// The second drag during speech restarts the wait. Counted from the first one, the drags come at 0
// and 10000 ms, the first focus call at 24999 and the end of the pause at 25000. Without the
// restart the pause would have ended at 15000 and p1 would have been free to scroll.
TEST_F(OutlineFocusTest, AfterADragDuringSpeechFocusingDoesNotScrollUntilFifteenSecondsLater)
{
    ui::View::setAnimationsEnabled(false);
    auto table = outline("T1", 500);
    table->setFrame(QRectF(0, 0, 500, 120));
    table->initTemplate();
    const qreal top = table->contentOffset().y();
    table->scrollViewWillBeginDragging(table.get());
    EXPECT_FALSE(table->disableFocusScroll()) << "no speech";
    host.speechReading = true;
    table->scrollViewWillBeginDragging(table.get());
    fnd::Clock::advance(10000);
    table->scrollViewWillBeginDragging(table.get());
    fnd::Clock::advance(14999);
    table->FocusNoteInDigestView(tool()->getNoteFromId("p1"), false);
    EXPECT_EQ(selected(*table), "p1");
    EXPECT_EQ(table->contentOffset().y(), top) << "selected without scrolling";
    fnd::Clock::advance(1);
    EXPECT_FALSE(table->disableFocusScroll());
    table->FocusNoteInDigestView(tool()->getNoteFromId("c2"), false);
    EXPECT_GT(table->contentOffset().y(), top) << "scrolled to the row";
    // The row rectangle is in content coordinates, so the offset is subtracted to get its place in
    // the view. The frame is 120 high, hence a centre of 60.
    const QRectF row = table->rectForRowAtIndexPath(*table->selIndexPath());
    EXPECT_NEAR(row.center().y() - table->contentOffset().y(), 60, 1) << "in the middle";
    // The switch is static and would otherwise stay off for the tests that run later in the
    // process.
    ui::View::setAnimationsEnabled(true);
}

TEST_F(OutlineFocusTest, LookUpsAtTheEndsAnswerNothing)
{
    auto table = outline();
    table->initTemplate();
    const auto &rows = table->infoLst();
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(table->prevNote(*rows.first()->note), nullptr);
    EXPECT_EQ(table->nextNote(*rows.last()->note), nullptr);
    EXPECT_EQ(table->nextNote(*rows.first()->note), rows[1]->note);
    EXPECT_EQ(table->prevNote(*tool()->getNoteFromId("h1")), nullptr) << "no row";
    // findSection takes the flat index into infoLst: the last row is in section 0, and one past
    // the end gives -1.
    EXPECT_EQ(table->findSection(int(rows.size()) - 1), 0);
    EXPECT_EQ(table->findSection(int(rows.size())), -1);
    // The table was never added to a window, so it must ignore the request although c2 has a row.
    fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView, nullptr,
        { { "note", QVariant::fromValue(tool()->getNoteFromId("c2")) } });
    EXPECT_EQ(selected(*table), "") << "not in a window: ignored";
    table->setCurrTopic({});
    posted.clear();
    table->FocusNoteInDigestView(tool()->getNoteFromId("c2"), false);
    EXPECT_TRUE(posted.isEmpty()) << "no notebook: ignored";
}
