#pragma once
// What a coach-marks overlay tells the tour that runs it. The overlay outlives none of these
// calls' effects: after didCleanup it has left the window and the tour may drop it.
// Thread contract: main thread only.
#include "platform/uikit/CoachMark.h"

namespace ui {

class CoachMarksView;

class CoachMarksViewDelegate
{
public:
    virtual ~CoachMarksViewDelegate() = default;
    // Just before mark `index` shows: `mark` is a copy of its definition, shown as the delegate
    // leaves it (a tour fills in rectangles of views it has just opened).
    virtual void coachMarksViewWillNavigateToIndex(CoachMarksView *view, int index, CoachMark &mark) { }
    // The cut-out has arrived at mark `index`.
    virtual void coachMarksViewDidNavigateToIndex(CoachMarksView *view, int index) { }
    // The overlay has faded out and removed itself.
    virtual void coachMarksViewDidCleanup(CoachMarksView *view) { }
};

} // namespace ui
