#pragma once
// One page of the card editor: holds a note card as its first subview and, while flashcards are
// studied, the flip view of the card's question side over it. A stand-in until flashcard review's
// flip animation is built: a flip cross-fades the flip view on the animation clock instead of
// folding it. At rest the page shows the side it came to (the flip view hidden on the answer side,
// shown on the question side) and tells its owner.
// Sides: the question side while the flip view is visible, the answer side (the card itself)
// while it is hidden; without a flip view the page has no sides and a flip does nothing.
//
// Dragging: once enableFlipDrag() ran, a vertical drag on the page turns the card with the
// finger. A full turn takes kFullTurnPoints of drag; the flip view's alpha follows the progress
// (0 to 10). On release the card turns over when the progress plus the release speed (the square
// root of the drag's horizontal speed, over 10) passes the middle (5), else it falls back; either
// way it comes to rest as after a flip. A horizontal drag never turns the card (the pages scroll);
// on the answer side only a drag down at the top of the card's content, or up at its bottom,
// turns it back (elsewhere the content scrolls). A drag while a flip runs is ignored; a
// cancelled drag settles as a release without speed.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/View.h"

#include <functional>
#include <memory>

namespace ui {
class GestureRecognizer;
class PanGestureRecognizer;
class ScrollView;
} // namespace ui

class FlashPageView : public ui::View, public ui::GestureRecognizerDelegate
{
public:
    // How long the stand-in's cross-fade takes (seconds on the animation clock).
    static constexpr double kFlipSeconds = 0.3;
    // Points of vertical drag that turn the card completely.
    static constexpr qreal kFullTurnPoints = 250 / 1.2;

    explicit FlashPageView(const QRectF &frame);
    ~FlashPageView() override;

    // The card the page holds (its first subview), null when empty.
    ui::View *card() const;
    // The flip view of a flashcard (over the card, visible while the question side shows); null
    // before a flip is built.
    ui::View *flipView() const { return m_flipView.get(); }
    // Places `flipView` over the card, replacing the previous one (null removes it).
    void setFlipView(std::shared_ptr<ui::View> flipView);
    // The flip view's frame that carries the rendered card: at rest on it, the answer side shows.
    int backFrame() const { return m_backFrame; }
    void setBackFrame(int frame) { m_backFrame = frame; }
    // Renders the card onto the flip view's back frame and shows the flip view.
    void startFlipAnimation();
    // Starts a flip to the other side; direction 1 forward, 2 backward, 0 the last direction.
    // Nothing while a flip runs or without a flip view.
    void startAnimation(int sequenceType, int direction);
    bool isFlipping() const { return m_flipping; }
    // Which way the last flip turned the card: 1 forward (the top folds down), 2 backward.
    int direction() const { return m_lastDirection; }
    // Runs when a flip comes to rest, with whether the page rests on its answer side.
    using RestHandler = std::function<void(FlashPageView &page, bool answerSide)>;
    void setRestHandler(RestHandler handler) { m_restHandler = std::move(handler); }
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
    // Animates the flip view's alpha to `alpha` and then comes to rest on the given side.
    void fadeToRest(qreal alpha, double seconds, bool answerSide);
    void comeToRest(bool answerSide);
    void showCard(bool show);

    std::shared_ptr<ui::PanGestureRecognizer> m_panRecognizer;
    // The content pan that waits for the page's (set up once per scroll view).
    std::weak_ptr<ui::GestureRecognizer> m_waitingContentPan;
    // A drag turning the card: from which side it started and how far it has turned (0-10).
    bool m_dragging = false;
    bool m_dragToAnswer = false;
    qreal m_dragProgress = 0;
    std::shared_ptr<ui::View> m_flipView;
    int m_backFrame = 0;
    int m_lastDirection = 1;
    bool m_flipping = false;
    RestHandler m_restHandler;
};
