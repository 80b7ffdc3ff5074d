// The notebook pane's tip screens on the fake clock: the outline and map screens wait until the
// window was left alone for 2 s, asking again every second; each showing is counted and timed in
// the user defaults; the paste screen shows its two pictures with their captions, and Close takes
// the screen away.
#include "notebook/NotebookPaneFixture.h"

#include "guides/CvCoachTaskManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Window.h"
#include "support/FakeAppServices.h"

#include <gtest/gtest.h>

using notebooktest::NotebookPaneTest;

namespace {

// The shell's services with a window the test touches.
class TouchedServices : public vltest::FakeAppServices
{
public:
    // Seconds on the fake clock; dividing by 1000.0 keeps the fraction, so 1500 ms after a touch
    // gives 1.5 and not 1.
    double timerIntervalFromLastTouch() const override
    {
        return lastTouch.msecsTo(fnd::Clock::now()) / 1000.0;
    }
    QDateTime lastTouch = fnd::Clock::now();
};

// Puts the pane's workspace under a root controller in a window, so that a tip screen is presented
// on root, where shown() looks for it. Touches are simulated by writing services.lastTouch.
class NotebookPaneTipScreenTest : public NotebookPaneTest
{
protected:
    void SetUp() override
    {
        NotebookPaneTest::SetUp();
        fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
        // Showings are kept in the user defaults, which outlive a test; without clearing them the
        // paste test could not expect a count of exactly 1.
        defaults.removeObjectForKey(QStringLiteral("corvane_coachmark_showtime"));
        defaults.removeObjectForKey(QStringLiteral("corvane_coachmark_showcount"));
        // The guide's own counters keep the showings, in the user defaults.
        CoachingCounters::setCurrent(&CvCoachTaskManager::sharedInstance());
        open(800);
        root = std::make_shared<ui::ViewController>();
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 900));
        window->setRootViewController(root);
        root->view()->addSubview(workspace);
    }
    void TearDown() override
    {
        // The guide is a shared instance, so it is taken out again to keep it from counting for
        // later tests.
        CoachingCounters::setCurrent(nullptr);
        NotebookPaneTest::TearDown();
    }
    // Null when nothing is presented, but also when the presented controller is no navigation
    // controller. The checks after closing therefore ask root directly.
    ui::NavigationController *shown() const
    {
        return dynamic_cast<ui::NavigationController *>(root->presentedViewController());
    }
    static int showCount(const QString &name)
    {
        return CvCoachTaskManager::sharedInstance().coachMarkShowCount(name);
    }
    // Read straight from the stored dictionary, not through the guide; a name never shown gives an
    // invalid date.
    static QDateTime showTime(const QString &name)
    {
        return fnd::UserDefaults::standardUserDefaults()
            .dictionaryForKey(QStringLiteral("corvane_coachmark_showtime"))
            .value(name)
            .toDateTime();
    }

    TouchedServices services;
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::Window> window;
};

} // namespace

TEST_F(NotebookPaneTipScreenTest, TheOutlineAndMapScreensWaitUntilTheWindowWasQuietForTwoSeconds)
{
    using Screen = NoteSearchViewController::TipScreen;
    // A member function pointer lets both screens run through the same timed steps.
    struct Case
    {
        const char *why;
        void (NoteSearchViewController::*show)();
        Screen screen;
    };
    const Case cases[] = {
        { "the outline screen", &NoteSearchViewController::showOutlineCoachMark, Screen::Outline },
        { "the map screen", &NoteSearchViewController::showMindMapCoachMark, Screen::MindMap },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString name = NoteSearchViewController::tipScreenCoachMark(c.screen);
        const int before = showCount(name);
        // With this touch at 0 ms, the pane asks at 1500 (quiet 1.5 s), 2500 (0.5 s, after the
        // touch at 2000), 3500 (1.5 s) and 4500 (2.5 s), where the screen shows. Two quiet seconds
        // are already over at 4000, but the pane does not ask again until 4500.
        services.lastTouch = fnd::Clock::now();
        advance(1500);
        (pane.get()->*c.show)();
        EXPECT_EQ(shown(), nullptr) << "touched 1.5 s ago: nothing yet";
        advance(500);
        // This second touch tells a real quiet check from a fixed delay: counted from the first
        // touch, the window would have been quiet for 2.5 s at the next question.
        services.lastTouch = fnd::Clock::now(); // the user goes on touching
        advance(500);
        EXPECT_EQ(shown(), nullptr) << "asked again after a second: touched 0.5 s ago";
        advance(1000);
        EXPECT_EQ(shown(), nullptr) << "and again: 1.5 s ago";
        EXPECT_EQ(showCount(name), before);
        advance(1000);
        ASSERT_NE(shown(), nullptr) << "2.5 s quiet: the screen shows";
        EXPECT_EQ(showCount(name), before + 1) << "one showing counted";
        // Exact equality holds because the fake clock stands still between advances and the last
        // question falls on the very end of this one.
        EXPECT_EQ(showTime(name), fnd::Clock::now()) << "and its time kept";
        EXPECT_EQ(shown()->topViewController()->navigationItem()->title(), "MindMapTips");
        EXPECT_EQ(shown()->preferredContentSize(), QSizeF(480, 740));
        // Long enough for several more questions, had the pane gone on asking after the showing.
        advance(5000);
        EXPECT_EQ(showCount(name), before + 1) << "shown once";
        // The screen must be gone before the next case, which begins by expecting none.
        pane->dismissModalViewController();
        advance(1000);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(NotebookPaneTipScreenTest, ThePasteScreenShowsAtOnceWithItsPicturesAndCloseTakesItAway)
{
    services.lastTouch = fnd::Clock::now(); // just touched: the paste screen does not wait
    pane->showPasteCoachMark();
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(showCount("showPasteCoachMark"), 1);
    ui::ViewController &content = *shown()->topViewController();
    EXPECT_EQ(content.navigationItem()->title(), "PasteTips");
    EXPECT_EQ(content.view()->bounds().size(), QSizeF(500, 600));
    QList<QRectF> pictures;
    QMap<QString, QRectF> captions;
    // Pictures are compared in subview order, captions by their text, so changing the order of the
    // pictures breaks the test and moving a label among the subviews does not.
    for (const auto &child : content.view()->subviews()) {
        if (const auto *picture = dynamic_cast<const ui::ImageView *>(child.get())) {
            EXPECT_FALSE(picture->image().isNull()) << "every picture is drawn";
            pictures << picture->frame();
        } else if (const auto *label = dynamic_cast<const ui::Label *>(child.get())) {
            captions.insert(label->text(), label->frame());
        }
    }
    // On the 500-point screen, (500 - 384) / 2 = 58 and (500 - 383) / 2 = 58.5.
    EXPECT_EQ(pictures, (QList<QRectF> { QRectF(58, 120, 384, 230), QRectF(58.5, 400, 383, 150) }))
        << "centred across the screen";
    // The first caption starts at 120 - 70 = 50 and ends at 110, 10 points above its picture; the
    // second starts at 400 - 40 = 360 and ends right at its picture's top.
    EXPECT_EQ(captions.value("CopyToPasteboard"), QRectF(58, 50, 384, 60)) << "70 points above its picture";
    EXPECT_EQ(captions.value("PasteToMindMap"), QRectF(58.5, 360, 383, 40)) << "40 points above its picture";

    const QList<ui::BarButtonItemPtr> left = content.navigationItem()->leftBarButtonItems();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first()->title(), "Close");
    auto *close = dynamic_cast<ui::Button *>(left.first()->view());
    ASSERT_NE(close, nullptr);
    // Sent as a touch on the button itself, so the button's wiring to the dismissal is tested too.
    close->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advance(1000);
    EXPECT_EQ(root->presentedViewController(), nullptr) << "Close takes the screen away";
}
