#pragma once
// The driver of a flashcard page's flip: the engine's driver plus what the end of a flip means on
// a card. At rest on the answer side (the page's back frame current) the flip view hides and the
// live page shows; either way the card editor hears of it (FlashPageHost).
// Thread contract: main thread only.
#include "review/AnimationDelegate.h"

class FlashPageHost;
class FlashPageView;

class FlashAnimationDelegate : public AnimationDelegate
{
public:
    FlashAnimationDelegate(int sequenceType, int directionType);

    FlashPageView *pageView() const { return m_pageView; }
    void setPageView(FlashPageView *page) { m_pageView = page; }
    // The editor that set up the flip (not owned; it may go first).
    void setController(std::weak_ptr<FlashPageHost> controller) { m_controller = std::move(controller); }

    void animationCallback() override;
    // A release at exactly a full turn resets at once, without an animation and so without
    // animationCallback: the rest behaviour follows here instead.
    void endStateWithSpeed(double speed) override;

private:
    void cameToRest();

    FlashPageView *m_pageView = nullptr;
    std::weak_ptr<FlashPageHost> m_controller;
};
