// The contents panel on the root: styled and placed over the notebook pane, enlarged to the
// workspace and back, re-fitted after a layout change, and closed with the display mode it
// opened in restored.
#include "RootTestSupport.h"

#include "app/RootContentsPanel.h"
#include "base/InterfaceTheme.h"
#include "notebook/NoteSearchViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Window.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUISummaryController.h"

namespace {

using roottest::RootFixture;

// The notebook pane beside the document, where the workspace lays it out.
const QRectF kNotebook(0, 0, 400, 800);
// The notebook pane lies under the workspace's 40-point bar; the panel covers it there.
const QRectF kNotebookPane(0, 40, 400, 760);
// Also the frame an enlarged panel takes: from the origin, over the 40-point bar as well as both
// panes.
const QRectF kWorkspace(0, 0, 1200, 800);

// Every test starts side by side with a 400-point notebook pane, so the expected frames can be
// written as constants.
class RootContentsPanelTest : public RootFixture
{
protected:
    void SetUp() override
    {
        RootFixture::SetUp();
        window = rootInWindow();
        // A borrowed pointer: the root owns the controller, so it may be used only while the root
        // lives.
        study = root->ridovezuzeController().get();
        study->view()->setFrame(kWorkspace);
        study->view()->setHidden(false);
        root->view()->addSubview(root->ridovezuzeController()->sharedView());
        study->fSearchViewController = std::make_shared<NoteSearchViewController>();
        // The root's layout gives the notebook pane its share: a third, rounded down to 8 points.
        study->setBoardPanelRatio(0.334);
        // The two settings agree: 0.334 of the 1200-point workspace is 400.8, which rounds down to
        // 400, the width set here. A later layout from the ratio therefore leaves the pane where
        // the tests expect it.
        study->setBoardPanelWidth(int(kNotebook.width()));
        study->setDisplayMode(StudyDisplayMode::SideBySide);
        // Drops what the set-up itself recorded.
        trace.clear();
    }
    void TearDown() override
    {
        // The window shows the root's view, so it is let go before the base fixture's own
        // tear-down.
        window.reset();
        RootFixture::TearDown();
    }
    // A contents pane opened while the workspace showed `startMode`.
    std::shared_ptr<ui::NavigationController> open(int startMode)
    {
        auto pane = std::make_shared<CvUISummaryController>();
        pane->setStartDisplayMode(StudyDisplayMode(startMode));
        auto nav = std::make_shared<ui::NavigationController>(pane);
        // The panel is reached through the notification, as nothing here calls it directly. The
        // pointer is converted to the base type first because a QVariant keeps the exact type it
        // was given, and a reader asking for the base pointer would not find the derived one.
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("BookSummary"), nullptr,
            { { "summaryController", QVariant::fromValue(std::shared_ptr<ui::ViewController>(nav)) } });
        return nav;
    }
    void post(const QString &name, const QVariantMap &info = {})
    {
        fnd::NotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    // Gives the first item of one side of the bar, or null when that side is empty. The bar keeps
    // ownership, so the pointer is good only while the item stays there.
    ui::BarButtonItem *item(const std::shared_ptr<ui::NavigationController> &nav, bool left)
    {
        ui::NavigationItem *ni = nav->topViewController()->navigationItem();
        const auto &items = left ? ni->leftBarButtonItems() : ni->rightBarButtonItems();
        return items.isEmpty() ? nullptr : items.first().get();
    }
    std::shared_ptr<ui::Window> window;
    CvUIRidovezuzeController *study = nullptr;
};

TEST_F(RootContentsPanelTest, ThePanelSlidesUpOverTheNotebookPaneWithItsBarCloseAndExpand)
{
    auto nav = open(1);
    ASSERT_EQ(root->contentsPanel().panel(), nav);
    EXPECT_EQ(nav->view()->superview(), root->view());
    // No clock is advanced before this check: the view holds its final frame as soon as the panel
    // opens.
    EXPECT_EQ(nav->view()->frame(), kNotebookPane);
    EXPECT_EQ(nav->view()->layer()->shadowRadius(), 5);
    EXPECT_EQ(nav->view()->layer()->shadowOpacity(), 0.5);
    EXPECT_FALSE(nav->view()->clipsToBounds()) << "the shadow shows outside";
    const RgbaColor header = InterfaceTheme::defaultBookHeaderColor();
    EXPECT_EQ(
        nav->navigationBar()->style().background, QColor::fromRgbF(header.red, header.green, header.blue));
    ASSERT_TRUE(item(nav, true));
    EXPECT_EQ(item(nav, true)->title(), QCoreApplication::translate("Localizable", "Close"));
    ASSERT_TRUE(item(nav, false));
    EXPECT_EQ(item(nav, false)->kind(), ui::BarButtonItem::Kind::Image);

    // Opened while the first panel is still up, and again without advancing a clock, so the first
    // view has to leave without sliding out.
    auto second = open(1);
    EXPECT_EQ(nav->view()->superview(), nullptr) << "a new panel replaces the open one at once";
    EXPECT_EQ(root->contentsPanel().panel(), second);
}

TEST_F(RootContentsPanelTest, ExpandTogglesTheRegionsAndAfterARefitTheNextPressEnlargesAgain)
{
    auto nav = open(1);
    root->ExpandSummary();
    EXPECT_EQ(nav->view()->frame(), kWorkspace);
    root->ExpandSummary();
    EXPECT_EQ(nav->view()->frame(), kNotebookPane);
    // Leaves the panel enlarged before the re-fit. The re-fit must also forget that state: if it
    // only moved the frame, the next press would count as a shrink and the panel would stay on the
    // notebook pane.
    root->ExpandSummary();
    post(notif::kClearContentsView);
    EXPECT_EQ(nav->view()->frame(), kNotebookPane) << "re-fitted to the notebook pane";
    root->ExpandSummary();
    EXPECT_EQ(nav->view()->frame(), kWorkspace);
}

TEST_F(RootContentsPanelTest, CloseRestoresTheDisplayModeThePaneOpenedInAndForceRemovesAtOnce)
{
    struct Case
    {
        const char *why;
        bool button; // the Close button, else StopBookSummary
        bool force;
        // The mode handed to the pane when it opens, and the one expected after closing.
        int startMode;
        // The mode the workspace is switched to between opening and closing.
        int modeNow;
    };
    const Case kCases[] = {
        { "Close restores a document-only workspace", true, false, 2, 1 },
        // (Only side by side keeps the panel: the workspace closes it going to a single pane.)
        { "a posted stop restores it too", false, false, 2, 1 },
        { "a workspace already in that mode keeps it", true, false, 1, 1 },
        { "forced: gone at once", false, true, 1, 1 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // In the first case the workspace is in mode 2 when the pane opens, goes to mode 1 while
        // it is up, and must be back in mode 2 after the close.
        study->setDisplayMode(StudyDisplayMode(c.startMode));
        auto nav = open(c.startMode);
        // Taken before the mode changes, since the closing frame is measured from it: a pane at y
        // 40 and 760 high ends at y 800, the workspace's bottom edge.
        const QRectF opened = nav->view()->frame();
        study->setDisplayMode(StudyDisplayMode(c.modeNow));
        trace.clear();
        if (c.button)
            dynamic_cast<ui::Control &>(*item(nav, true)->view())
                .sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        else
            post("StopBookSummary", { { "force", c.force } });
        // Mode and panel are checked before the clock moves: both change at once, while the view
        // itself may still be sliding out.
        EXPECT_EQ(int(study->displayMode()), c.startMode);
        EXPECT_EQ(root->contentsPanel().panel(), nullptr);
        EXPECT_EQ(nav->view()->frame(), opened.translated(0, opened.height())) << "moved down by its height";
        // Without force the view stays in the root until the clear delay has run. A forced stop
        // skips this block, so its view must already be gone.
        if (!c.force) {
            EXPECT_EQ(nav->view()->superview(), root->view()) << "still sliding out";
            fnd::Clock::advance(RootContentsPanel::kClearDelayMs);
        }
        EXPECT_EQ(nav->view()->superview(), nullptr);
    }
}

TEST_F(RootContentsPanelTest, AStopWithoutAPanelLeavesTheDisplayModeAlone)
{
    // Differs from the side by side mode of the set-up, so a stop that fell back on that mode
    // would be noticed.
    study->setDisplayMode(StudyDisplayMode::DocumentOnly);
    trace.clear();
    post("StopBookSummary", { { "force", true } });
    post("StopBookSummary");
    post(notif::kClearContentsView);
    // With no panel there is nothing to enlarge, and the press must pass without effect on the
    // mode.
    root->ExpandSummary();
    EXPECT_EQ(study->displayMode(), StudyDisplayMode::DocumentOnly);
}

} // namespace
