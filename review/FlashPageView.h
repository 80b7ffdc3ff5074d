#pragma once
// One page of the card editor: holds a note card as its first subview and, while flashcards are
// studied, the flip view of the card's question side over it. A stand-in until flashcard review's
// flip animation is built: a flip cross-fades the flip view on the animation clock instead of
// folding it, and its calls are recorded (CallTrace). At rest the page shows the side it came to
// (the flip view hidden on the answer side, shown on the question side) and tells its owner.
// Sides: the question side while the flip view is visible, the answer side (the card itself)
// while it is hidden; without a flip view the page has no sides and a flip does nothing.
// Thread contract: main thread only.
#include "platform/uikit/View.h"

#include <functional>
#include <memory>

namespace ui {
class PanGestureRecognizer;
}

class FlashPageView : public ui::View
{
public:
    // How long the stand-in's cross-fade takes (seconds on the animation clock).
    static constexpr double kFlipSeconds = 0.3;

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
    // Runs when a flip comes to rest, with whether the page rests on its answer side.
    using RestHandler = std::function<void(FlashPageView &page, bool answerSide)>;
    void setRestHandler(RestHandler handler) { m_restHandler = std::move(handler); }
    ui::PanGestureRecognizer *panRecognizer() const { return m_panRecognizer.get(); }

private:
    void comeToRest(bool answerSide);
    void showCard(bool show);

    std::shared_ptr<ui::PanGestureRecognizer> m_panRecognizer;
    std::shared_ptr<ui::View> m_flipView;
    int m_backFrame = 0;
    int m_lastDirection = 1;
    bool m_flipping = false;
    RestHandler m_restHandler;
};
