// The notebook pane's layout for its width, the workspace's mode and the edit mode, the focus bar
// above the containers, and the bars shown or hidden.
#include "notebook/NotebookPaneFixture.h"

#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "platform/uikit/Label.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

// Each threshold is tested by a pair of widths one point apart, except the last, so a change from
// "at least" to "more than" would show.
TEST_F(NotebookPaneTest, BarButtonsFollowThePaneWidth)
{
    struct Case
    {
        const char *why;
        qreal width;
        StudyDisplayMode mode;
        bool editing;
        bool sort, import, tools, editmenu, undo;
    };
    // The width is not the only input. Editing at 450 replaces sort and undo with the tools, but
    // beside a document at 640 there is room for the tools, sort and undo together, and import
    // joins them at 690.
    const Case cases[] = {
        { "sort hides below 280", 279, StudyDisplayMode::NotebookOnly, false, false, false, false, false,
            true },
        { "sort shows at 280", 280, StudyDisplayMode::NotebookOnly, false, true, false, false, false, true },
        { "import hides below 320", 319, StudyDisplayMode::NotebookOnly, false, true, false, false, false,
            true },
        { "import shows at 320", 320, StudyDisplayMode::NotebookOnly, false, true, true, false, false, true },
        { "editing below 450: the edit menu", 449, StudyDisplayMode::NotebookOnly, true, false, false, false,
            true, false },
        { "editing at 450: the nine tools", 450, StudyDisplayMode::NotebookOnly, true, false, false, true,
            false, false },
        { "editing beside a document at 639", 639, StudyDisplayMode::SideBySide, true, false, false, true,
            false, false },
        { "editing beside a document at 640", 640, StudyDisplayMode::SideBySide, true, true, false, true,
            false, true },
        { "import beside a document from 690", 690, StudyDisplayMode::SideBySide, true, true, true, true,
            false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        study.mode = c.mode;
        NoteSearchViewController &p = open(c.width);
        p.setEditing(c.editing);
        // The buttons are shown or hidden during layout, so a pass is run by hand after the mode
        // changes; without it the checks would read the state from before editing.
        p.viewWillLayoutSubviews();
        const NotebookPaneViews &v = p.views();
        EXPECT_EQ(!v.sortBtn->isHidden(), c.sort);
        EXPECT_EQ(!v.importBtn->isHidden(), c.import);
        // Two of the nine tools, hide and color, are checked on behalf of the group, which is
        // shown and hidden together.
        EXPECT_EQ(!v.hideBtn->isHidden(), c.tools);
        EXPECT_EQ(!v.colorBtn->isHidden(), c.tools);
        EXPECT_EQ(!v.editmenuBtn->isHidden(), c.editmenu);
        EXPECT_EQ(!v.undoBtn->isHidden(), c.undo);
        EXPECT_TRUE(v.extendBtn->isHidden()) << "never after a layout pass";
    }
}

TEST_F(NotebookPaneTest, BothViewsSplitTheContainerAt640PointsAndOneFillsItBelow)
{
    // The preference for both views is set before opening and stays on throughout, so what changes
    // at 639 is due to the width alone.
    fnd::UserDefaults::standardUserDefaults().setBool(true, NoteSearchViewController::kNoteViewMixModeKey);
    NoteSearchViewController &p = open(640);
    const NotebookPaneViews &v = p.views();
    EXPECT_FALSE(v.segControlHybrid->isHidden());
    EXPECT_TRUE(v.segControl->isHidden());
    // 640 points are halved: the outline takes 0 to 320 and the map begins at 320, both inside the
    // container.
    EXPECT_EQ(v.outlineContainer->frame(), QRectF(0, 0, 320, v.containerView->bounds().height()));
    EXPECT_EQ(v.mindmapContainer->frame().x(), 320);
    EXPECT_EQ(p.noteTableView()->frame().size(), v.outlineContainer->bounds().size());

    // One point less ends the split: the outline gets the full 639 and the plain view switch
    // replaces the hybrid one.
    resize(639);
    EXPECT_TRUE(v.segControlHybrid->isHidden());
    EXPECT_FALSE(v.segControl->isHidden());
    EXPECT_EQ(v.outlineContainer->frame().width(), 639);
    // Either view may be the one that was let go, so callers have to expect null from both
    // accessors in a narrow pane.
    EXPECT_TRUE(p.noteTableView() == nullptr || p.noteMindMap() == nullptr) << "the hidden view was released";
}

TEST_F(NotebookPaneTest, ShowBarMovesTheViewsByTheBarsOnceAndNeverAboveTheTop)
{
    NoteSearchViewController &p = open(800);
    DigestTableView &outline = *p.noteTableView();
    // Forty more rows make the outline taller than the pane, so that it can really be scrolled by
    // the amounts below.
    for (int i = 0; i < 40; ++i)
        note(QStringLiteral("more%1").arg(i), QStringLiteral("Leaf %1").arg(i));
    outline.loadBookNotes(nullptr);
    // The bars are 70 high and the outline is scrolled by only 30, so hiding them would give 30 -
    // 70 = -40, which is held at 0. Showing them adds the full 70 to that, so the outline ends at
    // 70 and not back at 30.
    outline.setContentOffset(QPointF(0, 30));
    p.showBar(false);
    EXPECT_EQ(outline.contentOffset().y(), 0) << "the upward move stops at 0";
    EXPECT_EQ(p.views().containerView->frame(), p.view()->bounds());
    // Repeating the flag must not shift the views again; at 0 this could not be told from the
    // limit, which is why the repeat is tried once more at 70.
    p.showBar(false);
    EXPECT_EQ(outline.contentOffset().y(), 0);
    p.showBar(true);
    EXPECT_EQ(outline.contentOffset().y(), 70);
    p.showBar(true);
    EXPECT_EQ(outline.contentOffset().y(), 70) << "a repeated flag moves nothing";
}

TEST_F(NotebookPaneTest, TheFocusBarShowsTheNineTopMostAncestorsAndTheContainersBelowIt)
{
    // a0 > a1 > ... > a11 > focus: twelve ancestors.
    QString parent;
    // Each note links to the next, so a11 is the parent of a12. The spaces around the titles are
    // there to tell trimmed button titles from untrimmed ones.
    for (int i = 0; i < 12; ++i) {
        const QString id = QStringLiteral("a%1").arg(i);
        note(id, QStringLiteral("  Level %1 ").arg(i), { { "mindlinks", QStringLiteral("a%1").arg(i + 1) } });
    }
    note("a12", QStringLiteral("  Focus"));
    // The focus is stored in the topic's options before the pane opens, so the pane has to pick it
    // up while it loads.
    tool()->getTopicFromId("T1")->setOptions({ { "FocusNoteId", "a12" } });
    NoteSearchViewController &p = open(800);
    const NotebookPaneViews &v = p.views();
    EXPECT_FALSE(v.focusContainer->isHidden());
    // The bar takes 90 points from the top, and the container is shortened by the same 90 so that
    // its bottom edge stays inside the pane.
    EXPECT_EQ(v.outlineContainer->frame().y(), 90);
    EXPECT_EQ(v.outlineContainer->frame().height(), v.containerView->bounds().height() - 90);
    EXPECT_EQ(v.focusButton->titleForState(ui::ControlStateNormal), "  Focus")
        << "untrimmed on the focus button";
    // Button 0 is the whole-notebook button, so button k shows ancestor k - 1: "Level 0" on button
    // 1 up to "Level 8" on button 9. The three ancestors nearest the focus, levels 9 to 11, get no
    // button.
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(v.focusAncestorButtons[k]->isHidden());
        EXPECT_EQ(v.focusAncestorButtons[k]->titleForState(ui::ControlStateNormal),
            QStringLiteral("Level %1").arg(k - 1))
            << "the top-most first, trimmed";
    }

    // The whole-notebook button: the focus goes in one undo step, the containers move up.
    v.focusAncestorButtons[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_FALSE(tool()->getTopicFromId("T1")->options().value_or(QVariantMap()).contains("FocusNoteId"));
    // The stored row is read as well, since clearing the options in memory alone would bring the
    // focus back at the next load.
    const auto stored = topicOnDisk("T1");
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->value("forumowner").toString().contains("FocusNoteId")) << "on disk";
    // The pane's layout is brought up to date by this call, made here by hand; the frames are
    // checked only after it.
    p.updateFromFocusChanged();
    EXPECT_TRUE(v.focusContainer->isHidden());
    EXPECT_EQ(v.outlineContainer->frame().y(), 0);
    ASSERT_TRUE(CvUndoManager::sharedInstance()->canUndo());
    // A single undo has to be enough to restore the focus.
    CvUndoManager::sharedInstance()->undo();
    EXPECT_EQ(tool()->getTopicFromId("T1")->options().value_or(QVariantMap()).value("FocusNoteId"), "a12")
        << "undo brings the focus back";
}

TEST_F(NotebookPaneTest, ARootFocusNoteShowsTheWholeNotebookButtonAndItselfOnly)
{
    tool()->getTopicFromId("T1")->setOptions({ { "FocusNoteId", "n1" } });
    NoteSearchViewController &p = open(800);
    const NotebookPaneViews &v = p.views();
    EXPECT_FALSE(v.focusAncestorButtons[0]->isHidden());
    // A root note has no ancestors, so the nine buttons for them all stay hidden while the way
    // back to the whole notebook remains.
    for (int k = 1; k <= 9; ++k)
        EXPECT_TRUE(v.focusAncestorButtons[k]->isHidden()) << k;
    EXPECT_EQ(v.focusButton->titleForState(ui::ControlStateNormal), "Oak");
}

TEST_F(NotebookPaneTest, TheEditButtonsTitleEndsFivePointsFromThePanesRightEdge)
{
    // A narrow and a wide pane are both measured, so the margin has to follow the right edge: the
    // title ends at 395 and at 795.
    for (const qreal width : { 400.0, 800.0 }) {
        SCOPED_TRACE(width);
        NoteSearchViewController &p = open(width);
        ui::Button &edit = *p.views().editBtn;
        ASSERT_FALSE(edit.isHidden());
        // The label gets its place within the button only when the button is laid out, so that is
        // done before measuring.
        edit.layoutSubviews();
        // The label's rectangle is converted to the pane's coordinates, because the margin is
        // counted from the pane's edge and not from the button's.
        const QRectF title = edit.titleLabel()->convertRectTo(edit.titleLabel()->bounds(), p.view());
        EXPECT_NEAR(title.right(), width - 5, 0.5);
        // An empty label could sit at the right spot with no width and still pass the check above.
        EXPECT_GT(title.width(), 10) << "the title shows";
    }
}
