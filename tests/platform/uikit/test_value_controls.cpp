// Value controls driven by touches and by the manual clock: slider, switch, progress bar, level
// meter and badge.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/LevelMeter.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/Switch.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/uikit/Window.h"

#include <QImage>
#include <gtest/gtest.h>
#include <vector>

using namespace ui;

namespace {

class ValueControls : public testing::Test
{
public:
    void SetUp() override
    {
        // The clock is shared by the whole process, so each test takes it over and starts from the
        // same time, 50.
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().setTime(50);
    }
    // Counts from the start of the test, not from the previous call: at(0.5) and then at(0.6) move
    // the clock by 0.1. Calls within a test therefore need rising times.
    void at(double t) { AnimationClock::shared().advanceTo(50 + t); }
};

// A red thumb image of a given side, to tell states apart by pixels.
Image solid(const QColor &color, int side)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(color);
    return Image(img);
}

} // namespace

// A slider 0..100 over a 200 x 31 frame at (50, 100) in the window; the 28-point thumb's centre
// runs from x 64 (value 0) to x 236 (value 100).
TEST_F(ValueControls, SliderTable)
{
    // The value is (x - 64) / 172 * 100 for the thumb's centre, so x 150 gives 86 / 172 = 50. A
    // grab at x 74 is 10 points off the centre, so lifting at 160 leaves the centre at 150 and
    // again gives 50. The grab at y 92 starts 8 points above the frame.
    struct Case
    {
        const char *why;
        bool continuous;
        QPointF down;
        std::vector<QPointF> moves; // the last one is also where the touch lifts
        float valueAfter;
        int valueEvents;
    };
    const QPointF thumb(64, 115.5);
    const Case cases[] = {
        { "continuous: an event per change", true, thumb, { { 150, 115 }, { 236, 115 } }, 100, 2 },
        { "end-only: one event when the touch lifts", false, thumb, { { 150, 115 }, { 236, 115 } }, 100, 1 },
        { "end-only: back where it began sends nothing", false, thumb, { { 150, 115 }, { 64, 115 } }, 0, 0 },
        { "dragged past the end clamps at the maximum", true, thumb, { { 400, 115 } }, 100, 1 },
        { "the track away from the thumb does not grab", true, { 200, 115.5 }, { { 236, 115 } }, 0, 0 },
        { "the wide hit area grabs above the bounds", true, { 64, 92 }, { { 150, 92 } }, 50, 1 },
        { "the grab keeps the finger's offset on the thumb", true, { 74, 115.5 }, { { 160, 115 } }, 50, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto window = std::make_shared<Window>(QRectF(0, 0, 600, 400));
        auto slider = std::make_shared<Slider>(QRectF(50, 100, 200, 31));
        slider->setMaximumValue(100);
        slider->setContinuous(c.continuous);
        window->addSubview(slider);
        int events = 0;
        slider->addTarget([&](Control &, Event *) { ++events; }, ControlEventValueChanged);
        const int id = window->beginTouch(c.down, 1);
        double t = 1;
        for (const QPointF &p : c.moves)
            window->moveTouch(id, p, t += 0.02);
        // Lifts exactly where the last move ended, so the release adds no change of its own and a
        // continuous slider's count stays at one per move. back() needs at least one move in each
        // case.
        window->endTouch(id, c.moves.back(), t + 0.02);
        EXPECT_NEAR(slider->value(), c.valueAfter, 0.01);
        EXPECT_EQ(events, c.valueEvents);
    }
}

TEST_F(ValueControls, SliderThumbImageFollowsTheState)
{
    auto window = std::make_shared<Window>(QRectF(0, 0, 300, 100));
    auto slider = std::make_shared<Slider>(QRectF(0, 0, 200, 40));
    window->addSubview(slider);
    slider->setThumbImage(solid(Qt::red, 20), ControlStateNormal);
    slider->setThumbImage(solid(Qt::blue, 20), ControlStateHighlighted);
    slider->setValue(0.5);
    // Renders afresh on each call, so it shows the state of that moment. At value 0.5 the thumb's
    // centre is the middle of the 200 x 40 slider, (100, 20), which is also where the touch lands.
    auto thumbPixel = [&] {
        const QImage img = ViewRenderer().renderToImage(*slider);
        return img.pixelColor(100, 20);
    };
    EXPECT_EQ(thumbPixel(), QColor(Qt::red));
    const int id = window->beginTouch({ 100, 20 }, 1);
    EXPECT_EQ(thumbPixel(), QColor(Qt::blue)) << "pressed: the highlighted image";
    window->endTouch(id, { 100, 20 }, 1.1);
    EXPECT_EQ(thumbPixel(), QColor(Qt::red));
    // No maximum is set in this test, so the default of 1 applies.
    slider->setValue(7);
    EXPECT_EQ(slider->value(), 1) << "code clamps to the maximum";
}

TEST_F(ValueControls, SwitchTable)
{
    // The switch covers x 10 to 90, with its middle at 50. A drag from 25 to 85 ends on the on
    // side, while one from 25 to 35 stays on the off side. A tap toggles wherever the switch
    // stood.
    struct Case
    {
        const char *why;
        bool startOn;
        QPointF down;
        std::vector<QPointF> moves; // the last one is also where the touch lifts (down when none)
        bool onAfter;
        int valueEvents;
    };
    // The switch lies at (10, 10), 80 x 30.
    const Case cases[] = {
        { "a tap turns it on", false, { 50, 25 }, {}, true, 1 },
        { "a tap turns it off", true, { 50, 25 }, {}, false, 1 },
        { "a drag across to the on side", false, { 25, 25 }, { { 45, 25 }, { 85, 25 } }, true, 1 },
        { "a drag that stays on the off side changes nothing", false, { 25, 25 }, { { 35, 25 } }, false, 0 },
        { "a drag back to where it was changes nothing", true, { 75, 25 }, { { 30, 25 }, { 80, 25 } }, true,
            0 },
        { "lifted far outside: no toggle", false, { 50, 25 }, { { 50, 300 } }, false, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto window = std::make_shared<Window>(QRectF(0, 0, 600, 400));
        auto sw = std::make_shared<Switch>(QRectF(10, 10, 0, 0));
        EXPECT_EQ(sw->bounds().size(), QSizeF(80, 30)) << "the flat switch's own size";
        window->addSubview(sw);
        // Set before the target is added, so the starting state cannot count as an event.
        sw->setOn(c.startOn);
        int events = 0;
        sw->addTarget([&](Control &, Event *) { ++events; }, ControlEventValueChanged);
        const int id = window->beginTouch(c.down, 1);
        double t = 1;
        for (const QPointF &p : c.moves)
            window->moveTouch(id, p, t += 0.02);
        // A tap has no moves, and back() on an empty vector is undefined, so it lifts where it
        // went down.
        window->endTouch(id, c.moves.empty() ? c.down : c.moves.back(), t + 0.02);
        // Steps on from the current time because the clock keeps running from case to case; at(1)
        // would give the same moment each time and leave later knobs unsettled.
        AnimationClock::shared().advanceTo(AnimationClock::shared().now() + 1); // the knob settles
        EXPECT_EQ(sw->isOn(), c.onAfter);
        EXPECT_EQ(sw->knobPosition(), c.onAfter ? 1 : 0);
        EXPECT_EQ(events, c.valueEvents);
    }
}

TEST_F(ValueControls, SwitchTextSitsOnTheFreeSide)
{
    auto sw = std::make_shared<Switch>();
    SwitchStyle style = sw->style();
    style.onText = QColor(Qt::black);
    style.textFontSize = 20;
    sw->setStyle(style);
    // Two full-block characters fill their cells, so the sampled point falls on solid text and not
    // in a gap between strokes.
    sw->setOnText(QString(QChar(0x2588)) + QChar(0x2588));
    sw->setOn(true);
    const QImage on = ViewRenderer().renderToImage(*sw);
    EXPECT_EQ(on.pixelColor(25, 15), QColor(Qt::black)) << "the text left of the knob";
    sw->setOn(false);
    const QImage off = ViewRenderer().renderToImage(*sw);
    EXPECT_NE(off.pixelColor(25, 15), QColor(Qt::black)) << "off: no off text, and the knob is here";
}

TEST_F(ValueControls, AnimatedProgressMovesOnTheClock)
{
    auto bar = std::make_shared<ProgressView>(QRectF(0, 0, 100, 2));
    bar->setProgress(0.2f);
    bar->setProgress(2.0f, true);
    EXPECT_EQ(bar->progress(), 1) << "clamped";
    EXPECT_NEAR(bar->shownProgress(), 0.2, 1e-6) << "the fill starts where it was";
    // Half of the duration gives half of the way: 0.2 + (1 - 0.2) / 2 = 0.6. The target is the
    // clamped 1, not the 2.0 passed in.
    at(bar->style().animationDuration / 2);
    EXPECT_NEAR(bar->shownProgress(), 0.6, 1e-6);
    at(1);
    EXPECT_NEAR(bar->shownProgress(), 1, 1e-6);
}

TEST_F(ValueControls, LevelMeterPeakHoldsThenFalls)
{
    auto meter = std::make_shared<LevelMeter>(QRectF(0, 0, 300, 40));
    LevelMeterStyle style;
    style.pollInterval = 0.1;
    style.peakHold = 0.5;
    style.peakFallRate = 1.0;
    meter->setStyle(style);
    float input = 0.9f;
    int polls = 0;
    // The source is called within setSource, so the 0.9 is read at time 0 and the peak's hold
    // starts there.
    meter->setSource([&] {
        ++polls;
        return input;
    });
    EXPECT_EQ(polls, 1) << "read at once when connected";
    input = 0.1f;
    struct Step
    {
        const char *why;
        double t;
        float level, peak;
    };
    // The hold runs from the peak at time 0 to 0.5, after which the peak falls by 1.0 a second. At
    // 1.0 it has fallen for 0.5 s, so 0.9 - 0.5 = 0.4. At 2.0 it would be at -0.6, but it stops at
    // the level of 0.1.
    const Step steps[] = {
        { "too soon for the next reading", 0.05, 0.9f, 0.9f },
        { "a lower reading: the peak holds", 0.1, 0.1f, 0.9f },
        { "still held at the end of the hold", 0.5, 0.1f, 0.9f },
        { "falls for the 0.1 s past the hold", 0.6, 0.1f, 0.8f },
        { "keeps falling", 1.0, 0.1f, 0.4f },
        { "never below the level", 2.0, 0.1f, 0.1f },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        at(s.t);
        EXPECT_NEAR(meter->level(), s.level, 1e-4);
        EXPECT_NEAR(meter->peakLevel(), s.peak, 1e-4);
    }
    input = 3.0f;
    at(2.1);
    EXPECT_EQ(meter->level(), 1) << "clamped";
    // An empty source stops the polling and clears both readings. It also lets go of the lambda,
    // which refers to locals that are destroyed before the meter.
    meter->setSource({});
    const int before = polls;
    at(3);
    EXPECT_EQ(polls, before) << "disconnected: no more polling";
    EXPECT_EQ(meter->level(), 0);
    EXPECT_EQ(meter->peakLevel(), 0);
}

TEST_F(ValueControls, BadgeFrameShineAndScale)
{
    BadgeView plain;
    plain.setText("7");
    BadgeView styled;
    BadgeViewStyle style;
    style.framed = true;
    style.frame = QColor(Qt::blue);
    style.inset = QColor(Qt::green);
    style.shining = true;
    style.scale = 2;
    styled.setStyle(style);
    styled.setText("7");
    EXPECT_GT(styled.bounds().height(), 1.8 * plain.bounds().height()) << "the scale grows the badge";
    const QImage img = ViewRenderer().renderToImage(styled);
    // The frame width grows with the scale, so the points sampled below are worked out from the
    // scaled width to land inside the frame.
    const int midX = img.width() / 2, frame = int(style.frameWidth * style.scale);
    EXPECT_EQ(img.pixelColor(midX, 1), QColor(Qt::blue)) << "the frame rings the badge";
    EXPECT_EQ(img.pixelColor(midX, img.height() - frame - 4), QColor(Qt::green))
        << "the inset colour inside the frame, unshone in the lower half";
    // Qt::green has no red in it, so red at this point has to come from the shine laid over the
    // inset.
    EXPECT_GT(img.pixelColor(midX, frame + 3).red(), 60) << "the shine lightens the upper half";
}
