#pragma once
// One page of the card editor: holds a note card as its first subview and, once a flashcard flip
// is built, the flip view over it. A stand-in until flashcard review is built: the page makes no
// flip view of its own (a caller may place one), the flip calls are recorded (CallTrace) and
// change nothing on screen, and its pan recogniser (one touch) stays disabled.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <memory>

namespace ui {
class PanGestureRecognizer;
}

class FlashPageView : public ui::View
{
public:
    explicit FlashPageView(const QRectF &frame);
    ~FlashPageView() override;

    // The card the page holds (its first subview), null when empty.
    ui::View *card() const;
    // The flip view of a flashcard (over the card, visible while the question side shows); null
    // before a flip is built.
    ui::View *flipView() const { return m_flipView.get(); }
    // Places `flipView` over the card, replacing the previous one (null removes it).
    void setFlipView(std::shared_ptr<ui::View> flipView);
    // Renders the card onto the flip view's back frame and shows the flip view.
    void startFlipAnimation();
    // Starts a flip with the animation's sequence type; direction 1 forward, 2 backward.
    void startAnimation(int sequenceType, int direction);
    ui::PanGestureRecognizer *panRecognizer() const { return m_panRecognizer.get(); }

private:
    std::shared_ptr<ui::PanGestureRecognizer> m_panRecognizer;
    std::shared_ptr<ui::View> m_flipView;
};
