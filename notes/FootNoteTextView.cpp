/*
 * Sorts taps on a label into hot words and the rest. The tap recognizer hands the point to
 * handleTapAt, which calls the hot-word handler or asks the frame view for the card's delayed
 * action. The touch handlers switch the frame's highlight before the base class sees the touch,
 * and skip it when the weakly held frame is gone.
 */
#include "notes/FootNoteTextView.h"

#include "notes/FootNoteFrameView.h"
#include "platform/uikit/TapGestureRecognizer.h"

FootNoteTextView::FootNoteTextView(const QRectF &frame, bool labelMode)
    : STTweetLabel(frame, labelMode)
{
    m_tap = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer &g) {
        if (g.state() == ui::GestureRecognizer::State::Ended)
            handleTapAt(g.locationInView(this));
    });
    addGestureRecognizer(m_tap);
    setUserInteractionEnabled(true);
}

FootNoteTextView::~FootNoteTextView() = default;

bool FootNoteTextView::handleTapAt(const QPointF &point)
{
    const int index = characterIndexAtPoint(point);
    if (index >= 0) {
        for (const HotWordRecord &r : hotWordsList()) {
            // The range is half open: a word at 5 with length 4 covers characters 5 to 8, and a
            // tap on 9 misses it.
            if (index >= r.location && index < r.location + r.length) {
                if (m_hotWordHandler)
                    m_hotWordHandler(r.hotWord, text().mid(r.location, r.length));
                // The tap counts as used even with no handler set, so the card's action does not
                // run as well.
                return true;
            }
        }
    }
    if (FootNoteFrameView *frame = frameView())
        frame->doTapLater();
    return false;
}

void FootNoteTextView::touchesBegan(const ui::TouchSet &touches, ui::Event &event)
{
    if (FootNoteFrameView *frame = frameView())
        frame->showTouchHighlight();
    STTweetLabel::touchesBegan(touches, event);
}

void FootNoteTextView::touchesEnded(const ui::TouchSet &touches, ui::Event &event)
{
    if (FootNoteFrameView *frame = frameView())
        frame->clearTouchHighlight();
    STTweetLabel::touchesEnded(touches, event);
}

void FootNoteTextView::touchesCancelled(const ui::TouchSet &touches, ui::Event &event)
{
    if (FootNoteFrameView *frame = frameView())
        frame->clearTouchHighlight();
    STTweetLabel::touchesCancelled(touches, event);
}
