#pragma once
// A window with a scroll view on the manual animation clock, a delegate that writes down what it
// hears, and scripted drags, wheel bursts and pinches, for the scroll view's behaviour tables.
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/Window.h"
#include "support/QtPrinters.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace scrolltest {

// Writes each call as "name" (or "name:<scroll view tag>" when asked to name the sender); did
// scroll and did zoom are only counted, they come on every frame.
class Recorder : public ui::ScrollViewDelegate
{
public:
    QStringList calls;
    int scrolls = 0, zooms = 0;
    bool nameSender = false;
    ui::View *zoomView = nullptr;
    std::optional<QPointF> retarget; // answer to will-end-dragging
    QPointF endVelocity;

    void note(ui::ScrollView *s, const QString &name)
    {
        calls << (nameSender ? name + QLatin1Char(':') + QString::number(s->tag()) : name);
    }
    void scrollViewDidScroll(ui::ScrollView *) override { ++scrolls; }
    void scrollViewDidZoom(ui::ScrollView *) override { ++zooms; }
    void scrollViewWillBeginDragging(ui::ScrollView *s) override { note(s, "willBeginDragging"); }
    void scrollViewWillEndDragging(ui::ScrollView *s, const QPointF &v, QPointF *target) override
    {
        endVelocity = v;
        if (retarget)
            *target = *retarget;
        note(s, "willEndDragging");
    }
    void scrollViewDidEndDragging(ui::ScrollView *s, bool decelerate) override
    {
        note(s, decelerate ? "didEndDragging(YES)" : "didEndDragging(NO)");
    }
    void scrollViewWillBeginDecelerating(ui::ScrollView *s) override { note(s, "willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ui::ScrollView *s) override { note(s, "didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView *s) override
    {
        note(s, "didEndScrollingAnimation");
    }
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override { return zoomView; }
    void scrollViewWillBeginZooming(ui::ScrollView *s, ui::View *) override { note(s, "willBeginZooming"); }
    void scrollViewDidEndZooming(ui::ScrollView *s, ui::View *, qreal scale) override
    {
        note(s, QStringLiteral("didEndZooming(%1)").arg(scale, 0, 'f', 2));
    }
};

struct Stage
{
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(QRectF(0, 0, 800, 600));
    std::shared_ptr<ui::ScrollView> scroll = std::make_shared<ui::ScrollView>(QRectF(0, 0, 500, 400));
    Recorder delegate;
    double time = 100;

    explicit Stage(QSizeF content = QSizeF(5000, 5000))
    {
        ui::AnimationClock::shared().setManual(true);
        ui::AnimationClock::shared().advanceTo(time);
        window->addSubview(scroll);
        scroll->setContentSize(content);
        scroll->setDelegate(&delegate);
    }
    ~Stage()
    {
        scroll->setDelegate(nullptr);
        // Let every animation of this stage run out before the next stage starts.
        settle();
    }
    void advance(double dt)
    {
        time += dt;
        ui::AnimationClock::shared().advanceTo(time);
    }
    // Runs the clock in 16 ms frames.
    void settle(double seconds = 5)
    {
        for (double t = 0; t < seconds; t += 0.016)
            advance(0.016);
    }
    // A finger from `from` moving by `by` in `steps` equal moves of `stepTime` each, then held
    // still for `hold` seconds and lifted (lifted at once when hold is 0).
    void drag(QPointF from, QPointF by, int steps, double stepTime, double hold = 0)
    {
        advance(0.05);
        const int id = window->beginTouch(from, time);
        for (int i = 1; i <= steps; ++i) {
            advance(stepTime);
            window->moveTouch(id, from + by * (qreal(i) / steps), time);
        }
        if (hold > 0)
            advance(hold);
        window->endTouch(id, from + by, time);
    }
    // Wheel events of `delta` every `gap` seconds; answers whether the last was consumed.
    bool wheel(QPointF at, QPointF delta, int count, double gap = 0.02,
        ui::Event::ScrollPhase phase = ui::Event::ScrollPhase::None, ui::KeyModifierFlags flags = 0)
    {
        bool used = false;
        for (int i = 0; i < count; ++i) {
            advance(gap);
            used = window->sendScrollWheel(at, delta, true, time, flags, phase);
        }
        return used;
    }
};

} // namespace scrolltest
