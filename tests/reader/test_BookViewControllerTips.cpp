// The reader's first-use tips: each sheet's pictures (centred in the 500-point sheet) with their
// captions above them, the wait for 2 s without a touch (asked again every second), the PDF sheet
// at once, one count per showing, and Close posting RefreshStatusBarPos once the sheet is gone.
#include "base/views/CoachingCounters.h"
#include "model/ModelTestSupport.h"
#include "reader/ReaderNotifications.h"
#include "support/FakeAppServices.h"

#include "guides/CvCoachTaskManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/PdfExportJob.h"
#include "reader/ReaderTips.h"

namespace {

// The guide's coaching counters as the application installs them, each showing recorded.
struct CoachHost : CoachingCounters
{
    // Installing in the constructor means that declaring a CoachHost is enough. The fixture holds
    // one as a member, so each test starts with an empty list of calls.
    CoachHost() { CoachingCounters::setCurrent(this); }
    ~CoachHost() override
    {
        // Clears the current counters only while they are still this object, so a host installed
        // later is not unhooked by the end of an earlier one.
        if (CoachingCounters::current() == this)
            CoachingCounters::setCurrent(nullptr);
    }
    // The numbers live in the shared task manager and not in this host, so they carry over from
    // one test to the next. A test must compare against a count it read beforehand.
    void raiseCount(CoachingTask task) override { CvCoachTaskManager::sharedInstance().raiseCount(task); }
    void showCoachMark(const QString &name) override
    {
        // Recorded before the call is passed on, so the list holds the showings in the order they
        // were asked for.
        calls << QStringLiteral("showCoachMark ") + name;
        CvCoachTaskManager::sharedInstance().showCoachMark(name);
    }
    int count(CoachingTask task) const override { return CvCoachTaskManager::sharedInstance().count(task); }
    bool tempShowCoachMark() const override
    {
        return CvCoachTaskManager::sharedInstance().tempShowCoachMark();
    }
    QStringList calls;
};

// The shell, with the time since the user last touched the window set by the test.
struct TouchedServices : vltest::FakeAppServices
{
    double timerIntervalFromLastTouch() const override { return sinceLastTouch; }
    // The default of 10 s lies well past the 2 s wait, so a tip shows at its first check unless a
    // test lowers this value.
    double sinceLastTouch = 10;
};

// Holds a reader as the root of a window, with both clocks under the test's control: the
// foundation clock drives the one-second checks, the animation clock drives presenting and
// dismissing.
class TipsTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // With the clock set by hand, the repeated check runs only when a test calls advance, so
        // no test really waits.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().setTime(100);
        window = std::make_shared<ui::Window>(QRectF(0, 0, 1024, 768));
        reader = std::make_shared<BookViewController>();
        window->setRootViewController(reader);
        reader->view()->setFrame(window->bounds());
    }
    // Takes the reader off the window before letting go of it, and hands both clocks back to real
    // time so that later tests in the process do not find them frozen.
    void TearDown() override
    {
        window->setRootViewController(nullptr);
        reader.reset();
        window.reset();
        ui::AnimationClock::shared().setManual(false);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Null when nothing is presented, and also when what is presented is not a navigation
    // controller. The tests read null as "no tip is showing".
    ui::NavigationController *sheet() const
    {
        return dynamic_cast<ui::NavigationController *>(reader->presentedViewController());
    }
    // Moves the animation clock on by 2 s so that a running presentation or dismissal can end. It
    // does not advance the foundation clock, so it cannot stand in for a one-second check.
    void settle() { ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 2); }
    // The sheet's pictures and captions, in the order they were added.
    QList<ui::View *> sheetViews() const
    {
        // The pointers are borrowed from the sheet's view and hold only while the sheet is up.
        // sheet() is used unchecked here, so a caller must first have asserted that it is not
        // null.
        QList<ui::View *> out;
        for (const ui::ViewPtr &v : sheet()->viewControllers().first()->view()->subviews())
            out << v.get();
        return out;
    }

    // Services and host are declared before the window and the reader, so they are built first and
    // destroyed last, and the reader finds them in place for its whole life.
    TouchedServices services;
    CoachHost host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BookViewController> reader;
};

} // namespace

// The x positions follow from the width: a 384-point picture starts at (500 - 384) / 2 = 58, one
// of 383 at 58.5 and one of 286 at 107.
TEST_F(TipsTest, EachSheetCentresItsAnimatedPicturesUnderTheirCaptions)
{
    const struct
    {
        const char *name;
        // A pointer to member lets one loop run all three sheets. The PDF row uses the immediate
        // form. The other two go through the touch check, which passes at once because the last
        // touch is 10 s old.
        void (ReaderTips::*show)();
        QString title;
        QList<QRectF> pictures;
        QStringList captions;
    } cases[] = {
        { "showPDFHighlightCoachMark", &ReaderTips::showPDFHighlightCoachMark0, "HighlightTipsPDF",
            { { 58, 100, 384, 163 }, { 58.5, 400, 383, 134 } }, { "DraggingHighlight", "HoldHighlight" } },
        { "showEPUBHighlightCoachMark", &ReaderTips::showEPUBHighlightCoachMark, "HighlightTipsEPUB",
            { { 58, 200, 384, 134 } }, { "MenuHighlight" } },
        { "showEvernoteCoachMark", &ReaderTips::showEvernoteCoachMark, "HighlightTipsEvernote",
            { { 107, 100, 286, 264 }, { 106, 420, 288, 162 } }, { "BindToEvernote", "SyncToEvernote" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        (reader->tips().*c.show)();
        settle();
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(sheet()->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
        ui::ViewController *content = sheet()->viewControllers().first().get();
        EXPECT_EQ(content->view()->frame(), QRectF(0, 0, 500, 600));
        EXPECT_EQ(content->navigationItem()->title(), c.title);
        ASSERT_EQ(content->navigationItem()->leftBarButtonItems().size(), 1);
        EXPECT_EQ(content->navigationItem()->leftBarButtonItems().first()->title(), "Close");
        const QList<ui::View *> views = sheetViews();
        // Pictures and captions alternate: picture i is at 2 * i and its caption at 2 * i + 1, so
        // two pictures give four views. The size is asserted because the loop below indexes
        // without a check.
        ASSERT_EQ(views.size(), 2 * c.pictures.size());
        for (int i = 0; i < c.pictures.size(); ++i) {
            auto *picture = dynamic_cast<ui::ImageView *>(views[2 * i]);
            auto *caption = dynamic_cast<ui::Label *>(views[2 * i + 1]);
            ASSERT_TRUE(picture && caption);
            EXPECT_EQ(picture->frame(), c.pictures[i]);
            EXPECT_GT(picture->animationImages().size(), 1) << "an animated picture";
            EXPECT_EQ(picture->layer()->borderWidth(), 1);
            EXPECT_EQ(picture->autoresizingMask(), 45u);
            EXPECT_EQ(caption->text(), c.captions[i]);
            EXPECT_EQ(caption->frame().x(), picture->frame().x());
            EXPECT_EQ(caption->frame().width(), picture->frame().width());
            EXPECT_LE(caption->frame().bottom(), picture->frame().top()) << "above its picture";
        }
        // The sheet has to be gone before the next row, or sheet() would still answer this one and
        // the next row would be checked against the wrong pictures.
        reader->tips().dismissModalViewController();
        settle();
    }
    // Comparing the whole list checks the order and also that no sheet was reported twice. The
    // immediate PDF form reports the name without the trailing 0.
    EXPECT_EQ(host.calls,
        (QStringList { "showCoachMark showPDFHighlightCoachMark", "showCoachMark showEPUBHighlightCoachMark",
            "showCoachMark showEvernoteCoachMark" }));
}

TEST_F(TipsTest, AShowWaitsForTwoSecondsWithoutATouchAskingEverySecondButTheImmediateOneDoesNot)
{
    // The test above has already shown this sheet when both run in one process, so the count is
    // taken as a starting point and not assumed to be zero.
    const int before = CvCoachTaskManager::sharedInstance().coachMarkShowCount("showPDFHighlightCoachMark");
    services.sinceLastTouch = 0.5;
    reader->tips().showPDFHighlightCoachMark();
    EXPECT_EQ(sheet(), nullptr) << "the user is typing";
    fnd::Clock::advance(1000);
    EXPECT_EQ(sheet(), nullptr) << "asked again after a second: still typing";
    // Just under the limit, while 2.0 below is just enough: the pair fixes the comparison as "at
    // least 2 s".
    services.sinceLastTouch = 1.9;
    fnd::Clock::advance(1000);
    EXPECT_EQ(sheet(), nullptr);
    services.sinceLastTouch = 2.0;
    // The checks fall at 1000, 2000 and 3000 ms. At 2999 ms the touch is already old enough, but
    // nothing has asked yet; the last millisecond brings the third check.
    fnd::Clock::advance(999);
    EXPECT_EQ(sheet(), nullptr) << "not before the next second";
    fnd::Clock::advance(1);
    settle();
    ASSERT_NE(sheet(), nullptr) << "2 s without a touch";
    EXPECT_EQ(
        CvCoachTaskManager::sharedInstance().coachMarkShowCount("showPDFHighlightCoachMark"), before + 1);
    reader->tips().dismissModalViewController();
    settle();

    // A touch this very moment would hold back the waiting form, so a sheet here proves that the
    // immediate form skips the check.
    services.sinceLastTouch = 0;
    reader->tips().showPDFHighlightCoachMark0();
    settle();
    EXPECT_NE(sheet(), nullptr) << "at once, even while the user types";
    EXPECT_EQ(
        CvCoachTaskManager::sharedInstance().coachMarkShowCount("showPDFHighlightCoachMark"), before + 2)
        << "each showing counts once";
    // One call for each of the two showings. The checks that found the user still typing recorded
    // nothing.
    EXPECT_EQ(host.calls.size(), 2);
}

// The last touch is 10 s old throughout, so the render alone holds the sheet back. Three checks
// pass during it, and the first one after it ends lets the sheet through.
TEST_F(TipsTest, ARenderToPdfKeepsTheSheetWaiting)
{
    reader->pdfExport().setSyncmode(true);
    reader->tips().showEvernoteCoachMark();
    fnd::Clock::advance(3000);
    EXPECT_EQ(sheet(), nullptr);
    reader->pdfExport().setSyncmode(false);
    fnd::Clock::advance(1000);
    settle();
    EXPECT_NE(sheet(), nullptr);
}

TEST_F(TipsTest, ClosePostsRefreshStatusBarPosOnceTheSheetIsGone)
{
    int posts = 0;
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kRefreshStatusBarPos, reader.get(), [&posts](const fnd::Notification &) { ++posts; });
    reader->tips().showPDFHighlightCoachMark0();
    settle();
    ASSERT_NE(sheet(), nullptr);
    ui::NavigationItem *item = sheet()->viewControllers().first()->navigationItem();
    // Pressing the real control tests the button's wiring too, which a direct call to
    // dismissModalViewController would pass by.
    auto *close = dynamic_cast<ui::Control *>(item->leftBarButtonItems().first()->view());
    ASSERT_NE(close, nullptr);
    close->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The animation clock stands still until settle, so the dismissal cannot have finished yet and
    // a post counted here would have come too early.
    EXPECT_EQ(posts, 0) << "not before the dismissal finished";
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(posts, 1);
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
}
