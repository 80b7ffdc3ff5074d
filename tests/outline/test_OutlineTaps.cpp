// The outline's clicks and gesture rules through real window events over the fixture store: what
// a click, a Shift-click, a double click and a right click select and announce, which clicks the
// row's own buttons keep, which swipes may begin, how the selection is announced to the note line
// and what a scroll tells the notebook pane.
#include "OutlineFixture.h"

#include "base/views/CvUILabel.h"
#include "mindmap/MindMapNotifications.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentsNotifications.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Window.h"
#include "support/FakeAppServices.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/FakeOutlineTitleEditor.h"
#include "support/FakeStudyWorkspace.h"

using namespace outlinetest;

namespace {

// Puts an outline into a real window, sends it timed touches and records what it announces. SetUp
// hooks the host callback and a set of notifications, which append to posted and infos in order of
// arrival; the tests act through helpers such as click and drag and then read those lists. Rows
// must be built with initTemplate before a helper can find a point on them. Two clocks are in
// play: the fixture's time stamps the touches in seconds, while fnd::Clock releases delayed work
// in milliseconds. TearDown undoes the hooks and the manual animation clock.
class OutlineTapsTest : public OutlineTest
{
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        fill();
        // With the clock in manual mode, animations move only when a helper advances it, so
        // results do not depend on real time.
        ui::AnimationClock::shared().setManual(true);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 500, 900));
        table = outline();
        table->setFrame(QRectF(0, 0, 500, 900));
        window->addSubview(table);
        // The outline asks its host for multi-selection instead of entering it alone. This plays
        // the host's part, and without it a Shift-click would leave the table out of editing.
        host.onEdit = [this] { table->setEditing(true, false); };
        auto &center = fnd::NotificationCenter::defaultCenter();
        // This report is a callback, not a notification. It adds a marker name and an empty map so
        // that both lists stay the same length.
        host.onSelectionChanged = [this] {
            posted.append(vltest::FakeOutlineHost::kSelectionTold);
            infos.append(QVariantMap());
        };
        // Only these names are recorded; a notification outside the list leaves no trace in
        // posted.
        for (const QString &name : { mindmap::kToggleEditMode, notif::kActiveDigestNote,
                 notif::kResetFirstResponderNS, notif::kShowHUD, mindmap::kShowBookTips,
                 notif::kOpenBookDigestView, notif::kCancelEditNote, notif::kUpdateSearch }) {
            // The name is captured by value because the loop variable is gone by the time the
            // handler runs.
            observers.append(center.addHandler(name, nullptr, [this, name](const fnd::Notification &n) {
                posted.append(name);
                infos.append(n.userInfo());
            }));
        }
    }
    void TearDown() override
    {
        // Handlers go first, since they capture the fixture and write to its lists; nothing that
        // happens while the table and window are released can then reach them.
        for (const auto id : std::as_const(observers))
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        table.reset();
        window.reset();
        ui::AnimationClock::shared().setManual(false);
        OutlineTest::TearDown();
    }
    // Gives the row within infoLst, or -1 for an id that is not listed. Callers use it as a row of
    // section 0, which fits only while the row lies in the first section.
    int rowOf(const QString &id) const
    {
        for (int i = 0; i < table->infoLst().size(); ++i) {
            if (table->infoLst()[i]->note->noteid() == id)
                return i;
        }
        return -1;
    }
    // The middle of a row's left part (clear of the row's buttons), in window coordinates.
    QPointF pointOf(const QString &id)
    {
        // The point is half way across the row: x is 250 in a table 500 wide. Passing no target
        // view to the conversion yields window coordinates, which the touch calls take.
        const QRectF r = table->rectForRowAtIndexPath(ui::IndexPath { 0, rowOf(id) });
        return table->convertPointTo(QPointF(r.left() + r.width() * 0.5, r.center().y()), nullptr);
    }
    // A click on a row opens the row's menu; these tests are about the selection, so each click
    // closes it again.
    void click(const QPointF &at)
    {
        // A whole second between clicks keeps two calls in a row from being taken for a double
        // click.
        time += 1;
        ui::AnimationClock::shared().advanceTo(time);
        const int touch = window->beginTouch(at, time);
        time += 0.05;
        window->endTouch(touch, at, time);
        ui::PopupMenu::dismissShownMenu(false);
    }
    // Starting from time 100, the presses come at 101 and 101.15 and the releases at 101.05 and
    // 101.20, close enough to count as one double click. The menu is also closed between the two,
    // so it cannot take the second press.
    void doubleClick(const QPointF &at)
    {
        time += 1;
        ui::AnimationClock::shared().advanceTo(time);
        int touch = window->beginTouch(at, time);
        time += 0.05;
        window->endTouch(touch, at, time);
        ui::PopupMenu::dismissShownMenu(false);
        time += 0.1;
        touch = window->beginTouch(at, time);
        time += 0.05;
        window->endTouch(touch, at, time);
        ui::PopupMenu::dismissShownMenu(false);
        // The row's double click runs once the event is done, as the event loop would run it.
        fnd::Clock::advance(0);
    }
    // A drag of `by` in five steps; answers whether either row-swipe recogniser began.
    QString drag(const QPointF &from, const QPointF &by)
    {
        time += 1;
        const int touch = window->beginTouch(from, time);
        QString began;
        // Moves in fifths of the distance: a drag by (80, 5) passes (16, 1) first and ends at (80,
        // 5). The states are read during the drag because a recogniser may be reset once the touch
        // ends.
        for (int step = 1; step <= 5; ++step) {
            time += 0.02;
            window->moveTouch(touch, from + by * (step / 5.0), time);
            // The first recogniser to leave Possible without failing is kept for the rest of the
            // drag. If both start in the same step, the answer is panG because it is looked at
            // first.
            if (began.isEmpty() && table->panG()->state() != ui::GestureRecognizer::State::Possible
                && table->panG()->state() != ui::GestureRecognizer::State::Failed)
                began = "panG";
            if (began.isEmpty() && table->panGM()->state() != ui::GestureRecognizer::State::Possible
                && table->panGM()->state() != ui::GestureRecognizer::State::Failed)
                began = "panGM";
        }
        time += 0.02;
        window->endTouch(touch, from + by, time);
        // A second passes, as it would on screen: what the drag started settles.
        time += 1;
        ui::AnimationClock::shared().advanceTo(time);
        return began;
    }
    // Lays the table out first, so that the points taken from the cell's views match what is on
    // screen after a rebuild. The result is null if the cell is of another class.
    DigestTableViewCell *cellOf(const QString &id)
    {
        table->layoutIfNeeded();
        return dynamic_cast<DigestTableViewCell *>(
            table->cellForRowAtIndexPath(ui::IndexPath { 0, rowOf(id) }));
    }
    // The middle of a view inside a row, in window coordinates.
    static QPointF middleOf(const ui::View *view)
    {
        return view->convertPointTo(view->bounds().center(), nullptr);
    }
    // Follows row order, not the order of clicking, so expected lists are written from top to
    // bottom.
    QStringList selectedIds() const
    {
        QStringList ids;
        for (const ui::IndexPath &p : table->sortedIndexPathsForSelectedRows())
            ids.append(table->rowAt(p)->note->noteid());
        return ids;
    }

    vltest::FakeAppServices services;
    vltest::FakeNoteEditability editability;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DigestTableView> table;
    // Seconds for touch events. It only moves forward, so each gesture comes later than the one
    // before.
    double time = 100;
    QList<int> observers;
    // Entry i here belongs to entry i of infos. Clearing this list alone is enough for counting;
    // looking up a map by index afterwards needs both cleared.
    QStringList posted;
    QList<QVariantMap> infos;
};

} // namespace

// Focus and selection change in both lists; only the report to the host depends on hidden notes
// being shown.
TEST_F(OutlineTapsTest, AClickSelectsTheRowAndTellsTheMindMapUnlessHiddenNotesAreListed)
{
    for (const bool hidden : { false, true }) {
        SCOPED_TRACE(hidden ? "hidden notes listed" : "notes listed");
        // Set before initTemplate, which builds the rows for the chosen list.
        table->setShowHidden(hidden);
        table->initTemplate();
        ASSERT_FALSE(table->infoLst().isEmpty());
        const QString id = table->infoLst().first()->note->noteid();
        posted.clear();
        click(pointOf(id));
        ASSERT_TRUE(table->getFocusNote());
        EXPECT_EQ(table->getFocusNote()->noteid(), id);
        EXPECT_EQ(selectedIds(), QStringList { id });
        EXPECT_EQ(posted.count(vltest::FakeOutlineHost::kSelectionTold), hidden ? 0 : 1);
        EXPECT_EQ(posted.count(notif::kResetFirstResponderNS), 1);
    }
}

// The plain click on nb sets the anchor, and the Shift-click on e2 takes the five rows between
// them. After the anchor moves to top, the Shift-click on b1 selects three rows and drops the
// earlier five, so a new range replaces the old one.
TEST_F(OutlineTapsTest, AShiftClickEntersMultiSelectionWithTheRangeAndAPlainClickMovesTheAnchor)
{
    table->initTemplate();
    click(pointOf("nb"));
    services.shift = true;
    click(pointOf("e2"));
    EXPECT_EQ(host.editCalls, 1);
    ASSERT_TRUE(table->isEditing());
    EXPECT_EQ(selectedIds(), (QStringList { "nb", "na", "x", "y", "e2" })) << "from the anchor to the click";
    EXPECT_EQ(table->selNotes().size(), 5);

    // Shift is released in the fake services, which is where the outline reads the key; the
    // touches themselves carry no modifier.
    services.shift = false;
    click(pointOf("top"));
    EXPECT_EQ(table->shiftStartIndexPath(), (ui::IndexPath { 0, rowOf("top") })) << "the anchor moved";
    EXPECT_TRUE(selectedIds().contains("top"));
    services.shift = true;
    click(pointOf("b1"));
    EXPECT_EQ(selectedIds(), (QStringList { "top", "low", "b1" }));
    EXPECT_EQ(host.editCalls, 1) << "already in multi-selection";
}

// The same gesture runs outside and then inside multi-selection. The list is not cleared in
// between, so the final count of 1 comes from the second double click alone.
TEST_F(OutlineTapsTest, ADoubleClickInMultiSelectionLeavesItInsteadOfOpeningTheRow)
{
    table->initTemplate();
    doubleClick(pointOf("na"));
    EXPECT_EQ(posted.count(mindmap::kToggleEditMode), 0);
    EXPECT_EQ(table->getFocusNote()->noteid(), "na");
    table->setEditing(true, false);
    doubleClick(pointOf("x"));
    EXPECT_EQ(posted.count(mindmap::kToggleEditMode), 1);
}

TEST_F(OutlineTapsTest, TheRowsFoldButtonKeepsItsClick)
{
    table->initTemplate();
    table->layoutIfNeeded();
    auto *cell
        = dynamic_cast<DigestTableViewCell *>(table->cellForRowAtIndexPath(ui::IndexPath { 0, rowOf("x") }));
    ASSERT_TRUE(cell && cell->levelBtn() && cell->levelPoint());
    // The fold button matters only on a row with children; this guards the click below against a
    // change in the fixture's notes.
    ASSERT_NE(cell->levelPoint()->tag(), 0) << "x has a child";
    const QPointF at = cell->levelBtn()->convertPointTo(cell->levelBtn()->bounds().center(), nullptr);
    posted.clear();
    click(at);
    EXPECT_FALSE(table->getFocusNote()) << "the outline's click did not run";
    EXPECT_EQ(posted.count(vltest::FakeOutlineHost::kSelectionTold), 0);
}

// The recorded list is compared whole, so it also shows that a right click does not post the
// first-responder reset that a plain click does.
TEST_F(OutlineTapsTest, ARightClickSelectsTheRowWithoutLookingAtEditing)
{
    table->initTemplate();
    posted.clear();
    window->sendRightClick(pointOf("e1"), time += 1);
    ui::PopupMenu::dismissShownMenu(false);
    EXPECT_EQ(table->getFocusNote()->noteid(), "e1");
    // The row's own handling makes its note the active one first.
    EXPECT_EQ(posted, (QStringList { notif::kActiveDigestNote, vltest::FakeOutlineHost::kSelectionTold }));
}

// Runs one drag per case and compares the recogniser that began with the expected one. Each case
// sets sort, filter and editability anew before the rebuild, so nothing carries over from the case
// before.
TEST_F(OutlineTapsTest, OnlyMainlyHorizontalSwipesOnRowsOfAnEditableTreeBegin)
{
    struct Case
    {
        const char *why;
        int sort;
        QString filter;
        bool editable;
        QPointF by;
        bool offRows;
        // An empty string means that neither recogniser may begin, "any" accepts either, and
        // another value must match the name exactly.
        QString began;
    };
    const Case cases[] {
        { "horizontal on a row", 0, {}, true, { 80, 5 }, false, "any" },
        { "mainly vertical", 0, {}, true, { 30, 60 }, false, "" },
        { "sorted list", 1, {}, true, { 80, 5 }, false, "" },
        { "off the rows", 0, {}, true, { 80, 5 }, true, "" },
        { "another author's notes", 0, {}, false, { 80, 5 }, false, "" },
        { "filtered: the touch pan may", 0, "apple", true, { 80, 5 }, false, "panGM" },
    };
    // Tall enough to leave room below the last row.
    window->setFrame(QRectF(0, 0, 500, 4000));
    table->setFrame(QRectF(0, 0, 500, 4000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        table->setSortType(c.sort);
        table->setSearchText(c.filter);
        editability.editable = c.editable;
        table->initTemplate();
        table->layoutIfNeeded();
        // The last row is taken from the last section and its count, because the sorted case can
        // have more than one section.
        const QRectF last = table->rectForRowAtIndexPath(
            ui::IndexPath { int(table->sectionLst().size()) - 1, table->sectionLst().last().count - 1 });
        const QPointF from = c.offRows ? table->convertPointTo(QPointF(100, last.bottom() + 30), nullptr)
                                       : pointOf(table->infoLst().first()->note->noteid());
        // The drag starts 30 points below the last row and sinks 5 more. Asking for 40 free points
        // keeps it inside the table for its whole length.
        ASSERT_TRUE(!c.offRows || last.bottom() + 40 < table->bounds().height());
        const QString began = drag(from, c.by);
        if (c.began == "any")
            EXPECT_FALSE(began.isEmpty());
        else
            EXPECT_EQ(began, c.began);
    }
}

// Calls the report directly in each display mode. The host hears of the selection first in all
// three modes; the note line gets its notification only with both panes showing.
TEST_F(OutlineTapsTest, TheSelectionReachesTheNoteLineOnlyWithNotebookAndDocumentSideBySide)
{
    table->initTemplate();
    table->setSelIndexPath(ui::IndexPath { 0, rowOf("e1") });
    for (const auto mode :
        { StudyDisplayMode::SideBySide, StudyDisplayMode::NotebookOnly, StudyDisplayMode::DocumentOnly }) {
        // The fake is never handed to the table, so constructing it is what puts the mode in
        // force. Its scope limits it to one pass.
        vltest::FakeStudyWorkspace workspace(mode);
        posted.clear();
        infos.clear();
        table->delaySelChange();
        const bool side = mode == StudyDisplayMode::SideBySide;
        EXPECT_EQ(posted.count(notif::kActiveDigestNote), side ? 1 : 0);
        EXPECT_EQ(posted.first(), vltest::FakeOutlineHost::kSelectionTold);
        if (side)
            EXPECT_EQ(infos.last().value("noteid").toString(), "e1");
    }
}

// No clock advance comes between the call and the check: the prompt is posted within the call
// itself.
TEST_F(OutlineTapsTest, TheEditPromptShowsForThreeSecondsOverTheWindow)
{
    table->delayShowEditPrompt();
    ASSERT_EQ(posted, QStringList { notif::kShowHUD });
    EXPECT_EQ(infos.first().value("message").toString(), "CurrentEditing");
    EXPECT_EQ(infos.first().value("duration").toDouble(), 3.0);
    EXPECT_EQ(infos.first().value("frame").toRectF(), window->bounds());
}

// The offset change is compared with a count taken after the build, so reports made while building
// do not satisfy it. The drag then moves up 120 points from the third row, and repeated dismissals
// on the way are allowed.
TEST_F(OutlineTapsTest, ScrollingTellsTheNotebookPaneAndADragClosesItsBookTips)
{
    table->initTemplate();
    const int before = host.scrollReports;
    table->setContentOffset(QPointF(0, 40));
    EXPECT_GT(host.scrollReports, before);
    drag(pointOf(table->infoLst().value(2)->note->noteid()), QPointF(0, -120));
    EXPECT_GE(host.tipDismissals, 1);
}

// The outdent is called directly, without a swipe, so the count comes from the level change and
// not from the gesture.
TEST_F(OutlineTapsTest, AnOutdentCountsForTheCoach)
{
    vltest::FakeCoachingCounters coach;
    table->initTemplate();
    table->decreaseLineLevel("c1");
    EXPECT_EQ(coach.count(CoachingTask::OutlineSwipe), 1);
}

// ---- The row's own clicks ---------------------------------------------------------------------

TEST_F(OutlineTapsTest, AClickOnAHashtagInACommentSearchesItAndOnlyFocusesTheRowAFifthOfASecondLater)
{
    // The note from the shared tool is changed before initTemplate, so the build lays out the new
    // comment.
    CvModelTool::sharedInstance()->getNoteFromId("na")->setNotes(
        { QVariantMap { { "type", "TextNote" }, { "text", "#topic and more" } } });
    table->initTemplate();
    DigestTableViewCell *cell = cellOf("na");
    ASSERT_TRUE(cell);
    // Comment texts are numbered from 3, so the first one is found under 3 and a second would be
    // under 4.
    ui::View *comment = cell->subLabelMap().value(3).get();
    ASSERT_TRUE(comment) << "the comment shows";
    // Eight points from the left edge lies within the leading hashtag, not in the plain words
    // after it.
    const QPointF onTag = comment->convertPointTo(QPointF(8, comment->bounds().height() / 2), nullptr);
    // Starting from 0 makes the later value of 1 a change made by the delayed focus.
    table->setSelectType(0);
    posted.clear();
    // The search goes out within the click, while focusing waits 200 ms; that is why the focus is
    // read only after the advance.
    click(onTag);
    EXPECT_EQ(posted.count(notif::kUpdateSearch), 1) << "the hashtag was followed";
    EXPECT_EQ(posted.count(notif::kActiveDigestNote), 0);
    EXPECT_FALSE(ui::PopupMenu::shownMenu());
    fnd::Clock::advance(200);
    EXPECT_EQ(table->getFocusNote()->noteid(), "na");
    EXPECT_EQ(table->selectType(), 1);
}

TEST_F(OutlineTapsTest, TheBadgeShowsTheBookTipsAfterAFifthOfASecondAndADoubleClickThereShowsNone)
{
    int edits = 0;
    vltest::FakeOutlineTitleEditor titleEditor(
        [&](DigestTableView &, const DigestTableView::TitleEdit &) { ++edits; });
    // The table keeps a pointer to this local editor, so it is set back to null before the test
    // returns.
    table->setTitleEditor(&titleEditor);
    table->initTemplate();
    const QPointF badge = middleOf(cellOf("na")->pageNoView());
    time += 1;
    // The touch is sent by hand because click closes any open menu, which would hide one opened by
    // the badge.
    int touch = window->beginTouch(badge, time);
    window->endTouch(touch, badge, time += 0.05);
    EXPECT_FALSE(ui::PopupMenu::shownMenu()) << "the badge opens no menu";
    // Stopping at 199 ms and then adding 1 pins the delay to exactly 200.
    fnd::Clock::advance(199);
    EXPECT_EQ(posted.count(mindmap::kShowBookTips), 0);
    fnd::Clock::advance(1);
    ASSERT_EQ(posted.count(mindmap::kShowBookTips), 1);
    EXPECT_EQ(infos.at(posted.indexOf(mindmap::kShowBookTips)).value("bookmd5").toString(), kBookA);

    posted.clear();
    doubleClick(badge);
    // Waits five times the tip delay, so tips still pending from the first click would have
    // appeared.
    fnd::Clock::advance(1000);
    EXPECT_EQ(posted.count(mindmap::kShowBookTips), 0) << "the double click's first click shows no tips";
    EXPECT_EQ(edits, 0) << "no title editing on the badge";
    EXPECT_EQ(posted.count(notif::kOpenBookDigestView), 1) << "the note opens instead";
    table->setTitleEditor(nullptr);
}

// Each link is followed 100 ms after the click. The note of another notebook opens, the merged
// note m1 is announced under its own id, and the missing one is replaced by na, the row that holds
// the link.
TEST_F(OutlineTapsTest, LinksToOtherNotesOpenThemFocusTheirLeaderOrStandForTheRowWhenGone)
{
    struct Case
    {
        const char *why;
        QString target;
        bool opens;
    };
    const Case cases[] = {
        { "a note of another notebook opens beside the document", "t2a", true },
        { "a merged note focuses the row", "m1", false },
        { "a note that is gone stands for the row's own", "gone-note", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        int edits = 0;
        vltest::FakeOutlineTitleEditor titleEditor(
            [&](DigestTableView &, const DigestTableView::TitleEdit &) { ++edits; });
        table->setTitleEditor(&titleEditor);
        // Starting with the notebook alone makes the switch to side by side visible, and shows
        // that the other two links leave the mode as it was.
        vltest::FakeStudyWorkspace workspace(StudyDisplayMode::NotebookOnly);
        CvModelTool::sharedInstance()->getNoteFromId("na")->setNotes({ QVariantMap {
            { "type", "LinkNote" }, { "noteid", c.target }, { "q_htext", "quoted words" } } });
        table->initTemplate();
        DigestTableViewCell *cell = cellOf("na");
        // Link views are keyed by the id they point to, and the key exists even when that note
        // does not.
        ASSERT_TRUE(cell && cell->linkNotesMap().value(c.target)) << "the link shows";
        const QPointF onLink = middleOf(cell->linkNotesMap().value(c.target).get());
        posted.clear();
        infos.clear();
        click(onLink);
        fnd::Clock::advance(99);
        EXPECT_EQ(posted.count(notif::kOpenBookDigestView), 0);
        fnd::Clock::advance(1);
        EXPECT_EQ(posted.count(notif::kOpenBookDigestView), c.opens ? 1 : 0);
        EXPECT_EQ(posted.count(notif::kActiveDigestNote), c.opens ? 0 : 1);
        EXPECT_EQ(workspace.mode, c.opens ? StudyDisplayMode::SideBySide : StudyDisplayMode::NotebookOnly);
        if (c.opens) {
            const QVariantMap info = infos.at(posted.indexOf(notif::kOpenBookDigestView));
            EXPECT_EQ(info.value("noteid").toString(), c.target);
            EXPECT_TRUE(info.value("focus").toBool());
            EXPECT_TRUE(info.value("checkBook").toBool());
            EXPECT_TRUE(info.value("FromNotebook").toBool());
            EXPECT_EQ(posted.count(notif::kCancelEditNote), 1);
            // Repeats the gesture on the same point after the note has opened; the wait of 600 ms
            // gives a delayed title edit time to show.
            doubleClick(onLink);
            fnd::Clock::advance(600);
            EXPECT_EQ(edits, 0) << "the double click after opening starts no editing";
        } else {
            const QVariantMap info = infos.at(posted.indexOf(notif::kActiveDigestNote));
            EXPECT_EQ(info.value("noteid").toString(), c.target == "m1" ? "m1" : "na");
        }
        table->setTitleEditor(nullptr);
    }
}

// Sends the touch by hand, as click would close the menu under test. The menu is absent one
// millisecond before kClickMenuDelayMs and present at it, except in the list of hidden notes.
TEST_F(OutlineTapsTest, AClickOpensTheRowsMenuAfterTheDoubleClickTimeExceptInTheHiddenNotesList)
{
    for (const bool hidden : { false, true }) {
        SCOPED_TRACE(hidden ? "hidden notes" : "notes");
        table->setShowHidden(hidden);
        table->initTemplate();
        const QString id = table->infoLst().first()->note->noteid();
        time += 1;
        const QPointF at = pointOf(id);
        const int touch = window->beginTouch(at, time);
        window->endTouch(touch, at, time += 0.05);
        fnd::Clock::advance(DigestTableViewCell::kClickMenuDelayMs - 1);
        EXPECT_FALSE(ui::PopupMenu::shownMenu()) << "not before a double click could have come";
        fnd::Clock::advance(1);
        EXPECT_EQ(ui::PopupMenu::shownMenu() != nullptr, !hidden);
        // Closes the menu so that the next pass starts with none showing.
        ui::PopupMenu::dismissShownMenu(false);
    }
}

// The two board widths lie on either side of 640: at 800 the title is edited and no note opens, at
// 600 the reverse.
TEST_F(OutlineTapsTest, ADoubleClickOnTheTitleEditsItOnAWideBoardAndOpensTheNoteOnANarrowOne)
{
    for (const qreal width : { 800.0, 600.0 }) {
        SCOPED_TRACE(width);
        ui::View board(QRectF(0, 0, width, 600));
        // The width that decides is that of the host's workspace, not of the table, which stays at
        // 500. The board is local to the pass, so the pointer is cleared at its end.
        host.workspace = &board;
        QStringList edited;
        vltest::FakeOutlineTitleEditor titleEditor(
            [&](DigestTableView &, const DigestTableView::TitleEdit &edit) {
                edited.append(edit.note->noteid());
            });
        table->setTitleEditor(&titleEditor);
        table->initTemplate();
        posted.clear();
        doubleClick(middleOf(cellOf("p1")->noteLabel()));
        fnd::Clock::advance(200);
        const bool wide = width >= 640;
        EXPECT_EQ(edited, wide ? QStringList { "p1" } : QStringList());
        EXPECT_EQ(posted.count(notif::kOpenBookDigestView), wide ? 0 : 1);
        host.workspace = nullptr;
        table->setTitleEditor(nullptr);
    }
}

// A hit stores three results in the cell: the label, the number of the text and the character
// index. Texts one and two have numbers 3 and 4, and the prompt for a new comment takes the next,
// 5.
TEST_F(OutlineTapsTest, TheHitTestNamesTheClickedTextAndItsCharacter)
{
    CvModelTool::sharedInstance()->getNoteFromId("na")->setNotes(
        { QVariantMap { { "type", "TextNote" }, { "text", "one" } },
            QVariantMap { { "type", "TextNote" }, { "text", "second comment" } } });
    table->initTemplate();
    table->setSelIndexPath(ui::IndexPath { 0, rowOf("na") });
    // The prompt shows only on the selected row, so the selection has to be applied to the cells
    // before the cell is laid out and probed.
    table->updateSelStatus();
    DigestTableViewCell *cell = cellOf("na");
    cell->layoutSubviews();
    ASSERT_FALSE(cell->commentLabelPrompt()->isHidden()) << "the selected row shows its prompt";
    // The hit test takes points in the cell's own coordinates, unlike the touch helpers, which use
    // the window's.
    const auto inCell = [&](const ui::View *v, const QPointF &p) { return v->convertPointTo(p, cell); };

    ASSERT_TRUE(cell->checkTapCharIndex(inCell(cell->commentLabelPrompt(), QPointF(4, 8))));
    EXPECT_EQ(cell->lastNoteSubIndex(), 2 + 3) << "two comments: the new one is number 5";
    EXPECT_EQ(cell->lastLabelClickIndex(), 0);
    EXPECT_EQ(cell->lastLabelClick(), static_cast<ui::Label *>(cell->commentLabelPrompt()));

    ui::View *second = cell->subLabelMap().value(4).get();
    ASSERT_TRUE(second);
    ASSERT_TRUE(cell->checkTapCharIndex(inCell(second, QPointF(1, second->bounds().height() / 2))));
    EXPECT_EQ(cell->lastNoteSubIndex(), 4);
    EXPECT_EQ(cell->lastLabelClickIndex(), 0);
    // One point inside the right edge lies beyond the last letter, so the index is the text's
    // length, 14, and not that of a letter.
    const QPointF end(second->bounds().width() - 1, second->bounds().height() / 2);
    ASSERT_TRUE(cell->checkTapCharIndex(inCell(second, end)));
    EXPECT_EQ(cell->lastLabelClickIndex(), QString("second comment").size()) << "past the text: its end";

    ui::Label empty(QRectF(0, 0, 100, 20));
    EXPECT_EQ(cell->checkTapCharIndex(QPointF(50, 10), empty), 0) << "an empty label";
    // A miss also clears the stored label, so the earlier hit cannot be mistaken for the current
    // one.
    EXPECT_FALSE(cell->checkTapCharIndex(QPointF(-50, -50))) << "outside every text";
    EXPECT_EQ(cell->lastLabelClick(), nullptr);
}

TEST_F(OutlineTapsTest, TheFoldButtonFoldsTheSubtreeExceptBelowFoldedChildrenAndUnfoldsOnlyTheNote)
{
    auto *tool = CvModelTool::sharedInstance();
    // p1 -> c1, c2 -> g1; p2 -> c3 (folded) -> d3 -> e1.
    tool->getNoteFromId("d3")->setMindlinks("e1");
    table->initTemplate();
    // Looks the note up again on each call, so the state read is the store's current one.
    const auto folded = [&](const char *id) { return tool->getNoteFromId(id)->mindclose(); };
    ASSERT_FALSE(folded("p2"));
    ASSERT_TRUE(folded("c3")) << "c3 was folded already";
    click(middleOf(cellOf("p1")->levelBtn()));
    EXPECT_TRUE(folded("p1"));
    EXPECT_TRUE(folded("c2")) << "a child with children folds too";
    EXPECT_FALSE(folded("c1")) << "no children: no fold mark";
    // Folding p2 walks down until it meets c3, which is folded already, and stops there; d3 below
    // keeps its open state.
    click(middleOf(cellOf("p2")->levelBtn()));
    EXPECT_TRUE(folded("p2"));
    EXPECT_FALSE(folded("d3")) << "not below a child that was folded already";
    click(middleOf(cellOf("p1")->levelBtn()));
    EXPECT_FALSE(folded("p1"));
    EXPECT_TRUE(folded("c2")) << "unfolding opens only the note";
    // Takes back just the last click, the unfolding of p1, so the note is folded again.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_TRUE(folded("p1")) << "one undo step";
}
