#pragma once
// What the card editor and its opening ask of the study workspace and its reader pane, which this
// folder cannot include (the display mode it asks of StudyWorkspaceState): the workspace's
// navigation bar and participants, the root's width, and of the active reader its forum mode, its
// bars, its own editors and its note line refresh (whether a note may be edited it asks of
// NoteEditability). The workspace hands its host to whoever asks (the note line, which hands it to
// its card editors; the popover comment editor, whose recorder asks it; the note audio player) and
// takes it back when it goes; tests hand them a fake. Without a host the editor answers as if no
// document were open: nothing else is asked.
// Thread contract: main thread only.
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class AudioRecViewController2;
class CommentTextEditor;
class CvBookNote;
class DrawingHost;
namespace ui {
class View;
class ViewController;
}

class NoteEditHost
{
public:
    virtual ~NoteEditHost() = default;

    // The height of the workspace's navigation bar: the editor starts below it.
    virtual qreal studyNavigationBarHeight() const = 0;
    // Author id -> {"name": display name, ...} of the current shared notebook's participants.
    virtual QVariantMap userGroupMap() const = 0;
    // The width of the root view controller's view.
    virtual qreal rootViewWidth() const = 0;

    // The active reader shows the notebook's discussion.
    virtual bool readerForumMode() const = 0;
    // The reader pane shows its bars.
    virtual void showReaderBars() = 0;
    // The active reader closes its drawing editor and its reference look-up.
    virtual void closeReaderEditors() = 0;
    // The active reader refreshes its note line half a second later.
    virtual void refreshNotelineAsync() = 0;

    // The reader pane's replay of the drawing recorded with a voice comment, kept in step with the
    // note audio player: replays `actions` from `timestamp` seconds into the recording, pauses
    // the replay where it is, or removes it.
    virtual void playActionList(const QVariantList &actions, double timestamp) = 0;
    virtual void pauseActionList() = 0;
    virtual void stopActionList() = 0;

    // Text to speech: the notebook pane reads its listed cards aloud, or stops reading while it
    // reads (the card editor's speech button). Without a notebook pane nothing happens.
    virtual void notebookSpeech() = 0;

    // ---- What the card editor's commands ask ---------------------------------------------------
    // The reader pane's shared hashtag editor, handed `tags` and the `notes` to tag, with `done`
    // to run when the user finishes tagging; null when there is none.
    virtual std::shared_ptr<ui::ViewController> prepareHashtagEditor(
        const QStringList &tags, const QList<std::shared_ptr<CvBookNote>> &notes, std::function<void()> done)
        = 0;
    // The reader pane's shared hashtag editor, whose view is the hashtag pane of a card editor in
    // mark and review mode; null when there is none.
    virtual std::shared_ptr<ui::ViewController> hashtagEditor() const = 0;
    // The note service's chooser of notes to append to a note, in its navigation controller;
    // null when there is none.
    virtual std::shared_ptr<ui::ViewController> noteServiceChooser() = 0;
    // The notebook pane shows its current notebook again, unfiltered: no notebook list and an
    // empty search text at once, its notes reloaded `reloadDelayMs` later (0: at once). Without a
    // notebook pane nothing happens.
    virtual void resetNotebookPane(int reloadDelayMs) = 0;

    // ---- What a flashcard review asks ----------------------------------------------------------
    // The notebooks the notebook pane shows: its notebook list when it has entries, else its
    // current notebook alone; empty when it shows none.
    virtual QStringList notebookTopics() const = 0;
    // The notebook pane's current notebook (empty when none).
    virtual QString notebookCurrTopic() const = 0;
    // Leaves the workspace for the library (a review started from the library ends there).
    virtual void goRootHome() = 0;

    // ---- What the comment editor asks of the active reader -------------------------------------
    // The author written into a new comment item of `note` (the signed-in user of a shared
    // notebook); empty: none (also with no reader open).
    virtual QString authorOfEdit(const CvBookNote &note) const = 0;
    // A new picture highlight over `rect` (PDF page units) of one-based page `pageNo` of the open
    // PDF, stored; null when no PDF is open or it could not be made.
    virtual std::shared_ptr<CvBookNote> highlightWithRect(const QRectF &rect, int pageNo) = 0;

    // The active reader shows a PDF (the recorder offers its sketch button then).
    virtual bool readerShowsPdf() const = 0;
    // The active reader as a drawing over its pages sees it (empty: no PDF open).
    virtual std::weak_ptr<DrawingHost> activeReaderDrawing() const = 0;

    // ---- What the comment editor shows --------------------------------------------------------
    // A new rich-text editor for the comment editor's text popover; null: none can be made (the
    // popover then opens nothing).
    virtual std::shared_ptr<CommentTextEditor> makeCommentTextEditor() = 0;

    // ---- The docked voice recorder -------------------------------------------------------------
    // The workspace's view, in which a docked recorder lies; null: no workspace to dock in.
    virtual ui::View *workspaceView() const = 0;
    // The recorder docked in the workspace; null: none.
    virtual AudioRecViewController2 *dockedRecorder() const = 0;
    // Docks `recorder` (null: none). The previous one is told resignActive (it saves its recording)
    // and its view removed; the new one's view is added to the workspace's view.
    virtual void setDockedRecorder(std::shared_ptr<AudioRecViewController2> recorder) = 0;
    // A sketch recorded with the voice starts: the workspace shows the document (beside the
    // notebook when it showed the notebook only), the note line's card editor closes, and the
    // reader pane's freehand drawing starts when the active reader shows a PDF.
    virtual void startSketch() = 0;
    // The active reader closes its drawing editor (its strokes go to a docked sketch first).
    virtual void closeHighlightEdit() = 0;
    // The reader pane ends drawing on every reader.
    virtual void doneDraw() = 0;
};
