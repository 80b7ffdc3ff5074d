/*
 * Lays out, draws and animates a speech bubble inside a host view. The constructors create the
 * label and controls and record the arrow tip in host coordinates, but size nothing. showAtPoint
 * does the layout in a fixed order (label height, bubble frame, control, tip, shadow, animation),
 * because later steps read frames that earlier ones stored. Drawing converts the same stored tip
 * into the view's own coordinates. Hiding fades and shrinks the bubble, then takes it out of the
 * host.
 */
#include "base/views/JDFTooltipView.h"

#include "base/views/FUISegmentedControl.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TapGestureRecognizer.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

using ui::View;

namespace {
constexpr qreal kControlHeight = 30;
constexpr qreal kControlExtra = 50; // height a visible button or choice adds
constexpr qreal kOverflowDefault = 30; // bubble starts this far left of the spot when it fits
constexpr qreal kBubbleInsetX = 14;
// The arrow is 14 high, so above or below the spot a bubble that starts 12 in overlaps its base by
// 2 and leaves no seam.
constexpr qreal kBubbleInsetY = 12;
constexpr qreal kCornerRadius = 5;
} // namespace

JDFTooltipView::JDFTooltipView(
    View *targetView, View *hostView, const QString &tooltipText, int arrowDirection, qreal width)
    : View(QRectF())
    , m_tooltipText(tooltipText)
    , m_arrowDirection(arrowDirection)
    , m_width(width)
{
    if (targetView)
        m_targetView = targetView->weak_from_this();
    if (hostView)
        m_tooltipSuperview = hostView->weak_from_this();
    commonInit();
    // Needs the host set above, since the spot is converted into its coordinates. It is taken
    // once: a target that moves later is not followed.
    m_arrowPoint = pointForTargetView(targetView, arrowDirection);
}

JDFTooltipView::JDFTooltipView(
    const QPointF &targetPoint, View *hostView, const QString &tooltipText, int arrowDirection, qreal width)
    : View(QRectF())
    , m_tooltipText(tooltipText)
    , m_arrowDirection(arrowDirection)
    , m_width(width)
{
    if (hostView)
        m_tooltipSuperview = hostView->weak_from_this();
    commonInit();
    m_arrowPoint = targetPoint;
}

JDFTooltipView::~JDFTooltipView()
{
    // The recognizer is shared and may outlive this view, while its delegate is a plain pointer to
    // it.
    if (m_tap)
        m_tap->setDelegate(nullptr);
}

void JDFTooltipView::commonInit()
{
    m_font = ui::Font::systemFont(14);
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    layer()->setCornerRadius(kCornerRadius);
    layer()->setShadowColor(m_shadowColour);
    layer()->setShadowOpacity(0.5);
    layer()->setShadowOffset(QSizeF(0, 2));

    m_tooltipTextLabel = std::make_shared<ui::Label>();
    m_tooltipTextLabel->setTextAlignment(ui::TextAlignment::Center);
    m_tooltipTextLabel->setNumberOfLines(0);
    m_tooltipTextLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    m_tooltipTextLabel->setBackgroundColor(Qt::transparent);
    m_tooltipTextLabel->setTextColor(m_textColour);
    m_tooltipTextLabel->setFont(m_font);
    m_tooltipTextLabel->setText(m_tooltipText);
    addSubview(m_tooltipTextLabel);

    m_tooltipButton = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom);
    m_tooltipButton->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    // Hidden or not is what tells whether a control is wanted: sizing, placing and tap handling
    // all ask isHidden().
    m_tooltipButton->setHidden(true);
    addSubview(m_tooltipButton);

    m_tooltipSegment
        = std::make_shared<FUISegmentedControl>(QStringList { QStringLiteral("1"), QStringLiteral("2") });
    m_tooltipSegment->setHidden(true);
    addSubview(m_tooltipSegment);

    m_tap
        = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer &) { handleTapGesture(); });
    m_tap->setDelegate(this);
    addGestureRecognizer(m_tap);
}

void JDFTooltipView::setTooltipText(const QString &text)
{
    m_tooltipText = text;
    m_tooltipTextLabel->setText(text);
}

void JDFTooltipView::setTooltipButtonTitle(const QString &title)
{
    m_tooltipButtonTitle = title;
    m_tooltipButton->setTitle(title, ui::ControlStateNormal);
    // An empty title takes the button away and, unless the choice is visible, 50 of height at the
    // next show.
    m_tooltipButton->setHidden(title.isEmpty());
}

void JDFTooltipView::setFont(const QFont &font)
{
    m_font = font;
    m_tooltipTextLabel->setFont(font);
}

void JDFTooltipView::setTextColour(const QColor &colour)
{
    m_textColour = colour;
    m_tooltipTextLabel->setTextColor(colour);
}

void JDFTooltipView::setTooltipBackgroundColour(const QColor &colour)
{
    m_tooltipBackgroundColour = colour;
    setNeedsDisplay();
}

void JDFTooltipView::setShadowColour(const QColor &colour)
{
    m_shadowColour = colour;
    layer()->setShadowColor(colour);
}

bool JDFTooltipView::controlVisible() const
{
    return !m_tooltipButton->isHidden() || !m_tooltipSegment->isHidden();
}

// ---- Geometry ------------------------------------------------------------------------------------

QPointF JDFTooltipView::pointForTargetView(const View *targetView, int arrowDirection) const
{
    // Stays empty at the origin when there is no target or it has no superview, so each direction
    // then gives (0, 0).
    QRectF f;
    if (targetView && targetView->superview())
        f = targetView->superview()->convertRectTo(targetView->frame(), m_tooltipSuperview.lock().get());
    // The tip touches the side of the target that faces the bubble. A target at (100, 50) sized 40
    // x 20 gives (120, 70) for direction 0, (100, 60) for 1, (120, 50) for 2 and (140, 60) for 3.
    switch (arrowDirection) {
    case 0:
        return { f.center().x(), ui::geom::maxY(f) };
    case 1:
        return { f.left(), f.center().y() };
    case 2:
        return { f.center().x(), f.top() };
    case 3:
        return { ui::geom::maxX(f), f.center().y() };
    default:
        return { 0, 0 };
    }
}

qreal JDFTooltipView::overflowAdjustmentForFrame(const QRectF &frame, const QSizeF &hostViewSize)
{
    // How far a bubble starting at the spot would stick out on the right. With x 300, width 200
    // and a host 375 wide it is 125, and shifting left by that puts the right edge exactly on the
    // host's.
    const qreal overshoot = frame.x() + frame.width() - hostViewSize.width();
    return overshoot > 0 ? overshoot : kOverflowDefault;
}

QRectF JDFTooltipView::tooltipFrameForArrowPoint(
    const QPointF &point, qreal width, const QRectF &, int arrowDirection, const QSizeF &hostViewSize)
{
    QRectF frame(point.x(), point.y(), width, 0);
    frame.moveLeft(point.x() - overflowAdjustmentForFrame(frame, hostViewSize));

    const QRectF label = m_tooltipTextLabel->frame();
    // The label must have its final height by now: 40 gives 40 + 20 + 14 = 74, or 124 with a
    // control.
    qreal height = label.height() + labelPadding + arrowHeight;
    const QRectF controlFrame(label.x() + 10, ui::geom::maxY(label), label.width() - 20, kControlHeight);
    // The choice wins when both controls are visible. showAtPoint must pick in the same order, as
    // it reads back the height set here.
    if (m_tooltipSegment->isHidden() && !m_tooltipButton->isHidden()) {
        height += kControlExtra;
        m_tooltipButton->setFrame(controlFrame);
    } else if (!m_tooltipSegment->isHidden()) {
        height += kControlExtra;
        m_tooltipSegment->setFrame(controlFrame);
    }
    frame.setHeight(height);
    switch (arrowDirection) {
    case 0:
        frame.moveTop(point.y());
        break;
    case 2:
        frame.moveTop(point.y() - height);
        break;
    // Sideways arrows (no caller uses them): beside the spot, centred on it vertically.
    case 1:
        frame.moveLeft(point.x() - width);
        frame.moveTop(point.y() - height / 2);
        break;
    case 3:
        frame.moveLeft(point.x());
        frame.moveTop(point.y() - height / 2);
        break;
    default:
        break;
    }
    // A small overshoot shifts the bubble too little for the arrow to clear the corner: one of 5
    // would leave the tip 5 from the left edge, so the distance is raised to 24.
    if ((arrowDirection == 0 || arrowDirection == 2)
        && point.x() - frame.x() < minimumArrowPadding + arrowWidth)
        frame.moveLeft(point.x() - (minimumArrowPadding + arrowWidth));
    return frame;
}

void JDFTooltipView::sanitiseArrowPointWithWidth(qreal)
{
    View *host = superview();
    const qreal hostWidth = host ? host->bounds().width() : 0;
    // In a host 375 wide this is 375 - 10 - 7 - 5 = 353, or the bubble's right edge if smaller.
    // Only the tip moves, so the view must already be in its host with its full frame.
    const qreal limit = qMin(ui::geom::maxX(frame()),
        hostWidth - minimumArrowPadding - arrowWidth / 2 - minimumPaddingToSuperview);
    if (m_arrowPoint.x() > limit)
        m_arrowPoint.setX(limit);
}

qreal JDFTooltipView::arrowAngle() const
{
    // Degrees counter-clockwise from an arrow pointing up; the drawing negates them because
    // QPainter turns clockwise. For direction 1, 270 counter-clockwise points the arrow right.
    switch (m_arrowDirection) {
    case 1:
        return 270;
    case 2:
        return 180;
    case 3:
        return 90;
    default:
        return 0;
    }
}

// ---- Showing and hiding -------------------------------------------------------------------------

void JDFTooltipView::showInView(View *view)
{
    showAtPoint(m_arrowPoint, view, m_width, m_arrowDirection);
}

void JDFTooltipView::show()
{
    showInView(m_tooltipSuperview.lock().get());
}

void JDFTooltipView::showAtPoint(const QPointF &point, View *view, qreal width, int arrowDirection)
{
    if (!view)
        return;
    // Point and direction are kept for a later show(), the width is not: show() goes on using
    // m_width.
    m_arrowDirection = arrowDirection;
    m_arrowPoint = point;
    m_tooltipButton->setTitleColor(m_buttonTintColor, ui::ControlStateNormal);
    // An animated hide leaves alpha at 0.
    setAlpha(1);
    if (superview() != view)
        view->addSubview(sharedFromThis());

    const qreal labelWidth = width - arrowWidth - labelPadding;
    m_tooltipTextLabel->setFrame(
        QRectF(frame().x(), arrowHeight + labelPadding, labelWidth, frame().height()));
    if (!m_tooltipText.isEmpty()) {
        const qreal h = std::ceil(m_tooltipTextLabel->sizeThatFits(QSizeF(labelWidth, 0)).height());
        QRectF lf = m_tooltipTextLabel->frame();
        lf.setHeight(h);
        m_tooltipTextLabel->setFrame(lf);
    }

    // The sum restores the full width. The call also gives the visible control its frame, whose
    // height is read below.
    const QRectF target = tooltipFrameForArrowPoint(m_arrowPoint, labelWidth + arrowWidth + labelPadding,
        m_tooltipTextLabel->frame(), arrowDirection, view->bounds().size());
    setFrame(target);

    QRectF lf = m_tooltipTextLabel->frame();
    lf.moveLeft((target.width() - lf.width()) / 2);
    m_tooltipTextLabel->setFrame(lf);
    ui::View *control = !m_tooltipSegment->isHidden() ? static_cast<View *>(m_tooltipSegment.get())
        : !m_tooltipButton->isHidden()                ? static_cast<View *>(m_tooltipButton.get())
                                                      : nullptr;
    if (!control) {
        lf.moveTop((target.height() - lf.height()) / 2);
        m_tooltipTextLabel->setFrame(lf);
    } else {
        const qreal controlHeight = control->frame().height();
        // With a label 40 high the bubble is 124, so 124 - (40 + 30) leaves 54 free: the label
        // starts at 18, the control 10.8 below the label's end, and 25.2 remain at the bottom.
        const qreal free = target.height() - (lf.height() + controlHeight);
        lf.moveTop(free / 3);
        m_tooltipTextLabel->setFrame(lf);
        control->setFrame(QRectF(20, ui::geom::maxY(lf) + free / 5, target.width() - 40, controlHeight));
    }

    sanitiseArrowPointWithWidth(width);
    // The layer's shadow follows the bubble, not the (clear) rectangle around it.
    QPainterPath shadow;
    // Same insets and radius as in drawCanvas1WithFrame; change them together or the shadow no
    // longer fits the bubble.
    shadow.addRoundedRect(QRectF(kBubbleInsetX, kBubbleInsetY, target.width() - 2 * kBubbleInsetX,
                              target.height() - 2 * kBubbleInsetY),
        kCornerRadius, kCornerRadius);
    layer()->setShadowPath(shadow);

    // The bubble grows from 10 smaller on each side, so the layout above had to use the final
    // size, not frame() after this line.
    setFrame(target.adjusted(10, 10, -10, -10));
    m_tooltipTextLabel->setAlpha(0);
    // Animations hold the tooltip weakly: the host view and the caller own it (an animation
    // still pending at exit must not outlive the services the tooltip's controls unregister from).
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(
        0.3,
        [this, target] {
            setFrame(target);
            View::animate(0.1, [this] { m_tooltipTextLabel->setAlpha(1); });
        },
        [weak, this](bool) {
            if (weak.lock() && m_showCompletionBlock)
                m_showCompletionBlock();
        });
    setNeedsDisplay();
}

void JDFTooltipView::hideAnimated(bool animated)
{
    std::weak_ptr<View> weak = weak_from_this();
    auto finish = [weak, this] {
        // Leaving the host can drop the last owner; this reference keeps the members valid for the
        // block called after it.
        std::shared_ptr<View> keep = weak.lock();
        if (!keep)
            return;
        removeFromSuperview();
        if (m_hideCompletionBlock)
            m_hideCompletionBlock();
    };
    if (!animated) {
        finish();
        return;
    }
    // Three stages of 0.1, 0.1 and 0.8 seconds: the text fades, the bubble swells by 1 on each
    // side, then shrinks by 10 and fades. If the tooltip dies in between, the chain stops and the
    // hide block is not called.
    View::animate(
        0.1, [this] { m_tooltipTextLabel->setAlpha(0); },
        [weak, this, finish](bool) {
            if (weak.expired())
                return;
            View::animate(
                0.1, [this] { setFrame(frame().adjusted(-1, -1, 1, 1)); },
                [weak, this, finish](bool) {
                    if (weak.expired())
                        return;
                    View::animate(
                        0.8,
                        [this] {
                            setFrame(frame().adjusted(10, 10, -10, -10));
                            setAlpha(0);
                        },
                        [finish](bool) { finish(); });
                });
        });
}

void JDFTooltipView::handleTapGesture()
{
    if (m_dismissOnTouch)
        hideAnimated(true);
}

// Refusing the tap over a visible control leaves it to that control; the area of a hidden one
// counts as bubble.
bool JDFTooltipView::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    for (View *control :
        { static_cast<View *>(m_tooltipButton.get()), static_cast<View *>(m_tooltipSegment.get()) }) {
        if (!control->isHidden() && control->bounds().contains(recognizer->locationInView(control)))
            return false;
    }
    return true;
}

// ---- Drawing ------------------------------------------------------------------------------------

void JDFTooltipView::drawRect(QPainter &painter, const QRectF &rect)
{
    drawCanvas1WithFrame(painter, rect);
}

void JDFTooltipView::drawCanvas1WithFrame(QPainter &painter, const QRectF &r)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(r.x() + kBubbleInsetX, r.y() + kBubbleInsetY, r.width() - 2 * kBubbleInsetX,
                              r.height() - 2 * kBubbleInsetY),
        kCornerRadius, kCornerRadius);
    painter.fillPath(bubble, m_tooltipBackgroundColour);

    // The tip is stored in host coordinates; without a superview there is nothing to convert from
    // and it is used as it stands.
    const QPointF tip = superview() ? convertPointFrom(m_arrowPoint, superview()) : m_arrowPoint;
    painter.translate(tip);
    painter.rotate(-arrowAngle());
    QPainterPath arrow;
    // Tip at the origin, base 14 wide and 14 below it: the layout relies on these sizes through
    // arrowWidth and arrowHeight.
    arrow.moveTo(0, 0.02);
    arrow.cubicTo(QPointF(-2, 0.02), QPointF(-7, 14), QPointF(-7, 14));
    arrow.lineTo(7, 14);
    arrow.cubicTo(QPointF(7, 14), QPointF(2, 0.02), QPointF(0, 0.02));
    arrow.closeSubpath();
    painter.fillPath(arrow, m_tooltipBackgroundColour);
    painter.restore();
}
