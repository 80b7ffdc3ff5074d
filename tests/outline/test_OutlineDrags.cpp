// Dragging outline rows through real window events over a small notebook ("R": roots a, b, c, d;
// b with children b1 (with b11) and b2): sideways swipes that indent, outdent or delete a row's
// tree, and vertical drags that lift a row through the table and rewrite the tree at every step.
// What counts is the tree the outline shows and the tree the store file holds afterwards, and
// after an undo.
#include "OutlineFixture.h"

#include "base/views/RowGestureRoom.h"
#include "base/views/RowLift.h"
#include "model/CvTopic.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Uuid.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/FakeOutlineTitleEditor.h"

#include <functional>

using namespace outlinetest;

namespace {

// One dot stands for each level: "..b11" is at level 2, below b1, which is below b. Rows are
// listed from top to bottom, and the expected trees below use the same notation.
const QString kTree = QStringLiteral("a b .b1 ..b11 .b2 c d");

// Each test sends touches to a window holding the table, then compares shownTree(), the rows in
// memory, with storedTree(), read back from disk. A change that reaches only one of them is
// caught. Touches and animations run on one hand-driven time line, so the results do not depend on
// the machine's speed.
class OutlineDragsTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        // The mindlinks field lists children in order, separated by "|". The notebook's own field
        // lists the roots, a note's field its direct children.
        topic("R", { { "mindlinks", "a|b|c|d" } });
        const QVariantMap r { { "topicid", "R" } };
        // The map is taken by value, so the notebook id and title can be merged into each caller's
        // extra fields.
        const auto titled = [&](const char *title, QVariantMap more = {}) {
            more.insert(r);
            more.insert("notetitle", QString::fromLatin1(title));
            return more;
        };
        note("a", 10, titled("Alpha"));
        note("b", 9, titled("Beta", { { "mindlinks", "b1|b2" } }));
        note("b1", 8, titled("Beta one", { { "mindlinks", "b11" } }));
        note("b11", 7, titled("Beta one one"));
        note("b2", 6, titled("Beta two"));
        note("c", 5, titled("Gamma"));
        note("d", 4, titled("Delta"));
        // Written to disk before the table exists, so the stored tree is complete from the start.
        ASSERT_TRUE(tool()->savedb());
        // Notes created during a test get the fixed id "NEW", which lets the expected trees name
        // them. The generator is shared by the process and is reset in TearDown.
        fnd::Uuid::setGeneratorForTesting([] { return QStringLiteral("NEW"); });
        // In manual mode animations move only when a test advances the clock, so a row can be
        // examined in the middle of a gesture.
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().setTime(time);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 500, 900));
        table = outline(QStringLiteral("R"));
        table->setFrame(QRectF(0, 0, 500, 900));
        window->addSubview(table);
        observer = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kShowHUD, nullptr, [this](const fnd::Notification &n) {
                messages.append(n.userInfo().value("message").toString());
            });
    }
    void TearDown() override
    {
        // Removed first, because the handler appends to this fixture's message list.
        fnd::NotificationCenter::defaultCenter().removeObserverById(observer);
        // A test may have set an editor that was local to its body and is already destroyed here,
        // so the table must drop the pointer before it is taken down itself.
        table->setTitleEditor(nullptr);
        table.reset();
        window.reset();
        // The animation clock and the id generator are shared with other tests and go back to
        // their normal behaviour.
        ui::AnimationClock::shared().setManual(false);
        fnd::Uuid::setGeneratorForTesting({});
        OutlineTest::TearDown();
    }
    // The outline of the notebook as set up, every note open.
    void build()
    {
        // Only b and b1 have children, so opening these two makes all seven rows visible. Tests
        // with several cases call build() again for each one, and the checks at its end also show
        // whether the previous case left the tree changed.
        for (const char *id : { "b", "b1" })
            tool()->getNoteFromId(QString::fromLatin1(id))->setMindclose(false);
        ASSERT_TRUE(tool()->savedb());
        table->initTemplate();
        table->layoutIfNeeded();
        ASSERT_EQ(shownTree(), kTree);
        ASSERT_EQ(storedTree(), kTree);
    }

    // The rows as the outline shows them: a dot per level before each id.
    QString shownTree() const
    {
        // Children of a folded note have no row and so do not appear here, unlike in storedTree().
        QStringList out;
        for (const auto &row : table->infoLst())
            out.append(QString(row->level, QLatin1Char('.')) + row->note->noteid());
        return out.join(QLatin1Char(' '));
    }
    // The tree the store file holds for `topicid`, in the same form; open and folded notes alike.
    QString storedTree(const QString &topicid = QStringLiteral("R"))
    {
        // Reads through a reopened store, so a change that was made but not saved does not show
        // up.
        const auto context = reopened();
        // Holds the notes of every notebook; only those reachable from the given notebook's root
        // list are printed.
        QHash<QString, QString> links;
        for (const auto &n : context->fetchObjects(store::FetchRequest(QStringLiteral("BookNote"))))
            links.insert(n->value("noteid").toString(), n->value("mindlinks").toString());
        QStringList out;
        std::function<void(const QString &, int)> walk = [&](const QString &id, int level) {
            // A link to a note that is not in the store is passed over. The limit of 20 levels
            // ends the walk if notes should link in a circle.
            if (!links.contains(id) || level > 20)
                return;
            out.append(QString(level, QLatin1Char('.')) + id);
            for (const QString &child : links.value(id).split(QLatin1Char('|'), Qt::SkipEmptyParts))
                walk(child, level + 1);
        };
        for (const QString &root :
            topicOnDisk(topicid)->value("mindlinks").toString().split(QLatin1Char('|'), Qt::SkipEmptyParts))
            walk(root, 0);
        return out.join(QLatin1Char(' '));
    }
    bool storedFolded(const QString &id) { return noteOnDisk(id)->value("mindclose").toBool(); }

    // Gives -1 when the note has no row, either because it is gone or because a parent is folded.
    int rowOf(const QString &id) const
    {
        for (int i = 0; i < table->infoLst().size(); ++i) {
            if (table->infoLst()[i]->note->noteid() == id)
                return i;
        }
        return -1;
    }
    QRectF rectOf(const QString &id) const
    {
        return table->rectForRowAtIndexPath(ui::IndexPath { 0, rowOf(id) });
    }
    // A point of the row's left half, clear of its buttons, in window coordinates.
    QPointF pointOf(const QString &id) const
    {
        // Worked out from the table's current rows and scroll position, so the result changes once
        // a row has moved. It uses the row's rectangle, not the content sliding inside it, and
        // therefore stays put during a swipe.
        const QRectF r = rectOf(id);
        return table->convertPointTo(QPointF(r.left() + 150, r.center().y()), nullptr);
    }
    DigestTableViewCell *cellOf(const QString &id)
    {
        // Laid out first, so that the cell belongs to the current rows. The result is null when
        // the row has no cell of this kind.
        table->layoutIfNeeded();
        return dynamic_cast<DigestTableViewCell *>(
            table->cellForRowAtIndexPath(ui::IndexPath { 0, rowOf(id) }));
    }

    // Real input: a press, moves 0.02 s apart with the animation clock following, a release.
    int press(const QPointF &at)
    {
        // A whole second passes before each press, which keeps it clearly apart from the touch
        // before it.
        time += 1;
        ui::AnimationClock::shared().advanceTo(time);
        last = at;
        return window->beginTouch(at, time);
    }
    void moveTo(int touch, const QPointF &to, int steps = 1)
    {
        // Copied because `last` changes in the loop. Moving by 12 points in 2 steps sends 6 and
        // then 12, both measured from the same start.
        const QPointF from = last;
        for (int i = 1; i <= steps; ++i) {
            time += 0.02;
            last = from + (to - from) * (double(i) / steps);
            // The touch is delivered before the clock reaches its time, so animation ticks already
            // see the new pointer position.
            window->moveTouch(touch, last, time);
            ui::AnimationClock::shared().advanceTo(time);
        }
    }
    // Lets the animation clock run `ticks` frames with the pointer held still.
    void hold(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            time += 1.0 / 60;
            ui::AnimationClock::shared().advanceTo(time);
        }
    }
    void release(int touch)
    {
        time += 0.02;
        window->endTouch(touch, last, time);
        settle();
    }
    // Animations and delayed calls run out.
    void settle()
    {
        // Two clocks have to run out: the animation clock for 40 frames, about 0.67 s, and then
        // the foundation clock for 1000 ms of delayed calls. Closing the menu last keeps one
        // opened by the gesture from lying over the next press.
        hold(40);
        fnd::Clock::advance(1000);
        ui::PopupMenu::dismissShownMenu(false);
    }
    // A swipe of the row by (dx, dy): sideways first, so that it starts as a swipe.
    void swipe(const QString &id, const QPointF &by)
    {
        // The distance is the total from the press, not from the end of the first 12 points: a
        // swipe of 25 goes to 12 and then on to 25. The sign of x also sets the direction of those
        // first points.
        const int touch = press(pointOf(id));
        moveTo(touch, last + QPointF(by.x() >= 0 ? 12 : -12, 0), 2);
        moveTo(touch, pointOf(id) + by, 4);
        release(touch);
    }
    // A vertical drag of the row's middle to `y` (window) in 4-point steps, held there, released.
    void dragRowTo(const QString &id, qreal y, bool releaseIt = true)
    {
        // Small steps let the row pass its neighbours one after the other: 200 points take 50
        // moves, and very short drags still take 3. With releaseIt false the touch stays down, and
        // the caller has to release heldTouch.
        const int touch = press(pointOf(id));
        const qreal from = last.y();
        const int steps = std::max(3, int(std::abs(y - from) / 4));
        moveTo(touch, QPointF(last.x(), y), steps);
        if (releaseIt)
            release(touch);
        else
            heldTouch = touch;
    }

    // A member so that it outlives each test body; the test that installs its own answer makes
    // this one current again afterwards.
    vltest::FakeNoteEditability editability;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DigestTableView> table;
    double time = 100;
    // The pointer's latest position in window coordinates. It is where the next moveTo starts and
    // where release() lifts the finger.
    QPointF last;
    int heldTouch = 0;
    int observer = 0;
    QStringList messages;
};

} // namespace

// ---- Swipes -----------------------------------------------------------------------------------------

TEST_F(OutlineDragsTest, ASwipeIndentsOutdentsOrDeletesTheTreeByHowFarTheRowWasPulled)
{
    struct Case
    {
        const char *why;
        QString row;
        QPointF by;
        QString tree; // shown and stored afterwards
    };
    // The table is 500 wide, so two thirds are about 333 points and 340 lies just beyond.
    // Indented, b2 becomes the last child of its previous sibling b1, after b11. Outdented, it
    // becomes a root right after its former parent b.
    const Case cases[] {
        { "15 points change nothing", "b2", { 15, 0 }, kTree },
        { "25 points to the right indent", "b2", { 25, 0 }, "a b .b1 ..b11 ..b2 c d" },
        { "25 points to the left outdent", "b2", { -25, 0 }, "a b .b1 ..b11 b2 c d" },
        { "beyond two thirds of the width the tree goes", "b", { 340, 0 }, "a c d" },
        { "also to the left", "b", { -340, 0 }, "a c d" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        build();
        swipe(c.row, c.by);
        EXPECT_EQ(shownTree(), c.tree);
        EXPECT_EQ(storedTree(), c.tree);
        // A swipe that changed nothing has no step of its own to undo.
        if (c.tree == kTree)
            continue;
        // One undo step takes the whole change back (a deleted note comes back folded, as it
        // was folded for its swipe).
        CvUndoManager::sharedInstance()->undo();
        // Rebuilds the rows from the restored notes, so the next case does not start from the
        // changed ones.
        table->loadBookNotes(nullptr);
        EXPECT_EQ(storedTree(), kTree) << "after undo";
        ASSERT_TRUE(noteOnDisk("b11")) << "every deleted note is back";
    }
}

// Follows one touch through several positions before letting go, because the offset and the delete
// mark depend on where the pointer is now and not on the farthest point it reached.
TEST_F(OutlineDragsTest, TheRowSlidesWithThePullLessAVerticalPartAndShowsTheDeleteMarkBeyondTwoThirds)
{
    build();
    const int touch = press(pointOf("c"));
    moveTo(touch, last + QPointF(15, 0), 3);
    DigestTableViewCell *cell = cellOf("c");
    ASSERT_TRUE(cell);
    // The table's adding index path is set while a gesture holds a row, so it serves here as the
    // sign that the swipe was recognised.
    ASSERT_TRUE(table->addingIndexPath()) << "the swipe began";
    EXPECT_NEAR(cell->contentViewInner()->frame().x(), 15, 0.01);
    EXPECT_TRUE(cell->deleteView()->isHidden());
    EXPECT_EQ(table->contentInset().bottom, RowGestureRoom::kBottomRoom);

    moveTo(touch, pointOf("c") + QPointF(30, 40), 1);
    // The 40 points of vertical movement take 12 off the sideways 30. A slanted pull thus slides
    // the row less than a level one.
    EXPECT_NEAR(cell->contentViewInner()->frame().x(), 18, 0.01) << "(30, 40) slides 18 points";
    moveTo(touch, pointOf("c") + QPointF(350, 0), 3);
    EXPECT_FALSE(cell->deleteView()->isHidden()) << "pulled beyond two thirds: the delete mark shows";
    moveTo(touch, pointOf("c") + QPointF(100, 0), 3);
    EXPECT_TRUE(cell->deleteView()->isHidden()) << "pulled back: it hides";
    release(touch);
    // The previous sibling of c is b, so c becomes b's last child, after b2. Having been beyond
    // two thirds earlier does not delete it.
    EXPECT_EQ(storedTree(), "a b .b1 ..b11 .b2 .c d") << "released at 100 points: indented";
    // release() already lets 1000 ms of delayed calls run, so the extra room has gone by now.
    EXPECT_EQ(table->contentInset().bottom, 0) << "the room below goes 0.4 s later";
}

// Folding makes the subtree travel as one row, but it is only temporary. Both ways out must open
// the note again: the 15-point swipe that changes nothing and the 30-point swipe that indents.
TEST_F(OutlineDragsTest, AnOpenNoteFoldsDuringItsSwipeAndOpensAfterwardsAlsoWhenNothingChanged)
{
    build();
    const int touch = press(pointOf("b"));
    moveTo(touch, last + QPointF(15, 0), 3);
    EXPECT_EQ(shownTree(), "a b c d") << "folded while swiped";
    release(touch);
    EXPECT_EQ(shownTree(), kTree);
    EXPECT_FALSE(storedFolded("b"));

    swipe("b", { 30, 0 });
    // The whole subtree moves one level deeper, b11 from 2 to 3, although only b's parent changed.
    EXPECT_EQ(shownTree(), "a .b ..b1 ...b11 ..b2 c d") << "indented with its subtree, open again";
    EXPECT_EQ(storedTree(), "a .b ..b1 ...b11 ..b2 c d");
    EXPECT_FALSE(storedFolded("b"));
}

// The first root has no sibling above that could take it in. A new note is created in its place in
// the root list, and the swiped row becomes that note's child.
TEST_F(OutlineDragsTest, IndentingARowWithoutPreviousSiblingPutsANewParentAboveItAndEditsItsTitle)
{
    QString edited;
    // Notes which title the table wants edited instead of opening an editor. It is local to this
    // test, so the table's pointer to it is cleared in TearDown.
    vltest::FakeOutlineTitleEditor titleEditor(
        [&](DigestTableView &, const DigestTableView::TitleEdit &edit) { edited = edit.note->noteid(); });
    table->setTitleEditor(&titleEditor);
    build();
    swipe("a", { 30, 0 });
    EXPECT_EQ(shownTree(), "NEW .a b .b1 ..b11 .b2 c d");
    EXPECT_EQ(storedTree(), "NEW .a b .b1 ..b11 .b2 c d");
    EXPECT_EQ(edited, "NEW") << "the new row's title editor opened";
    EXPECT_EQ(table->getFocusNote()->noteid(), "NEW");
}

// The pull of 60 points would indent the row if released, as 25 are enough. An unchanged tree
// therefore shows that a cancelled touch is not handled as a release.
TEST_F(OutlineDragsTest, ACancelledSwipeReturnsTheRowAndChangesNothing)
{
    build();
    const int touch = press(pointOf("b"));
    moveTo(touch, last + QPointF(60, 0), 4);
    time += 0.02;
    window->cancelTouch(touch, time);
    settle();
    EXPECT_EQ(shownTree(), kTree) << "open again";
    EXPECT_EQ(storedTree(), kTree);
    EXPECT_FALSE(storedFolded("b"));
    EXPECT_EQ(cellOf("b")->contentViewInner()->frame().x(), 0);
    EXPECT_FALSE(table->addingIndexPath());
}

// Ownership is decided note by note and not for the subtree as a whole: b1 belongs to someone else
// and stays, while its child b11 is deleted. A note that stays must still have a row after its
// parent is gone.
TEST_F(OutlineDragsTest, InADiscussionNotebookASwipedTreeLosesOnlyTheUsersNotes)
{
    tool()->getTopicFromId("R")->setValue("forumid", "forum");
    tool()->getNoteFromId("b")->setAuthor("me");
    tool()->getNoteFromId("b1")->setAuthor("other");
    ASSERT_TRUE(tool()->savedb());
    // The notebook and the user are set before the table loads and before the swipe, which needs
    // them to tell the user's notes from the others.
    host.readerTopic = "R";
    host.cloudUser = "me";
    table->initTemplate();
    swipe("b", { -340, 0 });
    EXPECT_FALSE(noteOnDisk("b"));
    EXPECT_FALSE(noteOnDisk("b2"));
    EXPECT_FALSE(noteOnDisk("b11"));
    EXPECT_TRUE(noteOnDisk("b1")) << "the other member's note stays";
    EXPECT_TRUE(shownTree().contains("b1"));
}

// ---- Reordering -------------------------------------------------------------------------------------

TEST_F(OutlineDragsTest, ADraggedRowTakesTheLevelOfItsDeeperNewNeighbourAndTheTreeIsStored)
{
    struct Case
    {
        const char *why;
        QString row;
        QString onto; // the row whose middle the pointer goes to
        QString tree;
    };
    // Dropped on b1, d lies between b (level 0) and b1 (level 1) and takes level 1, as b's first
    // child. Dropped on c, it lies between b2 (level 1) and c (level 0) and again takes 1. Row a
    // ends between two roots and stays at 0.
    const Case cases[] {
        { "above the first row: a root, the root list rewritten", "b2", "a", "b2 a b .b1 ..b11 c d" },
        { "between a note and its first child: that first child", "d", "b1", "a b .d .b1 ..b11 .b2 c" },
        { "after a subtree: the deeper neighbour wins", "d", "c", "a b .b1 ..b11 .b2 .d c" },
        { "a root moved among roots", "a", "c", "b .b1 ..b11 .b2 c a d" },
    };
    vltest::FakeCoachingCounters coach;
    // The counter object lives through all cases, so the expected number grows by one with each
    // drag.
    int drags = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        build();
        dragRowTo(c.row, pointOf(c.onto).y());
        EXPECT_EQ(coach.count(CoachingTask::OutlineDrag), ++drags)
            << "each finished drag counts for the coach";
        EXPECT_EQ(shownTree(), c.tree);
        EXPECT_EQ(storedTree(), c.tree);
        EXPECT_FALSE(window->viewWithTag(RowLift::kViewTag)) << "the picture went";
        EXPECT_EQ(cellOf(c.row)->note()->noteid(), c.row) << "the row shows its note again";
        // The tree is rewritten at each step of the drag, yet a single undo has to lead back to
        // the start and not to the step before.
        CvUndoManager::sharedInstance()->undo();
        table->loadBookNotes(nullptr);
        EXPECT_EQ(storedTree(), kTree) << "one undo restores every list";
        EXPECT_EQ(shownTree(), kTree);
    }
}

// Stops with the finger still down to look at the state in between, then releases. Both the
// position and the folding are already in the store at that moment, so the end of the drag has to
// save the note as open again.
TEST_F(OutlineDragsTest, AnOpenNoteTravelsFoldedWithItsSubtreeAndOpensWhereItLands)
{
    build();
    dragRowTo("b1", pointOf("a").y(), false);
    EXPECT_EQ(shownTree(), "b1 a b .b2 c d") << "folded while dragged";
    EXPECT_TRUE(storedFolded("b1"));
    const auto *floating = window->viewWithTag(RowLift::kViewTag);
    ASSERT_TRUE(floating) << "the row's picture floats over the window";
    EXPECT_NEAR(floating->transform().m11(), 1.05, 1e-6);
    EXPECT_FALSE(cellOf("b1")->note()) << "an empty placeholder row stands where it would land";
    // The folded child is listed here but not in the shown rows, since storedTree() ignores
    // folding. It has moved along with its parent.
    EXPECT_EQ(storedTree(), "b1 .b11 a b .b2 c d") << "already stored at this step";
    release(heldTouch);
    EXPECT_EQ(shownTree(), "b1 .b11 a b .b2 c d") << "open again, its child one level up";
    EXPECT_FALSE(storedFolded("b1"));
    CvUndoManager::sharedInstance()->undo();
    table->loadBookNotes(nullptr);
    EXPECT_EQ(storedTree(), kTree);
    // The undo must bring back the place without also bringing back the folding that was stored
    // during the drag.
    EXPECT_FALSE(storedFolded("b1"));
}

TEST_F(OutlineDragsTest, ThePlaceholderStepsOnlyOverTheMiddleOfTheNextRowWithTenPointsOfOverlap)
{
    build();
    // Taken before the drag, while d is still in its original place.
    const QRectF next = rectOf("d");
    const int touch = press(pointOf("c"));
    // The row is lifted where the drag begins and follows the pointer from there.
    moveTo(touch, last + QPointF(0, 12), 2);
    ASSERT_TRUE(table->addingIndexPath());
    // Distances are counted from here and not from the press, because the row is lifted only once
    // the drag has been recognised.
    const QPointF start = last;
    // The dragged row's bottom reaches 2 points short of d's middle: no step.
    moveTo(touch, start + QPointF(0, next.height() / 2 - 2), 6);
    // The bottom of c starts at the top of d. If d is 60 high, its middle is 30 points away: a
    // move of 28 leaves c at index 5, and one of 32 takes it to 6.
    EXPECT_EQ(rowOf("c"), 5);
    EXPECT_EQ(table->addingIndexPath(), (ui::IndexPath { 0, 5 }));
    moveTo(touch, start + QPointF(0, next.height() / 2 + 2), 1);
    EXPECT_EQ(table->addingIndexPath(), (ui::IndexPath { 0, 6 })) << "past the middle: one step";
    EXPECT_EQ(rowOf("c"), 6);
    release(touch);
    EXPECT_EQ(storedTree(), "a b .b1 ..b11 .b2 d c");
}

TEST_F(OutlineDragsTest, SidewaysDragsAndDragsAtTheRightEdgeNeverLiftARow)
{
    build();
    // Within 10 points of the right edge.
    const QRectF r = rectOf("c");
    // Only 5 points from the right edge, so the long upward move that follows would reorder the
    // row anywhere else.
    int touch = press(table->convertPointTo(QPointF(table->bounds().width() - 5, r.center().y()), nullptr));
    moveTo(touch, last + QPointF(0, -120), 20);
    EXPECT_FALSE(table->addingIndexPath());
    release(touch);
    EXPECT_EQ(storedTree(), kTree);
    // The recogniser must be ready again, or the next press in this test would not be judged
    // afresh.
    EXPECT_EQ(table->longGM()->state(), ui::GestureRecognizer::State::Possible);

    // Mainly sideways: a swipe of 15 points, nothing lifted or changed.
    touch = press(pointOf("c"));
    // 15 points sideways against 8 upwards: the larger part decides that this is a swipe, and 15
    // points are too few to indent.
    moveTo(touch, last + QPointF(15, -8), 3);
    EXPECT_FALSE(window->viewWithTag(RowLift::kViewTag));
    release(touch);
    EXPECT_EQ(storedTree(), kTree);
}

TEST_F(OutlineDragsTest, ANoteThatMayNotBeChangedIsNotMovedAndTheUserIsTold)
{
    // Refuses only b2 and allows every other note as well as a null one, so the refusal can come
    // only from the dragged row.
    class AllButB2 : public NoteEditability
    {
    public:
        bool isNoteEditable(const CvBookNote *note) const override
        {
            return !note || note->noteid() != QLatin1String("b2");
        }
    } answer;
    NoteEditability::setCurrent(&answer);
    build();
    dragRowTo("b2", pointOf("a").y());
    // Put back before the checks, because the answer set above is local to this test and is
    // destroyed when it ends.
    NoteEditability::setCurrent(&editability);
    // Exactly one message is expected, although the drag sends many moves.
    EXPECT_EQ(messages, QStringList { "NoteMoveWarning" });
    EXPECT_EQ(shownTree(), kTree);
    EXPECT_EQ(storedTree(), kTree);
}

TEST_F(OutlineDragsTest, NearTheEdgesTheOutlineScrollsAtUpToFifteenPointsATickAndStopsAtItsEnds)
{
    QStringList ids;
    for (int i = 0; i < 40; ++i) {
        // Two digits with a leading zero, n00 to n39, so that no id is the beginning of another.
        const QString id = QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0'));
        ids.append(id);
        note(id, 100 - i, { { "topicid", "S" }, { "notetitle", id } });
    }
    topic("S", { { "mindlinks", ids.join('|') } });
    ASSERT_TRUE(tool()->savedb());
    table->setCurrTopic("S");
    table->initTemplate();
    table->layoutIfNeeded();
    // Makes sure there is enough to scroll; with short content the later checks would have nothing
    // to measure.
    ASSERT_GT(table->contentSize().height(), 2 * table->bounds().height());

    // Held near the bottom edge: the outline scrolls down, never more than 15 points a tick.
    const int touch = press(pointOf("n01"));
    // The table is 900 high, so 885 is 15 points above its lower edge. From here on the pointer
    // rests and only the clock moves the outline.
    moveTo(touch, QPointF(last.x(), 885), 60);
    // Starts with the present offset, so the first tick is checked as well. Each tick has to
    // advance, and by no more than the maximum step.
    QList<qreal> offsets { table->contentOffset().y() };
    for (int i = 0; i < 20; ++i) {
        hold(1);
        offsets.append(table->contentOffset().y());
    }
    for (int i = 1; i < offsets.size(); ++i) {
        EXPECT_GT(offsets[i], offsets[i - 1]);
        EXPECT_LE(offsets[i] - offsets[i - 1], DigestTableView::kAutoScrollMaxStep);
    }
    hold(400);
    // The extra room at the bottom counts as part of the range. With 2400 points of content, 100
    // of inset and a height of 900, the end would be 1600.
    const qreal end = table->contentSize().height() + table->contentInset().bottom - table->frame().height();
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), end) << "stops at the content's end";
    EXPECT_GT(rowOf("n01"), 30) << "the placeholder travelled along";

    // Near the top edge it scrolls back and stops at 0.
    moveTo(touch, QPointF(last.x(), 5), 40);
    // 600 ticks are 10 s of animation, long enough to come back from the far end.
    hold(600);
    EXPECT_EQ(table->contentOffset().y(), 0);
    EXPECT_EQ(rowOf("n01"), 0);
    release(touch);
    // Row n01 was carried to the bottom and back and ends above n00, so the remaining rows must
    // have kept their order.
    EXPECT_TRUE(storedTree("S").startsWith("n01 n00 n02")) << storedTree("S").left(40).toStdString();
}

// The seven rows do not fill the 900-point table. Holding the pointer near the lower edge for 60
// ticks, one second, must not scroll, but the row still reaches the last index, 6.
TEST_F(OutlineDragsTest, AnOutlineShorterThanTheTableDoesNotScroll)
{
    build();
    const int touch = press(pointOf("a"));
    moveTo(touch, QPointF(last.x(), 890), 80);
    hold(60);
    EXPECT_EQ(table->contentOffset().y(), 0);
    EXPECT_EQ(rowOf("a"), 6) << "the last place";
    release(touch);
    // Below d, which is a root, a stays a root; it is now last in the stored root list.
    EXPECT_EQ(storedTree(), "b .b1 ..b11 .b2 c d a");
}
