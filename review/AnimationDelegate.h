#pragma once
// The driver of a flip view's folding flip. A flip runs either by itself (startAnimation: one
// animation over nextDuration) or step by step under a finger (setTransformValue with the drag's
// input, then endStateWithSpeed on release, where the half falls back or completes under gravity
// strengthened by the release speed).
// Progress ("value") runs from 0 (flat) to 10 (the half turned by pi onto the other half).
// States: idle (animationState 0, nothing prepared, value 0); prepared (animationState counts the
// preparations, the folding half lifted to z 100 with the uncovered image on its back face);
// released (animationState 1, a fall-back or completion animation runs). The end of a delegating
// animation calls animationCallback, which resets to idle unless lockReset is set; a completed flip
// (value 10) leaves another frame current.
// Sequence types: 0 automatic (repeats after repeatDelay while `repeat` is set), 2 controlled
// (inputs scaled by sensitivity / 1000), others automatic once. Directions: 0 the last one,
// 1 forward (the current frame's first half, top or left, folds), 2 backward (its second half).
// Thread contract: main thread only.
#include <QImage>
#include <QList>
#include <memory>
#include <optional>

#include "platform/uikit/Layer.h"
#include "platform/uikit/LayerAnimation.h"

class GenericAnimationView;

class AnimationDelegate : public std::enable_shared_from_this<AnimationDelegate>
{
public:
    AnimationDelegate(int sequenceType, int directionType);
    virtual ~AnimationDelegate();

    GenericAnimationView *transformView() const { return m_transformView; }
    void setTransformView(GenericAnimationView *view) { m_transformView = view; }
    double nextDuration() const { return m_nextDuration; }
    void setNextDuration(double seconds) { m_nextDuration = seconds; }
    double currentDuration() const { return m_currentDuration; }
    int sequenceType() const { return m_sequenceType; }
    void setSequenceType(int type) { m_sequenceType = type; }
    int currentDirection() const { return m_currentDirection; }
    int animationState() const { return m_animationState; }
    bool animationLock() const { return m_animationLock; }
    void setAnimationLock(bool lock) { m_animationLock = lock; }
    bool lockReset() const { return m_lockReset; }
    void setLockReset(bool lock) { m_lockReset = lock; }
    bool shadow() const { return m_shadow; }
    void setShadow(bool on) { m_shadow = on; }
    bool repeat() const { return m_repeat; }
    void setRepeat(bool on) { m_repeat = on; }
    double repeatDelay() const { return m_repeatDelay; }
    void setRepeatDelay(double seconds) { m_repeatDelay = seconds; }
    int sensitivity() const { return m_sensitivity; }
    void setSensitivity(int sensitivity) { m_sensitivity = sensitivity; }
    int gravity() const { return m_gravity; }
    void setGravity(int gravity) { m_gravity = gravity; }
    int perspectiveDepth() const { return m_perspectiveDepth; }
    void setPerspectiveDepth(int depth) { m_perspectiveDepth = depth; }
    double value() const { return m_value; }
    double oldOpacityValue() const { return m_oldOpacityValue; }

    // Starts an automatic flip; false while one runs or for a direction other than 0, 1 or 2.
    bool startAnimation(int direction);
    // One flip step to input `v` (see the class comment); with `delegating` its animation's end
    // reaches animationDidStop.
    void setTransformValue(double v, bool delegating);
    // The release of a controlled flip, `speed` added to its progress.
    virtual void endStateWithSpeed(double speed);
    void animationDidStop(bool finished);
    virtual void animationCallback();
    void resetTransformValues();

    // The two animation makers: the half's transform turned from one angle to another about an
    // axis (over the perspective), and a face's opacity from one value to another after `offset`.
    void setTransformProgress(double startAngle, double endAngle, double duration, float x, float y, float z,
        bool delegating, bool removedOnCompletion, ui::LayerAnimation::FillMode fillMode, ui::Layer &layer);
    void setOpacityProgress(double from, double to, double offset, double duration,
        ui::LayerAnimation::FillMode fillMode, ui::Layer &layer);

    // The perspective of the folding half: identity with -1 / perspectiveDepth for depth.
    QMatrix4x4 perspective() const;

private:
    // The half that folds in the current direction and the angle a full turn reaches.
    ui::Layer *foldingHalf() const;
    double fullAngle() const;
    QVector3D axis() const;
    QMatrix4x4 turnedBy(double angle) const;
    ui::Layer *face(ui::Layer &half, int index) const;
    void stillen(ui::Layer &half);

    GenericAnimationView *m_transformView = nullptr;
    double m_nextDuration = 0.6;
    double m_currentDuration = 0.6;
    int m_sequenceType;
    int m_currentDirection;
    int m_animationState = 0;
    bool m_animationLock = false;
    bool m_lockReset = false;
    bool m_shadow = true;
    bool m_repeat;
    double m_repeatDelay = 0.2;
    int m_sensitivity = 40;
    int m_gravity = 2;
    int m_perspectiveDepth = 500;
    double m_value = 0;
    double m_oldOpacityValue = 0;
    std::optional<QImage> m_transitionImageBackup;
};
