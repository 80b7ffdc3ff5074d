#pragma once
// One keyed animation of a free-standing or view layer (see Layer::addAnimation): a property, the
// values it runs between, its timing and its callbacks. Values: angles in radians for RotationZ
// (the layer keeps its model scale, shear and translation while it turns), qreal for Opacity and
// ShadowOpacity, QSizeF for ShadowOffset, and for Transform angles in radians about `axis`, each
// applied to `base` (the whole 3-D transform shown is base rotated by the angle; the angle is what
// moves, so 0 to -pi passes -pi/2). An empty `from` starts at the presentation value when the
// animation is added (an angle of 0 for Transform); an empty `to` ends at the model value.
#include <QMatrix4x4>
#include <QVariant>
#include <QVector3D>
#include <functional>

namespace ui {

struct LayerAnimation
{
    enum class KeyPath { RotationZ, Opacity, ShadowOpacity, ShadowOffset, Transform };
    // What shows outside the animation's active time: Removed shows the model value before it
    // begins and after it ends; Backwards holds `from` during the delay; Forwards holds `to` once
    // ended (while the animation is kept, see removedOnCompletion); Both does both.
    enum class FillMode { Removed, Forwards, Backwards, Both };

    KeyPath keyPath = KeyPath::Opacity;
    QVariant from;
    QVariant to;
    QMatrix4x4 base; // Transform only
    QVector3D axis { 0, 0, 1 }; // Transform only
    FillMode fillMode = FillMode::Removed;
    // When false the ended animation stays under its key (and keeps showing its end value with a
    // forwards fill) until removed; its didStop(true) still runs when it ends.
    bool removedOnCompletion = true;
    double duration = 0.25; // seconds per repetition
    double delay = 0; // seconds after adding before it begins
    // Repetitions; 0 means one; a fractional count stops part-way; infinity repeats until removed.
    double repeatCount = 0;
    // Timing curve, one of the ViewAnimationOptionCurve values (linear by default, as the layer
    // animations of the touch interface are).
    unsigned curve = 3u << 16;
    // didStart runs on the first clock tick at or after the begin time; didStop runs once, with
    // true when every repetition ran, false when the animation was removed or replaced first.
    std::function<void()> didStart;
    std::function<void(bool finished)> didStop;
};

} // namespace ui
