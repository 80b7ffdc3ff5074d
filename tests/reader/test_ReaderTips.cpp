// The tips part on its own, with a plain view controller as the window's root: a sheet keeps
// waiting while a render into a PDF file runs or the user types, a closed book ends the waiting,
// Close tells the owner once the sheet is gone, and a sheet outliving its tips closes quietly.
#include "reader/ReaderTips.h"

#include "support/FakeAppServices.h"

#include "platform/foundation/Clock.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

namespace {

// Answers the idle question from a field the test can change. The default of 10 counts as idle:
// the first test shows that 3 is already enough for a sheet and 0 is not.
struct IdleServices : vltest::FakeAppServices
{
    double timerIntervalFromLastTouch() const override { return sinceLastTouch; }
    double sinceLastTouch = 10;
};

class ReaderTipsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Waiting runs on the foundation clock and the sheet's animation on the animation clock.
        // Both are made manual before the tips exist, so nothing moves until a test advances one
        // of them.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().setTime(100);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1024, 768));
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
        // The callbacks read the fixture's fields at each call, so a test can flip drawing while a
        // sheet is already waiting.
        tips = std::make_unique<ReaderTips>(ReaderTips::Reader {
            [this] { return root.get(); }, [this] { return drawing; }, [this] { ++closed; } });
    }
    void TearDown() override
    {
        // The tips go first, while the root their callback hands out is still alive. Both clocks
        // are shared by the whole process and are handed back for later tests.
        tips.reset();
        window->setRootViewController(nullptr);
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
    }
    // Null when nothing is presented, and also when what is presented is no navigation controller.
    ui::NavigationController *sheet() const
    {
        return dynamic_cast<ui::NavigationController *>(root->presentedViewController());
    }
    // Two seconds carry a running presentation or dismissal past its end. The foundation clock
    // stands still meanwhile.
    void settle() { ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 2); }
    // Needs a sheet on screen, since sheet() is dereferenced unchecked; callers assert that first.
    void pressClose() const
    {
        ui::NavigationItem *item = sheet()->viewControllers().first()->navigationItem();
        auto *close = dynamic_cast<ui::Control *>(item->leftBarButtonItems().first()->view());
        ASSERT_NE(close, nullptr);
        close->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }

    IdleServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
    std::unique_ptr<ReaderTips> tips;
    bool drawing = false;
    int closed = 0;
};

} // namespace

TEST_F(ReaderTipsTest, ASheetWaitsWhileARenderRunsAndAClosedBookEndsTheWait)
{
    drawing = true;
    tips->showWhenIdle(ReaderTips::Sheet::EpubHighlight);
    fnd::Clock::advance(5000);
    EXPECT_EQ(sheet(), nullptr) << "a render into a PDF file runs";
    tips->cancelWaiting();
    // The render ends only after the cancel, so a wait that had survived would show its sheet in
    // the next 5000 ms.
    drawing = false;
    fnd::Clock::advance(5000);
    settle();
    EXPECT_EQ(sheet(), nullptr) << "the book closed: nothing waits any more";

    services.sinceLastTouch = 0;
    tips->showWhenIdle(ReaderTips::Sheet::NoteService);
    fnd::Clock::advance(1000);
    EXPECT_EQ(sheet(), nullptr) << "the user types";
    // No second showWhenIdle(): the request made while the user typed is still waiting and must
    // show by itself.
    services.sinceLastTouch = 3;
    fnd::Clock::advance(1000);
    settle();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->viewControllers().first()->navigationItem()->title(), "HighlightTipsEvernote");
}

TEST_F(ReaderTipsTest, CloseTellsTheOwnerOnceTheSheetIsGone)
{
    tips->show(ReaderTips::Sheet::PdfHighlight);
    settle();
    ASSERT_NE(sheet(), nullptr);
    pressClose();
    EXPECT_EQ(closed, 0) << "not before the dismissal finished";
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(closed, 1);
}

TEST_F(ReaderTipsTest, ASheetOutlivingItsTipsClosesNothingElse)
{
    tips->show(ReaderTips::Sheet::PdfHighlight);
    settle();
    ASSERT_NE(sheet(), nullptr);
    tips.reset();
    pressClose();
    settle();
    EXPECT_NE(sheet(), nullptr) << "the tips that would dismiss it are gone";
    EXPECT_EQ(closed, 0);
    // Dismissed without animation, so the leftover sheet does not stay presented into TearDown().
    root->dismissViewController(false, {});
}
