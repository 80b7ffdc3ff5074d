// Where the notebook pane's views stand across rebuilds: each notebook's map offset and zoom and
// outline row kept in the UI status, the stored outline point pulled back into the content, and
// the note a switched view shows.
#include "notebook/NotebookPaneFixture.h"

#include "mindmap/MindMapCanvas.h"
#include "model/CvModelTool.h"
#include "notebook/NotebookScrollPositions.h"
#include "platform/uikit/AnimationClock.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// Checks that view positions survive being saved and loaded, by moving a view, reading what was
// stored, moving it away and loading again. The helper here returns the current UI status, or an
// empty map when there is none, so a missing entry fails a comparison instead of stopping the run.
// The status holds a map per kind of position, keyed by notebook, and a save may touch just the
// entry of its own notebook. Other cases check the note in focus and the record kept while
// scrolling.
QVariantMap uiStatus()
{
    return CvModelTool::sharedInstance()->getUiStatus().value_or(QVariantMap());
}

} // namespace

TEST_F(NotebookPaneTest, AMapPositionIsStoredInMapUnitsPerNotebookAndComesBackExactly)
{
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("corvane_uistatus");
    // These entries belong to another notebook and to another kind of status; a save that wrote
    // the maps afresh would lose them.
    ASSERT_TRUE(tool()->setUiStatus({ { "BookViewStatus", QVariantMap { { "T1", 7 } } },
        { "MindMapScrollPosEx", QVariantMap { { "T2", QVariantMap { { "scale", 1.5 } } } } } }));
    fnd::UserDefaults::standardUserDefaults().setInteger(1, NoteSearchViewController::kNoteViewModeKey);
    NoteSearchViewController &p = open(800);
    MindMapScrollView &map = *p.noteMindMap();
    map.setZoomScale(2, false);
    map.setContentOffset(QPointF(1000000, 1000000), false);
    p.saveScrollPos();

    const QVariantMap status = uiStatus();
    const QVariantMap stored = status.value("MindMapScrollPosEx").toMap().value("T1").toMap();
    // At zoom 2 an offset of 1000000 is stored as 1.0 each way, with the zoom beside it; the load
    // below has to turn that back into the same offset.
    EXPECT_EQ(stored.value("offset").toPointF(), QPointF(1.0, 1.0));
    EXPECT_EQ(stored.value("scale").toFloat(), 2.0f);
    EXPECT_EQ(status.value("MindMapScrollPosEx").toMap().value("T2"), (QVariantMap { { "scale", 1.5 } }))
        << "another notebook's entry stays";
    EXPECT_EQ(status.value("BookViewStatus"), (QVariantMap { { "T1", 7 } })) << "other entries stay";

    // The map is moved away first, so a load that did nothing would fail.
    map.setZoomScale(1, false);
    map.setContentOffset(QPointF(10, 10), false);
    // With the clock held, the zoom is checked straight after the load, while the offset is
    // checked once its animation has been run to the end.
    ui::AnimationClock::shared().setManual(true);
    p.loadScrollPos();
    EXPECT_EQ(map.zoomScale(), 2);
    ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 1); // the move ends
    ui::AnimationClock::shared().setManual(false);
    EXPECT_EQ(map.contentOffset(), QPointF(1000000, 1000000));
}

TEST_F(NotebookPaneTest, AStoredOutlinePointBelowTheContentIsPulledBackButNeverAboveTheTop)
{
    // Two rows: pulling back would go above the top, and stops there.
    ASSERT_TRUE(
        tool()->setUiStatus({ { "DigestViewScrollPos", QVariantMap { { "T1", QPointF(0, 300) } } } }));
    EXPECT_EQ(open(800).noteTableView()->contentOffset().y(), 0);

    for (int i = 0; i < 60; ++i)
        note(QStringLiteral("more%1").arg(i), QStringLiteral("Leaf %1").arg(i));
    NoteSearchViewController &p = open(800);
    DigestTableView &outline = *p.noteTableView();
    // This is the largest offset that still fills the outline. Content of 3000 in a frame of 800
    // would give 2200, and a stored 2700 would come back as 2200.
    const qreal bottom = outline.contentSize().height() - outline.frame().height();
    ASSERT_GT(bottom, 0) << "the rows are taller than the outline";
    struct Case
    {
        const char *why;
        qreal stored;
        qreal expected;
    };
    const Case cases[] = {
        { "inside the content", 40, 40 },
        { "below the content: the last screenful", bottom + 500, bottom },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The status is written before each load because that is where the load takes the point
        // from.
        ASSERT_TRUE(tool()->setUiStatus(
            { { "DigestViewScrollPos", QVariantMap { { "T1", QPointF(0, c.stored) } } } }));
        p.loadScrollPos();
        EXPECT_EQ(outline.contentOffset().y(), c.expected);
    }
}

TEST_F(NotebookPaneTest, InADocumentOnlyWorkspaceTheFocusedNoteIsTheEditedCards)
{
    NoteSearchViewController &p = open(800);
    // The mode changes after the pane is open, so the focused note has to be worked out when asked
    // for. It is null until a card is being edited.
    study.mode = StudyDisplayMode::DocumentOnly;
    EXPECT_EQ(p.focusNote(), nullptr);
    const auto card = tool()->getNoteFromId("n2");
    p.setEditingFootNote(card);
    EXPECT_EQ(p.focusNote(), card);
    EXPECT_EQ(p.visibleFocusNote(), card);
}

TEST_F(NotebookPaneTest, AScrollRecordsThePositionsOfTheViewsThatExistAndTellsTheWorkspace)
{
    // The mixed mode shows the outline and the map together, so one call has both positions to
    // record.
    fnd::UserDefaults::standardUserDefaults().setBool(true, NoteSearchViewController::kNoteViewMixModeKey);
    NoteSearchViewController &p = open(800);
    ASSERT_TRUE(p.noteTableView() && p.noteMindMap());
    p.noteMindMap()->setZoomScale(2, false);
    p.noteMindMap()->setContentOffset(QPointF(1000000, 1000000), false);
    // Counting from here leaves out whatever was recorded while the pane opened.
    const int before = host.recordedPositions;
    p.updateScrollPos();
    EXPECT_EQ(host.recordedPositions, before + 1);
    // The pane's own record uses other keys than the UI status: mindMapScrollPos here,
    // MindMapScrollPosEx there.
    const QVariantMap map = p.scrollPos().value("mindMapScrollPos").toMap();
    EXPECT_EQ(map.value("offset").toPointF(), QPointF(1.0, 1.0));
    EXPECT_EQ(map.value("scale").toFloat(), 2.0f);
    EXPECT_TRUE(p.scrollPos().contains("digestViewScrollPos"));
}
