// The pen through the host widget: stylus touches with a pen's force range, sub-pixel places and
// times in seconds, and tablet samples between two frames handed on as one coalesced move.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/Touch.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <gtest/gtest.h>
#include <memory>

using namespace ui;

namespace {

// Sends mouse, tablet and direct touches through a HostWidget and records what a view inside it
// receives. The probe turns a touch callback into one record holding the phase, type, force,
// place, time and coalesced samples, and the tests read these records in order. Time comes from
// the shared manual clock, counted from 40 seconds. Setting the time stamps the input, while
// advancing it runs a frame, which hands on the waiting moves.
struct Seen
{
    QString phase;
    Touch::Type type;
    qreal force;
    qreal maximumForce;
    QPointF location;
    double time;
    QList<Touch> coalesced;
};

struct PenProbe : View
{
    using View::View;
    QList<Seen> seen;
    // Keeps just the first touch of the set, enough for one pen or one mouse. The values are read
    // during the callback and the coalesced touches are stored as a list of Touch values, so the
    // tests can look at them afterwards.
    void note(const QString &phase, const TouchSet &touches, Event &event)
    {
        const Touch *t = touches.first();
        seen.append({ phase, t->type(), t->force(), t->maximumPossibleForce(), t->locationInView(this),
            t->timestamp(), event.coalescedTouchesForTouch(t) });
    }
    void touchesBegan(const TouchSet &t, Event &e) override { note("began", t, e); }
    void touchesMoved(const TouchSet &t, Event &e) override { note("moved", t, e); }
    void touchesEnded(const TouchSet &t, Event &e) override { note("ended", t, e); }
};

// The application owns the devices, so they go before it does.
const QPointingDevice *penDevice(QPointingDevice::PointerType end)
{
    // Made on the first call and reused after that, so a press, its moves and its release name the
    // same device. The application must exist by then, since it becomes the parent. The device
    // reports one point and three buttons.
    static const QPointingDevice *tip = new QPointingDevice(QStringLiteral("pen"), 7001,
        QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3, QString(),
        QPointingDeviceUniqueId(), qApp);
    static const QPointingDevice *eraser = new QPointingDevice(QStringLiteral("eraser"), 7002,
        QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3, QString(),
        QPointingDeviceUniqueId(), qApp);
    // Any pointer type other than Eraser gets the tip.
    return end == QPointingDevice::PointerType::Eraser ? eraser : tip;
}

void sendTablet(
    HostWidget &host, QEvent::Type type, const QPointingDevice *device, QPointF at, qreal pressure)
{
    // A release reports no buttons held, while a press or a move reports the left one, as Qt does
    // for a real pen.
    const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    // The global place is simply the local one again. Tilt, rotation and height stay 0.
    QTabletEvent event(
        type, device, at, at, pressure, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton, buttons);
    QApplication::sendEvent(&host, &event);
}

class PenInputTest : public testing::Test
{
public:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true);
        AnimationClock::shared().setTime(40);
        host.resize(300, 200);
        host.window()->addSubview(probe);
    }
    // Sets the time without running a frame, so moves sent afterwards get this time and go on
    // waiting.
    void at(double t) { AnimationClock::shared().setTime(40 + t); }
    // Runs the frame due at this time, which delivers the waiting moves.
    void frame(double t) { AnimationClock::shared().advanceTo(40 + t); }

    HostWidget host;
    // The offset of (10, 10) makes host and view coordinates differ, so a missing conversion shows
    // up. The points the tests send all lie inside this rectangle.
    std::shared_ptr<PenProbe> probe = std::make_shared<PenProbe>(QRectF(10, 10, 280, 180));
};

} // namespace

TEST_F(PenInputTest, EachInputGivesItsTypeForcePlaceAndTime)
{
    struct Case
    {
        const char *why;
        // The way to put the touch down; the rest of the loop is the same for the four cases.
        std::function<void(HostWidget &)> press;
        Touch::Type type;
        qreal force;
        qreal maximumForce;
    };
    const QPointF where(60.25, 70.75);
    // Pen force is pressure times 4.17: 0.5 gives 2.085 and 0.25 gives 1.0425. The mouse and the
    // plain touch have force 1 of 1.
    const Case cases[] = {
        { "the mouse is a direct touch with its fixed force",
            [&](HostWidget &h) {
                QMouseEvent e(
                    QEvent::MouseButtonPress, where, where, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&h, &e);
            },
            Touch::Type::Direct, 1, 1 },
        { "the pen tip at half pressure has half a pen's force",
            [&](HostWidget &h) {
                sendTablet(h, QEvent::TabletPress, penDevice(QPointingDevice::PointerType::Pen), where, 0.5);
            },
            Touch::Type::Stylus, 2.085, 4.17 },
        { "the eraser end is a stylus touch too",
            [&](HostWidget &h) {
                sendTablet(
                    h, QEvent::TabletPress, penDevice(QPointingDevice::PointerType::Eraser), where, 0.25);
            },
            Touch::Type::Stylus, 1.0425, 4.17 },
        { "without a tablet a touch is a direct one",
            [&](HostWidget &h) { h.window()->beginTouch(where, AnimationClock::shared().now()); },
            Touch::Type::Direct, 1, 1 },
    };
    double t = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Drops what lifting the previous touch recorded, so the count below is about this press
        // alone.
        probe->seen.clear();
        t += 1;
        // A new second for each case, so a stale time cannot pass: the first press is at 41.125,
        // the second at 42.125. The fraction 0.125 is exact in binary.
        at(t + 0.125);
        c.press(host);
        ASSERT_EQ(probe->seen.size(), 1);
        const Seen &s = probe->seen.first();
        EXPECT_EQ(s.type, c.type);
        EXPECT_NEAR(s.force, c.force, 1e-9);
        EXPECT_NEAR(s.maximumForce, c.maximumForce, 1e-9);
        // The probe starts at (10, 10), so (60.25, 70.75) in the host is (50.25, 60.75) here, with
        // the fractions kept.
        EXPECT_EQ(s.location, QPointF(50.25, 60.75)) << "sub-pixel, in the view's coordinates";
        EXPECT_DOUBLE_EQ(s.time, 40 + t + 0.125) << "seconds";
        // Lift whichever went down.
        sendTablet(host, QEvent::TabletRelease, penDevice(QPointingDevice::PointerType::Pen), where, 0);
        QMouseEvent up(
            QEvent::MouseButtonRelease, where, where, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&host, &up);
        // The touch begun straight on the window has no device event to end it, so whatever is
        // still down is cancelled before the next case.
        host.window()->cancelAllTouches(AnimationClock::shared().now());
    }
}

TEST_F(PenInputTest, SamplesBetweenTwoFramesArriveAsOneMoveCoalescedInOrder)
{
    const QPointingDevice *pen = penDevice(QPointingDevice::PointerType::Pen);
    at(0);
    sendTablet(host, QEvent::TabletPress, pen, QPointF(20, 20), 0.1);
    // The three times fall before the first frame at 1/60 s, about 0.0167, so the samples share
    // one move.
    const struct
    {
        QPointF at;
        qreal pressure;
        double time;
    } samples[]
        = { { { 21.5, 20.25 }, 0.2, 0.004 }, { { 23, 21 }, 0.4, 0.008 }, { { 24.75, 22.5 }, 0.8, 0.012 } };
    for (const auto &s : samples) {
        at(s.time);
        sendTablet(host, QEvent::TabletMove, pen, s.at, s.pressure);
    }
    // The one record is the press.
    EXPECT_EQ(probe->seen.size(), 1) << "moves wait for the frame";
    frame(1.0 / 60);
    ASSERT_EQ(probe->seen.size(), 2);
    // A reference into the list of records: a later callback may move its storage, so it is used
    // before the next event is sent.
    const Seen &move = probe->seen.last();
    EXPECT_EQ(move.phase, "moved");
    // (24.75, 22.5) less the probe's offset of (10, 10).
    EXPECT_EQ(move.location, QPointF(14.75, 12.5)) << "the move stands where the last sample is";
    EXPECT_NEAR(move.force, 0.8 * 4.17, 1e-9);
    ASSERT_EQ(move.coalesced.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Touch &c = move.coalesced[i];
        EXPECT_EQ(c.locationInView(probe.get()), samples[i].at - QPointF(10, 10));
        EXPECT_NEAR(c.force(), samples[i].pressure * 4.17, 1e-9);
        // Each sample keeps the time it was sent at, not that of the frame that delivered it.
        EXPECT_DOUBLE_EQ(c.timestamp(), 40 + samples[i].time);
        EXPECT_EQ(c.type(), Touch::Type::Stylus);
    }
    // Inside the coalesced list, the previous place is that of the sample before: (21.5, 20.25)
    // becomes (11.5, 10.25).
    EXPECT_EQ(move.coalesced[1].previousLocationInView(probe.get()), samples[0].at - QPointF(10, 10));
    // A fresh event has no predictions, and asking with a null touch gives an empty list.
    EXPECT_TRUE(Event(Event::Type::Touches).predictedTouchesForTouch(nullptr).isEmpty());

    frame(2.0 / 60);
    EXPECT_EQ(probe->seen.size(), 2) << "no samples, no move";
    // Later than the frame at 2/60 s, about 0.033, so the clock does not run backwards.
    at(0.04);
    sendTablet(host, QEvent::TabletMove, pen, QPointF(30, 30), 0.5);
    sendTablet(host, QEvent::TabletRelease, pen, QPointF(30, 30), 0);
    // Began and moved from before, plus the waiting move and the end. No frame runs in between, so
    // the release itself must push the move out.
    ASSERT_EQ(probe->seen.size(), 4) << "a release hands on the waiting sample first";
    EXPECT_EQ(probe->seen[2].phase, "moved");
    EXPECT_EQ(probe->seen[2].location, QPointF(20, 20));
    EXPECT_EQ(probe->seen[3].phase, "ended");
}
