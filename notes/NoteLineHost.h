#pragma once
// What the note line asks of the reader pane that holds it: the active reader's view (the cards'
// anchors are given in it), the reader's focus note, its forum, sync and drawing modes, and whether the
// pane shows the column. The reader pane of the study workspace implements it; the note line holds
// it weakly (the pane owns the note line), since nothing under study/ may include it.
// Thread contract: main thread only.
#include <QString>

namespace ui {
class View;
}

class NoteLineHost
{
public:
    virtual ~NoteLineHost() = default;

    // The active reader's view, null while no reader shows a document.
    virtual ui::View *noteLineReaderView() const = 0;
    // The noteid of the active reader's focus note, empty when none.
    virtual QString noteLineFocusNoteId() const = 0;
    // The reader shows the notebook's discussion: every note card shows, titled or not.
    virtual bool noteLineForumMode() const = 0;
    // The reader draws the book into a file: cards move without animation.
    virtual bool noteLineSyncMode() const = 0;
    // Non-zero while the pane shows the note line column (its note mode).
    virtual int noteLineNotemode() const = 0;
    // The reader draws with a pen (its drawing editor takes the strokes): the column's gestures
    // wait.
    virtual bool noteLineDrawingMode() const = 0;
};
