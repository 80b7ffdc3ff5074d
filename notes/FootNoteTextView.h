#pragma once
// A comment text or link card text on a card: a hot-word label that lets taps reach the card. A
// tap on a hashtag, handle or link goes to the hot-word handler; any other tap runs the card's
// action 0.2 s later. Touches show the card's touch highlight while they last.
// The character under a tap is found in the label's own line layout, as drawn.
// Thread contract: main thread only.
#include "base/views/STTweetLabel.h"

#include <functional>
#include <memory>

class FootNoteFrameView;

namespace ui {
class TapGestureRecognizer;
}

class FootNoteTextView : public STTweetLabel
{
public:
    // hotWord: HotWordHashtag, HotWordHandle or HotWordLink; text: the hot word as shown.
    using HotWordHandler = std::function<void(int hotWord, const QString &text)>;

    explicit FootNoteTextView(const QRectF &frame = {}, bool labelMode = false);
    ~FootNoteTextView() override;

    FootNoteFrameView *frameView() const { return m_frameView.lock().get(); }
    void setFrameView(std::weak_ptr<FootNoteFrameView> frameView) { m_frameView = std::move(frameView); }
    void setHotWordHandler(HotWordHandler handler) { m_hotWordHandler = std::move(handler); }

    // The tap at `point` (label coordinates): a hot word under it goes to the handler (answer
    // true); otherwise the card's action is asked for 0.2 s later (answer false).
    bool handleTapAt(const QPointF &point);

    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesCancelled(const ui::TouchSet &touches, ui::Event &event) override;

private:
    std::weak_ptr<FootNoteFrameView> m_frameView;
    HotWordHandler m_hotWordHandler;
    std::shared_ptr<ui::TapGestureRecognizer> m_tap;
};
