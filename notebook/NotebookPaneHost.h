#pragma once
// What the notebook pane asks of the workspace above it, which this folder cannot include. The
// workspace that owns the pane sets its host on it (NoteSearchViewController::setHost); tests set
// a fake. Without a host the pane asks nothing and answers as if it stood alone (nothing to undo
// or redo). Each operation that needs the workspace adds a pure virtual question here, never a
// default that answers nothing. What the panes ask the workspace alike (the card editor, the
// note line's review, speech, a shared notebook's participants) the pane asks StudyPaneQuestions.
// Thread contract: main thread only.
#include <QString>
#include <QVariantMap>

#include <QList>
#include <QPointF>

#include <functional>
#include <memory>

class CvBook;
class CvBookNote;
namespace fnd {
class Operation;
}
namespace ui {
class View;
class ViewController;
}

class NotebookPaneHost
{
public:
    virtual ~NotebookPaneHost() = default;

    // The book open in the active document reader, and whether the reader holds it as a PDF (its
    // own annotations can then be imported).
    struct ReaderBook
    {
        std::shared_ptr<CvBook> book; // null: no reader, or no book in it
        bool pdf = false;
    };
    virtual ReaderBook readerBook() const = 0;
    // Whether the active reader is still loading its page `page` (1-based), so a note on it cannot be
    // shown yet.
    virtual bool readerIsLoadingPage(int page) const = 0;
    // A new note-service chooser that lists notes (not notebooks) and, once the user chose some,
    // posts ImportNotesFromEvernote with their ids; null when none can be made here.
    virtual std::shared_ptr<ui::ViewController> noteServiceChooser() = 0;
    // The reader pane's hashtag suggestion list, filled with the hashtags of notebook `topicid` (the
    // user's stored hashtags without one) that contain `text` in any letter case, in the locale's
    // order, and with no user info of its own; its controller, or null when nothing matches.
    virtual std::shared_ptr<ui::ViewController> hashtagSuggestions(
        const QString &topicid, const QString &text)
        = 0;

    // The reader pane's hashtag editor over `notes`, offering the hashtags the user has used, with
    // `done` run when the user finishes; null when there is none.
    virtual std::shared_ptr<ui::ViewController> hashtagEditor(
        const QList<std::shared_ptr<CvBookNote>> &notes, std::function<void()> done)
        = 0;

    // The shell starts a drag of the pasteboard's contents at `windowPoint` (window coordinates);
    // `cut` when the notes were cut.
    virtual void startDraggingAtPoint(const QPointF &windowPoint, bool cut) = 0;

    // Whether the workspace can undo (redo) the last edit now: the pane's undo and redo buttons
    // follow after every store change.
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    // The undo and redo buttons: the reader pane takes back (or brings back) the last edit.
    virtual void undoLastEdit() = 0;
    virtual void redoLastEdit() = 0;
    // The reader pane's notebook switcher for the book it has open, pointing at `sender`.
    virtual void showNotebookSwitcher(ui::View *sender) = 0;
    // The reader pane's cloud and sync settings, pointing at `sender`; the store is saved first.
    virtual void showCloudSettings(ui::View *sender) = 0;
    // The workspace's board panel: the way to the library, the notebook's books and the other
    // notebooks (the pane's back button).
    virtual void showBoardPanel() = 0;
    // The note line lists the notes that pass the pane's filter text.
    virtual void setNoteLineSearchFilter(const QString &text) = 0;
    // Whether the reader pane shows its note line (its note mode is on).
    virtual bool noteLineShown() const = 0;
    // The active reader lists its note line's notes again `delayMs` later, as after a change of
    // notes (NotesDirty).
    virtual void refreshNoteLine(int delayMs) = 0;

    // The pane recorded new positions of its views (scrollPos): the hand-off activity becomes
    // current and is marked for saving, so it is filled again before it is handed on.
    virtual void scrollPositionsRecorded() = 0;
    // The reader pane presents `controller` over the workspace, animated, with the presentation
    // and transition the controller carries.
    virtual void presentFromReaderPane(const std::shared_ptr<ui::ViewController> &controller) = 0;

    // Flashcard study from the pane: the note line lists the cards of the pane's filter text with
    // the choice's tokens added, and its card editor opens where the last review of the same
    // notebooks and filter stopped; with no card the user is told how a note becomes one. study:
    // only cards with a question; onlyDue: only cards due for repetition.
    virtual void studyFlashCards(bool study, bool onlyDue) = 0;
    // Reads the note line's cards aloud (those of the pane's filter text unless it reviews), or
    // stops reading while cards are read.
    virtual void speech() = 0;
    // The flashcards of the workspace's notebook due today, as the workspace counted them last.
    virtual int dueCount() const = 0;
    // The user's stored hashtags ("corvane_hashtags").
    virtual QStringList libraryHashtags() const = 0;

    // The notes of the note line's cards in list order, the list made first when it has none (it
    // lists the filter the pane last handed on).
    virtual QList<std::shared_ptr<CvBookNote>> noteLineCards() = 0;
    // The reader pane's operation queue runs `operation` after those queued before it.
    virtual void addToReaderPaneQueue(const std::shared_ptr<fnd::Operation> &operation) = 0;

    // The active reader turns its book's contents into notes of notebook `topicid`: the root note
    // made, null when there was nothing to import or no reader is open.
    virtual std::shared_ptr<CvBookNote> importReaderContents(const QString &topicid) = 0;
    // The active reader turns its PDF's own annotations into notes: how many it made (0 without a
    // reader).
    virtual int importReaderAnnotations() = 0;
};
