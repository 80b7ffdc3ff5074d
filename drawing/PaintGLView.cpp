/*
 * Turns touches into engine strokes and brings them to the screen. The touch handlers pack touches
 * into sample maps for the ccTouches functions, which call the engine, draw a frame at once and
 * keep the display loop going until the stroke ends. Undo, redo, replay and a new image have no
 * touch to do that, so they ask for a burst of frames instead. Retries, replay steps and the
 * loop's late stop are delayed calls on this view. Frames come back from the layer through
 * render(), with the context's start and end arriving the same way.
 */
#include "drawing/PaintGLView.h"

#include "drawing/PaintGLLayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/Touch.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

constexpr int kFrameRetryMs = 100; // setUiImage and clear without a context
constexpr int kStopDelayMs = 3000; // the display loop runs on after the last end
constexpr int kReplayStepMs = 50;

const QString kPos = QStringLiteral("pos");
const QString kForce = QStringLiteral("force");
const QString kTimestamp = QStringLiteral("timestamp");

const QByteArray kSetUiImage = "setUiImage";
const QByteArray kClear = "clear";
const QByteArray kDelayStop = "delayStopDisplayLoop";
const QByteArray kRunDrawActionList = "runDrawActionList";

} // namespace

PaintGLView::PaintGLView(const QRectF &frame)
    : OGLView(frame)
    , m_lineDrawer(std::make_unique<LineDrawer>())
{
    initSelf();
}

PaintGLView::~PaintGLView()
{
    // The pending calls capture `this` and must not fire on a destroyed view.
    fnd::DelayedCalls::cancelAll(this);
    // The engine's GL objects go while the context can still be made current.
    m_layer->releaseContext();
    // Only after the release, which reaches finiContext() through this pointer. The layer is
    // shared and may outlive the view, so it must not keep the pointer.
    m_layer->setGlView(nullptr);
}

void PaintGLView::initSelf()
{
    m_applePencilMode = fnd::UserDefaults::standardUserDefaults().boolForKey(kApplePencilModeKey);
    setUserInteractionEnabled(true);
    m_layer = std::make_shared<PaintGLLayer>(bounds());
    m_layer->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // Set before the layer joins the view tree: a context created while no view is set would never
    // reach initContext().
    m_layer->setGlView(this);
    addSubview(m_layer);
    displayBurst();
    // The mouse pan: made disabled, as the touches themselves carry the mouse.
    m_panG = std::make_shared<ui::PanGestureRecognizer>(
        [this](ui::GestureRecognizer &gesture) { handlePanGesture(gesture); });
    m_panG->setEnabled(false);
    addGestureRecognizer(m_panG);
}

bool PaintGLView::hasContext() const
{
    return m_layer->isContextReady();
}

void PaintGLView::initContext()
{
    // Scale and size go in first, so the engine has them when it sets up its context.
    m_lineDrawer->setScale(m_layer->scale());
    m_lineDrawer->resize(bounds().size());
    m_lineDrawer->initContext();
}

void PaintGLView::finiContext()
{
    m_lineDrawer->finiContext();
}

void PaintGLView::layoutSubviews()
{
    ui::OpenGLView::ContextScope scope(*m_layer);
    m_lineDrawer->resize(bounds().size());
}

void PaintGLView::setupMatrix()
{
    QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
    f->glEnable(GL_BLEND);
    // Blending for premultiplied colours: half-transparent red is (0.5, 0, 0, 0.5) and over white
    // gives (1, 0.5, 0.5). Straight alpha colours would come out too bright.
    f->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    f->glDisable(GL_DEPTH_TEST);
}

void PaintGLView::render()
{
    bind();
    setupMatrix();
    // The engine clears what it redraws; the rest of the picture is the last frame's.
    m_lineDrawer->draw();
    // The engine and the layer count rows from opposite edges, so the rectangle is turned over: in
    // a surface 100 pixels high, y 10 with height 20 becomes y 70. Without a reported change the
    // layer is told nothing.
    if (const std::optional<QRect> changed = m_lineDrawer->takeChangedPixels()) {
        const int height = m_layer->pixelSize().height();
        m_layer->setChangedRect(QRect(
            changed->x(), height - changed->y() - changed->height(), changed->width(), changed->height()));
    }
}

// One frame now, when the context exists.
void PaintGLView::frame()
{
    if (hasContext())
        m_layer->display();
}

void PaintGLView::startDisplayLoop()
{
    m_displayOnQueue = true;
    // Drops the stop left by the previous stroke, which would otherwise halt the loop in the
    // middle of this one.
    fnd::DelayedCalls::cancel(this, kDelayStop, {});
    m_layer->startDisplayLoop();
}

void PaintGLView::endDisplayLoop()
{
    // The flag falls at once though the loop runs on. A later move therefore sees that a stop is
    // pending and restarts the loop, which asking isDisplayLoopRunning() would not reveal.
    m_displayOnQueue = false;
    fnd::DelayedCalls::cancel(this, kDelayStop, {});
    fnd::DelayedCalls::perform(this, kDelayStop, {}, kStopDelayMs, [this] { m_layer->stopDisplayLoop(); });
}

bool PaintGLView::isDisplayLoopRunning() const
{
    return m_layer->isDisplayLoopRunning();
}

// Shows a change that no touch accompanies. During a stroke this also schedules the stop, but the
// next move finds the flag down and starts the loop again.
void PaintGLView::displayBurst()
{
    startDisplayLoop();
    endDisplayLoop();
}

QImage PaintGLView::uiImage()
{
    if (!hasContext())
        return {};
    ui::OpenGLView::ContextScope scope(*m_layer);
    return m_lineDrawer->uiImage();
}

void PaintGLView::setUiImage(const QImage &image)
{
    // The latest image wins: a retry still waiting with an older one would overwrite it. The retry
    // holds its own QImage, so the caller need not keep the image alive.
    fnd::DelayedCalls::cancel(this, kSetUiImage, {});
    if (!hasContext()) {
        fnd::DelayedCalls::perform(
            this, kSetUiImage, {}, kFrameRetryMs, [this, image] { setUiImage(image); });
        return;
    }
    {
        ui::OpenGLView::ContextScope scope(*m_layer);
        m_lineDrawer->draw();
        m_lineDrawer->setUiImage(image);
    }
    displayBurst();
}

void PaintGLView::clear()
{
    // Repeated calls without a context leave a single retry waiting.
    fnd::DelayedCalls::cancel(this, kClear, {});
    if (!hasContext()) {
        fnd::DelayedCalls::perform(this, kClear, {}, kFrameRetryMs, [this] { clear(); });
        return;
    }
    ui::OpenGLView::ContextScope scope(*m_layer);
    m_lineDrawer->clear();
}

void PaintGLView::undo()
{
    if (!hasContext())
        return;
    {
        ui::OpenGLView::ContextScope scope(*m_layer);
        m_lineDrawer->undo();
    }
    displayBurst();
    if (!m_lineDrawer->canUndo())
        m_dirty = false;
}

void PaintGLView::redo()
{
    if (!hasContext())
        return;
    {
        ui::OpenGLView::ContextScope scope(*m_layer);
        m_lineDrawer->redo();
    }
    displayBurst();
    m_dirty = true;
}

void PaintGLView::playDrawActionList(const QVariantList &actions, double timestamp)
{
    if (!hasContext())
        return;
    {
        ui::OpenGLView::ContextScope scope(*m_layer);
        m_lineDrawer->playDrawActionList(actions, timestamp);
    }
    displayBurst();
    // Ends the step chain of an earlier replay, so that two chains never drive the engine
    // together.
    fnd::DelayedCalls::cancel(this, kRunDrawActionList, {});
    fnd::DelayedCalls::perform(this, kRunDrawActionList, {}, kReplayStepMs, [this] { runDrawActionList(); });
}

// One replay step, which schedules the next until the engine reports the end. Each step's burst
// moves the loop's stop 3 s ahead, far more than the 50 ms between steps, so frames keep coming
// throughout. If the context is gone, the chain simply ends.
void PaintGLView::runDrawActionList()
{
    if (!hasContext())
        return;
    bool over;
    {
        ui::OpenGLView::ContextScope scope(*m_layer);
        over = m_lineDrawer->runDrawActionList();
    }
    displayBurst();
    if (over)
        stopPlayDrawActionList();
    else
        fnd::DelayedCalls::perform(
            this, kRunDrawActionList, {}, kReplayStepMs, [this] { runDrawActionList(); });
}

void PaintGLView::stopPlayDrawActionList()
{
    // Cancelled before the context test, so the steps end even when the engine cannot be told.
    fnd::DelayedCalls::cancel(this, kRunDrawActionList, {});
    if (!hasContext())
        return;
    {
        ui::OpenGLView::ContextScope scope(*m_layer);
        m_lineDrawer->stopPlayDrawActionList();
    }
    displayBurst();
}

void PaintGLView::setApplePencilMode(bool on)
{
    m_applePencilMode = on;
    fnd::UserDefaults::standardUserDefaults().setBool(on, kApplePencilModeKey);
}

QVariantMap PaintGLView::sampleOf(const ui::Touch &touch) const
{
    const double force = touch.type() == ui::Touch::Type::Stylus ? touch.force() : 0;
    return { { kPos, touch.locationInView(this) }, { kForce, force }, { kTimestamp, touch.timestamp() } };
}

void PaintGLView::touchesBegan(const ui::TouchSet &touches, ui::Event &event)
{
    // Read again at each touch, since the setting is shared through the user defaults and may have
    // changed since this view was made. A stylus pressing with force turns it on and stores it;
    // mouse and finger report force 0 and leave it alone.
    m_applePencilMode = fnd::UserDefaults::standardUserDefaults().boolForKey(kApplePencilModeKey);
    OGLView::touchesBegan(touches, event);
    if (touches.size() != 1)
        return;
    const QVariantMap sample = sampleOf(*touches.front());
    const double force = sample.value(kForce).toDouble();
    if (force > 0 && !m_applePencilMode)
        setApplePencilMode(true);
    m_ccTouchStarted = false;
    m_touchMoved = false;
    ccTouchesBegan(sample.value(kPos).toPointF(), sample.value(kTimestamp).toDouble(), force);
}

void PaintGLView::ccTouchesBegan(const QPointF &point, double timestamp, double force)
{
    {
        ui::OpenGLView::ContextScope scope(*m_layer);
        m_ccTouchStarted = true;
        m_touchStart = true;
        m_lineDrawer->ccTouchesBegan(point, timestamp, force, bounds());
    }
    frame();
    m_dirty = true;
    startDisplayLoop();
}

void PaintGLView::touchesMoved(const ui::TouchSet &touches, ui::Event &event)
{
    if (touches.size() != 1)
        return;
    const ui::Touch *touch = touches.front();
    QVariantList samples, predicted;
    // One move event can stand for several samples; passing them all in order keeps the curve's
    // detail. The touch itself serves when there are none.
    for (const ui::Touch &t : event.coalescedTouchesForTouch(touch))
        samples.append(sampleOf(t));
    if (samples.isEmpty())
        samples.append(sampleOf(*touch));
    for (const ui::Touch &t : event.predictedTouchesForTouch(touch))
        predicted.append(sampleOf(t));
    m_touchMoved = true;
    ccTouchesMoved(samples, predicted);
}

void PaintGLView::ccTouchesMoved(const QVariantList &samples, const QVariantList &predicted)
{
    {
        ui::OpenGLView::ContextScope scope(*m_layer);
        const QRectF b = bounds();
        for (const QVariant &s : samples) {
            const QVariantMap m = s.toMap();
            m_lineDrawer->ccTouchesMoved(
                m.value(kPos).toPointF(), m.value(kTimestamp).toDouble(), m.value(kForce).toDouble(), b);
        }
        // Predicted samples are guesses at where the touch goes next. They follow the real ones,
        // marked by the last argument, and the eraser gets none.
        if (!m_lineDrawer->eraserMode())
            for (const QVariant &s : predicted) {
                const QVariantMap m = s.toMap();
                m_lineDrawer->ccTouchesMoved(m.value(kPos).toPointF(), m.value(kTimestamp).toDouble(),
                    m.value(kForce).toDouble(), b, 0, true);
            }
    }
    frame();
    m_dirty = true;
    if (!m_displayOnQueue)
        startDisplayLoop();
}

void PaintGLView::touchesEnded(const ui::TouchSet &touches, ui::Event &event)
{
    if (touches.isEmpty())
        return;
    if (!m_touchMoved) {
        // A tap neither draws nor records; its touch-down stays pending until the next one.
        m_touchStart = false;
        m_touchMoved = false;
        endDisplayLoop();
        return;
    }
    m_touchMoved = false;
    QVariantList samples;
    for (const ui::Touch &t : event.coalescedTouchesForTouch(touches.front()))
        samples.append(sampleOf(t));
    if (samples.isEmpty())
        samples.append(sampleOf(*touches.front()));
    if (m_ccTouchStarted)
        ccTouchesEnded(samples);
}

void PaintGLView::ccTouchesEnded(const QVariantList &samples)
{
    {
        ui::OpenGLView::ContextScope scope(*m_layer);
        const QRectF b = bounds();
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const QVariantMap m = samples.at(i).toMap();
            const QPointF p = m.value(kPos).toPointF();
            const double t = m.value(kTimestamp).toDouble(), force = m.value(kForce).toDouble();
            // Only the last sample ends the stroke: of three, two go in as moves and the third as
            // the end.
            if (i + 1 < samples.size())
                m_lineDrawer->ccTouchesMoved(p, t, force, b);
            else
                m_lineDrawer->ccTouchesEnded(p, t, force, b);
        }
    }
    frame();
    m_dirty = true;
    m_touchStart = false;
    endDisplayLoop();
}

void PaintGLView::touchesCancelled(const ui::TouchSet &, ui::Event &)
{
    ccTouchesCancelled();
}

void PaintGLView::ccTouchesCancelled()
{
    // `dirty` stays as it was: strokes finished before the cancel must still be saved.
    m_touchStart = false;
    // The engine gets no end for this stroke; its temporary drawing is dropped instead.
    m_lineDrawer->cancelTempDraw();
    endDisplayLoop();
}

void PaintGLView::handlePanGesture(ui::GestureRecognizer &gesture)
{
    using State = ui::GestureRecognizer::State;
    const QPointF at = gesture.locationInView(this);
    const double now = fnd::Clock::now().toMSecsSinceEpoch() / 1000.0;
    const State state = gesture.state();
    {
        ui::OpenGLView::ContextScope scope(*m_layer);
        // Tested before the number of touches, which may no longer be one when the gesture is
        // over. Without an open stroke there is nothing to end.
        if (state == State::Ended || state == State::Cancelled || state == State::Failed) {
            if (!m_touchStart)
                return;
            m_lineDrawer->ccTouchesEnded(at, now, 0, bounds());
        } else if (gesture.numberOfTouches() != 1) {
            return;
        } else if (state == State::Changed) {
            m_lineDrawer->ccTouchesMoved(at, now, 0, bounds());
        } else if (state == State::Began) {
            // A touch handler may already have put the pen down; the gesture then continues that
            // stroke instead of beginning a second one.
            if (m_touchStart)
                m_lineDrawer->ccTouchesMoved(at, now, 0, bounds());
            else
                m_lineDrawer->ccTouchesBegan(at, now, 0, bounds());
        } else {
            return;
        }
    }
    frame();
    m_dirty = true;
    // `m_touchStart` changes only now, as the branches above still needed its value from before
    // this event.
    if (state == State::Ended || state == State::Cancelled || state == State::Failed) {
        m_touchStart = false;
        endDisplayLoop();
    } else if (state == State::Began) {
        m_touchStart = true;
        startDisplayLoop();
    } else if (!m_displayOnQueue) {
        startDisplayLoop();
    }
}
