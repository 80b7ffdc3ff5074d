#pragma once
// Runs the keyed layer animations (LayerAnimation) on the animation clock and writes their
// values into the layers' presentation values; the model values never change. Subscribed to the
// clock only while an animation exists.
// Invariants: at most one animation per (layer, key); every added animation gets exactly one
// didStop; callbacks run after the animator's own bookkeeping, so they may add or remove
// animations (of any layer) freely.
// Thread contract: main thread only.
#include "platform/uikit/LayerAnimation.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace ui {

class Layer;

class LayerAnimator
{
public:
    static LayerAnimator &shared();

    void add(Layer *layer, const LayerAnimation &animation, const QString &key);
    void remove(Layer *layer, const QString &key);
    void removeAll(Layer *layer);
    QStringList keys(const Layer *layer) const;
    // Called by a dying layer: its animations stop unfinished, without touching the layer.
    void forgetLayer(Layer *layer);
    // Animations not yet ended (kept ended ones do not count).
    int runningCount() const;

private:
    struct Anim
    {
        Layer *layer = nullptr;
        QString key;
        LayerAnimation spec;
        double begin = 0;
        bool started = false;
        bool ended = false; // kept after its end (removedOnCompletion false)
        bool shown = false; // it wrote a presentation value that removal must clear
    };

    LayerAnimator() = default;
    void tick(double now);
    // Takes the animations matching `match` out, clears what they showed unless the layer is
    // dying, and answers their didStop callbacks to run.
    std::vector<std::function<void(bool)>> take(const std::function<bool(const Anim &)> &match, bool clear);
    static void apply(Layer &layer, const LayerAnimation &spec, const QVariant &value);
    static void clear(Layer &layer, LayerAnimation::KeyPath path);
    // Shows what the animation's fill asks for outside its active time, or clears it.
    static void fill(Anim &a, const QVariant &value, bool holds);
    static QVariant presentationValue(const Layer &layer, LayerAnimation::KeyPath path);
    static QVariant modelValue(const Layer &layer, LayerAnimation::KeyPath path);
    void updateSubscription();

    std::vector<Anim> m_anims;
    int m_subscription = 0;
};

} // namespace ui
