#pragma once
// The note the reader has focused: the one note the pages draw with its handles, on top of the
// others. The page views read the focus from the note itself ("isFocus" in its user data), so the
// mark lives on exactly the focused note: every change takes it off the old note and puts it on
// the new one, then has the pages draw their notes again.
// Thread contract: main thread only.
#include <functional>
#include <memory>

class CvBookNote;

class FocusNote
{
public:
    // Draws the notes of the pages on screen again (the reader's visible page views).
    using RedrawPages = std::function<void()>;
    explicit FocusNote(RedrawPages redrawPages);

    // The focused note (null: none).
    const std::shared_ptr<CvBookNote> &note() const { return m_note; }
    // Makes `note` the focus (null: none): the old note loses its mark, the new one gains it and
    // the pages draw again. While redraws are held, focusing a note leaves the drawing to the
    // caller (which draws the pages once it is done); clearing the focus always redraws, since no
    // later drawing would take the old note's handles away.
    void setNote(std::shared_ptr<CvBookNote> note);
    // Drops the focus without touching the note or the pages: the book closes and its pages go.
    void forget() { m_note.reset(); }

    // Held while a caller makes and focuses a note it draws itself.
    bool redrawHeld() const { return m_redrawHeld; }
    void setRedrawHeld(bool held) { m_redrawHeld = held; }

private:
    RedrawPages m_redrawPages;
    std::shared_ptr<CvBookNote> m_note;
    bool m_redrawHeld = false;
};
