#pragma once
// What the mind map asks of the workspace above it, which this folder cannot include. The folder
// that builds the workspace installs its host (setCurrent) and takes it off when it goes; tests
// install a fake. Without a host the mind map asks nothing and answers as if it stood alone. Each
// operation that needs the workspace adds a pure virtual question here, never a default that
// answers nothing.
// Thread contract: main thread only.
#include <QVariantMap>

class MindMapHost
{
public:
    virtual ~MindMapHost() = default;

    // The participants of the current shared notebook by user id, each {"name", "shortName"};
    // empty when the notebook is not shared. A node's page badge shows its author's short name.
    virtual QVariantMap userGroupMap() const = 0;
    // The notebook pane shows the outline beside the map, so the map's edits must reach it.
    virtual bool isMixMode() const = 0;
    // The reader lets notes be edited (not while its note line reviews flashcards).
    virtual bool isNoteEditable() const = 0;
    // Text to speech is reading notes aloud.
    virtual bool speaking() const = 0;
    // The notebook pane records where its map is scrolled to.
    virtual void updateScrollPos() = 0;

    static MindMapHost *current() { return s_current; }
    static void setCurrent(MindMapHost *host) { s_current = host; }

private:
    static inline MindMapHost *s_current = nullptr;
};
