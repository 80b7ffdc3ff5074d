#pragma once
// A rendered rich comment on a card: a scrolling picture that runs the card's action at once when
// tapped (it has no hot words to wait for). Touches show the card's touch highlight while they
// last.
// Thread contract: main thread only.
#include "base/views/CvUIScrollImageView.h"

#include <memory>

class FootNoteFrameView;

namespace ui {
class TapGestureRecognizer;
}

class FootNoteScrollImage : public CvUIScrollImageView
{
public:
    explicit FootNoteScrollImage(const QRectF &frame = {});
    ~FootNoteScrollImage() override;

    FootNoteFrameView *frameView() const { return m_frameView.lock().get(); }
    void setFrameView(std::weak_ptr<FootNoteFrameView> frameView) { m_frameView = std::move(frameView); }

    // The tap: the card's action now.
    void handleTap();

    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesCancelled(const ui::TouchSet &touches, ui::Event &event) override;

private:
    std::weak_ptr<FootNoteFrameView> m_frameView;
    std::shared_ptr<ui::TapGestureRecognizer> m_tap;
};
