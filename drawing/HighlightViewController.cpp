/*
 * Connects one reader's pages to a drawing view: it forwards touches, switches tools, loads the
 * page paints into the layer and cuts the drawing back into them. While m_delayLoadImageNote is
 * set, touches collect in m_tempTouches; loadImageFromNote sets the picture first and then lets
 * endDelayLoading feed them in. Widths and colours live in the user defaults, and a notification
 * carries changes between controllers. Saving moves the drawing view's dirty flag into m_dirty.
 * Recorded sketches are converted between layer points and page-relative form through the host.
 */
#include "drawing/HighlightViewController.h"

#include "drawing/DrawAction.h"
#include "drawing/DrawingHost.h"
#include "drawing/PagePaints.h"
#include "drawing/PageSketches.h"
#include "drawing/PaintEditViewController.h"
#include "drawing/PaintGLLayer.h"
#include "drawing/PaintGLView.h"
#include "drawing/PenSettings.h"
#include "drawing/SketchReplay.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Event.h"
#include "platform/uikit/Touch.h"

#include <cmath>

namespace {

const QByteArray kLoadImageFromNote = QByteArrayLiteral("loadImageFromNote");
constexpr int kLoadDelayMs = 50;

// The tools' widths and colours when nothing (readable) is stored.
constexpr double kPenWidth = 3;
constexpr double kBrushWidth = 24;
constexpr double kEraserWidth = 30;
constexpr double kStartWidth = 5;
const QColor kPenColor = Qt::black;
const QColor kBrushColor = QColor::fromRgbF(0.5f, 0.5f, 0.f, 0.5f);

// The keys of one buffered sample. endDelayLoading hands the sample lists to the drawing view
// unchanged, so these names must match what it reads.
const QString kPos = QStringLiteral("pos");
const QString kForce = QStringLiteral("force");
const QString kTimestamp = QStringLiteral("timestamp");

// The layer over the pages: transparent, takes no touches itself, and keeps the drawing view at
// its own size.
class DrawingLayer : public ui::View
{
public:
    void setContent(ui::View *content)
    {
        m_content = content;
        fit();
    }

protected:
    void boundsSizeChanged(const QSizeF &) override { fit(); }
    void layoutSubviews() override { fit(); }

private:
    void fit()
    {
        // Both layout hooks end up here, so an unchanged frame is not set again.
        if (m_content && m_content->frame() != bounds())
            m_content->setFrame(bounds());
    }
    // Not owned, and null until setContent() runs; fit() does nothing before that.
    ui::View *m_content = nullptr;
};

using PenSettings::storedColor;
using PenSettings::storedWidth;

} // namespace

HighlightViewController::HighlightViewController()
    : m_paintController(std::make_shared<PaintEditViewController>())
{
    // Set-up: the settings observer, the drawing view at the layer's size, its first tools.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, notif::kAnnotationLineSettingChanged, nullptr, [this](const fnd::Notification &n) {
            // The controller that made the change has already applied the value to its own drawing
            // view, so it skips its own post.
            if (n.sender() != this)
                settingChangedElsewhere();
        });
    auto layer = std::make_shared<DrawingLayer>();
    layer->setOpaque(false);
    m_view = layer;
    m_view->addSubview(m_paintController->sharedView());
    layer->setContent(&paintView());
    PaintGLView &paint = paintView();
    paint.setEraserMode(false);
    // Holds only until a tool is chosen or a width is set; penMode(), for example, replaces 5 by
    // the stored pen width, or by 3.
    paint.setLineWidth(kStartWidth);
    paint.setEraserWidth(kEraserWidth);
    paint.setBrushColor(storedColor(kPainterColorKey).value_or(kPenColor));
    // Built after m_view, which it takes by reference. The callback lets it stop the drawing
    // view's half of the replay as well.
    m_replay = std::make_unique<SketchReplay>(*m_view, this, [this] { stopPlayDrawActionList(); });
}

HighlightViewController::~HighlightViewController()
{
    // The replay is stopped while the drawing view still exists. The delayed load and the observer
    // both capture this, so they must be removed before the object goes.
    stopPlayDrawActionList();
    fnd::DelayedCalls::cancelAll(this);
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

PaintGLView &HighlightViewController::paintView() const
{
    return m_paintController->paintView();
}

PaintFrame HighlightViewController::paintFrame() const
{
    // With no live reader the frame is built from a null PDF handle, still at the drawing view's
    // scale.
    const std::shared_ptr<DrawingHost> host = m_host.lock();
    return PaintFrame::ofPdf(host ? host->pdfHandle() : nullptr, paintView().glLayer().scale());
}

// ---- Tools ----------------------------------------------------------------------------------------

void HighlightViewController::applySetting(bool brush)
{
    PaintGLView &paint = paintView();
    paint.setBrushColor(
        storedColor(brush ? kBrushColorKey : kPainterColorKey).value_or(brush ? kBrushColor : kPenColor));
    paint.setLineWidth(
        storedWidth(brush ? kBrushWidthKey : kPainterWidthKey).value_or(brush ? kBrushWidth : kPenWidth));
}

void HighlightViewController::penMode()
{
    applySetting(false);
    paintView().setEraserMode(false);
    paintView().setInvarWidth(false);
    paintView().setStraightMode(false);
}

void HighlightViewController::straightMode()
{
    // The straight line shares the pen's stored colour and width; only the straight flag differs.
    applySetting(false);
    paintView().setEraserMode(false);
    paintView().setInvarWidth(false);
    paintView().setStraightMode(true);
}

void HighlightViewController::brushMode()
{
    applySetting(true);
    paintView().setEraserMode(false);
    paintView().setInvarWidth(true);
    paintView().setStraightMode(false);
}

void HighlightViewController::eraserMode()
{
    // Neither the line settings nor invarWidth change, so the controller still knows whether the
    // pen or the brush was in use before.
    paintView().setEraserMode(true);
    paintView().setStraightMode(false);
}

QString HighlightViewController::drawMode() const
{
    // The eraser is tested first because eraserMode() leaves invarWidth as it was: going from
    // brush to eraser would otherwise answer "brushMode".
    if (paintView().eraserMode())
        return QStringLiteral("eraserMode");
    return paintView().invarWidth() ? QStringLiteral("brushMode") : QStringLiteral("penMode");
}

double HighlightViewController::lineWidth() const
{
    return paintView().lineWidth();
}

QColor HighlightViewController::lineColor() const
{
    return paintView().brushColor();
}

void HighlightViewController::setLineWidth(double width)
{
    paintView().setLineWidth(width);
    // invarWidth picks the key, so a straight line stores under the pen's, and a width set while
    // erasing goes to the tool used before the eraser.
    storeAndTell(paintView().invarWidth() ? kBrushWidthKey : kPainterWidthKey, float(width));
}

void HighlightViewController::setLineColor(const QColor &color)
{
    paintView().setBrushColor(color);
    // Stored as text; opaque black becomes "0 0 0 1".
    storeAndTell(
        paintView().invarWidth() ? kBrushColorKey : kPainterColorKey, DrawAction::colorString(color));
}

void HighlightViewController::storeAndTell(const QString &key, const QVariant &value)
{
    fnd::UserDefaults::standardUserDefaults().setObject(value, key);
    // Posting with this as sender is what lets the observer set up in the constructor recognise
    // its own change.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kAnnotationLineSettingChanged, static_cast<const void *>(this));
}

// Writes straight to the drawing view. Going through setLineWidth or setLineColor would store and
// post again, and open controllers would keep answering one another. A value that is missing or
// unreadable leaves the current one, unlike applySetting, which falls back to a default.
void HighlightViewController::settingChangedElsewhere()
{
    const bool brush = paintView().invarWidth();
    if (const std::optional<QColor> color = storedColor(brush ? kBrushColorKey : kPainterColorKey))
        paintView().setBrushColor(*color);
    if (const std::optional<double> width = storedWidth(brush ? kBrushWidthKey : kPainterWidthKey))
        paintView().setLineWidth(*width);
}

void HighlightViewController::undo()
{
    paintView().undo();
}

void HighlightViewController::redo()
{
    paintView().redo();
}

bool HighlightViewController::canUndo() const
{
    return paintView().canUndo();
}

bool HighlightViewController::canRedo() const
{
    return paintView().canRedo();
}

// ---- Touches --------------------------------------------------------------------------------------

QVariantMap HighlightViewController::sampleOf(const ui::Touch &touch) const
{
    // Only a stylus reports its force; other touches are recorded with 0.
    const double force = touch.type() == ui::Touch::Type::Stylus ? touch.force() : 0;
    return { { kPos, touch.locationInView(&paintView()) }, { kForce, force },
        { kTimestamp, touch.timestamp() } };
}

QVariantList HighlightViewController::samplesOf(const ui::TouchSet &touches, ui::Event &event) const
{
    QVariantList samples;
    if (touches.isEmpty())
        return samples;
    // One drawing follows one touch, so just the first of the set is sampled.
    const ui::Touch *touch = touches.front();
    for (const ui::Touch &t : event.coalescedTouchesForTouch(touch))
        samples.append(sampleOf(t));
    // With no coalesced samples the touch itself stands in, so a non-empty set gives at least one
    // sample.
    if (samples.isEmpty())
        samples.append(sampleOf(*touch));
    return samples;
}

// While a voice comment records, stroke times count in seconds of the recording.
void HighlightViewController::alignTimeBase(const ui::TouchSet &touches)
{
    const std::shared_ptr<DrawingHost> host = m_host.lock();
    if (!host || touches.isEmpty())
        return;
    // The offset maps event time to recording time: 12 s into the recording, a touch stamped 500
    // gives -488, and a sample stamped 501.5 then counts as 13.5. With no recorder open the
    // previous offset stays.
    if (const std::optional<double> recorded = host->recordTimeStamp())
        paintView().setTimestampAdjust(*recorded - touches.front()->timestamp());
}

void HighlightViewController::ccTouchesBegan(const ui::TouchSet &touches, ui::Event &event)
{
    // Done for buffered strokes too: their samples keep the raw event time, while the offset is
    // held by the drawing view.
    alignTimeBase(touches);
    if (!m_delayLoadImageNote) {
        paintView().touchesBegan(touches, event);
        return;
    }
    // A single sample is enough, because the drawing view's ccTouchesBegan takes one position,
    // time and force.
    if (!touches.isEmpty())
        m_tempTouches.append({ BufferedTouch::Phase::Began, { sampleOf(*touches.front()) } });
}

void HighlightViewController::ccTouchesMoved(const ui::TouchSet &touches, ui::Event &event)
{
    if (!m_delayLoadImageNote)
        paintView().touchesMoved(touches, event);
    else if (!touches.isEmpty())
        m_tempTouches.append({ BufferedTouch::Phase::Moved, samplesOf(touches, event) });
}

void HighlightViewController::ccTouchesEnded(const ui::TouchSet &touches, ui::Event &event)
{
    if (!m_delayLoadImageNote)
        paintView().touchesEnded(touches, event);
    else if (!touches.isEmpty())
        m_tempTouches.append({ BufferedTouch::Phase::Ended, samplesOf(touches, event) });
}

void HighlightViewController::ccTouchesCancelled(const ui::TouchSet &touches, ui::Event &event)
{
    // Unlike the other phases, a cancel is buffered even when the touch set is empty: it needs no
    // sample, and losing it would leave the replayed stroke open.
    if (!m_delayLoadImageNote)
        paintView().touchesCancelled(touches, event);
    else
        m_tempTouches.append({ BufferedTouch::Phase::Cancelled, {} });
}

void HighlightViewController::endDelayLoading()
{
    if (!m_delayLoadImageNote)
        return;
    PaintGLView &paint = paintView();
    // The records go directly to the drawing view in arrival order. Sent through this class's own
    // touch methods, they would be appended to the buffer again, since the flag is still set.
    for (const BufferedTouch &record : std::as_const(m_tempTouches)) {
        switch (record.phase) {
        case BufferedTouch::Phase::Began: {
            const QVariantMap first = record.samples.value(0).toMap();
            paint.ccTouchesBegan(first.value(kPos).toPointF(), first.value(kTimestamp).toDouble(),
                first.value(kForce).toDouble());
            break;
        }
        case BufferedTouch::Phase::Moved:
            paint.ccTouchesMoved(record.samples);
            break;
        case BufferedTouch::Phase::Ended:
            paint.ccTouchesEnded(record.samples);
            break;
        case BufferedTouch::Phase::Cancelled:
            paint.ccTouchesCancelled();
            break;
        }
    }
    m_tempTouches.clear();
    // Cleared last, after the buffer is empty, so later touches go directly to the drawing view
    // and follow the buffered ones.
    m_delayLoadImageNote = false;
}

// ---- Page paints ----------------------------------------------------------------------------------

void HighlightViewController::delayLoadImageFromNote()
{
    // Set at once, not when the load runs, so touches during the 50 ms wait are buffered as well.
    m_delayLoadImageNote = true;
    // Cancelling first merges quick requests: calls at 0 and 30 ms lead to one load, at about 80
    // ms.
    fnd::DelayedCalls::cancel(this, kLoadImageFromNote, {});
    fnd::DelayedCalls::perform(this, kLoadImageFromNote, {}, kLoadDelayMs, [this] { loadImageFromNote(); });
}

void HighlightViewController::loadImageFromNote()
{
    PaintGLView &paint = paintView();
    // The order matters: the context has to exist before a picture is set, and the picture has to
    // be in place before endDelayLoading() draws the buffered strokes over it.
    startContext();
    if (m_objects.isEmpty())
        paint.clear();
    else
        paint.setUiImage(PagePaints::composeLayer(m_objects, m_view->bounds().size(), paintFrame()));
    endDelayLoading();
}

// The drawing view's context starts with its first frame: a base image or a replay needs it now.
void HighlightViewController::startContext()
{
    if (!paintView().hasContext())
        paintView().glLayer().display();
}

bool HighlightViewController::isDirty() const
{
    // m_dirty covers strokes already saved into the page paints, the drawing view's flag those not
    // saved yet.
    return m_dirty || paintView().dirty();
}

QList<HighlightObject> HighlightViewController::fetchPaintNotes(bool *changed)
{
    // Strokes saved by an earlier call still report a change, although saveToPaintNote() then
    // returns without cutting anything.
    if (isDirty()) {
        if (changed)
            *changed = true;
        saveToPaintNote();
    }
    return m_objects;
}

void HighlightViewController::saveToPaintNote()
{
    PaintGLView &paint = paintView();
    if (!paint.dirty())
        return;
    const QImage image = paint.uiImage();
    if (!image.isNull())
        PagePaints::cutIntoPages(image, m_view->bounds().size(), m_objects, paintFrame());
    // Clearing the flag keeps the same strokes from being cut again on the next fetch; m_dirty
    // goes on remembering that something was drawn.
    paint.setDirty(false);
    m_dirty = true;
}

// ---- Recorded sketches ----------------------------------------------------------------------------

QVariantList HighlightViewController::drawActionList() const
{
    const std::shared_ptr<DrawingHost> host = m_host.lock();
    return host ? PageSketches::toPageRelative(paintView().drawActionList(), *host, *m_view) : QVariantList();
}

void HighlightViewController::cacheDrawActionList()
{
    // The conversion uses the host's page layout at the time of the call, so this has to run
    // before the pages move.
    m_cachedActionList = drawActionList();
}

QVariantList HighlightViewController::playDrawActionList(
    const QVariantList &actions, double timestamp, const std::weak_ptr<DrawingHost> &reader)
{
    const std::shared_ptr<DrawingHost> host = reader.lock();
    // The drawing view needs layer points, while m_replay receives the original page-relative
    // actions together with the reader. If the reader has gone, an empty list is played and
    // answered.
    const QVariantList converted = host ? PageSketches::toLayer(actions, *host, *m_view) : QVariantList();
    startContext();
    paintView().playDrawActionList(converted, timestamp);
    m_replay->start(actions, timestamp, reader);
    return converted;
}

void HighlightViewController::stopPlayDrawActionList()
{
    // Also reached from the destructor and through the callback given to m_replay, so it can run
    // when no replay is going on.
    m_replay->stop();
    paintView().stopPlayDrawActionList();
}
