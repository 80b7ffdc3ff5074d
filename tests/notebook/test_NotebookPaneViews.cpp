// Which views the notebook pane shows for the stored mode, the workspace's width and mode, and
// how it keeps a released view for reuse.
#include "notebook/NotebookPaneFixture.h"

#include "base/InterfaceTheme.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// Opens the pane under a stored mode, a width and a workspace mode, then checks which views are in
// place and what becomes of them once closed. The settings go in before open(), and shown()
// reduces the pane to two flags to compare. Weak references follow a view after the pane lets go
// of it, while the coach's counts tell a newly made view from a reused one. The fake clock runs
// out the minute for which a closed single view is kept.
struct Shown
{
    bool outline = false;
    bool map = false;
    bool operator==(const Shown &) const = default;
};

// A view counts as shown when it exists and its direct container is not hidden; the view's own
// hidden flag and containers further up are not looked at.
Shown shown(const NoteSearchViewController &pane)
{
    const auto inView = [](const ui::View *v) { return v && v->superview() && !v->superview()->isHidden(); };
    return { inView(pane.noteTableView()), inView(pane.noteMindMap()) };
}

} // namespace

TEST_F(NotebookPaneTest, TheStoredModeTheWorkspaceWidthAndItsModeChooseTheViews)
{
    struct Case
    {
        const char *why;
        QVariant mode; // NoteViewMode, invalid: none stored
        bool mix;
        qreal width;
        StudyDisplayMode workspaceMode;
        Shown expected;
    };
    // The 640-point limit is inclusive. When both views are chosen but cannot be shown, the stored
    // mode picks the one that is: mode 1 gives the map at 639 points, mode 0 the outline beside a
    // document.
    const Case cases[] = {
        { "nothing stored opens the outline", {}, false, 800, StudyDisplayMode::NotebookOnly,
            { true, false } },
        { "any non-zero mode is the map", 5, false, 800, StudyDisplayMode::NotebookOnly, { false, true } },
        { "both views from 640 points", 1, true, 640, StudyDisplayMode::NotebookOnly, { true, true } },
        { "one view below 640 points", 1, true, 639, StudyDisplayMode::NotebookOnly, { false, true } },
        { "one view beside a document", 0, true, 900, StudyDisplayMode::SideBySide, { true, false } },
    };
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        if (c.mode.isValid())
            defaults.setInteger(c.mode.toInt(), NoteSearchViewController::kNoteViewModeKey);
        else
            defaults.removeObjectForKey(NoteSearchViewController::kNoteViewModeKey);
        defaults.setBool(c.mix, NoteSearchViewController::kNoteViewMixModeKey);
        study.mode = c.workspaceMode;
        // Opened last, once the defaults and the workspace's mode are set for the case.
        NoteSearchViewController &p = open(c.width);
        EXPECT_EQ(shown(p), c.expected);
        // Mix mode tells what is in effect, not what is stored: at 639 points the stored choice is
        // true and this is false.
        EXPECT_EQ(p.isMixMode(), c.expected.outline && c.expected.map);
        if (c.expected.outline)
            EXPECT_EQ(p.noteTableView()->infoLst().size(), 2) << "the outline lists the notebook's notes";
    }
}

TEST_F(NotebookPaneTest, AClosedSingleViewIsReusedWithinAMinuteAndOnlyANewViewCountsForTheCoach)
{
    fnd::UserDefaults::standardUserDefaults().setInteger(1, NoteSearchViewController::kNoteViewModeKey);
    NoteSearchViewController &p = open(800);
    // A weak reference does not keep the map alive, so it still shows whether the pane does.
    const auto map = weak(p.noteMindMap());
    ASSERT_FALSE(map.expired());
    EXPECT_EQ(coach.count(CoachingTask::ViewMindMap), 1);

    p.closeMap();
    // Closing clears the pane's map at once although the view itself stays in the tree, so this
    // pointer alone does not tell whether the map is gone.
    EXPECT_EQ(p.noteMindMap(), nullptr);
    EXPECT_TRUE(inTree(map)) << "the map waits in its container";
    EXPECT_EQ(p.cacheView(), map.lock().get());
    // One second short of the minute; the advance of 60000 further down covers the other side of
    // the limit.
    advance(59000);
    p.updateViewStatus();
    EXPECT_EQ(p.noteMindMap(), map.lock().get()) << "shown again: the same map";
    EXPECT_EQ(coach.count(CoachingTask::ViewMindMap), 1) << "adopting the cached map is no new map";

    // In the outline mode the cached map leaves its container and a new outline is made.
    p.closeMap();
    // The segment is chosen before switchView(), which then shows the outline for segment 0.
    p.views().segControl->setSelectedSegmentIndex(0);
    p.switchView();
    EXPECT_FALSE(inTree(map));
    ASSERT_NE(p.noteTableView(), nullptr);
    EXPECT_EQ(coach.count(CoachingTask::ViewOutline), 1);

    // A minute after closing, the kept outline goes.
    const auto outline = weak(p.noteTableView());
    p.closeMap();
    EXPECT_TRUE(inTree(outline));
    advance(60000);
    EXPECT_FALSE(inTree(outline));
    EXPECT_EQ(p.cacheView(), nullptr);
}

TEST_F(NotebookPaneTest, ClosingBothViewsKeepsNothingAndAThemeChangeEmptiesTheCache)
{
    fnd::UserDefaults::standardUserDefaults().setBool(true, NoteSearchViewController::kNoteViewMixModeKey);
    NoteSearchViewController &p = open(800);
    ASSERT_EQ(shown(p), (Shown { true, true }));
    auto outline = weak(p.noteTableView());
    const auto map = weak(p.noteMindMap());
    // With both views open, neither goes to the cache and both leave the tree, unlike a single
    // view.
    p.closeMap();
    EXPECT_EQ(p.cacheView(), nullptr);
    EXPECT_FALSE(inTree(outline));
    EXPECT_FALSE(inTree(map));

    // A single outline kept for reuse does not survive a theme change: a new one is made.
    p.setMixMode(false);
    p.updateViewStatus();
    outline = weak(p.noteTableView());
    p.closeMap();
    ASSERT_TRUE(inTree(outline));
    // The pane replaces the outline in answer to the notification alone; the test does not call
    // updateViewStatus() again.
    fnd::NotificationCenter::defaultCenter().post(InterfaceTheme::kRefreshThemeName, nullptr);
    EXPECT_FALSE(inTree(outline));
    ASSERT_NE(p.noteTableView(), nullptr);
    // If the old outline is already destroyed, lock() gives null, so it is the assertion before
    // this one that proves a new outline exists.
    EXPECT_NE(p.noteTableView(), outline.lock().get());
}

TEST_F(NotebookPaneTest, TheHybridChoiceInADocumentOnlyWorkspaceMakesNoViewOnLayoutPasses)
{
    fnd::UserDefaults::standardUserDefaults().setBool(true, NoteSearchViewController::kNoteViewMixModeKey);
    study.mode = StudyDisplayMode::DocumentOnly;
    NoteSearchViewController &p = open(900);
    // Both counters are added up, so a new view of either kind would be noticed.
    const int made = coach.count(CoachingTask::ViewOutline) + coach.count(CoachingTask::ViewMindMap);
    ASSERT_EQ(made, 1);
    // The stored choice asks for two views while the workspace allows one. That mismatch lasts
    // through each layout pass, and a pass that tried to settle it by making a view would raise
    // the count.
    for (int pass = 0; pass < 10; ++pass)
        p.viewWillLayoutSubviews();
    EXPECT_EQ(coach.count(CoachingTask::ViewOutline) + coach.count(CoachingTask::ViewMindMap), made);
    // The outline alone, although 900 points would be wide enough for both.
    EXPECT_EQ(shown(p), (Shown { true, false }));
}
