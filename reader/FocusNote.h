#pragma once
// The note the reader has focused: the one note the pages draw with its handles, on top of the
// others, and what a change of focus asks of the reader. The page views read the focus from the
// note itself ("isFocus" in its user data), so the mark lives on exactly the focused note: the one
// setter takes it off the old note and puts it on the new one, then has the pages draw their notes
// again. A bare highlight (no title, comment or child) that loses the focus hides itself 0.1 s
// later in a notebook that hides highlights; an empty focus note (no excerpt, comment, child or
// title) is deleted 0.2 s after the focus moves on.
//
// The part asks its reader through its Reader interface, which it owns. Delayed calls and
// notifications name the reader (`readerTag`), whose own cancelling on closing a book or dying
// covers them. Thread contract: main thread only.
#include <QString>

#include <memory>

class CvBookNote;
class PDFPageView;
class SelectionModel;

class FocusNote
{
public:
    // What a focus change asks of the reader that owns the focus.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // Every visible page view draws its notes again.
        virtual void redrawPages() = 0;
        // The note whose card the note line edits inline (null: none), and ending that editing.
        virtual std::shared_ptr<CvBookNote> noteLineEditingNote() const = 0;
        virtual void endNoteLineEditing() = 0;
        // Whether this is the reader the workspace shows, and asking the workspace to make it so.
        virtual bool isActiveReader() const = 0;
        virtual void becomeActive() = 0;
        // The note menus over the pages close (and the drawing editor with them).
        virtual void closeNoteMenus() = 0;
        // The notebook this reader shows, and the one the active reader shows (the undo step of a
        // hide names it).
        virtual QString topicId() const = 0;
        virtual QString activeTopicId() const = 0;
        // A PDF is open; the reader's selection; the page view of a visible 1-based page (null:
        // not placed).
        virtual bool showsPdf() const = 0;
        virtual const SelectionModel &selection() const = 0;
        virtual PDFPageView *pageView(int pageNo) const = 0;
        // The object the deletion of an empty note is posted with (the reader's view).
        virtual const void *viewTag() const = 0;
    };

    FocusNote(std::unique_ptr<Reader> reader, const void *readerTag);
    ~FocusNote();
    FocusNote(const FocusNote &) = delete;
    FocusNote &operator=(const FocusNote &) = delete;

    // The focused note (null: none).
    const std::shared_ptr<CvBookNote> &note() const { return m_note; }
    // Makes `note` the focus (null: none). A new note first drops an empty focus note and ends the
    // note line's inline editing of another note's card; the old note, unless hidden, is asked to
    // hide 0.1 s later; a new note in an inactive reader asks 0.2 s later to become active. Then
    // the old note loses its mark, the new one gains it and the pages draw again; clearing the
    // focus also closes the note menus. While redraws are held, focusing a note leaves the
    // drawing to the caller (which draws the pages once it is done); clearing the focus always
    // redraws, since no later drawing would take the old note's handles away.
    void setNote(std::shared_ptr<CvBookNote> note);
    // Drops the focus without touching the note or the pages: the book closes and its pages go.
    void forget() { m_note.reset(); }

    // Held while a caller makes and focuses a note it draws itself.
    bool redrawHeld() const { return m_redrawHeld; }
    void setRedrawHeld(bool held) { m_redrawHeld = held; }

    // Hides a bare highlight in a notebook that hides highlights, as the undo step
    // "hideMultiNotes"; then posts RefreshAfterDBChange {topicid} 0.1 s after the last hide.
    void hideNote(const std::shared_ptr<CvBookNote> &note);
    // A highlight and nothing more: no title, no comment, no child.
    static bool isBareHighlight(const CvBookNote &note);
    // The note under the whole text selection, or null (an area selection, or pieces on two notes
    // or on bare page); a member of a merge group answers its leader.
    std::shared_ptr<CvBookNote> noteFromSelection() const;
    // Drops an empty focus note (no picture, no excerpt text, no comment, child or title) 0.2 s
    // from now; the note that goes, or null.
    std::shared_ptr<CvBookNote> removeNullNote();

private:
    // Posts RefreshAfterDBChange {topicid} with the reader as object.
    void delayRefreshDBForHide();
    // Deletes the note (the delayed half of removeNullNote) and posts RefreshAfterDBChange
    // {topicid} with the reader's view as object.
    void delayRefreshDB(const std::shared_ptr<CvBookNote> &note);

    std::unique_ptr<Reader> m_reader;
    const void *m_readerTag;
    std::shared_ptr<CvBookNote> m_note;
    bool m_redrawHeld = false;
};
