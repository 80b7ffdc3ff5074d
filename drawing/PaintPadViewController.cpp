/*
 * Builds the drawing pad and turns button touches into settings of one drawing view, storing
 * colour and width choices as they are made. The pad works either on a free canvas, which starts
 * from the given picture and is cropped when fetched, or over a PDF page, where m_pdf takes over
 * opening, pinching and the result. Note, paint and host are kept here and also passed to m_pdf,
 * so they may be set before or after it exists. Tool methods set the drawing view's flags first,
 * then the colour, then the selected button. While the pad is visible, a repeating check refreshes
 * the history and stylus buttons.
 */
#include "drawing/PaintPadViewController.h"

#include "base/AppServices.h"
#include "base/RgbaColorForms.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "drawing/PaintEditViewController.h"
#include "drawing/PaintGLView.h"
#include "drawing/PaintPadCrop.h"
#include "drawing/PaintPadPdfMode.h"
#include "drawing/PenSettings.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/Autoresizing.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/ToolTip.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

// The key shared by queueing and cancelling, which keeps at most one check pending.
const QByteArray kCheckUndoRedo = QByteArrayLiteral("checkUndoRedo");
constexpr qreal kButtonSide = 44;
constexpr qreal kButtonsViewX = 316;
// Positions inside the choice group. Colour buttons start at 10 in steps of 44, so three of them
// end where the picker begins (10 + 3 * 44 = 142), and the widths follow 44 further on at 186.
constexpr qreal kPickerX = 142;
constexpr qreal kFirstWidthX = 186;

QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

// Falls back to 1 without app services or for a scale that is not positive, because
// loadStartImage() divides by the result.
double screenScale()
{
    const double scale = AppServices::current() ? AppServices::current()->getMainScreenScale() : 1;
    return scale > 0 ? scale : 1;
}

// The grey 0.7 border and corner of 5 of the drawing area.
void frameDrawingArea(ui::View &view)
{
    view.layer()->setCornerRadius(5);
    view.layer()->setBorderWidth(1);
    view.layer()->setBorderColor(QColor::fromRgbF(0.7f, 0.7f, 0.7f));
    view.setClipsToBounds(true);
}

} // namespace

// Both picker callbacks capture this, and both end in applyPickedColor().
PaintPadViewController::PaintPadViewController()
    : m_paintController(std::make_shared<PaintEditViewController>())
    , m_picker([this](const QColor &color) { colorPickerDidChangeColor(color); },
          [this](const QColor &color) { colorPickerDidFinish(color); })
{
}

// The repeating check captures this, so it must be dropped before the object goes.
PaintPadViewController::~PaintPadViewController()
{
    fnd::DelayedCalls::cancelAll(this);
    closePopover();
}

// Before the view is loaded only the flag is kept, and viewDidLoad() then makes the PDF mode,
// which needs the pane and the drawing view in place.
void PaintPadViewController::setIsPdfPaint(bool pdfPaint)
{
    m_isPdfPaint = pdfPaint;
    if (m_isPdfPaint && isViewLoaded())
        makePdfMode();
}

// Kept here as well because makePdfMode() hands it on later, and on a free canvas loadStartImage()
// reads it when the pad appears.
void PaintPadViewController::setPaintNote(const QVariantMap &paintNote)
{
    m_paintNote = paintNote;
    if (m_pdf)
        m_pdf->setPaintNote(paintNote);
}

void PaintPadViewController::setNote(std::shared_ptr<CvBookNote> note)
{
    m_note = std::move(note);
    if (m_pdf)
        m_pdf->setNote(m_note);
}

void PaintPadViewController::setHost(std::weak_ptr<DrawingHost> host)
{
    m_host = std::move(host);
    if (m_pdf)
        m_pdf->setHost(m_host);
}

// ---- Views --------------------------------------------------------------------------------------

void PaintPadViewController::loadView()
{
    setView(std::make_shared<ui::View>(QRectF(QPointF(), kViewSize)));
}

// The order matters: the drawing view is placed before the PDF mode copies its geometry, the strip
// exists before setDrawingColor() paints its swatch, and the stored colours are read before the
// choice buttons are built from them.
void PaintPadViewController::viewDidLoad()
{
    ui::View &root = *view();
    root.setFrame(QRectF(root.frame().topLeft(), kViewSize));
    m_pane = std::make_shared<ui::View>(QRectF(QPointF(), kViewSize));
    m_pane->setBackgroundColor(Qt::transparent);
    m_pane->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root.addSubview(m_pane);

    // Set-up: the drawing view in the pane above the strip, eraser off at its own width.
    PaintGLView &paint = m_paintController->paintView();
    paint.setFrame(QRectF(0, 0, kViewSize.width(), kViewSize.height() - kStripHeight));
    paint.setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    frameDrawingArea(paint);
    m_pane->addSubview(m_paintController->sharedView());
    paint.setEraserMode(false);
    paint.setEraserWidth(kEraserWidth);
    m_pinchG = std::make_shared<ui::PinchGestureRecognizer>(
        [this](ui::GestureRecognizer &pinch) { handleScaleGesture(pinch); });
    m_pinchG->setDelegate(this);
    // The recognizer sits on the drawing view in both kinds of pad; gestureRecognizerShouldBegin()
    // refuses the pinch on a free canvas.
    paint.addGestureRecognizer(m_pinchG);
    // Has to follow the drawing view's set-up, as the scroll view copies its frame and border and
    // is inserted below it in the pane.
    if (m_isPdfPaint)
        makePdfMode();

    buildToolStrip();
    m_penBtn->setSelected(true);
    m_eraserBtn->setSelected(false);

    // Without a stored choice the pad starts with black and a width of 3.
    m_currentColor = PenSettings::storedColor(kColorKey).value_or(Qt::black);
    m_currentWidth = PenSettings::storedWidth(kWidthKey).value_or(3.0);
    setDrawingColor(m_currentColor);
    paint.setLineWidth(m_currentWidth);
    m_colorLst = PenSettings::colorTable(kColorTableKey);
    buildChoiceButtons();
}

// Adds the button to m_strip, so the strip must have been created first.
std::shared_ptr<ui::Button> PaintPadViewController::toolButton(
    qreal x, const QString &image, const char *tipKey, bool selectable)
{
    auto button = std::make_shared<ui::Button>(
        ui::Button::ButtonType::Custom, QRectF(x, 0, kButtonSide, kButtonSide));
    if (selectable)
        setSimpleImageForSelect(*button, image);
    else
        setSimpleImage(*button, image);
    ui::ToolTip::setFor(*button, localized(tipKey));
    m_strip->addSubview(button);
    return button;
}

void PaintPadViewController::buildToolStrip()
{
    m_strip = std::make_shared<ui::View>(
        QRectF(0, kViewSize.height() - kStripHeight, kViewSize.width(), kStripHeight));
    m_strip->setBackgroundColor(Qt::transparent);
    m_strip->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_pane->addSubview(m_strip);

    // Wraps an action that needs neither the sender nor the event as a touch-up handler.
    const auto on = [](const std::shared_ptr<ui::Button> &button, std::function<void()> action) {
        button->addTarget([action](ui::Control &, ui::Event *) { action(); }, ui::ControlEventTouchUpInside);
    };
    m_straightBtn = toolButton(
        0, QStringLiteral("horizontal50"), QT_TRANSLATE_NOOP("Localizable", "ToolbarLine"), true);
    m_penBtn = toolButton(50, QStringLiteral("pen50"), QT_TRANSLATE_NOOP("Localizable", "ToolbarPen"), true);
    m_brushBtn = toolButton(
        100, QStringLiteral("chisel_tip_marker50"), QT_TRANSLATE_NOOP("Localizable", "ToolbarMarker"), true);
    m_eraserBtn = toolButton(
        150, QStringLiteral("eraser50"), QT_TRANSLATE_NOOP("Localizable", "ToolbarEraser"), true);
    m_undoBtn
        = toolButton(200, QStringLiteral("undo50"), QT_TRANSLATE_NOOP("Localizable", "MenuUndo"), false);
    m_redoBtn
        = toolButton(250, QStringLiteral("redo50"), QT_TRANSLATE_NOOP("Localizable", "MenuRedo"), false);
    on(m_straightBtn, [this] { straightMode(); });
    // Passing true marks a press by the user, which penMode() treats differently when the pen is
    // already chosen.
    on(m_penBtn, [this] { penMode(true); });
    on(m_brushBtn, [this] { brushMode(); });
    on(m_eraserBtn, [this] { eraserMode(); });
    on(m_undoBtn, [this] { undo(); });
    on(m_redoBtn, [this] { redo(); });

    // The swatch of the current colour between the history and the colour group.
    m_colorView = std::make_shared<ui::View>(QRectF(298, 14, 16, 16));
    m_colorView->layer()->setCornerRadius(1.5);
    m_strip->addSubview(m_colorView);

    m_buttonsView = std::make_shared<ui::View>(
        QRectF(kButtonsViewX, 0, kViewSize.width() - kButtonsViewX, kStripHeight));
    m_buttonsView->setBackgroundColor(Qt::transparent);
    m_buttonsView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_strip->addSubview(m_buttonsView);

    // The stop button at the strip's right end, hidden until stylus-only drawing is on.
    m_stopPencilBtn = toolButton(kViewSize.width() - kButtonSide, QStringLiteral("stoppencil"),
        QT_TRANSLATE_NOOP("Localizable", "StopPencilMode"), false);
    // With a flexible left margin the button stays at the right end when the strip gets wider.
    m_stopPencilBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_stopPencilBtn->setHidden(true);
    on(m_stopPencilBtn, [this] { stopPencil(); });
}

void PaintPadViewController::buildChoiceButtons()
{
    ui::View &group = *m_buttonsView;
    // Buttons are added in table order, so a choice's index is also its index in m_colorLst, which
    // applyPickedColor() relies on. The table must hold at least kColorButtons entries.
    for (int i = 0; i < kColorButtons; ++i)
        m_choices.addColor(&group, QRectF(10 + 44 * i, 0, kButtonSide, kButtonSide), m_colorLst.at(i),
            [this](int index) { colorClick(index); });
    m_choices.selectColorEqualTo(m_currentColor);

    m_pickerBtn = std::make_shared<ui::Button>(
        ui::Button::ButtonType::Custom, QRectF(kPickerX, 0, kButtonSide, kButtonSide));
    setSimpleImage(*m_pickerBtn, QStringLiteral("colordropper50"));
    ui::ToolTip::setFor(*m_pickerBtn, localized(QT_TRANSLATE_NOOP("Localizable", "MoreColors")));
    m_pickerBtn->addTarget(
        [this](ui::Control &sender, ui::Event *) { colorPick(&sender); }, ui::ControlEventTouchUpInside);
    group.addSubview(m_pickerBtn);

    int i = 0;
    // The counter goes up inside the rectangle, setting the buttons at x 186, 230, 274 and so on.
    for (const double width : kWidths)
        m_choices.addWidth(&group, QRectF(kFirstWidthX + 44 * i++, 0, kButtonSide, kButtonSide), width,
            [this](int index) { widthClick(index); });
    m_choices.selectWidthEqualTo(m_currentWidth);
}

// Asking for view() first loads it if needed. The button accessors below do the same, since their
// members are filled only in viewDidLoad().
PaintGLView &PaintPadViewController::paintView()
{
    view();
    return m_paintController->paintView();
}

ui::Button &PaintPadViewController::penButton()
{
    view();
    return *m_penBtn;
}

ui::Button &PaintPadViewController::brushButton()
{
    view();
    return *m_brushBtn;
}

ui::Button &PaintPadViewController::straightButton()
{
    view();
    return *m_straightBtn;
}

ui::Button &PaintPadViewController::eraserButton()
{
    view();
    return *m_eraserBtn;
}

ui::Button &PaintPadViewController::undoButton()
{
    view();
    return *m_undoBtn;
}

ui::Button &PaintPadViewController::redoButton()
{
    view();
    return *m_redoBtn;
}

ui::Button &PaintPadViewController::pickerButton()
{
    view();
    return *m_pickerBtn;
}

ui::Button &PaintPadViewController::stopPencilButton()
{
    view();
    return *m_stopPencilBtn;
}

ui::View &PaintPadViewController::buttonsView()
{
    view();
    return *m_buttonsView;
}

ui::View &PaintPadViewController::colorView()
{
    view();
    return *m_colorView;
}

// ---- Appearing ----------------------------------------------------------------------------------

void PaintPadViewController::viewWillAppear(bool)
{
    // Cancelling first keeps repeated appearances from running two checks side by side. The
    // buttons get their first refresh one interval later.
    fnd::DelayedCalls::cancel(this, kCheckUndoRedo, {});
    fnd::DelayedCalls::perform(this, kCheckUndoRedo, {}, kCheckIntervalMs, [this] { checkUndoRedo(); });
}

// Over a page the pen is not chosen here: the PDF mode calls penMode() itself once its band is
// placed, because choosing a tool starts drawing over that band.
void PaintPadViewController::viewDidAppear(bool)
{
    if (m_pdf) {
        m_pdf->open();
        return;
    }
    loadStartImage();
    penMode();
}

void PaintPadViewController::viewWillDisappear(bool)
{
    // Ends the repetition; without this the check would go on queueing itself while the pad is
    // hidden.
    fnd::DelayedCalls::cancel(this, kCheckUndoRedo, {});
}

// The drawing handed in, at the top left of a clear canvas of the drawing view's size: as wide as
// the view with its aspect kept, or as high as the view when that would be taller.
void PaintPadViewController::loadStartImage()
{
    PaintGLView &paint = paintView();
    const QImage given = m_paintNote.value(QStringLiteral("uiImage")).value<QImage>();
    if (given.isNull()) {
        paint.clear();
        return;
    }
    // The given picture is measured in pixels and the view in points, so the fit is worked out in
    // points and multiplied back when drawn.
    const double scale = screenScale();
    const QSizeF points = paint.bounds().size();
    QImage canvas((points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QSizeF picture = QSizeF(given.size()) / scale;
    // At scale 2 a picture of 800 by 400 pixels is 400 by 200 points, and in a view of 480 by 320
    // it becomes 480 by 240. The floor of 1 keeps a tiny width from blowing up the quotient.
    QSizeF fitted(points.width(), picture.height() * points.width() / std::max(1.0, picture.width()));
    // A picture of 400 by 400 points would become 480 by 480 in that view, so it is fitted to the
    // height instead, giving 320 by 320.
    if (fitted.height() > points.height())
        fitted = QSizeF(picture.width() * points.height() / std::max(1.0, picture.height()), points.height());
    {
        // The canvas still has a pixel ratio of 1 here, so the painter works in pixels.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(QPointF(), fitted * scale), given);
    }
    // Set only after painting: with the ratio in place earlier, the painter would apply the scale
    // a second time.
    canvas.setDevicePixelRatio(scale);
    paint.setUiImage(canvas);
}

// ---- Tools --------------------------------------------------------------------------------------

void PaintPadViewController::setDrawingColor(const QColor &color)
{
    PaintGLView &paint = paintView();
    QColor drawn = color;
    if (paint.invarWidth())
        drawn = toQColor(RgbaColorForms::premultiplied(FlatUIKit::fromQColor(color), kBrushAlpha));
    paint.setBrushColor(drawn);
    m_colorView->setBackgroundColor(color);
}

// The last step of each tool change: marks one of the four tool buttons and clears the others,
// hides the colours and widths for the eraser, and closes the colour picker.
void PaintPadViewController::selectTool(ui::Button *tool)
{
    for (ui::Button *button : { m_straightBtn.get(), m_penBtn.get(), m_brushBtn.get(), m_eraserBtn.get() })
        button->setSelected(button == tool);
    const bool eraser = tool == m_eraserBtn.get();
    m_buttonsView->setHidden(eraser);
    m_colorView->setHidden(eraser);
    updateTool();
    // Choosing a tool over a page also brings the drawing view back; when it is already drawing,
    // the call changes nothing.
    if (m_pdf)
        m_pdf->switchDrawMode();
}

void PaintPadViewController::penMode(bool fromControl)
{
    PaintGLView &paint = paintView();
    // Read before the flags below change. The button alone is not enough, so the drawing view's
    // modes must agree that the pen is in use.
    const bool wasPen
        = m_penBtn->isSelected() && !paint.eraserMode() && !paint.invarWidth() && !paint.straightMode();
    paint.setInvarWidth(false);
    setDrawingColor(m_currentColor);
    // Pressing the pen again keeps the tool and leaves an open colour picker alone. Calls from
    // code pass through selectTool() even then, so the buttons end up consistent.
    if (fromControl && wasPen) {
        if (m_pdf)
            m_pdf->switchDrawMode();
        return;
    }
    paint.setEraserMode(false);
    paint.setStraightMode(false);
    selectTool(m_penBtn.get());
}

// The fixed-width flag is what makes this the marker; it is set before the colour so that
// setDrawingColor() applies the marker's alpha.
void PaintPadViewController::brushMode()
{
    PaintGLView &paint = paintView();
    paint.setEraserMode(false);
    paint.setInvarWidth(true);
    paint.setStraightMode(false);
    setDrawingColor(m_currentColor);
    selectTool(m_brushBtn.get());
}

void PaintPadViewController::straightMode()
{
    PaintGLView &paint = paintView();
    paint.setEraserMode(false);
    paint.setInvarWidth(false);
    paint.setStraightMode(true);
    setDrawingColor(m_currentColor);
    selectTool(m_straightBtn.get());
}

// The fixed-width flag and the brush colour stay as they were. That does no harm to the next tool,
// as the pen, marker and line methods each set both again.
void PaintPadViewController::eraserMode()
{
    PaintGLView &paint = paintView();
    paint.setEraserMode(true);
    paint.setStraightMode(false);
    selectTool(m_eraserBtn.get());
}

void PaintPadViewController::updateTool()
{
    closePopover();
}

// An index outside the choices is ignored. Otherwise the colour takes effect at once and is stored
// for the next pad; the picker, if open, stays open.
void PaintPadViewController::colorClick(int index)
{
    view();
    if (index < 0 || index >= m_choices.colors().size())
        return;
    m_choices.selectColor(index);
    m_currentColor = m_choices.colors().at(index).color;
    setDrawingColor(m_currentColor);
    PenSettings::storeColor(kColorKey, m_currentColor);
}

void PaintPadViewController::widthClick(int index)
{
    view();
    // Comes before the range check, so the picker closes even when the index is refused.
    closePopover();
    if (index < 0 || index >= m_choices.widths().size())
        return;
    m_choices.selectWidth(index);
    m_currentWidth = m_choices.widths().at(index).width;
    paintView().setLineWidth(m_currentWidth);
    PenSettings::storeWidth(kWidthKey, m_currentWidth);
}

// ---- The colour picker --------------------------------------------------------------------------

void PaintPadViewController::colorPick(ui::View *sender)
{
    view();
    // The picker is anchored in the pad's coordinates; without a sender the anchor is an empty
    // rectangle.
    const QRectF anchor = sender ? sender->convertRectTo(sender->bounds(), view()) : QRectF();
    // The brush colour may carry the marker's alpha, so its opaque form is what the picker starts
    // from.
    m_picker.present(toQColor(RgbaColorForms::opaque(FlatUIKit::fromQColor(paintView().brushColor()))),
        anchor, view(), false);
}

// Runs for each change in the picker and once more at its end, storing the colour and the table
// each time. Selected colour buttons take on the picked colour; with none selected, only the
// current colour changes.
void PaintPadViewController::applyPickedColor(const QColor &color)
{
    view();
    const QColor picked = toQColor(RgbaColorForms::opaque(FlatUIKit::fromQColor(color)));
    for (const int i : m_choices.selectedColors()) {
        m_choices.setColor(i, picked, picked);
        // Keeps the table in step with the button, since the table is what is stored and what
        // builds the buttons next time.
        m_colorLst[i] = picked;
    }
    m_currentColor = picked;
    setDrawingColor(picked);
    PenSettings::storeColor(kColorKey, picked);
    PenSettings::storeColorTable(kColorTableKey, m_colorLst);
}

void PaintPadViewController::colorPickerDidChangeColor(const QColor &color)
{
    applyPickedColor(color);
}

void PaintPadViewController::colorPickerDidFinish(const QColor &color)
{
    applyPickedColor(color);
}

void PaintPadViewController::closePopover()
{
    m_picker.close();
}

// ---- History and stylus -------------------------------------------------------------------------

void PaintPadViewController::undo()
{
    paintView().undo();
}

void PaintPadViewController::redo()
{
    paintView().redo();
}

// Asks the drawing view directly, without loading the pad's view, as canRedo() and isDirty() also
// do.
bool PaintPadViewController::canUndo() const
{
    return m_paintController->paintView().canUndo();
}

bool PaintPadViewController::canRedo() const
{
    return m_paintController->paintView().canRedo();
}

// Queues its own next run, so one call keeps the buttons current until viewWillDisappear() or the
// destructor cancels it. Cancelling first means that a direct call restarts the interval instead
// of adding a second chain.
void PaintPadViewController::checkUndoRedo()
{
    view();
    fnd::DelayedCalls::cancel(this, kCheckUndoRedo, {});
    fnd::DelayedCalls::perform(this, kCheckUndoRedo, {}, kCheckIntervalMs, [this] { checkUndoRedo(); });
    m_undoBtn->setEnabled(canUndo());
    m_redoBtn->setEnabled(canRedo());
    // The stop button follows the drawing view's stylus mode, so it appears at the next check
    // after that mode comes on.
    m_stopPencilBtn->setHidden(!paintView().applePencilMode());
}

void PaintPadViewController::stopPencil()
{
    view();
    paintView().setApplePencilMode(false);
    // Hidden at once rather than at the next check.
    m_stopPencilBtn->setHidden(true);
}

// ---- Result -------------------------------------------------------------------------------------

bool PaintPadViewController::isDirty() const
{
    return m_pdf ? m_pdf->isDirty() : m_paintController->paintView().dirty();
}

QVariantMap PaintPadViewController::fetchPaintNote(bool *changed)
{
    // The PDF mode merges and reports by itself; the cropping below applies only to a free canvas.
    if (m_pdf)
        return m_pdf->fetchPaintNote(changed);
    if (m_isPdfPaint) {
        if (changed)
            *changed = false;
        return m_paintNote; // never shown: nothing was drawn over the page
    }
    if (!isDirty())
        return {};
    // Set before the crop, so a drawing erased blank is reported as a change with an empty map.
    if (changed)
        *changed = true;
    const QImage cropped = PaintPadCrop::cropBelowLowestStroke(paintView().uiImage());
    if (cropped.isNull())
        return {};
    return { { QStringLiteral("uiImage"), cropped } };
}

// ---- Over a PDF page ----------------------------------------------------------------------------

void PaintPadViewController::makePdfMode()
{
    // Both viewDidLoad() and setIsPdfPaint() may call this. A second PaintPadPdfMode would lose
    // the paint merged so far and lay another scroll view in the pane.
    if (m_pdf)
        return;
    // The callback uses penMode() without the control flag, so it goes through selectTool() and
    // reaches switchDrawMode() even if the pen is already selected.
    m_pdf = std::make_unique<PaintPadPdfMode>(
        *view(), *m_pane, m_paintController->paintView(), [this] { penMode(); });
    // Passes on what was set before this object existed; later changes reach it through the
    // setters.
    m_pdf->setHost(m_host);
    m_pdf->setNote(m_note);
    m_pdf->setPaintNote(m_paintNote);
}

ui::PinchGestureRecognizer &PaintPadViewController::pinchRecognizer()
{
    view();
    return *m_pinchG;
}

// Other recognizers are let through. The pinch needs a PDF page, and the PDF mode then decides by
// the number of touches.
bool PaintPadViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    if (recognizer != m_pinchG.get())
        return true;
    return m_pdf && m_pdf->pinchShouldBegin(recognizer->numberOfTouches());
}

void PaintPadViewController::handleScaleGesture(ui::GestureRecognizer &pinch)
{
    if (!m_pdf)
        return;
    switch (pinch.state()) {
    case ui::GestureRecognizer::State::Began:
    case ui::GestureRecognizer::State::Changed:
        // Both touch positions are read below, so an event with any other count is skipped and the
        // pinch stays open until it ends.
        if (pinch.numberOfTouches() != 2)
            return;
        if (pinch.state() == ui::GestureRecognizer::State::Began)
            m_pdf->pinchBegan(pinch.locationOfTouch(0, view()), pinch.locationOfTouch(1, view()));
        else
            m_pdf->pinchChanged(pinch.locationOfTouch(0, view()), pinch.locationOfTouch(1, view()));
        return;
    case ui::GestureRecognizer::State::Ended:
    // A cancelled or failed pinch is closed like a finished one; otherwise the drawing view would
    // stay hidden in Browsing. No touch positions are read here, as the fingers may be gone.
    case ui::GestureRecognizer::State::Cancelled:
    case ui::GestureRecognizer::State::Failed:
        m_pdf->pinchEnded();
        return;
    case ui::GestureRecognizer::State::Possible:
        return;
    }
}
