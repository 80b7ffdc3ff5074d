#pragma once
// What the mind map asks of the pane that shows it, which this folder cannot include. The pane sets
// its host on the map it makes (MindMapScrollView::setHost, which hands it to the canvas); tests
// set a fake. A map without one stands alone: never beside an outline, nothing to tell. What the
// whole workspace answers (the active reader, the note line, speech, the workspace's view) the map
// asks StudyPaneQuestions; whether a note may be edited it asks NoteEditability, as every editor
// does. Each operation that needs the pane adds a pure virtual question here, never a default that
// answers nothing.
// Thread contract: main thread only.

class MindMapHost
{
public:
    virtual ~MindMapHost() = default;

    // The pane shows the outline beside the map, so the map's edits must reach it.
    virtual bool isMixMode() const = 0;
    // The pane switches its multi-selection (edit) mode.
    virtual void edit() = 0;
    // The pane takes down the tips of a page badge.
    virtual void dismissBookTips() = 0;
    // The pane records where its map is scrolled to.
    virtual void updateScrollPos() = 0;
    // The pane's own commands on the map's selection (the node whose menu is open): it copies the
    // selected notes as links, or cuts them, to the clipboard.
    virtual void copylink() = 0;
    virtual void cutnote() = 0;
    // The map's selection changed: the outline beside it takes the same notes, and the pane's
    // selection tools follow.
    virtual void mapSelectionChanged() = 0;
};
