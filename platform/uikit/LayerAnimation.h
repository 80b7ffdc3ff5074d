#pragma once
// One keyed animation of a free-standing or view layer (see Layer::addAnimation): a property, the
// values it runs between, its timing and its callbacks. Values: angles in radians for RotationZ
// (the layer keeps its model scale, shear and translation while it turns), qreal for Opacity and
// ShadowOpacity, QSizeF for ShadowOffset. An empty `from` starts at the presentation value when the
// animation is added; an empty `to` ends at the model value.
#include <QVariant>
#include <functional>

namespace ui {

struct LayerAnimation
{
    enum class KeyPath { RotationZ, Opacity, ShadowOpacity, ShadowOffset };

    KeyPath keyPath = KeyPath::Opacity;
    QVariant from;
    QVariant to;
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
