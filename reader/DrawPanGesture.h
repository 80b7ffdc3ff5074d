#pragma once
// The reader's pan for drawing over the pages. It decides, touch by touch, whether a sequence goes
// to the reader's open drawing editor or stays with the reader, and turns the reader pane to
// stylus-only drawing on the first pen touch it sees.
//
// A sequence goes to the editor only when all of these hold: one touch; not a finger or mouse
// while the pane is in stylus mode; the reader has an editor open and a drawing tool chosen
// (highlight mode 4 or more); and it did not begin on a handle of the reader's focused note (with
// no note focused: of the current selection) (hitNote), which leaves the whole sequence, its end
// and cancellation included, to the reader.
//
// Thread contract: main thread only. The reader is held weakly: a recogniser that outlives its
// reader hands nothing on.
#include "platform/uikit/PanGestureRecognizer.h"

#include <memory>

class BookViewController;
class HighlightViewController;

class DrawPanGesture : public ui::PanGestureRecognizer
{
public:
    // The user default that remembers stylus-only drawing across launches.
    static inline const char *const kApplePencilModeKey = "corvane_applepencilmode";
    // Posted (object: the recogniser) this long after the pane switched to stylus mode, so the
    // tool bar redraws once the touch that caused it is under way.
    static constexpr int kModeChangedDelayMs = 200;

    using ui::PanGestureRecognizer::PanGestureRecognizer;
    ~DrawPanGesture() override;

    // This touch sequence began on a handle of the focused note (or of the current selection).
    bool hitNote() const { return m_hitNote; }
    // The sequence's latest began touch is a stylus.
    bool applePencilTouch() const { return m_applePencilTouch; }
    BookViewController *controller() const { return m_controller.lock().get(); }
    void setController(const std::shared_ptr<BookViewController> &reader) { m_controller = reader; }

protected:
    void touchesBegan(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesMoved(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesEnded(const ui::TouchSet &touches, ui::Event &event) override;
    void touchesCancelled(const ui::TouchSet &touches, ui::Event &event) override;

private:
    enum class Count { Checked, Ignored };
    // The editor the touches go to, or null when they stay with the reader (the rule above; the
    // touch count only when `count` is Checked).
    HighlightViewController *editorForTouches(const ui::TouchSet &touches, Count count) const;
    bool moreThanOneTouch(const ui::TouchSet &touches) const;
    void switchPaneToStylusMode();
    bool hitsFocusedNoteHandle(const BookViewController &reader, const ui::Touch &touch) const;

    bool m_hitNote = false;
    bool m_applePencilTouch = false;
    std::weak_ptr<BookViewController> m_controller;
};
