/*
 * Runs a tour as a small state machine that taps drive forward. show() lets the delegate edit a
 * copy of the mark and keeps it in m_shown, which placement, movement and painting all read. For
 * marks after the first, a subscription to the shared animation clock calls moveStep() until the
 * cut-out arrives. advance() past the last mark and skip() end in the same fade, and cleanUp()
 * follows it. The overlay must be held by a shared pointer, as leaving calls shared_from_this().
 */
#include "platform/uikit/CoachMarksView.h"

#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/AnimationMath.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace ui {

namespace {

// Alpha 0xb0 is 176 of 255, so about 69 % black lies over the interface.
const QColor kDimColor(0, 0, 0, 0xb0);
// An upper limit; placeCaption() narrows the caption on small overlays.
constexpr qreal kCaptionWidth = 320;
constexpr qreal kCaptionGap = 12;
constexpr qreal kEdgeMargin = 20;
constexpr QSizeF kSkipSize(80, 36);
constexpr qreal kContinueHeight = 30;

QRectF lerpRect(const QRectF &a, const QRectF &b, qreal t)
{
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t,
        a.width() + (b.width() - a.width()) * t, a.height() + (b.height() - a.height()) * t);
}

} // namespace

CoachMarksView::CoachMarksView(const QRectF &frame, QList<CoachMark> marks)
    : View(frame)
    , m_marks(std::move(marks))
{
    setPaintsAboveNativeWidgets(true);
    // Invisible until start() fades it in.
    setAlpha(0);
    m_caption = std::make_shared<Label>();
    m_caption->setTextColor(Qt::white);
    m_caption->setTextAlignment(TextAlignment::Center);
    m_caption->setNumberOfLines(0);
    addSubview(m_caption);
    m_arrow = std::make_shared<ImageView>();
    m_arrow->setHidden(true);
    addSubview(m_arrow);
    m_skip = std::make_shared<Button>(Button::ButtonType::System);
    m_skip->setTitle(QCoreApplication::translate("Localizable", "Skip"), ControlStateNormal);
    m_skip->setTitleColor(Qt::white, ControlStateNormal);
    m_skip->setFrame(
        QRectF(QPointF(bounds().width() - kSkipSize.width() - kEdgeMargin, kEdgeMargin), kSkipSize));
    // Captures a plain this because the overlay owns the button; a shared pointer here would keep
    // the overlay alive through its own child.
    m_skip->addTarget([this](Control &, Event *) { skip(); }, ControlEventTouchUpInside);
    addSubview(m_skip);
    m_continue = std::make_shared<Label>(
        QRectF(0, bounds().height() - kContinueHeight - kEdgeMargin, bounds().width(), kContinueHeight));
    m_continue->setText(QCoreApplication::translate("Localizable", "Tap to continue"));
    m_continue->setTextColor(Qt::white);
    m_continue->setTextAlignment(TextAlignment::Center);
    addSubview(m_continue);
}

CoachMarksView::~CoachMarksView()
{
    // The clock's callback holds a plain this, so the subscription must not outlive the view.
    stopMoving();
}

void CoachMarksView::setEnableSkipButton(bool on)
{
    m_skipEnabled = on;
    m_skip->setHidden(!on);
}

void CoachMarksView::setEnableContinueLabel(bool on)
{
    m_continueEnabled = on;
    m_continue->setHidden(!on);
}

void CoachMarksView::start()
{
    if (m_state != State::Idle)
        return;
    // Goes from idle straight to done without ever becoming visible; the delegate still hears of
    // the cleanup.
    if (m_marks.isEmpty()) {
        cleanUp();
        return;
    }
    m_state = State::Shown;
    show(0);
    View::animate(kFadeDuration, [this] { setAlpha(1); });
}

// With three marks, taps lead from index 0 to 1 to 2, and the next one ends the tour. show() sets
// m_index before the cut-out arrives, so a tap during a move goes on to the following mark.
void CoachMarksView::advance()
{
    if (m_state != State::Shown)
        return;
    if (m_index + 1 < m_marks.size())
        show(m_index + 1);
    else
        skip();
}

void CoachMarksView::skip()
{
    if (m_state != State::Shown)
        return;
    // Set before the fade starts, so that further taps or calls to skip() do nothing and only one
    // fade leads to cleanUp().
    m_state = State::Leaving;
    // A cut-out caught in motion stays where it is during the fade, and the delegate gets no
    // did-navigate call for that mark.
    stopMoving();
    // Kept alive until the fade ends, whoever else lets go of the overlay meanwhile.
    std::shared_ptr<View> keep = shared_from_this();
    View::animate(
        kFadeDuration, [this] { setAlpha(0); }, [keep, this](bool) { cleanUp(); });
}

void CoachMarksView::cleanUp()
{
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    // Removal may drop the superview's reference, perhaps the last one, yet the delegate call
    // below still passes this view.
    std::shared_ptr<View> keep = shared_from_this();
    removeFromSuperview();
    if (m_delegate)
        m_delegate->coachMarksViewDidCleanup(this);
}

// The delegate's copy is what shows; the cut-out moves there from where it stands, or appears
// there for the first mark.
void CoachMarksView::show(int index)
{
    // A copy, so the delegate's changes reach m_shown but leave m_marks as it was given.
    CoachMark mark = m_marks[index];
    if (m_delegate)
        m_delegate->coachMarksViewWillNavigateToIndex(this, index, mark);
    m_index = index;
    m_shown = mark;
    const QRectF target = convertRectFrom(mark.rect, nullptr);
    m_caption->setText(mark.caption);
    if (!mark.arrowImageName.isEmpty()) {
        m_arrow->setImage(Image::imageNamed(mark.arrowImageName));
        // A name that yields a null image hides the arrow, and placeCaption() then leaves no room
        // for it.
        m_arrow->setHidden(m_arrow->image().isNull());
    } else {
        m_arrow->setHidden(true);
    }
    // There is no earlier place to move from, so the first mark's will-navigate and did-navigate
    // calls both happen inside this one call.
    if (index == 0) {
        m_cutOut = target;
        setNeedsDisplay();
        placeCaption();
        if (m_delegate)
            m_delegate->coachMarksViewDidNavigateToIndex(this, index);
        return;
    }
    // Taken from where the cut-out stands now, so a tap halfway through a move continues from
    // there without a jump.
    m_moveFrom = m_cutOut;
    m_moveBegin = AnimationClock::shared().now();
    placeCaption();
    // A move already under way keeps its subscription; the new start time and start rectangle are
    // enough to redirect it. The mark that was cut short gets no did-navigate call.
    if (m_moveSubscription == 0)
        m_moveSubscription = AnimationClock::shared().subscribe([this](double now) { moveStep(now); });
}

void CoachMarksView::moveStep(double now)
{
    // Converted again at each step, so the end point follows if the overlay's place in the window
    // changes during the move.
    const QRectF target = convertRectFrom(m_shown.rect, nullptr);
    // With a duration of 0.3, a step 0.15 after the start gives 0.5. The clamp keeps a late step
    // from running past the target.
    const qreal t = std::clamp((now - m_moveBegin) / kMoveDuration, 0.0, 1.0);
    m_cutOut = lerpRect(m_moveFrom, target, AnimationMath::ease(ViewAnimationOptionCurveEaseInOut, t));
    setNeedsDisplay();
    if (t < 1)
        return;
    // Must come before the delegate call: a delegate that calls advance() from there starts a new
    // move, which a later stopMoving() would cancel.
    stopMoving();
    if (m_delegate)
        m_delegate->coachMarksViewDidNavigateToIndex(this, m_index);
}

void CoachMarksView::stopMoving()
{
    if (m_moveSubscription != 0) {
        AnimationClock::shared().unsubscribe(m_moveSubscription);
        m_moveSubscription = 0;
    }
}

// The caption stands centred on the mark, below or above it, kept inside the overlay; the arrow
// goes between them.
void CoachMarksView::placeCaption()
{
    const QRectF target = convertRectFrom(m_shown.rect, nullptr);
    // An overlay 300 wide leaves 300 - 40 = 260 for the caption; from 360 upwards it gets the full
    // 320.
    const qreal width = std::min(kCaptionWidth, bounds().width() - 2 * kEdgeMargin);
    const QSizeF text = m_caption->sizeThatFits(QSizeF(width, 0));
    const QSizeF arrow = m_arrow->isHidden() ? QSizeF() : m_arrow->image().size();
    const bool below = m_shown.captionSide == CoachMark::CaptionSide::Below;
    // y is the edge nearest the cut-out: the top of what comes next when below, its bottom when
    // above. Below a mark ending at 100, an arrow 40 high stands at 112 and the caption at 112 +
    // 40 + 12 = 164.
    qreal y = below ? target.bottom() + kCaptionGap : target.top() - kCaptionGap;
    if (!arrow.isEmpty()) {
        m_arrow->setFrame(
            QRectF(QPointF(target.center().x() - arrow.width() / 2, below ? y : y - arrow.height()), arrow));
        y = below ? y + arrow.height() + kCaptionGap : y - arrow.height() - kCaptionGap;
    }
    // In an overlay 400 wide, a caption of 320 for a mark centred at 350 would start at 190 and is
    // held at 60. The inner max keeps the upper bound from falling below the lower one, for which
    // std::clamp is undefined.
    qreal x = std::clamp(target.center().x() - width / 2, kEdgeMargin,
        std::max(kEdgeMargin, bounds().width() - width - kEdgeMargin));
    qreal top = below ? y : y - text.height();
    top = std::clamp(
        top, kEdgeMargin, std::max(kEdgeMargin, bounds().height() - text.height() - kEdgeMargin));
    m_caption->setFrame(QRectF(x, top, width, text.height()));
}

// Apart from the skip button, every point inside belongs to the overlay itself, so a tap on the
// caption or arrow also advances, and the views beneath get no touches. Once the tour is leaving,
// the skip button is no longer offered.
View *CoachMarksView::hitTest(const QPointF &point, const Event *event)
{
    if (isHidden() || !pointInside(point, event))
        return nullptr;
    if (m_skipEnabled && m_state == State::Shown) {
        const QPointF inSkip = m_skip->convertPointFrom(point, this);
        if (m_skip->pointInside(inSkip, event))
            return m_skip.get();
    }
    return this;
}

void CoachMarksView::touchesEnded(const TouchSet &, Event &)
{
    advance();
}

void CoachMarksView::drawRect(QPainter &p, const QRectF &)
{
    QPainterPath ground;
    // With the odd-even rule, the area inside both the bounds and the cut-out shape is left
    // unfilled, which makes the hole. An empty cut-out adds no shape, and the whole overlay is
    // dimmed.
    ground.setFillRule(Qt::OddEvenFill);
    ground.addRect(bounds());
    if (!m_cutOut.isEmpty()) {
        if (m_shown.shape == CoachMark::Shape::Oval)
            ground.addEllipse(m_cutOut);
        else
            ground.addRoundedRect(m_cutOut, kRoundedRadius, kRoundedRadius);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(ground, kDimColor);
}

} // namespace ui
