#pragma once
// Runs the block animations of views on the animation clock.
// While an animation block runs, property changes of views are captured: the model value changes
// at once, and an animation from the value on screen to the new model value is started for that
// view property. Invariants: at most one animation per (view, property); a group's completion
// runs exactly once, after all its animations ended, with finished == false when any of them was
// superseded, cut short by a plain change, or lost its view. Completions never run inside the
// setter that ended them: they run at the end of the outermost block or on the next clock tick.
// Thread contract: main thread only.
#include "platform/uikit/Layer.h"
#include "platform/uikit/View.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

class ViewAnimator
{
public:
    static ViewAnimator &shared();

    void animate(double duration, double delay, ViewAnimationOptions options,
        const std::function<void()> &animations, std::function<void(bool)> completion);
    void performWithoutAnimation(const std::function<void()> &changes);
    // The older begin/commit form of a block: changes between them animate with the settings made
    // before them (default: 0.2 s, ease in-out). The setters act on the innermost begun block
    // and are ignored outside one; a commit without a begin does nothing and answers false.
    static constexpr double kDefaultBlockDuration = 0.2;
    void beginAnimations();
    void setBlockDuration(double duration);
    void setBlockDelay(double delay);
    void setBlockCurve(ViewAnimationOptions curve);
    void setBlockCompletion(std::function<void(bool)> completion);
    bool commitAnimations();
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    // Called by View setters after the model changed. `from` is the value that was on screen.
    void propertyChanged(View &view, Layer::Property property, const QVariant &from, const QVariant &to);
    // The value on screen now (presentation, else model).
    static QVariant presentationValue(const Layer &layer, Layer::Property property);

    // Ends at once, at their end values, the running animations of the views in `window` and of
    // views already gone, and runs the completions that waited on them (finished == false): what
    // a completion holds (a view sliding out on its way to removal) goes with a window taken down
    // instead of living on in this process-wide animator.
    void endAnimationsIn(const Window *window);

    // Number of running property animations (tests, benchmarks).
    int runningCount() const { return int(m_anims.size()); }
    // No block is open and nothing runs: a setter that changes nothing can return at once.
    bool idle() const { return m_captures.empty() && m_anims.empty(); }

private:
    struct Group
    {
        std::function<void(bool)> completion;
        int pending = 0;
        bool finished = true;
        bool closed = false; // its block has returned; no more animations can join
    };
    struct Anim
    {
        std::weak_ptr<View> view;
        Layer *layer = nullptr;
        Layer::Property property;
        QVariant from, to;
        double start = 0, duration = 0;
        unsigned curve = 0;
        std::shared_ptr<Group> group;
    };
    struct Capture
    {
        bool animate;
        double start, duration;
        unsigned curve;
        std::shared_ptr<Group> group;
        double opened; // clock time the block opened (a later delay counts from here)
        bool begun; // opened by beginAnimations, closed by commitAnimations
    };

    ViewAnimator() = default;
    void openBlock(double duration, double delay, ViewAnimationOptions options,
        std::function<void(bool)> completion, bool begun);
    void closeBlock();
    Capture *openBegunBlock();
    void tick(double now);
    void endAnim(size_t index, bool finished);
    void finishAnim(Anim &anim, bool finished);
    void flushCompletions();
    void updateSubscription();
    static void apply(Layer &layer, Layer::Property p, const QVariant &v);
    static void clear(Layer &layer, Layer::Property p);
    static QVariant interpolate(const QVariant &a, const QVariant &b, double t);

    bool m_enabled = true;
    std::vector<Capture> m_captures;
    std::vector<Anim> m_anims;
    std::vector<std::pair<std::shared_ptr<Group>, bool>> m_readyCompletions;
    int m_subscription = 0;
    bool m_flushing = false;
};

} // namespace ui
