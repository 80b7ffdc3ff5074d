#pragma once
// One page of the card editor: holds a note card as its first subview (the card's content view)
// and, while flashcards are studied, the flip view of the card's question side over it with the
// driver that folds it (FlashAnimationDelegate).
// Sides: the answer side shows exactly when the back frame (the frame carrying the page's image)
// is the flip view's current frame; at rest there the flip view is hidden and the card shows. On
// the question side the card is hidden: it may carry a web view, which the window paints above
// every drawn view, so the flip view could not cover it.
//
// Dragging: once enableFlipDrag() ran, a vertical drag on the page turns the card under the
// finger: the drag's translation along the flip axis times 1.2 is the driver's controlled input
// (sensitivity 40: about 208 points turn it completely; down folds the top half forward, up the
// bottom half backward). On release the driver lets it fall back or complete with the release
// speed (the square root of the drag's horizontal speed, over 10). A horizontal drag never turns
// the card (the pages scroll); on the answer side only a drag down at the top of the card's
// content, or up at its bottom, turns it back (elsewhere the content scrolls). A drag that begins
// while a flip runs is ignored; a cancelled or failed drag settles as a release without speed.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/View.h"

#include <memory>

namespace ui {
class GestureRecognizer;
class PanGestureRecognizer;
class ScrollView;
} // namespace ui

class AnimationFrame;
class FlashAnimationDelegate;
class FlipView;

class FlashPageView : public ui::View, public ui::GestureRecognizerDelegate
{
public:
    // The drag's translation is scaled by this before it reaches the driver.
    static constexpr qreal kDragFactor = 1.2;

    explicit FlashPageView(const QRectF &frame);
    ~FlashPageView() override;

    // The card the page holds (its first subview), null when empty.
    ui::View *card() const;
    // The flip view over the card; null before a flip is set up. Setting places it over the card
    // (replacing the previous one; null removes it) on its question side when its back frame is
    // not current.
    FlipView *flipView() const { return m_flipView.get(); }
    void setFlipView(std::shared_ptr<FlipView> flipView);
    FlashAnimationDelegate *animationDelegate() const { return m_animationDelegate.get(); }
    void setAnimationDelegate(std::shared_ptr<FlashAnimationDelegate> driver);
    // The flip view's frame that carries the image of the page (the answer side).
    AnimationFrame *backFrame() const { return m_backFrame.get(); }
    void setBackFrame(std::shared_ptr<AnimationFrame> frame);
    bool isAnswerSide() const;

    // Puts the page's present image (the card without its side margins) on the back frame and
    // shows the flip view. Nothing while a flip runs: its back frame already carries the page.
    void startFlipAnimation();
    // Starts an automatic flip of the given sequence type: direction 1 forward, 2 backward, 0 the
    // last direction. Nothing while a flip runs or without a flip.
    void startAnimation(int sequenceType, int direction);
    bool isFlipping() const;
    // Which way the last flip turned the card: 1 forward (the top folds down), 2 backward.
    int direction() const;
    // At rest on the answer side: the flip view hides and the card shows.
    void showAnswer();

    ui::PanGestureRecognizer *panRecognizer() const { return m_panRecognizer.get(); }
    // Lets a drag turn the card: enables the page's pan recogniser and makes the pan of the card's
    // content wait until the page's has failed.
    void enableFlipDrag();
    // The first scroll view inside `card` (depth first), which carries the card's content; null
    // when there is none.
    static ui::ScrollView *contentScrollView(ui::View *card);

    // GestureRecognizerDelegate: when the flip drag may begin (see above).
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;

private:
    void panned(ui::GestureRecognizer &recognizer);
    void showCard(bool show);
    // Marks the native widgets under `view` (the flip view aside) to go on drawing while hidden.
    void keepDrawing(ui::View *view, bool keep);

    std::shared_ptr<ui::PanGestureRecognizer> m_panRecognizer;
    // The content pan that waits for the page's (set up once per scroll view).
    std::weak_ptr<ui::GestureRecognizer> m_waitingContentPan;
    std::shared_ptr<FlipView> m_flipView;
    std::shared_ptr<FlashAnimationDelegate> m_animationDelegate;
    std::shared_ptr<AnimationFrame> m_backFrame;
    // The drag in progress began the flip it steps (drags that meet a running flip do not).
    bool m_dragging = false;
};
