#pragma once
// The questions several panes of the study workspace ask alike, whichever pane holds them (the
// notebook pane's outline and map, the card editor's cards, the library's note list): about the
// active reader, its note line and card editor, speech, and the workspace's own view. The
// workspace answers them in one place and installs itself (setCurrent) while it exists, as it does
// StudyWorkspaceState; tests install a fake. With none installed there is no workspace around the
// asking pane: no reader, no note line, nothing read aloud, and each caller says what that means
// for it. Whether a note may be edited is NoteEditability's question; what only the pane that
// owns a view knows (its mix mode, its edit mode, its selection) goes through that view's own host.
// Thread contract: main thread only.
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class CvBookNote;
namespace ui {
class View;
}

class StudyPaneQuestions
{
public:
    virtual ~StudyPaneQuestions() = default;

    // The installed workspace (null when none).
    static StudyPaneQuestions *current() { return s_current; }
    static void setCurrent(StudyPaneQuestions *questions) { s_current = questions; }

    // ---- The active reader -----------------------------------------------------------------
    // The notebook the reader reads in; empty without a reader.
    virtual QString currTopicId() const = 0;
    // The reader's book as notes name it (its md5real); empty without a book.
    virtual QString md5real() const = 0;
    // True while the reader draws its book into a PDF file: rows and nodes drawn then show no link
    // arrows, which would mean nothing on paper.
    virtual bool syncmode() const = 0;
    // The author a new comment on `note` carries (empty: none).
    virtual QString authorOfEdit(const CvBookNote *note) const = 0;
    // The signed-in cloud user's record name; empty when nobody is.
    virtual QString currentUser() const = 0;
    // The display name of a cloud user id; empty when unknown.
    virtual QString userNameFromID(const QString &userId) const = 0;
    // The participants of the current shared notebook by user id, each {"name", "shortName"};
    // empty when the notebook is not shared.
    virtual QVariantMap userGroupMap() const = 0;
    // The reader pane offers the notebook chooser that copies `notes` (CvBookNote values) of
    // notebook `topicid` into another notebook, pointing at `windowRect` (window coordinates).
    virtual void selectTopicOnRect(
        const QRectF &windowRect, const QString &topicid, const QVariantList &notes)
        = 0;
    // The reader pane shows or hides its bars.
    virtual void toggleBar() = 0;

    // ---- The note line and its card editor -------------------------------------------------
    // True while the reader pane shows its note line.
    virtual bool readerNoteMode() const = 0;
    // True while the note line reviews flashcards: hot words stay still and row commands wait, so
    // a tap cannot take the user out of the review.
    virtual bool reviewMode() const = 0;
    // True while the note line has a card editor open (add commands go to it at once).
    virtual bool cardEditorOpen() const = 0;
    // True while that card editor has a comment open for typing (node and row commands wait).
    virtual bool cardEditorCommenting() const = 0;
    // The note line closes its card editor, when one is open.
    virtual void closeNoteEdit() = 0;

    // ---- The workspace ---------------------------------------------------------------------
    // True while text to speech reads notes aloud: a drag then pauses the following of the
    // spoken note.
    virtual bool speaking() const = 0;
    // The notebook pane takes down its book tips, as a tap on a card elsewhere in the workspace
    // begins.
    virtual void dismissBookTips() = 0;
    // The study workspace's view: menus and in-place editors lie over it, and a double click on
    // the workspace names its point in it. Null without a workspace on screen.
    virtual ui::View *workspaceView() const = 0;

private:
    static inline StudyPaneQuestions *s_current = nullptr;
};
