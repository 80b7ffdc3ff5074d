// The progress display's modes, dimmed ground, pass-through touches, frame and was-hidden call.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Puts the shared animation clock under manual control at time 30 before each test, so animations
// move only when a test advances it and no test depends on where the one before left the time.
class Hud : public testing::Test
{
public:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().setTime(30);
    }
};

// Each channel, alpha included, may differ by 3 to absorb rounding in blending: a red of 100
// matches 103 but not 104.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3
        && std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 3;
}

} // namespace

TEST_F(Hud, BarModeFillsFromTheLeft)
{
    auto host = std::make_shared<View>(QRectF(0, 0, 300, 300));
    auto hud = ProgressHud::showHUDAddedTo(host.get(), false);
    hud->setMode(ProgressHud::Mode::DeterminateHorizontalBar);
    hud->setProgress(0.5);
    hud->layoutIfNeeded();
    const QImage img = ViewRenderer().renderToImage(*hud);
    // The bar is 120 wide, centred at x 150: its inner part runs from about 94 to 206.
    const int y = int(hud->boxRect().center().y());
    // Half of the inner 112 points ends at x 150, so 120 and 180 lie 30 to either side, clear of
    // the fill's edge. The points serve directly as pixel positions.
    EXPECT_TRUE(near(img.pixelColor(120, y), hud->style().foreground)) << "filled left of half";
    EXPECT_FALSE(near(img.pixelColor(180, y), hud->style().foreground)) << "empty right of half";
}

TEST_F(Hud, CustomViewTakesTheIndicatorsPlace)
{
    auto host = std::make_shared<View>(QRectF(0, 0, 300, 300));
    auto hud = ProgressHud::showHUDAddedTo(host.get(), false);
    auto picture = std::make_shared<View>(QRectF(0, 0, 60, 40));
    hud->setCustomView(picture);
    hud->setMode(ProgressHud::Mode::CustomView);
    hud->setLabelText("Saved");
    hud->layoutIfNeeded();
    EXPECT_EQ(picture->superview(), hud.get());
    EXPECT_EQ(picture->frame().size(), QSizeF(60, 40));
    EXPECT_EQ(picture->frame().center().x(), hud->boxRect().center().x());
    EXPECT_GT(picture->frame().top(), hud->boxRect().top());
    EXPECT_LT(picture->frame().bottom(), hud->boxRect().bottom());
    const qreal withPicture = hud->boxRect().height();
    // An empty view of zero size (a message without image) leaves the texts alone in the box.
    hud->setCustomView(std::make_shared<View>());
    // The mode is already CustomView, so the new view has to take over with setCustomView and a
    // layout, without a second setMode.
    hud->layoutIfNeeded();
    EXPECT_EQ(picture->superview(), nullptr);
    EXPECT_LT(hud->boxRect().height(), withPicture);
    EXPECT_LT(hud->boxRect().height(), ProgressHud::kMinimumBoxSide) << "no indicator, no minimum height";
}

TEST_F(Hud, GroundFrameAndTouches)
{
    struct Case
    {
        const char *why;
        bool interaction;
        QPointF point;
        bool hudTakesIt;
    };
    const Case cases[] = {
        { "inside its frame it takes the touch", true, { 200, 150 }, true },
        { "with interaction off touches pass through", false, { 200, 150 }, false },
        { "outside its frame the view below gets it", true, { 20, 20 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The display becomes a child of below, which fills the window, so a touch it refuses must
        // fall back to its superview and not come out as null.
        auto window = std::make_shared<Window>(QRectF(0, 0, 400, 300));
        auto below = std::make_shared<View>(window->bounds());
        window->addSubview(below);
        auto hud = ProgressHud::showHUDAddedTo(below.get(), false);
        // The frame spans 100 to 300 across and 50 to 250 down. Its middle, (200, 150), is both
        // the touch point of the first two cases and the expected centre of the box.
        hud->setFrame(QRectF(100, 50, 200, 200));
        hud->setUserInteractionEnabled(c.interaction);
        View *hit = window->hitTest(c.point, nullptr);
        EXPECT_EQ(hit == hud.get(), c.hudTakesIt);
        if (!c.hudTakesIt) {
            EXPECT_EQ(hit, below.get());
        }
        EXPECT_EQ(hud->convertRectTo(hud->boxRect(), nullptr).center(), QPointF(200, 150))
            << "the box in the middle of its frame";
    }
    auto host = std::make_shared<View>(QRectF(0, 0, 300, 300));
    auto hud = ProgressHud::showHUDAddedTo(host.get(), false);
    hud->setDimsBackground(true);
    // The display is rendered without its host, so the pixel is compared with the dim colour's own
    // alpha. The corner is far from the centred box.
    EXPECT_TRUE(near(ViewRenderer().renderToImage(*hud).pixelColor(5, 5), hud->style().dim))
        << "dimmed ground";
}

TEST_F(Hud, WasHiddenRunsOnceAfterItLeft)
{
    for (bool animated : { false, true }) {
        SCOPED_TRACE(animated ? "faded" : "at once");
        auto host = std::make_shared<View>(QRectF(0, 0, 300, 300));
        auto hud = ProgressHud::showHUDAddedTo(host.get(), false);
        int calls = 0;
        bool removedFirst = false;
        hud->setWasHiddenHandler([&](ProgressHud &h) {
            ++calls;
            // Noted inside the call, since a check after hide() could not tell which of the two
            // came first.
            removedFirst = h.superview() == nullptr;
        });
        hud->hide(animated);
        EXPECT_EQ(calls, animated ? 0 : 1);
        // The clock is not reset between rounds: the first goes from 30 to 31, the second from 31
        // to 32. The step completes the fade, and after an immediate hide it shows that no second
        // call follows.
        AnimationClock::shared().advanceTo(AnimationClock::shared().now() + 1);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(removedFirst);
    }
}

TEST_F(Hud, PaintsAboveNativeWidgetsWhileItLives)
{
    auto host = std::make_shared<View>(QRectF(0, 0, 300, 300));
    ProgressHud *raw = nullptr;
    {
        auto hud = ProgressHud::showHUDAddedTo(host.get(), false);
        raw = hud.get();
        EXPECT_TRUE(View::viewsPaintingAboveNativeWidgets().contains(raw))
            << "a web view below cannot hide it";
        // Takes the display off host, which outlives the block. Afterwards raw serves only as an
        // address to look up and must not be dereferenced.
        hud->hide(false);
    }
    EXPECT_FALSE(View::viewsPaintingAboveNativeWidgets().contains(raw)) << "gone with the display";
}
