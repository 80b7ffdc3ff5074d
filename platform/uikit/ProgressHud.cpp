/*
 * Sizes, lays out and paints a centred box with an indicator above two labels, and runs its
 * showing, fading and removal. Setters store a value and mark the view for layout or repaint;
 * boxRect then works the box out afresh from the texts and the indicator size, and layoutSubviews
 * and drawRect both start from it. show and setMode start the clock subscription that turns the
 * spinner, and hide ends it. Hiding finishes in finishHiding, reached at once, after a delay or
 * after a fade.
 */
#include "platform/uikit/ProgressHud.h"

#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"

#include <QPainter>
#include <QtMath>
#include <cmath>

namespace ui {

namespace {
constexpr qreal kLabelGap = 8;
constexpr qreal kMaxTextWidth = 260;
} // namespace

ProgressHud::ProgressHud(View *view)
    : View(view ? view->bounds() : QRectF())
{
    setOpaque(false);
    setBackgroundColor(Qt::transparent);
    setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // A display must stay visible over web pages and other native widgets it covers.
    setPaintsAboveNativeWidgets(true);
    m_label = std::make_shared<Label>();
    m_label->setTextAlignment(TextAlignment::Center);
    m_label->setNumberOfLines(0);
    m_details = std::make_shared<Label>();
    m_details->setTextAlignment(TextAlignment::Center);
    m_details->setNumberOfLines(0);
    // Dereferences both labels, so it has to come after they are made.
    applyLabelStyle();
    addSubview(m_label);
    addSubview(m_details);
}

void ProgressHud::setStyle(const ProgressHudStyle &style)
{
    m_style = style;
    applyLabelStyle();
    setNeedsLayout();
    setNeedsDisplay();
}

// Also tints the custom view, so a new style recolours whatever stands in the indicator's place
// along with the texts.
void ProgressHud::applyLabelStyle()
{
    m_label->setFont(Font::boldSystemFont(m_style.labelFontSize));
    m_label->setTextColor(m_style.foreground);
    m_details->setFont(Font::boldSystemFont(m_style.detailsFontSize));
    m_details->setTextColor(m_style.foreground);
    if (m_customView)
        m_customView->setTintColor(m_style.foreground);
}

ProgressHud::~ProgressHud()
{
    // The clock callback captures a bare this and must be unsubscribed before the object goes. A
    // waiting hide is filed under the same address and is dropped with it.
    stopSpinner();
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

std::shared_ptr<ProgressHud> ProgressHud::showHUDAddedTo(View *view, bool animated)
{
    if (!view)
        return nullptr;
    auto hud = std::make_shared<ProgressHud>(view);
    view->addSubview(hud);
    hud->show(animated);
    return hud;
}

ProgressHud *ProgressHud::HUDForView(View *view)
{
    if (!view)
        return nullptr;
    const QList<ViewPtr> subs = view->subviews();
    // Searches from the back because the last subview lies on top. Only direct subviews count, and
    // a display still waiting for its delayed hide or fading out is found too, since it leaves the
    // view only in finishHiding.
    for (auto it = subs.crbegin(); it != subs.crend(); ++it)
        if (auto *hud = dynamic_cast<ProgressHud *>(it->get()))
            return hud;
    return nullptr;
}

bool ProgressHud::hideHUDForView(View *view, bool animated)
{
    ProgressHud *hud = HUDForView(view);
    if (!hud)
        return false;
    hud->hide(animated);
    return true;
}

void ProgressHud::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // The custom view is a subview only in CustomView mode. The superview checks keep it from
    // being added twice and leave it alone when it has since moved to another view.
    if (m_customView) {
        if (mode == Mode::CustomView && m_customView->superview() != this)
            addSubview(m_customView);
        else if (mode != Mode::CustomView && m_customView->superview() == this)
            m_customView->removeFromSuperview();
    }
    updateSpinner();
    setNeedsLayout();
    setNeedsDisplay();
}

QString ProgressHud::labelText() const
{
    return m_label->text();
}
void ProgressHud::setLabelText(const QString &text)
{
    // The label is the only store of the text. boxRect measures it, so a new text can resize the
    // box and needs both layout and repaint.
    m_label->setText(text);
    setNeedsLayout();
    setNeedsDisplay();
}
QString ProgressHud::detailsLabelText() const
{
    return m_details->text();
}
void ProgressHud::setDetailsLabelText(const QString &text)
{
    m_details->setText(text);
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHud::setCustomView(const ViewPtr &view)
{
    // Detaches the old view while m_customView still points to it; after the assignment it could
    // no longer be reached from here.
    if (m_customView && m_customView->superview() == this)
        m_customView->removeFromSuperview();
    m_customView = view;
    // A picture shown as a template takes the text's colour, as the spinner does.
    if (m_customView)
        m_customView->setTintColor(m_style.foreground);
    if (m_customView && m_mode == Mode::CustomView)
        addSubview(m_customView);
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHud::setDimsBackground(bool dims)
{
    if (dims == m_dimBackground)
        return;
    m_dimBackground = dims;
    setNeedsDisplay();
}

// The space kept above the labels. A zero height, from Text mode or a missing custom view, tells
// boxRect and layoutSubviews that there is no indicator, so they leave out the gap below it.
QSizeF ProgressHud::indicatorSize() const
{
    switch (m_mode) {
    case Mode::Indeterminate:
    case Mode::Determinate:
        return { kIndicatorSize, kIndicatorSize };
    case Mode::DeterminateHorizontalBar:
        return { m_style.barWidth, m_style.barHeight };
    case Mode::CustomView:
        return m_customView ? m_customView->frame().size() : QSizeF(0, 0);
    case Mode::Text:
        break;
    }
    return { 0, 0 };
}

void ProgressHud::setProgress(qreal progress)
{
    progress = qBound<qreal>(0, progress, 1);
    if (progress == m_progress)
        return;
    m_progress = progress;
    // Repaint is enough: the box's size does not depend on the progress.
    setNeedsDisplay();
}

void ProgressHud::show(bool animated)
{
    // Drops a delayed hide left from an earlier call, which would otherwise take the display down
    // after it was shown again.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    setHidden(false);
    if (animated) {
        setAlpha(0);
        View::animate(0.2, [this] { setAlpha(1); });
    }
    // Must follow setHidden(false), as updateSpinner refuses to start for a hidden view.
    updateSpinner();
}

// Builds one closure and runs it now or later. Without a delay and without animation the display
// is removed, and its handler has run, before this returns.
void ProgressHud::hide(bool animated, double delay)
{
    // The delayed call and the fade's end can both come after the display has been released, so
    // they hold a weak reference and do nothing once it is gone.
    std::weak_ptr<View> weak = weak_from_this();
    auto finish = [weak, animated] {
        auto self = weak.lock();
        if (!self)
            return;
        auto *hud = static_cast<ProgressHud *>(self.get());
        hud->stopSpinner();
        if (!animated) {
            hud->finishHiding();
            return;
        }
        View::animate(
            0.2, [hud] { hud->setAlpha(0); },
            [weak](bool) {
                if (auto s = weak.lock())
                    static_cast<ProgressHud *>(s.get())->finishHiding();
            });
    };
    // The delay is turned into whole milliseconds, so 1.5 becomes 1500. The call is filed under
    // this, the key that show and the destructor cancel by.
    if (delay > 0)
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "hide", {}, int(delay * 1000), finish);
    else
        finish();
}

void ProgressHud::finishHiding()
{
    // The handler may drop the last other reference to this display: keep it alive until done.
    ViewPtr keep = sharedFromThis();
    removeFromSuperview();
    // Moved into a local first, so the handler may install another one without destroying the
    // function that is running. It is called after the removal.
    if (auto handler = std::move(m_wasHidden))
        handler(*this);
}

// Brings the subscription in line with the mode and visibility. It may be called repeatedly: a
// nonzero m_spinnerTick means one is already running, and a second would leave the first with no
// token to end it by.
void ProgressHud::updateSpinner()
{
    if (m_mode != Mode::Indeterminate || isHidden()) {
        stopSpinner();
        return;
    }
    if (m_spinnerTick)
        return;
    m_spinnerTick = AnimationClock::shared().subscribe([this](double now) {
        // The angle comes from the clock's time, not from a step per tick, so late ticks cause no
        // drift: with a period of 1, a time of 12.25 gives 0.25 of a turn, 90 degrees.
        m_spinnerAngle = std::fmod(now / kSpinnerPeriod, 1.0) * 360;
        setNeedsDisplayInRect(boxRect());
    });
}

void ProgressHud::stopSpinner()
{
    if (!m_spinnerTick)
        return;
    AnimationClock::shared().unsubscribe(m_spinnerTick);
    m_spinnerTick = 0;
}

// Stacks indicator, label and details inside the padding. A 37 square spinner with a 60 by 20
// label and no details gives a width of 60 + 40 = 100 and a height of 37 + 20 + 40 + 8 = 105.
QRectF ProgressHud::boxRect() const
{
    const qreal textWidth = kMaxTextWidth;
    const QSizeF l = m_label->text().isEmpty() ? QSizeF(0, 0) : m_label->sizeThatFits({ textWidth, 0 });
    const QSizeF d = m_details->text().isEmpty() ? QSizeF(0, 0) : m_details->sizeThatFits({ textWidth, 0 });
    const QSizeF ind = indicatorSize();
    const bool indicator = ind.height() > 0;
    qreal w = qMax(qMax(l.width(), d.width()), ind.width()) + 2 * kPadding;
    qreal h = ind.height() + l.height() + d.height() + 2 * kPadding;
    if (indicator && l.height() > 0)
        h += kLabelGap;
    if (d.height() > 0)
        h += kLabelGap / 2;
    w = qMax(w, kMinimumBoxSide);
    // The minimum height holds only with an indicator, so a text-only box shrinks to its lines: a
    // 20 high label gives 60. The minimum width holds in either case.
    h = qMax(h, indicator ? kMinimumBoxSide : 0);
    const QRectF b = bounds();
    // Rounding puts the box's corner on whole coordinates whatever the view's size.
    return QRectF(std::round(b.center().x() - w / 2), std::round(b.center().y() - h / 2), w, h);
}

// Places the stack around the box's centre. For a 37 high indicator, a 20 high label and no
// details, content is 65, so the indicator starts 32.5 above the centre and the label 12.5 below
// it.
void ProgressHud::layoutSubviews()
{
    const QRectF box = boxRect();
    const qreal textWidth = box.width() - 2 * kPadding;
    const QSizeF l = m_label->text().isEmpty() ? QSizeF(0, 0) : m_label->sizeThatFits({ textWidth, 0 });
    const QSizeF d = m_details->text().isEmpty() ? QSizeF(0, 0) : m_details->sizeThatFits({ textWidth, 0 });
    const QSizeF ind = indicatorSize();
    const bool indicator = ind.height() > 0;
    qreal content = ind.height() + l.height() + d.height();
    if (indicator && l.height() > 0)
        content += kLabelGap;
    const qreal top = box.center().y() - content / 2;
    // Keeps the view's own size and changes only its position, so indicatorSize, which reads that
    // frame, gives the same answer next time.
    if (m_mode == Mode::CustomView && m_customView)
        m_customView->setFrame(QRectF(box.center().x() - ind.width() / 2, top, ind.width(), ind.height()));
    qreal y = top + (indicator ? ind.height() + (l.height() > 0 ? kLabelGap : 0) : 0);
    m_label->setFrame(QRectF(box.left() + kPadding, y, textWidth, l.height()));
    y += l.height() + (d.height() > 0 ? kLabelGap / 2 : 0);
    m_details->setFrame(QRectF(box.left() + kPadding, y, textWidth, d.height()));
}

void ProgressHud::drawRect(QPainter &painter, const QRectF &)
{
    const QRectF box = boxRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_dimBackground)
        painter.fillRect(bounds(), m_style.dim);
    painter.setBrush(m_style.box);
    painter.drawRoundedRect(box, m_style.boxCornerRadius, m_style.boxCornerRadius);
    if (m_mode == Mode::Indeterminate || m_mode == Mode::Determinate
        || m_mode == Mode::DeterminateHorizontalBar) {
        const QSizeF size = indicatorSize();
        // Repeats the vertical sum of layoutSubviews using the labels' laid-out heights; change
        // both together, or the painted indicator and the labels drift apart.
        const qreal labels = (m_label->text().isEmpty() ? 0 : m_label->frame().height() + kLabelGap)
            + m_details->frame().height();
        const QRectF ind(box.center().x() - size.width() / 2, box.center().y() - (size.height() + labels) / 2,
            size.width(), size.height());
        if (m_mode == Mode::DeterminateHorizontalBar) {
            // An outlined pill filled from the left, inset by the outline's width.
            const qreal lw = m_style.barLineWidth;
            const QRectF outline = ind.adjusted(lw / 2, lw / 2, -lw / 2, -lw / 2);
            painter.setPen(QPen(m_style.foreground, lw));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(outline, outline.height() / 2, outline.height() / 2);
            // With the default 120 by 10 bar and line width 2, the outline takes the outer 2, a
            // gap of 2 follows, and the fill has 112 by 2 to grow in: 56 wide at progress 0.5.
            const QRectF inner = ind.adjusted(2 * lw, 2 * lw, -2 * lw, -2 * lw);
            const QRectF fill(inner.left(), inner.top(), inner.width() * m_progress, inner.height());
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_style.foreground);
            if (fill.width() > 0)
                painter.drawRoundedRect(fill, fill.height() / 2, fill.height() / 2);
        } else if (m_mode == Mode::Indeterminate) {
            // Twelve spokes fading behind the leading one.
            const QPointF c = ind.center();
            for (int i = 0; i < 12; ++i) {
                const qreal a = qDegreesToRadians(m_spinnerAngle + i * 30);
                QColor col = m_style.foreground;
                // Opacity climbs from 0.15 at the first spoke to 1 at the last, which leads the
                // turn. It multiplies the foreground's own alpha, so a translucent colour stays
                // translucent.
                col.setAlphaF(col.alphaF() * (0.15 + 0.85 * (i / 11.0)));
                painter.setPen(QPen(col, m_style.spokeWidth, Qt::SolidLine, Qt::RoundCap));
                const QPointF dir(std::cos(a), std::sin(a));
                painter.drawLine(c + dir * m_style.spokeInnerRadius, c + dir * m_style.spokeOuterRadius);
            }
        } else {
            painter.setPen(QPen(m_style.foreground, m_style.ringWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(ind.adjusted(1, 1, -1, -1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_style.foreground);
            // Qt counts pie angles in sixteenths of a degree, anticlockwise from three o'clock.
            // Starting at 90 degrees with a negative span fills clockwise from the top: progress
            // 0.25 gives -1440, a quarter turn.
            painter.drawPie(ind.adjusted(3, 3, -3, -3), 90 * 16, -int(m_progress * 360 * 16));
        }
    }
    painter.restore();
}

} // namespace ui
