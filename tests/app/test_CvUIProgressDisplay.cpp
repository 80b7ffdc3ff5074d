// The progress display service on a fake clock: hint limits kept in the settings row, the coach
// tour rules, one current display, wait suppression, bad input, and posts from a worker thread.
#include "app/CvUIProgressDisplay.h"
#include "app/CvUIRootViewController.h"
#include "guides/CvCoachTaskManager.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/ModelNotifications.h"
#include "notebook/NotebookNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Used both for posting the hint and for looking up its record, so the two cannot drift apart.
const QString kHint = QStringLiteral("hint_shelf");

// A store, a manual clock, a manual animation clock and a window the messages show on.
class ProgressDisplay : public testing::Test
{
public:
    // The order counts: the clocks are fixed first, and the store is made current before the
    // display is built. A new store in its own folder means that a hint starts each test without a
    // record.
    void SetUp() override
    {
        fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().setTime(10);
        m_store = std::make_unique<AppStoreServices>(QString::fromStdString(vltest::makeTempDir("hud")));
        AppStoreServices::setCurrent(m_store.get());
        window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
        // The window is handed over as a function and looked up through the fixture, not as a
        // fixed pointer.
        display = std::make_unique<CvUIProgressDisplay>([this] { return window.get(); });
    }
    // The coach manager is shared by the whole process, so its flags are put back or they would
    // change the next test. The display goes before the window its function points at, and the
    // current store is cleared before the object is deleted, which leaves no dangling pointer
    // behind.
    void TearDown() override
    {
        CvCoachTaskManager::sharedInstance().setPlaying(false);
        CvCoachTaskManager::sharedInstance().setTempShowCoachMark(false);
        display.reset();
        window.reset();
        AppStoreServices::setCurrent(nullptr);
        m_store.reset();
        fnd::Clock::setSystem();
    }
    // Moves both clocks on; fades that come due finish.
    void advance(qint64 ms)
    {
        fnd::Clock::advance(ms);
        // The animation clock gets half a second more than the wall clock so that a fade due in
        // this step also ends: advance(10000) moves them by 10 s and 10.5 s. The hint limits
        // compare wall clock dates and therefore still see exact steps.
        ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + ms / 1000.0 + 0.5);
    }
    ui::ProgressHud *shown(ui::View *on = nullptr)
    {
        return ui::ProgressHud::HUDForView(on ? on : window.get());
    }
    // Read from the settings row each time, so it tells what was stored and not what the display
    // remembers. Without a record the map is empty and a count reads as 0.
    QVariantMap record()
    {
        return CvModelTool::sharedInstance()->getSetting()->lastpromptinfo().value(kHint).toMap();
    }
    // The one-second duration is shorter than the 10 s between posts in showings(), so a message
    // from one post is gone before the next and cannot be taken for a new showing.
    QVariantMap hint(double timeout0, double timeout1)
    {
        return { { "message", "Drag books here" }, { "frame", QRectF(100, 100, 300, 200) },
            { "duration", 1.0 }, { "prompt_name", kHint }, { "prompt_timeout0", timeout0 },
            { "prompt_timeout1", timeout1 } };
    }
    // Posts the hint every 10 s for `seconds`; answers the seconds at which it showed.
    QList<int> showings(const QVariantMap &info, int seconds)
    {
        QList<int> at;
        // The last second is included: 40 gives five posts, at 0, 10, 20, 30 and 40.
        for (int t = 0; t <= seconds; t += 10) {
            display->ShowHUD(info);
            if (shown())
                at << t;
            advance(10000);
        }
        return at;
    }

    std::shared_ptr<ui::Window> window;
    std::unique_ptr<CvUIProgressDisplay> display;

private:
    std::unique_ptr<AppStoreServices> m_store;
};

TEST_F(ProgressDisplay, AHintShowsAtItsLimitsThenOnceAnHour)
{
    // The first three showings are spaced by the first limit, at 0, 60 and 120 s. From then on the
    // second applies: 120 + 3600 = 3720 and 3720 + 3600 = 7320. The run ends at 7400 s, before
    // another could come due.
    EXPECT_EQ(showings(hint(60, 3600), 2 * 3600 + 200), QList<int>({ 0, 60, 120, 3720, 7320 }));
    // Equal to the number of showings: posts turned down by a limit do not raise the count.
    EXPECT_EQ(record().value("prompt_count").toInt(), 5);
}

TEST_F(ProgressDisplay, LimitsOfZeroShowEveryTimeAndStillCount)
{
    EXPECT_EQ(showings(hint(0, 0), 40), QList<int>({ 0, 10, 20, 30, 40 }));
    EXPECT_EQ(record().value("prompt_count").toInt(), 5);
}

TEST_F(ProgressDisplay, DuringACoachTourNothingShowsButALimitedHintStillCounts)
{
    CvCoachTaskManager::sharedInstance().setPlaying(true);
    // Seven posts are made, at 0 to 60 s. None shows, but those at 0 and 60 s are within the limit
    // and are recorded as if they had.
    EXPECT_TRUE(showings(hint(60, 3600), 60).isEmpty());
    EXPECT_EQ(record().value("prompt_count").toInt(), 2)
        << "counted at 0 and 60 s, the posts between were over the limit";
    CvCoachTaskManager::sharedInstance().setPlaying(false);
    display->ShowHUD({ { "message", "plain" }, { "duration", 1.0 } });
    EXPECT_TRUE(shown()) << "a message without a hint shows once the tour is over";
}

TEST_F(ProgressDisplay, AJustRequestedCoachMarkShowsTheHintWithoutItsRecord)
{
    display->ShowHUD(hint(60, 3600));
    advance(10000);
    CvCoachTaskManager::sharedInstance().setTempShowCoachMark(true);
    // Only 10 s after the first showing, so the 60 s limit alone would turn this post down.
    display->ShowHUD(hint(60, 3600));
    EXPECT_TRUE(shown()) << "the limit is not consulted";
    EXPECT_EQ(record().value("prompt_count").toInt(), 1) << "nor updated";
}

TEST_F(ProgressDisplay, ADamagedRecordIsShownAndRewritten)
{
    struct Case
    {
        QVariantMap damaged;
        const char *why;
    };
    // The second record is dated now, so a limit of 60 s would hold the hint back if the record
    // were believed; a count of 0 beside a date has to make it invalid.
    const Case cases[] = {
        { { { "prompt_count", 2 } }, "no date" },
        { { { "last_date", fnd::Clock::now() }, { "prompt_count", 0 } }, "a count of 0" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto setting = CvModelTool::sharedInstance()->getSetting();
        setting->setLastpromptinfo({ { kHint, c.damaged } });
        display->ShowHUD(hint(60, 3600));
        EXPECT_TRUE(shown());
        // Exact equality works because the clock is manual and does not move between the post and
        // this check.
        EXPECT_EQ(record().value("last_date").toDateTime(), fnd::Clock::now());
        // The old count is carried on even from a damaged record: 2 becomes 3, and 0 becomes 1.
        EXPECT_EQ(record().value("prompt_count").toInt(), c.damaged.value("prompt_count").toInt() + 1);
        // Lets the message run out, or the next case would find this one and pass without showing
        // anything.
        advance(10000);
    }
}

TEST_F(ProgressDisplay, AMessageDuringAWaitReplacesTheSpinnerAndTheLaterStopLeavesIt)
{
    display->waitHUD(window.get(), false, "Importing");
    ASSERT_TRUE(display->HUD());
    EXPECT_EQ(display->HUD()->mode(), ui::ProgressHud::Mode::Indeterminate);
    display->ShowHUD({ { "message", "Imported" }, { "frame", QRectF(0, 0, 800, 600) }, { "duration", 5.0 } });
    EXPECT_FALSE(display->HUD()) << "a message is never the current display";
    // The wait's owner still sends its stop after the message has taken over. With no current
    // display there is nothing to end, and the message must survive.
    display->StopWaitHUD();
    // Long enough for the spinner's fade to finish but well short of the message's 5 s, so what
    // remains in the window is the message alone.
    advance(1000);
    ui::ProgressHud *message = shown();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->labelText(), "Imported");
    EXPECT_EQ(message->mode(), ui::ProgressHud::Mode::CustomView);
    EXPECT_EQ(window->subviews().size(), 1) << "the spinner is gone";
    advance(5000);
    EXPECT_FALSE(shown()) << "the message hides after its duration";
}

TEST_F(ProgressDisplay, TwoWaitsLeaveOneSpinnerOverTheSecondViewAndSuppressionStopsWaits)
{
    auto first = std::make_shared<ui::View>(QRectF(0, 0, 400, 600));
    auto second = std::make_shared<ui::View>(QRectF(400, 0, 400, 600));
    window->addSubview(first);
    window->addSubview(second);
    // The view is given as a raw pointer here and as a shared pointer in the next post; both forms
    // have to be understood.
    display->WaitHUD({ { "view", QVariant::fromValue<ui::View *>(first.get()) }, { "text", "one" } });
    display->WaitHUD(
        { { "view", QVariant::fromValue(std::shared_ptr<ui::View>(second)) }, { "text", "two" } });
    // Gives the first spinner time to fade out, since it may stay in its view until then.
    advance(1000);
    EXPECT_FALSE(shown(first.get()));
    ASSERT_TRUE(shown(second.get()));
    EXPECT_EQ(shown(second.get()), display->HUD());
    EXPECT_EQ(display->HUD()->labelText(), "two");
    EXPECT_FALSE(display->HUD()->isUserInteractionEnabled()) << "no poster sets it: NO when absent";

    // Ended before suppression is turned on, so the checks below cannot mistake the old spinner
    // for a new one.
    display->StopWaitHUD();
    display->setDisableWaitHUD(true);
    display->WaitHUD({ { "view", QVariant::fromValue<ui::View *>(first.get()) } });
    advance(1000);
    EXPECT_FALSE(display->HUD());
    EXPECT_FALSE(shown(first.get())) << "a transfer suppresses waits";
}

TEST_F(ProgressDisplay, BadInputChangesNothingOrShowsWhatItCan)
{
    display->WaitHUD({ { "text", "no view" } });
    display->StopWaitHUD();
    display->StopWaitHUD();
    EXPECT_FALSE(display->HUD()) << "wait without a view and stop without a display do nothing";
    EXPECT_TRUE(window->subviews().isEmpty());

    // The image holds a string and "colour" is a key the display does not know; neither may keep
    // the text from showing.
    display->ShowHUD({ { "message", "Saved" }, { "image", "not an image" },
        { "frame", QRectF(0, 0, 200, 200) }, { "duration", 2.0 }, { "colour", "red" } });
    ui::ProgressHud *message = shown();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->labelText(), "Saved");
    ASSERT_TRUE(message->customView());
    EXPECT_FALSE(dynamic_cast<ui::ImageView *>(message->customView().get())) << "no picture, the text alone";
    EXPECT_EQ(message->customView()->frame().size(), QSizeF(0, 0));

    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // Posted while the first message is still up; shown() has to answer the newer one straight
    // away.
    display->ShowHUD({ { "message", "With picture" }, { "image", QVariant::fromValue(ui::Image(picture)) },
        { "frame", QRectF(0, 0, 200, 200) }, { "duration", 2.0 } });
    EXPECT_TRUE(dynamic_cast<ui::ImageView *>(shown()->customView().get()));
}

// A hint's picture is a dark one-colour symbol from the icon theme; on the dark display it is drawn
// in the display's text colour, where a picture that asks for its own colours keeps them.
TEST_F(ProgressDisplay, AHintsSymbolIsDrawnInTheTextColourAndAColouredPictureKeepsItsColours)
{
    QImage symbol(24, 24, QImage::Format_ARGB32);
    symbol.fill(QColor(46, 52, 54));
    // Both rows use the same pixels and differ only in rendering mode, so a difference in the
    // drawn colour can come from nothing else.
    const struct
    {
        ui::Image picture;
        QColor drawn;
    } cases[] = {
        { ui::Image(symbol), ui::ProgressHudStyle().foreground },
        { ui::Image(symbol).imageWithRenderingMode(ui::Image::RenderingMode::AlwaysOriginal),
            QColor(46, 52, 54) },
    };
    for (const auto &c : cases) {
        display->ShowHUD({ { "message", "Pinch" }, { "image", QVariant::fromValue(c.picture) },
            { "frame", QRectF(0, 0, 300, 200) }, { "duration", 2.0 } });
        ASSERT_TRUE(shown());
        ui::View *picture = shown()->customView().get();
        ASSERT_TRUE(dynamic_cast<ui::ImageView *>(picture));
        // Only the picture's view is rendered, so the display's own ground and text cannot reach
        // the pixel checked below.
        const QImage drawn = ui::ViewRenderer(1).renderToImage(*picture);
        ASSERT_FALSE(drawn.isNull());
        // rgb() leaves out the alpha, so only the colour is compared. The symbol is one solid
        // fill, which makes its centre a fair sample.
        EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2).rgb(), c.drawn.rgb())
            << (c.picture.renderingMode() == ui::Image::RenderingMode::AlwaysOriginal ? "its own colours"
                                                                                      : "the text colour");
        // Outlasts the 2 s duration, so the next row does not find this message.
        advance(3000);
    }
}

TEST_F(ProgressDisplay, AMissingFrameAndDurationGiveAZeroFrameThatHidesAtOnce)
{
    display->ShowHUD({ { "message", "No frame" }, { "duration", 5.0 } });
    ui::ProgressHud *message = shown();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->frame(), QRectF()) << "no frame: a zero frame";
    advance(6000);
    display->ShowHUD({ { "message", "Quick" } });
    // Moves the animation clock alone, by just the time for the fade. advance() would also move
    // the wall clock and hide whether a duration had been waited for.
    ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 0.5);
    EXPECT_FALSE(shown()) << "no duration: hidden without waiting on the clock";
}

TEST_F(ProgressDisplay, TouchesPassThroughAMessage)
{
    // Added before the message, so the message lies above it. The message covers the whole window,
    // and the point tested is inside both.
    auto below = std::make_shared<ui::View>(QRectF(0, 0, 800, 600));
    window->addSubview(below);
    display->ShowHUD({ { "message", "Saved" }, { "frame", QRectF(0, 0, 800, 600) }, { "duration", 3.0 } });
    ASSERT_TRUE(shown());
    EXPECT_EQ(window->hitTest(QPointF(400, 300), nullptr), below.get());
}

TEST_F(ProgressDisplay, APostFromAWorkerThreadIsHandledOnTheMainThread)
{
    // The root controller brings its own display, which handles the posts here; the fixture's one
    // is not asked.
    auto root = std::make_shared<CvUIRootViewController>();
    window->setRootViewController(root);
    const QVariantMap info { { "message", "From a worker" }, { "frame", QRectF(0, 0, 800, 600) },
        { "duration", 3.0 } };
    std::thread worker(
        [&] { fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, nullptr, info); });
    // Once joined, the post has returned on the worker but the main thread has not yet run its
    // events. That is the moment in which nothing may show.
    worker.join();
    EXPECT_FALSE(shown()) << "nothing touched the views off the main thread";
    // Runs the handling that was queued for the main thread.
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->labelText(), "From a worker");

    fnd::NotificationCenter::defaultCenter().post(notif::kWaitHUD, nullptr,
        { { "view", QVariant::fromValue<ui::View *>(window.get()) }, { "text", "on main" } });
    ASSERT_TRUE(root->progressDisplay()->HUD()) << "a main-thread post is handled before post() returns";
    std::thread stopper([] { fnd::NotificationCenter::defaultCenter().post(notif::kStopWaitHUD); });
    stopper.join();
    // The stop was posted from another thread and waits in the queue, so the spinner must stay up
    // until events run again.
    EXPECT_TRUE(root->progressDisplay()->HUD());
    QCoreApplication::processEvents();
    EXPECT_FALSE(root->progressDisplay()->HUD());
}

} // namespace
