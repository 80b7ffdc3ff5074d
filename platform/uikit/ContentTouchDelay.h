#pragma once
// Holds back a scroll view's content touches for a short delay, so that a drag beginning in that
// time never reaches the touched subview (a button does not highlight under a quick flick). After
// the delay, or when the touch ends sooner, the window hands the held touches over. It blocks
// nothing itself; the scroll view's pan does that once it recognizes.
// Thread contract: main thread only.
#include "platform/uikit/TouchInterceptor.h"

#include <functional>

namespace ui {

class ContentTouchDelay : public TouchInterceptor
{
public:
    // `enabled` is asked at each touch-down; `touchedDown` runs at each touch-down of a sequence.
    ContentTouchDelay(double delay, std::function<bool()> enabled, std::function<void()> touchedDown);
    ~ContentTouchDelay() override;

    // True while a sequence runs whose touched view is content (not the scroll view itself) and
    // that view has been handed its touches.
    bool contentHasTouches() const;

    bool acceptsTouches() const override { return view() != nullptr; }
    void sequenceBegan(const QList<TouchInterceptor *> &participants) override;
    void interceptTouchesBegan(const TouchSet &touches, Event &event) override;
    void interceptTouchesMoved(const TouchSet &, Event &) override { }
    void interceptTouchesEnded(const TouchSet &touches, Event &event) override;
    void interceptTouchesCancelled(const TouchSet &, Event &) override { }
    bool blocksTouchesInView() const override { return false; }
    bool delaysTouchesInView() const override { return m_delaying; }
    void sequenceEnded() override;

private:
    void stopTimer();

    double m_delay;
    std::function<bool()> m_enabled;
    std::function<void()> m_touchedDown;
    int m_depth = 0;
    bool m_delaying = false;
    bool m_contentTouched = false;
    double m_deadline = 0;
    int m_timer = 0;
};

} // namespace ui
