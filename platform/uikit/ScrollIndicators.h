#pragma once
// The vertical and horizontal indicators of a scroll view: two knob views, subviews of the scroll
// view only while shown, kept in front of the content. Shown on every scroll along an axis that
// has more content than bounds (and whose indicator is on); they fade out
// ScrollIndicatorStyle::fadeDelay after the last scroll, on the animation clock, and then leave
// the view tree.
// Thread contract: main thread only.
#include "platform/uikit/ScrollIndicatorStyle.h"

#include <memory>

namespace ui {

class ScrollView;
class View;

class ScrollIndicators
{
public:
    explicit ScrollIndicators(ScrollView *owner);
    ~ScrollIndicators();
    ScrollIndicators(const ScrollIndicators &) = delete;
    ScrollIndicators &operator=(const ScrollIndicators &) = delete;

    const ScrollIndicatorStyle &style() const { return m_style; }
    void setStyle(const ScrollIndicatorStyle &style);

    // The owner scrolled: show the indicators and restart the fade delay.
    void scrolled();
    // Places the shown indicators for the owner's current offset, size and settings.
    void update();

    // The knob views while shown (tests and the renderer's callers look at them); null otherwise.
    View *verticalKnob() const;
    View *horizontalKnob() const;

private:
    void tick(double now);
    void hide();

    ScrollView *m_owner;
    ScrollIndicatorStyle m_style;
    std::shared_ptr<View> m_vertical;
    std::shared_ptr<View> m_horizontal;
    bool m_shown = false;
    double m_lastScroll = 0;
    int m_timer = 0;
};

} // namespace ui
