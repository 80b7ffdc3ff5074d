#pragma once
// What the notebook outline asks of the workspace above it, which this folder cannot include. The
// folder that builds the workspace installs its host (setCurrent) and takes it off when it goes;
// tests install a fake. Without a host the outline asks nothing and answers as if it stood alone.
// Each operation that needs the workspace adds a pure virtual question here, never a default that
// answers nothing.
// Thread contract: main thread only.

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace ui {
class View;
}

class OutlineHost
{
public:
    virtual ~OutlineHost() = default;

    // The display name of a cloud user id; empty when unknown.
    virtual QString userNameFromID(const QString &userId) const = 0;
    // Author id -> {"name", "shortName", ...} of the current shared notebook's participants.
    virtual QVariantMap userGroupMap() const = 0;
    // The notebooks the notebook pane shows together; empty while it shows a single notebook.
    virtual QStringList topicList() const = 0;
    // True while the notebook pane shows the outline beside the mind map, which then follows the
    // outline's selection.
    virtual bool isMixMode() const = 0;
    // True while the outline is being rendered to an image or PDF: its pictures must be in place
    // when the rows are drawn, so they load at once instead of in the background.
    virtual bool syncLoadImages() const = 0;
    // The outline draws itself into PDF pages and asks the notebook pane to load its pictures at
    // once until it sets the loading back.
    virtual void setSyncLoadImages(bool on) = 0;
    // True while the current reader draws its book into a PDF file: rows drawn then show no link
    // arrows, which would mean nothing on paper.
    virtual bool syncmode() const = 0;
    // True while the note line reviews flashcards: hot words in comments stay still, so a tap
    // cannot take the user out of the review.
    virtual bool reviewMode() const = 0;
    // True while text-to-speech reads notes aloud: a drag of the outline then pauses its following
    // of the spoken note.
    virtual bool speaking() const = 0;

    // The notebook the current reader reads in; empty without a reader.
    virtual QString currTopicId() const = 0;
    // The current reader's book as notes name it (its md5real); empty without a book.
    virtual QString md5real() const = 0;
    // The signed-in cloud user's record name; empty before the first account check.
    virtual QString currentUser() const = 0;
    // Opens the notebook chooser that copies `notes` (CvBookNote values) of notebook `topicid`
    // into another notebook, pointing at `windowRect` (window coordinates).
    virtual void selectTopicOnRect(
        const QRectF &windowRect, const QString &topicid, const QVariantList &notes)
        = 0;
    // The notebook pane enters its multi-selection mode (the outline starts editing).
    virtual void edit() = 0;
    // The outline scrolled: the notebook pane remembers where, and its book tips go.
    virtual void updateScrollPos() = 0;
    virtual void dismissBookTips() = 0;
    // The study workspace's view: row menus and in-place editors lie over it, and a double click
    // on the workspace names its point in it. Null without a workspace on screen.
    virtual ui::View *workspaceView() const = 0;
    // True while the note line has a card editor open (a row's add commands go to it at once).
    virtual bool cardEditorOpen() const = 0;
    // True while that card editor has a comment open for typing (the outline's row commands wait).
    virtual bool cardEditorCommenting() const = 0;

    static OutlineHost *current() { return s_current; }
    static void setCurrent(OutlineHost *host) { s_current = host; }

private:
    static inline OutlineHost *s_current = nullptr;
};
