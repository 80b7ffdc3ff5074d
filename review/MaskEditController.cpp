/*
 * Lets the user draw, move, resize and delete masks over a picture, and paints a blurred copy of
 * the picture inside them. Masks are records in m_masks, in the picture's own points, and the
 * focused one is a copy in m_focusMask that is found again by equality, so a change to it must
 * update both. Gestures are sorted by where they start: on a handle, on a mask or on free picture.
 * Their handlers change the records and go through setFocus(), which redraws and updates the
 * buttons. New shapes are first drawn in a temporary LassoView and converted when finished.
 */
#include "review/MaskEditController.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/media/BlurredCopy.h"
#include "base/views/FlatUIKit.h"
#include "base/views/LassoView.h"
#include "base/views/PathPoints.h"
#include "base/views/SelectionPanGesture.h"
#include "base/views/UIButtonUIEx.h"
#include "model/AppStoreServices.h"
#include "model/AsyncTaskManager.h"
#include "platform/foundation/MainThread.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/GraphicsContext.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/ToolTip.h"
#include "review/MaskSelView.h"
#include "review/MaskShape.h"

#include <QLineF>
#include <QPainter>

namespace {

const QString kSelLst = QStringLiteral("selLst");

// Falls back to 1 without app services or when they report zero or less, so the clip image in
// drawMasksInContext() always has a usable scale.
double screenScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

// Centre (10, 20) with side 8 gives the square from (6, 16) to (14, 24).
QRectF square(const QPointF &centre, qreal side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

// An empty record stands for "no focused mask" and gives no shape.
std::optional<MaskShape> shapeOf(const QVariantMap &mask)
{
    return mask.isEmpty() ? std::nullopt : MaskShape::fromRecord(mask);
}

QColor darkGray()
{
    return QColor::fromRgbF(1.0 / 3, 1.0 / 3, 1.0 / 3);
}

} // namespace

MaskEditController::MaskEditController() = default;

MaskEditController::~MaskEditController()
{
    // The views and recognisers are shared and may outlive the editor, so their plain delegate
    // pointers back to it are cleared. loadView() makes the scroll view together with the five
    // recognisers, so one check on it covers them all.
    if (m_selView)
        m_selView->setDelegate(nullptr);
    if (m_maskScrollView) {
        m_maskScrollView->setDelegate(nullptr);
        for (const auto &g : { panG, panRegionG, panHighlightG, panScissorG })
            g->setDelegate(nullptr);
        tapG->setDelegate(nullptr);
    }
}

// ---- Views ----------------------------------------------------------------------------------

void MaskEditController::loadView()
{
    using namespace ui;
    // Loading starts from an empty list, so masks given to setMasks() before the view exists are
    // dropped. setImage() loads the view itself; masks set after it are kept.
    m_masks.clear();
    auto root = std::make_shared<View>(QRectF(0, 0, 100, 100));
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    root->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));

    // The frames below are laid out in a provisional 100 by 100 root. The autoresizing masks then
    // stretch the scroll view both ways and keep the tool bar at its height along the bottom.
    m_maskScrollView = std::make_shared<ScrollView>(QRectF(0, 0, 100, 100 - kToolBarHeight));
    m_maskScrollView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_maskScrollView->setDelegate(this);
    m_maskScrollView->setBounces(true);
    m_maskScrollView->setBouncesZoom(true);
    m_maskScrollView->setMinimumZoomScale(0.2);
    m_maskScrollView->setMaximumZoomScale(10);
    root->addSubview(m_maskScrollView);

    m_toolBar = std::make_shared<View>(QRectF(0, 100 - kToolBarHeight, 100, kToolBarHeight));
    m_toolBar->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    m_toolBar->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    root->addSubview(m_toolBar);
    const auto toolButton = [this](qreal x, const char *image, const QString &name,
                                std::function<void()> action) {
        auto button = std::make_shared<Button>(Button::ButtonType::Custom, QRectF(x, 0, 50, kToolBarHeight));
        setSimpleImageForSelect(*button, QString::fromLatin1(image));
        ToolTip::setFor(*button, name);
        button->addTarget([action](Control &, Event *) { action(); }, ControlEventTouchUpInside);
        m_toolBar->addSubview(button);
        return button;
    };
    m_rectMaskBtn = toolButton(0, "recthighlight50", localized("MaskRectangleMode"), [this] { rectMask(); });
    m_lassoMaskBtn = toolButton(50, "lasso50", localized("MaskLassoMode"), [this] { lassoMask(); });
    m_deleteMaskBtn = toolButton(100, "trash50", localized("MaskDelete"), [this] { deleteFocusMask(); });

    m_imageView = std::make_shared<ImageView>(Image());
    m_imageView->setFrame(root->bounds());
    m_imageView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_imageView->setContentMode(ContentMode::ScaleAspectFit);
    m_maskScrollView->addSubview(m_imageView);

    // Builds one single-touch drag recogniser on the scroll view that calls the given member
    // function. The editor is its delegate, so gestureRecognizerShouldBegin() decides which of the
    // four may start.
    const auto pan = [this](void (MaskEditController::*handler)(GestureRecognizer &)) {
        auto g = std::make_shared<SelectionPanGesture>(
            [this, handler](GestureRecognizer &r) { (this->*handler)(r); });
        g->setMaximumNumberOfTouches(1);
        g->setDelegate(this);
        m_maskScrollView->addGestureRecognizer(g);
        return g;
    };
    panG = pan(&MaskEditController::handlePanPressGesture);
    panRegionG = pan(&MaskEditController::handlePanRegionGesture);
    panHighlightG = pan(&MaskEditController::handleLongPressGesture);
    // Both drawing drags start disabled; setMaskMode() below enables the one for the rectangle
    // mode.
    panHighlightG->setEnabled(false);
    panScissorG = pan(&MaskEditController::handleLassoGesture);
    panScissorG->setEnabled(false);
    tapG = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer &r) { handleTapGesture(r); });
    tapG->setNumberOfTapsRequired(1);
    tapG->setDelegate(this);
    m_maskScrollView->addGestureRecognizer(tapG);

    setView(root);
    // Has to come after the recognisers exist, since refreshMaskMode() returns early without them.
    setMaskMode(RectMode);

    m_selView = std::make_shared<MaskSelView>(root->bounds());
    m_selView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_selView->setDelegate(this);
    m_selView->setBackgroundColor(Qt::transparent);
    // The drawing surface lies inside the zoomed image view, so masks scale with the picture and
    // locations taken in the surface are already in picture points.
    m_imageView->addSubview(m_selView);

    // Scrolling waits until the handle drag has failed; otherwise pulling a handle would scroll
    // the picture.
    m_maskScrollView->panGestureRecognizer()->requireGestureRecognizerToFail(panG);
    updateButtons();
}

void MaskEditController::viewDidLoad()
{
    refreshMaskMode();
}

ui::View *MaskEditController::viewForZoomingInScrollView(ui::ScrollView *scrollView)
{
    return scrollView == m_maskScrollView.get() ? m_imageView.get() : nullptr;
}

// Gives 1 before the view is loaded, so the handle areas can divide by it.
qreal MaskEditController::zoomScale() const
{
    return m_maskScrollView ? m_maskScrollView->zoomScale() : 1;
}

void MaskEditController::redraw()
{
    if (m_selView)
        m_selView->setNeedsDisplay();
}

// ---- Picture and masks ------------------------------------------------------------------------

ui::Image MaskEditController::image() const
{
    return m_imageView ? m_imageView->image() : ui::Image();
}

void MaskEditController::setImage(const ui::Image &image)
{
    // Loads the view first, as the image view, scroll view and surface are all used below.
    view();
    const QSizeF size = image.size();
    m_imageView->setImage(image);
    // An empty picture is shown as it is, but there is nothing to fit, and the zoom below divides
    // by its size.
    if (size.isEmpty())
        return;
    // The zoomed view's bounds are the picture's size in points, so the surface over it is too.
    const qreal previous = zoomScale();
    m_imageView->setBounds(QRectF(QPointF(), size));
    // The centre is in content coordinates at the zoom still in force, so the scaled picture
    // starts at the content's origin. A picture of 400 by 200 at zoom 0.5 covers 200 by 100 and
    // gets its centre at (100, 50).
    m_imageView->setCenter(QPointF(size.width() * previous / 2, size.height() * previous / 2));
    m_selView->setFrame(m_imageView->bounds());
    const QSizeF visible = m_maskScrollView->bounds().size();
    // The smaller ratio shows the whole picture: 600 by 800 in a 300 by 200 area gives min(0.5,
    // 0.25) = 0.25.
    const qreal zoom = std::min(visible.width() / size.width(), visible.height() / size.height());
    m_maskScrollView->setContentSize(QSizeF(size.width() * previous, size.height() * previous));
    m_maskScrollView->setShowsHorizontalScrollIndicator(true);
    m_maskScrollView->setShowsVerticalScrollIndicator(true);
    // The ratio is 0 while the scroll view has no width or no height; the previous zoom then
    // stays.
    if (zoom > 0)
        m_maskScrollView->setZoomScale(zoom);
    m_maskScrollView->setContentOffset(QPointF());
    redraw();
    startBlur();
}

// Makes the blurred copy on a background task and redraws when it arrives. Until a first copy
// exists, drawMasksInContext() fills the masks with the page colour.
void MaskEditController::startBlur()
{
    AppStoreServices *services = AppStoreServices::current();
    AsyncTaskManager *tasks = services ? services->asyncTaskManager() : nullptr;
    const ui::Image picture = image();
    if (!tasks || picture.qimage().isNull())
        return;
    // The worker touches only the picture; the editor is reached on the main thread through the
    // guard, and takes the copy only while its view is in a window.
    std::weak_ptr<const int> alive = m_alive;
    MaskEditController *self = this;
    tasks->performBlock([alive, self, picture] {
        QImage blurred = BlurredCopy::make(picture.qimage(), kBlurStrength);
        fnd::MainThread::async([alive, self, blurred = std::move(blurred), scale = picture.scale()] {
            // isViewLoaded() is asked before view(), because view() would load a view just to
            // answer the question.
            if (alive.expired() || !self->isViewLoaded() || !self->view()->window())
                return;
            self->m_blurImage = ui::Image(blurred, scale);
            self->redraw();
        });
    });
}

void MaskEditController::setMasks(const QVariantList &masks)
{
    m_masks = MaskShape::validRecords(masks);
    // The focus survives only if an equal record is in the new list; a mask that was moved or left
    // out loses it.
    if (!m_masks.contains(m_focusMask))
        m_focusMask.clear();
    redraw();
    updateButtons();
}

// Searches from the end because later masks are drawn over earlier ones. Where two overlap, the
// one added last is found. An empty map means that no mask is hit.
QVariantMap MaskEditController::getFocusMask(const QPointF &point) const
{
    for (qsizetype i = m_masks.size() - 1; i >= 0; --i) {
        const auto shape = MaskShape::fromRecord(m_masks[i]);
        if (shape && shape->hits(point))
            return m_masks[i].toMap();
    }
    return {};
}

// The touch area of the handle above a focused rectangle's top-left corner; a lasso has no
// handles. Only the margin is divided by the zoom, which keeps it the same size on screen: at zoom
// 0.5 it is twice as many picture points, at zoom 2 half as many.
std::optional<QRectF> MaskEditController::startHandle() const
{
    const auto shape = shapeOf(m_focusMask);
    if (!shape || shape->isLasso())
        return std::nullopt;
    const qreal grow = kHandleMargin / zoomScale();
    const QRectF r = shape->rect;
    return square(QPointF(r.x(), r.y() - kHandleOffset), kHandleSide).adjusted(-grow, -grow, grow, grow);
}

// The counterpart of startHandle(), below the bottom-right corner.
std::optional<QRectF> MaskEditController::endHandle() const
{
    const auto shape = shapeOf(m_focusMask);
    if (!shape || shape->isLasso())
        return std::nullopt;
    const qreal grow = kHandleMargin / zoomScale();
    const QRectF r = shape->rect;
    return square(QPointF(r.right(), r.bottom() + kHandleOffset), kHandleSide)
        .adjusted(-grow, -grow, grow, grow);
}

bool MaskEditController::onHandle(const QPointF &point) const
{
    const auto start = startHandle(), end = endHandle();
    return (start && start->contains(point)) || (end && end->contains(point));
}

// Takes a record that is in m_masks, or an empty map for no focus. It does not check this itself.
void MaskEditController::setFocus(const QVariantMap &mask)
{
    m_focusMask = mask;
    redraw();
    updateButtons();
}

// Changes the list entry and the focus together. Were only one of them changed, the next indexOf()
// would not find the focus and a drag would stop after its first step. Of two equal records the
// first is replaced.
void MaskEditController::replaceFocus(const QVariantMap &mask)
{
    const qsizetype at = m_masks.indexOf(m_focusMask);
    if (m_focusMask.isEmpty() || at < 0)
        return;
    m_masks[at] = mask;
    setFocus(mask);
}

void MaskEditController::deleteFocusMask()
{
    // An empty focus is turned into -1 without a search, so it ends like a record that is no
    // longer listed.
    const qsizetype at = m_focusMask.isEmpty() ? -1 : m_masks.indexOf(m_focusMask);
    if (at < 0)
        return;
    m_masks.removeAt(at);
    setFocus({});
}

// ---- Modes and buttons ------------------------------------------------------------------------

void MaskEditController::setMaskMode(int mode)
{
    m_maskMode = mode;
    refreshMaskMode();
}

void MaskEditController::rectMask()
{
    // setMaskMode() switches the recognisers only, so the selected look of the buttons is updated
    // separately.
    setMaskMode(RectMode);
    updateButtons();
}

void MaskEditController::lassoMask()
{
    setMaskMode(LassoMode);
    updateButtons();
}

void MaskEditController::refreshMaskMode()
{
    // Before loadView() there are no recognisers; the mode is only stored and loadView() sets its
    // own.
    if (!panHighlightG)
        return;
    panHighlightG->setEnabled(m_maskMode == RectMode);
    panScissorG->setEnabled(m_maskMode == LassoMode);
    // A one-finger drag on free picture is meant to draw, so scrolling also waits for the drawing
    // drag of the current mode to fail.
    m_maskScrollView->panGestureRecognizer()->requireGestureRecognizerToFail(
        m_maskMode == RectMode ? panHighlightG : panScissorG);
}

void MaskEditController::updateButtons()
{
    if (!m_rectMaskBtn)
        return;
    m_rectMaskBtn->setSelected(m_maskMode == RectMode);
    m_lassoMaskBtn->setSelected(m_maskMode == LassoMode);
    m_deleteMaskBtn->setEnabled(!m_focusMask.isEmpty());
}

// ---- Drawing ----------------------------------------------------------------------------------

void MaskEditController::drawSelLayer(MaskSelView *, QPainter &context, const QRectF &)
{
    drawMasksInContext(context, m_blurImage, true);
}

// Works in three steps: paint the masks white on black, show the blurred picture through that
// image, then stroke the outlines on top. Without `editing` the outlines are dark gray and no mask
// is shown as focused.
void MaskEditController::drawMasksInContext(QPainter &context, const ui::Image &blurImage, bool editing) const
{
    const QRectF bounds = m_selView ? m_selView->bounds() : QRectF();
    if (bounds.isEmpty())
        return;
    // White where a mask is: the blurred picture shows exactly inside their union.
    QImage clip;
    {
        ui::GraphicsContext::ImageContext clipContext(bounds.size(), true, screenScale());
        QPainter &p = clipContext.painter();
        p.fillRect(QRectF(QPointF(), bounds.size()), Qt::black);
        // Type 0 fills without stroking. Overlapping masks just paint white over white, so their
        // common area is not cut out.
        for (const QVariant &mask : m_masks)
            drawSelList(
                p, mask.toMap().value(kSelLst).toList(), Qt::transparent, Qt::white, 0, false, false, false);
        clip = clipContext.image();
    }
    context.save();
    ui::GraphicsContext::drawClippedToMask(context, bounds, clip, [&](QPainter &p) {
        // Without a blurred copy the masks are filled with the page colour, so the picture under
        // them is still covered.
        if (blurImage.qimage().isNull())
            p.fillRect(bounds, toQColor(InterfaceTheme::defaultBookPageColor()));
        else
            p.drawImage(bounds, blurImage.qimage());
    });
    context.restore();

    const QColor pen = editing ? toQColor(InterfaceTheme::defaultTintColor()) : darkGray();
    for (const QVariant &mask : m_masks) {
        // The focus is compared by content, as it is a copy of the record and not an index.
        const bool focus = editing && !m_focusMask.isEmpty() && mask.toMap() == m_focusMask;
        drawSelList(context, mask.toMap().value(kSelLst).toList(), pen, Qt::transparent, focus ? 2 : 1, false,
            focus, false);
    }
}

// Draws the pieces of one mask. Type 0 only fills, type 1 adds a thin dashed outline and type 2
// the thick one of the focused mask.
void MaskEditController::drawSelList(QPainter &context, const QVariantList &pieces, const QColor &penColor,
    const QColor &fillColor, int type, bool, bool drawStartEnd, bool)
{
    QList<MaskShape> shapes;
    bool anyPath = false;
    for (const QVariant &piece : pieces) {
        // Each piece is wrapped as a record of its own so that MaskShape can read it; a piece it
        // cannot read is left out.
        if (auto shape = MaskShape::fromRecord(QVariantMap { { kSelLst, QVariantList { piece } } })) {
            anyPath = anyPath || shape->isLasso();
            shapes << *shape;
        }
    }
    // Returns before the painter state is saved, and before first() and last() below, which need
    // at least one shape.
    if (shapes.isEmpty())
        return;
    context.save();
    context.setRenderHint(QPainter::Antialiasing);
    // A single lasso piece is enough to leave the handles out, in line with startHandle() and
    // endHandle(), which give none for a lasso.
    if (drawStartEnd && !anyPath) {
        // The handles: a line from each corner out to a dot, with a small shadow under them.
        const QRectF first = shapes.first().rect, last = shapes.last().rect;
        const QColor line = QColor::fromRgbF(0.2, 0.2, 1.0);
        const QColor dot(20, 111, 225);
        // For a rectangle from (50, 100) to (150, 200) and no offset, one line runs from (50, 90)
        // to (50, 120) with its dot at (50, 90), and the other from (150, 210) to (150, 180) with
        // its dot at (150, 210).
        const auto handles = [&](const QPointF &offset, const QColor &lineColour, const QColor &dotColour) {
            context.setPen(QPen(lineColour, 1.5));
            context.drawLine(
                QPointF(first.x(), first.y() - 10) + offset, QPointF(first.x(), first.y() + 20) + offset);
            context.drawLine(QPointF(last.right(), last.bottom() + 10) + offset,
                QPointF(last.right(), last.bottom() - 20) + offset);
            context.setPen(Qt::NoPen);
            context.setBrush(dotColour);
            context.drawEllipse(square(QPointF(first.x(), first.y() - 10) + offset, kHandleSide));
            context.drawEllipse(square(QPointF(last.right(), last.bottom() + 10) + offset, kHandleSide));
        };
        // The shadow, shifted by (1, 2), goes first so that the coloured handles cover most of it.
        handles(QPointF(1, 2), QColor(0, 0, 0, 85), QColor(0, 0, 0, 85));
        handles(QPointF(), line, dot);
    }
    for (const MaskShape &shape : shapes) {
        const QPainterPath outline = shape.outline();
        context.fillPath(outline, fillColor);
        if (type == 0)
            continue;
        QPen pen(penColor, type == 2 ? 5 : 2);
        // Qt counts dash lengths in pen widths. The thick pen gives 6/5 × 5 = 6 points on and 6
        // off, the thin one 3/2 × 2 = 3 on and 3 off.
        pen.setDashPattern(type == 2 ? QList<qreal> { 6.0 / 5, 6.0 / 5 } : QList<qreal> { 3.0 / 2, 3.0 / 2 });
        context.strokePath(outline, pen);
    }
    context.restore();
}

// ---- Gestures ---------------------------------------------------------------------------------

bool MaskEditController::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    // Drags are judged where they went down (a pan begins only after some movement).
    QPointF at = recognizer->locationInView(m_selView.get());
    // A tap keeps its current location; only the drags know where they went down.
    if (auto *pan = dynamic_cast<SelectionPanGesture *>(recognizer))
        at = pan->panStartInView(m_selView.get());
    // Handles are tested before masks because they reach outside their rectangle. A drag on one
    // would otherwise count as free picture and draw a new mask.
    const bool handle = onHandle(at);
    if (recognizer == panG.get()) {
        const bool drawing = (m_maskMode == RectMode ? panHighlightG : panScissorG)->state()
            == ui::GestureRecognizer::State::Began;
        return handle && !drawing;
    }
    // On a handle the other recognisers are refused, the tap included, so tapping a handle does
    // not drop the focus.
    if (handle)
        return false;
    // Moving needs a mask under the start and drawing needs none, so one drag cannot begin both.
    const bool onMask = !getFocusMask(at).isEmpty();
    if (recognizer == panRegionG.get())
        return onMask;
    if (recognizer == panHighlightG.get() || recognizer == panScissorG.get())
        return !onMask;
    return true;
}

// Lays a drawing view over the whole editor, outside the zoomed picture, so its points are in view
// coordinates until endLasso() converts them. It takes no touches itself, which leaves them to the
// recognisers beneath. Callers use it only while m_lassoView is null, since it replaces that
// pointer without removing an earlier view.
LassoView &MaskEditController::makeLassoView()
{
    m_lassoView = std::make_shared<LassoView>(view()->bounds());
    m_lassoView->setUserInteractionEnabled(false);
    view()->addSubview(m_lassoView);
    return *m_lassoView;
}

void MaskEditController::handleTapGesture(ui::GestureRecognizer &g)
{
    if (g.state() != ui::GestureRecognizer::State::Ended)
        return;
    // While a lasso is under way a tap belongs to it and leaves the focus alone. It closes the
    // lasso when it lands near the start and there are at least three points; with two points, a
    // tap on the start just adds a third.
    if (m_maskMode == LassoMode && m_lassoView && m_lassoView->pointCount() >= 1) {
        const QPointF at = g.locationInView(m_lassoView.get());
        if (QLineF(at, m_lassoView->startPoint()).length() < LassoView::kCloseRadius
            && m_lassoView->pointCount() >= 3)
            endLasso();
        else
            m_lassoView->appendScribble(at);
        return;
    }
    const QVariantMap hit = getFocusMask(g.locationInView(m_selView.get()));
    if (!hit.isEmpty()) {
        setFocus(hit);
        return;
    }
    // A tap on free picture drops the focus, and in lasso mode the same tap also sets the first
    // point of a new lasso.
    if (!m_focusMask.isEmpty())
        setFocus({});
    if (m_maskMode == LassoMode && !m_lassoView) {
        LassoView &lasso = makeLassoView();
        lasso.beginScribble(g.locationInView(&lasso));
    }
}

// Runs for panHighlightG, the drag that draws rectangles.
void MaskEditController::handleLongPressGesture(ui::GestureRecognizer &g)
{
    handleDrawingGesture(g, true);
}

void MaskEditController::handleLassoGesture(ui::GestureRecognizer &g)
{
    handleDrawingGesture(g, false);
}

// Shared by both drawing drags: `rectangle` chooses between stretching a rectangle and adding
// points to a lasso.
void MaskEditController::handleDrawingGesture(ui::GestureRecognizer &g, bool rectangle)
{
    using State = ui::GestureRecognizer::State;
    switch (g.state()) {
    case State::Began: {
        // Starts where the pointer went down, not where the drag was recognised, so the first
        // stretch is not lost.
        const QPointF start = static_cast<SelectionPanGesture &>(g).panStartInView(view());
        // A lasso may already be there from earlier taps; the drag then continues it, with its
        // start converted to the lasso view's coordinates.
        if (m_lassoView) {
            const QPointF inLasso = view()->convertPointTo(start, m_lassoView.get());
            rectangle ? m_lassoView->endRect(inLasso) : m_lassoView->appendScribble(inLasso);
        } else {
            // The new lasso view fills the editor's bounds, so `start` can be used in it
            // unconverted.
            LassoView &lasso = makeLassoView();
            rectangle ? lasso.startRect(start) : lasso.beginScribble(start);
        }
        break;
    }
    case State::Changed:
        if (m_lassoView) {
            const QPointF at = g.locationInView(m_lassoView.get());
            rectangle ? m_lassoView->endRect(at) : m_lassoView->appendScribble(at);
        }
        break;
    case State::Ended:
        endLasso();
        break;
    // An interrupted drag discards the whole unfinished shape, including points set by taps before
    // it.
    case State::Cancelled:
    case State::Failed:
        cancelLasso();
        break;
    case State::Possible:
        break;
    }
}

void MaskEditController::endLasso()
{
    if (!m_lassoView)
        return;
    // Moving the pointer out clears m_lassoView, so the next tap or drag starts a new shape, while
    // the local copy keeps the view alive for the conversions below.
    const std::shared_ptr<LassoView> lasso = std::move(m_lassoView);
    if (!lasso->isRect())
        lasso->endScribble();
    const QPainterPath path = lasso->path();
    MaskShape shape;
    // Converting to the surface takes out zoom and scrolling: at zoom 0.5 a drag 100 points wide
    // on screen becomes a mask 200 picture points wide.
    shape.rect = lasso->convertRectTo(path.boundingRect(), m_selView.get());
    // A rectangle leaves the path empty; a lasso stores its points as well as their bounding
    // rectangle.
    if (!lasso->isRect()) {
        for (const QPointF &p : pathPoints(path))
            shape.path << lasso->convertPointTo(p, m_selView.get());
        // A lasso closed where it began is still a lasso, of one point.
        if (shape.path.isEmpty())
            shape.path << lasso->convertPointTo(lasso->startPoint(), m_selView.get());
    }
    const QVariantMap mask = shape.toRecord();
    // Appended last, the new mask lies on top and is the first that getFocusMask() finds.
    m_masks << mask;
    setFocus(mask);
    // Removed only now, because the conversions above need the view in the same hierarchy as the
    // surface.
    lasso->removeFromSuperview();
}

void MaskEditController::cancelLasso()
{
    if (!m_lassoView)
        return;
    m_lassoView->clearScribble();
    m_lassoView->removeFromSuperview();
    m_lassoView.reset();
}

// Moves the mask under the drag step by step, each time by the distance since the last call.
// Pressed at (100, 100), recognised at (108, 100) and then at (120, 100), the mask moves by 8 and
// then 12, 20 in all.
void MaskEditController::handlePanRegionGesture(ui::GestureRecognizer &g)
{
    using State = ui::GestureRecognizer::State;
    const QPointF at = g.locationInView(m_selView.get());
    if (g.state() == State::Began) {
        panStartPoint = static_cast<SelectionPanGesture &>(g).panStartInView(m_selView.get());
        const QVariantMap hit = getFocusMask(panStartPoint);
        if (!hit.isEmpty())
            setFocus(hit);
        // A pan begins some points away from where it went down: that stretch moves the mask too,
        // so it stays under the pointer.
    }
    if (g.state() != State::Began && g.state() != State::Changed)
        return;
    // If the focused mask has left the list during the drag, nothing moves.
    if (const auto shape = shapeOf(m_focusMask); shape && m_masks.contains(m_focusMask))
        replaceFocus(shape->translated(at - panStartPoint).toRecord());
    panStartPoint = at;
}

// Resizes the focused rectangle by a handle. dragStart is the corner that moves and dragEnd the
// opposite one, which stays put, whichever handle was taken.
void MaskEditController::handlePanPressGesture(ui::GestureRecognizer &g)
{
    using State = ui::GestureRecognizer::State;
    const QPointF at = g.locationInView(m_selView.get());
    if (g.state() == State::Began) {
        panStartPoint = static_cast<SelectionPanGesture &>(g).panStartInView(m_selView.get());
        const auto shape = shapeOf(m_focusMask);
        if (shape && !shape->isLasso()) {
            const QRectF r = shape->rect;
            if (const auto start = startHandle(); start && start->contains(panStartPoint)) {
                dragStart = r.topLeft();
                dragEnd = r.bottomRight();
            }
            // Checked second, so where both handle areas overlap on a small rectangle the
            // bottom-right corner is the one that moves.
            if (const auto end = endHandle(); end && end->contains(panStartPoint)) {
                dragEnd = r.topLeft();
                dragStart = r.bottomRight();
            }
        }
    }
    if (g.state() != State::Began && g.state() != State::Changed)
        return;
    // The corner follows the pointer's movement, not its position, because the handle sits away
    // from the corner, which would otherwise jump on the first step.
    dragStart += at - panStartPoint;
    panStartPoint = at;
    if (!m_focusMask.isEmpty() && m_masks.contains(m_focusMask)) {
        // Sorting the coordinates lets a corner be dragged past the other. With the fixed corner
        // at (60, 40) and the moving one at (80, 10), the rectangle runs from (60, 10) to (80, 40)
        // and its size stays positive.
        const QPointF topLeft(std::min(dragStart.x(), dragEnd.x()), std::min(dragStart.y(), dragEnd.y()));
        const QPointF bottomRight(std::max(dragStart.x(), dragEnd.x()), std::max(dragStart.y(), dragEnd.y()));
        replaceFocus(MaskShape { QRectF(topLeft, bottomRight), {} }.toRecord());
    }
}
