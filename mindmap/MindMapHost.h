#pragma once
// What the mind map asks of the workspace above it, which this folder cannot include. The folder
// that builds the workspace installs its host (setCurrent) and takes it off when it goes; tests
// install a fake. Without a host the mind map asks nothing and answers as if it stood alone. Whether
// a note may be edited is not asked here: the map asks NoteEditability, as every editor does. Each
// operation that needs the workspace adds a pure virtual question here, never a default that
// answers nothing.
// Thread contract: main thread only.
#include <QRectF>
#include <QString>
#include <QVariantMap>

class CvBookNote;

namespace ui {
class View;
}

class MindMapHost
{
public:
    virtual ~MindMapHost() = default;

    // The participants of the current shared notebook by user id, each {"name", "shortName"};
    // empty when the notebook is not shared. A node's page badge shows its author's short name.
    virtual QVariantMap userGroupMap() const = 0;
    // The notebook pane shows the outline beside the map, so the map's edits must reach it.
    virtual bool isMixMode() const = 0;
    // The author a new comment on `note` carries (empty: none).
    virtual QString authorOfEdit(const CvBookNote *note) const = 0;
    // The signed-in cloud user (empty when nobody is).
    virtual QString currentUser() const = 0;
    // The full identity of the book the reader shows (empty with no book open).
    virtual QString md5real() const = 0;
    // The study workspace's view: text editors and menus of the map are laid over it.
    virtual ui::View *workspaceView() const = 0;
    // The reader pane shows or hides its bars.
    virtual void toggleBar() = 0;
    // The notebook pane switches its multi-selection (edit) mode.
    virtual void edit() = 0;
    // The notebook pane takes down the tips of a page badge.
    virtual void dismissBookTips() = 0;
    // The note line closes its card editor, when one is open.
    virtual void closeNoteEdit() = 0;
    // Text to speech is reading notes aloud.
    virtual bool speaking() const = 0;
    // The notebook pane records where its map is scrolled to.
    virtual void updateScrollPos() = 0;
    // The reader pane offers the notebook chooser that copies `notes` (CvBookNote values) of
    // notebook `topicid` into another notebook, pointing at `windowRect` (window coordinates).
    virtual void selectTopicOnRect(
        const QRectF &windowRect, const QString &topicid, const QVariantList &notes)
        = 0;
    // The note line has its card editor open (the map's add commands go to it at once).
    virtual bool cardEditorOpen() const = 0;
    // The note line's card editor is editing a comment of its note (the node commands wait).
    virtual bool cardEditorCommenting() const = 0;
    // The reader pane shows its note line.
    virtual bool readerNoteMode() const = 0;
    // The notebook pane copies the selected notes as links, or cuts them, to the clipboard.
    virtual void copylink() = 0;
    virtual void cutnote() = 0;

    static MindMapHost *current() { return s_current; }
    static void setCurrent(MindMapHost *host) { s_current = host; }

private:
    static inline MindMapHost *s_current = nullptr;
};
