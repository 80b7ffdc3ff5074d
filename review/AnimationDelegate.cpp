/*
 * Folds one half of the last frame in the view's stack by adding a transform animation to the half
 * and opacity animations to its shade faces. setTransformValue() does the work for both automatic
 * and dragged flips: the first step prepares the half, and a step animates from the progress kept
 * in m_value to the new one. The end of a delegating animation comes back through
 * animationDidStop() and animationCallback() to resetTransformValues(), which has the view
 * rearrange its frames and returns to idle. The driver must be owned by a shared_ptr, since its
 * callbacks hold weak pointers to it.
 */
#include "review/AnimationDelegate.h"

#include "platform/foundation/DelayedCalls.h"
#include "review/AnimationFrame.h"
#include "review/GenericAnimationView.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

enum Face { kImageFace, kImageShade, kBackFace, kBackShade };

constexpr double kTurned = 10; // progress of a full turn
constexpr double kMiddle = 5;
constexpr double kWholeFlipShade = 0.5; // darkest shade of an automatic flip, at its middle
// The lifted half lies above the other half of its frame while it turns.
constexpr qreal kLiftedZ = 100;
const QString kTransformKey = QStringLiteral("transformAnimation");
const QString kOpacityKey = QStringLiteral("opacityAnimation");
const QByteArray kRepeatAction = "startAnimation";

} // namespace

AnimationDelegate::AnimationDelegate(int sequenceType, int directionType)
    : m_sequenceType(sequenceType)
    , m_currentDirection(directionType)
    , m_repeat(sequenceType == 0)
{
}

AnimationDelegate::~AnimationDelegate()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

QMatrix4x4 AnimationDelegate::perspective() const
{
    QMatrix4x4 m;
    // Depth 0 means no perspective. With depth 500 a point at z 100 gets w = 0.8 and so appears
    // 1.25 times as large.
    if (m_perspectiveDepth != 0)
        m(3, 2) = -1.0f / float(m_perspectiveDepth);
    return m;
}

QVector3D AnimationDelegate::axis() const
{
    const int type = m_transformView ? m_transformView->animationType() : 0;
    return type == 0 ? QVector3D(1, 0, 0) : QVector3D(0, 1, 0);
}

QMatrix4x4 AnimationDelegate::turnedBy(double angle) const
{
    QMatrix4x4 m = perspective();
    // rotate() takes degrees and multiplies from the right, so the half turns first and the
    // perspective applies to the result.
    m.rotate(float(qRadiansToDegrees(angle)), axis());
    return m;
}

double AnimationDelegate::fullAngle() const
{
    const int type = m_transformView ? m_transformView->animationType() : -1;
    // Forward turns by -pi for type 0 and +pi for type 1, and direction 2 flips the sign; without
    // a view or for another type the angle is 0.
    const double c = type == 0 ? -1 : type == 1 ? 1 : 0;
    return m_currentDirection == 2 ? -c * M_PI : c * M_PI;
}

ui::Layer *AnimationDelegate::foldingHalf() const
{
    if (!m_transformView || m_transformView->imageStackArray().isEmpty())
        return nullptr;
    const QList<ui::LayerPtr> &halves = m_transformView->imageStackArray().last()->animationImages();
    if (halves.size() < 2)
        return nullptr;
    return (m_currentDirection == 2 ? halves.at(0) : halves.at(1)).get();
}

ui::Layer *AnimationDelegate::face(ui::Layer &half, int index) const
{
    return index < half.sublayers().size() ? half.sublayers().at(index).get() : nullptr;
}

void AnimationDelegate::stillen(ui::Layer &half)
{
    for (const ui::LayerPtr &f : half.sublayers())
        f->removeAllAnimations();
    half.removeAllAnimations();
}

bool AnimationDelegate::startAnimation(int direction)
{
    if (m_animationState != 0)
        return false;
    // Drops a repeat still waiting, so that it cannot start a second flip after this one.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kRepeatAction, {});
    if (direction == 0)
        direction = m_currentDirection;
    else
        m_currentDirection = direction;
    // The sign tells setTransformValue() the direction, as the value is 0 when idle.
    if (direction == 1)
        setTransformValue(kTurned, true);
    else if (direction == 2)
        setTransformValue(-kTurned, true);
    else
        return false;
    return true;
}

void AnimationDelegate::setTransformValue(double v, bool delegating)
{
    m_currentDuration = m_nextDuration;
    if (!m_transformView || m_transformView->imageStackArray().size() < 2)
        return;
    const bool prepared = m_transitionImageBackup.has_value();
    if (!prepared) {
        const GenericAnimationView::StillLayers still;
        m_transformView->uncoverFrames();
        const QList<ui::LayerPtr> &halves = m_transformView->imageStackArray().last()->animationImages();
        // The value is 0 before a flip is prepared, so the sign of the first input picks the
        // direction.
        if (v - m_value >= 0) {
            m_currentDirection = 1;
            halves.at(1)->setZPosition(kLiftedZ);
        } else {
            m_currentDirection = 2;
            m_transformView->rearrangeLayers(2, 1);
            halves.at(0)->setZPosition(kLiftedZ);
        }
        ++m_animationState;
    }
    ui::Layer *half = foldingHalf();
    if (!half)
        return; // defensive: every printed frame has its two halves
    const double A = fullAngle();
    // With sensitivity 40 an input of 100 becomes progress 4, and one of 300 becomes 12, cut to 10
    // below.
    if (m_sequenceType == 2)
        v *= m_sensitivity / 1000.0;
    v = std::min(std::abs(v), kTurned);

    // The shade is darkest at the middle: progress 4 gives 0.4, 5 gives 0.5 and 8 gives 0.2.
    const double level = v <= kMiddle ? v / 10 : (kTurned - v) / 10;
    const bool wholeFlip = v == kTurned && m_value == 0;
    QList<int> shades;
    if (wholeFlip)
        shades = { kImageShade, kBackShade };
    else
        shades = { v <= kMiddle ? kImageShade : kBackShade };
    {
        const GenericAnimationView::StillLayers still;
        // Earlier animations stay on the layers after they end and hold their last value. The
        // layer's own transform and shades are set to that point before stillen() removes them, or
        // the half would jump back.
        half->setTransform3D(turnedBy(m_value * A / 10));
        for (const int index : shades) {
            if (ui::Layer *f = face(*half, index))
                f->setOpacity(m_oldOpacityValue);
        }
        stillen(*half);
    }
    if (v == m_value)
        return;
    {
        const GenericAnimationView::StillLayers still;
        half->setSublayerTransform(perspective());
        if (!prepared) {
            // The back face shows what the flip lays the half onto: the half of the frame it
            // uncovers that lies beside it.
            ui::Layer *back = face(*half, kBackFace);
            const QList<std::shared_ptr<AnimationFrame>> &stack = m_transformView->imageStackArray();
            const ui::LayerPtr &uncovered = m_currentDirection == 1 ? stack.at(stack.size() - 2)->backLayer2()
                                                                    : stack.first()->backLayer1();
            // Even an empty image gives the optional a value, which tells later steps that the
            // flip is prepared.
            m_transitionImageBackup = back ? back->contents() : QImage();
            if (back && uncovered)
                back->setContents(uncovered->contents());
        }
    }
    const QVector3D ax = axis();
    // Progress maps linearly to the angle: a step from 0 to 4 with A = pi turns from 0 to 0.4 pi,
    // or 72 degrees.
    setTransformProgress(m_value * A / 10, v * A / 10, m_currentDuration, ax.x(), ax.y(), ax.z(), delegating,
        false, ui::LayerAnimation::FillMode::Forwards, *half);
    if (m_shadow) {
        if (m_oldOpacityValue == 0 && level == 0) {
            // A whole flip in one step: the front darkens to the middle, the back clears after it.
            const double half1 = m_currentDuration / 2;
            if (ui::Layer *f = face(*half, kImageShade))
                setOpacityProgress(0, kWholeFlipShade, 0, half1, ui::LayerAnimation::FillMode::Forwards, *f);
            // Over 0.6 seconds the front darkens until 0.3 and the back clears from there. Fill
            // mode Both holds the back's starting shade during the delay too, so it is already
            // dark when it turns into view.
            if (ui::Layer *f = face(*half, kBackShade))
                setOpacityProgress(kWholeFlipShade, 0, half1, half1, ui::LayerAnimation::FillMode::Both, *f);
        } else if (ui::Layer *f = face(*half, v <= kMiddle ? kImageShade : kBackShade)) {
            setOpacityProgress(
                m_oldOpacityValue, level, 0, m_currentDuration, ui::LayerAnimation::FillMode::Forwards, *f);
        }
    }
    m_value = v;
    m_oldOpacityValue = level;
}

void AnimationDelegate::endStateWithSpeed(double speed)
{
    if (m_value == 0 || m_value == kTurned) {
        resetTransformValues();
        return;
    }
    ui::Layer *half = foldingHalf();
    if (!half)
        return; // defensive
    const double A = fullAngle();
    {
        const GenericAnimationView::StillLayers still;
        half->setTransform3D(turnedBy(m_value * A / 10));
        stillen(*half);
    }
    // Below 1 the flip stays prepared: the state is not 0, so startAnimation() refuses until a
    // reset.
    if (m_gravity < 1)
        return; // the half stays where it was let go
    // animationDidStop() acts only on state 1, while preparations may have counted it higher.
    m_animationState = 1;
    // Gravity 2 and speed 3 give 0.2 seconds.
    const double d = 1 / (m_gravity + speed);
    const QVector3D ax = axis();
    // Progress 4 with speed 0.5 falls back; with speed 2 it reaches 6 and completes.
    const bool fallsBack = m_value + speed <= kMiddle;
    setTransformProgress(m_value * A / 10, fallsBack ? 0 : A, d, ax.x(), ax.y(), ax.z(), true, false,
        ui::LayerAnimation::FillMode::Forwards, *half);
    if (m_shadow) {
        if (ui::Layer *f = face(*half, fallsBack ? kImageShade : kBackShade))
            setOpacityProgress(
                m_oldOpacityValue, 0, 0, m_currentDuration, ui::LayerAnimation::FillMode::Forwards, *f);
    }
    // Set to the target now so that the reset after the animation can tell a completed flip from
    // one that fell back.
    m_value = fallsBack ? 0 : kTurned;
}

void AnimationDelegate::animationDidStop(bool finished)
{
    const int type = m_transformView ? m_transformView->animationType() : -1;
    if (finished && m_animationState == 1 && (type == 0 || type == 1))
        animationCallback();
}

void AnimationDelegate::animationCallback()
{
    if (!m_lockReset)
        resetTransformValues();
    if (m_repeat && m_sequenceType == 0) {
        const std::weak_ptr<AnimationDelegate> self = weak_from_this();
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), kRepeatAction, {}, int(m_repeatDelay * 1000), [self] {
                if (const auto driver = self.lock())
                    driver->startAnimation(0);
            });
    }
}

void AnimationDelegate::resetTransformValues()
{
    // The half must be found before the frames are rearranged, since foldingHalf() looks at the
    // last frame of the stack.
    if (ui::Layer *half = foldingHalf()) {
        const GenericAnimationView::StillLayers still;
        half->setTransform3D(QMatrix4x4());
        for (const int index : { kImageShade, kBackShade }) {
            if (ui::Layer *f = face(*half, index))
                f->setOpacity(0);
        }
        stillen(*half);
        half->setZPosition(0);
        half->setSublayerTransform(QMatrix4x4());
    }
    // Needs the value before it is cleared below: 3 goes to the view after a completed flip,
    // otherwise 2.
    if (m_transformView)
        m_transformView->rearrangeLayers(m_currentDirection, m_value == kTurned ? 3 : 2);
    m_animationState = 0;
    m_animationLock = false;
    m_transitionImageBackup.reset();
    m_value = 0;
    m_oldOpacityValue = 0;
}

void AnimationDelegate::setTransformProgress(double startAngle, double endAngle, double duration, float x,
    float y, float z, bool delegating, bool removedOnCompletion, ui::LayerAnimation::FillMode fillMode,
    ui::Layer &layer)
{
    ui::LayerAnimation a;
    a.keyPath = ui::LayerAnimation::KeyPath::Transform;
    a.from = startAngle;
    a.to = endAngle;
    a.base = perspective();
    a.axis = QVector3D(x, y, z);
    a.duration = duration;
    a.removedOnCompletion = removedOnCompletion;
    a.fillMode = fillMode;
    if (delegating) {
        const std::weak_ptr<AnimationDelegate> self = weak_from_this();
        a.didStop = [self](bool finished) {
            if (const auto driver = self.lock())
                driver->animationDidStop(finished);
        };
    }
    layer.addAnimation(a, kTransformKey);
}

// No end callback is set: the flip's end is reported by the transform animation alone.
void AnimationDelegate::setOpacityProgress(double from, double to, double offset, double duration,
    ui::LayerAnimation::FillMode fillMode, ui::Layer &layer)
{
    ui::LayerAnimation a;
    a.keyPath = ui::LayerAnimation::KeyPath::Opacity;
    a.from = from;
    a.to = to;
    a.delay = offset;
    a.duration = duration;
    a.removedOnCompletion = false;
    a.fillMode = fillMode;
    layer.addAnimation(a, kOpacityKey);
}
