// The modal map viewer: a note's subtree, read-only and zoomed to fit, in a form sheet presented
// from the window's root controller; its layout with and without a title; "Close" and dismiss;
// and a map that never writes to the store while it shows.
#include "MindMapDrawFixture.h"

#include "mindmap/ForumMindMapController.h"
#include "mindmap/MindMapCanvas.h"
#include "mindmap/MindMapNote.h"
#include "mindmap/MindMapScrollView.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Window.h"

using namespace mindmaptest;

// Checks the modal viewer that shows one note's subtree as a fitted, read-only map in a form
// sheet. The store holds a with its child b, and c apart from both. A test calls present(), which
// sets the viewer up and shows it from m_root, then reads the map's nodes and frames, takes the
// sheet down again or compares dumps of the store. SetUp puts m_root into m_window before anything
// can be presented from it, and taps take their times from m_time, which moves along with the
// animation clock.
class ForumMindMapControllerTest : public MindMapDrawTest
{
protected:
    void SetUp() override
    {
        MindMapDrawTest::SetUp();
        ui::View::setAnimationsEnabled(false);
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(m_time);
        note("a", 1, { { "notetitle", "Alpha" }, { "mindlinks", "b" } });
        note("b", 2, { { "notetitle", "Beta" } });
        // No note links to c and it has a place of its own, so it serves as the outsider that a's
        // subtree must leave out.
        note("c", 3, { { "notetitle", "Gamma elsewhere" }, { "mindpos", "9000,9000;;;" } });
        ASSERT_TRUE(tool()->savedb());
        m_root = std::make_shared<ui::ViewController>();
        m_window->setRootViewController(m_root);
        m_window->layoutIfNeeded();
    }
    void TearDown() override
    {
        // The window goes while the clock is still manual and the store still open, since its
        // views may use both as they are destroyed.
        m_window.reset();
        ui::AnimationClock::shared().setManual(false);
        ui::View::setAnimationsEnabled(true);
        MindMapDrawTest::TearDown();
    }
    // Presented the way the outline's map links present it: in a navigation controller, as a form
    // sheet, from the root controller that is also its holder.
    std::shared_ptr<ForumMindMapController> present(
        const std::function<void(ForumMindMapController &)> &setUp)
    {
        auto viewer = std::make_shared<ForumMindMapController>();
        viewer->setNote(tool()->getNoteFromId("a"));
        viewer->setTitleBar(true);
        viewer->setHolderController(m_root);
        // The hook runs before the viewer enters the navigation controller, so its settings are in
        // place by the first layout. present({}) passes an empty function, and calling that would
        // throw.
        if (setUp)
            setUp(*viewer);
        auto navigation = std::make_shared<ui::NavigationController>(viewer);
        navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
        m_root->presentViewController(navigation, false);
        m_window->layoutIfNeeded();
        return viewer;
    }
    void tap(const QPointF &p)
    {
        m_time += 0.05;
        ui::AnimationClock::shared().advanceTo(m_time);
        const int t = m_window->beginTouch(p, m_time);
        m_time += 0.08;
        ui::AnimationClock::shared().advanceTo(m_time);
        m_window->endTouch(t, p, m_time);
        m_time += 0.5;
        ui::AnimationClock::shared().advanceTo(m_time);
    }
    std::shared_ptr<ui::Window> m_window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 900));
    std::shared_ptr<ui::ViewController> m_root;
    double m_time = 100;
};

TEST_F(ForumMindMapControllerTest, ANotesSubtreeShowsReadOnlyAndZoomedToFitInAFormSheet)
{
    const auto viewer = present({});
    const auto &map = viewer->mindmapView();
    ASSERT_TRUE(map);
    QStringList shown;
    for (const auto &n : map->mindmapView()->notes())
        shown << n->noteid();
    shown.sort();
    EXPECT_EQ(shown, (QStringList { "a", "b" })) << "the note's subtree only";
    EXPECT_TRUE(map->readOnly());
    // Offset and bounds are in scaled points, node frames in canvas points, so both are divided by
    // the zoom: offset (100, 50) and bounds 400 x 300 at zoom 0.5 give a visible rectangle at
    // (200, 100) of 800 x 600.
    const QRectF visible(map->contentOffset() / map->zoomScale(), map->bounds().size() / map->zoomScale());
    for (const auto &n : map->mindmapView()->notes())
        EXPECT_TRUE(visible.contains(n->frame())) << n->noteid().toStdString();
    EXPECT_TRUE(map->mindmapView()->selViewLst().isEmpty());
    EXPECT_EQ(viewer->title(), "MindMap");
    EXPECT_EQ(viewer->preferredContentSize(), QSizeF(500, 500));
    EXPECT_EQ(viewer->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    // With the title bar asked for and no label, the map fills the sheet.
    EXPECT_EQ(map->frame(), viewer->view()->bounds());
    // Two empty rectangles would pass the comparison above as well, so the sheet must have a real
    // size.
    EXPECT_FALSE(viewer->view()->bounds().isEmpty());
}

TEST_F(ForumMindMapControllerTest, ATitleLabelTakesItsHeightAboveTheMap)
{
    auto label = std::make_shared<ui::Label>(QRectF(0, 0, 300, 40));
    const auto viewer = present([&](ForumMindMapController &v) { v.setTitleLabel(label); });
    const QRectF bounds = viewer->view()->bounds();
    // The label's width plays no part: with bounds of 500 x 500 at the origin, the map would lie
    // at (0, 40) and measure 500 x 460.
    EXPECT_EQ(viewer->mindmapView()->frame(),
        QRectF(bounds.left(), bounds.top() + 40, bounds.width(), bounds.height() - 40));
}

TEST_F(ForumMindMapControllerTest, CloseAndDismissTakeTheSheetDown)
{
    const auto viewer = present({});
    ASSERT_TRUE(m_root->presentedViewController());
    const auto &left = viewer->navigationItem()->leftBarButtonItems();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first()->title(), "Close");
    ui::View *close = left.first()->view();
    ASSERT_TRUE(close && close->window()) << "shown in the sheet's navigation bar";
    tap(close->convertPointTo(close->bounds().center(), nullptr));
    EXPECT_FALSE(m_root->presentedViewController()) << "Close";

    // A new viewer is needed because Close took the first one down. dismiss() is called on the
    // viewer inside its navigation controller, yet must clear what m_root presents.
    const auto again = present({});
    ASSERT_TRUE(m_root->presentedViewController());
    again->dismiss();
    EXPECT_FALSE(m_root->presentedViewController()) << "dismiss from the holder";
}

TEST_F(ForumMindMapControllerTest, ShowingANoteMeanwhileNeverWritesToTheStore)
{
    // Saved before the first dump, so the focus option belongs to the baseline and does not show
    // up as a difference.
    ASSERT_TRUE(tool()->getTopicFromId("T1")->setOptions({ { "FocusNoteId", "a" } }));
    ASSERT_TRUE(tool()->savedb());
    const QStringList before = rows(".dump");
    const auto viewer = present([&](ForumMindMapController &v) { v.setTopic(tool()->getTopicFromId("T1")); });
    fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView, nullptr,
        { { "note", QVariant::fromValue(tool()->getNoteFromId("c")) } });
    fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView, nullptr,
        { { "note", QVariant::fromValue(tool()->getNoteFromId("b")) } });
    // Without this save, a change made to a record while the viewer shows could stay in memory,
    // and the dump of the file would miss it.
    ASSERT_TRUE(tool()->savedb());
    EXPECT_EQ(rows(".dump"), before);
}
