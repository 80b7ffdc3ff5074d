#pragma once
// What the reader asks of the workspace and the shell around it, which the reader folder may not
// include (the workspace's display mode it asks of StudyWorkspaceState): the note line's review
// mode, the signed-in cloud user, the reader pane's layout saving and its action player, the
// notebook pane's hiding of bare highlights, the note audio player and the popover comment editor,
// and what the reader's menus ask of the shell (the views they anchor in, the in-app browser, the
// note line's editor and the language guess), and what the selection actions ask (reading aloud,
// the popover editor's copy, paste and voice recorder). The application installs the one
// implementation (app/AppReaderHost); tests install their own. Forward declarations only, besides
// QString and shared_ptr.
//
// With none installed the reader acts as beside a workspace with no note line in review and nobody
// signed in to the cloud, and asks nothing of the others.
// Thread contract: main thread only.
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class CvBook;
class CvBookNote;
class QSizeF;

namespace pdfkit {
class PdfOutput;
}

namespace ui {
class View;
}

class ReaderHost
{
public:
    virtual ~ReaderHost() = default;

    // The installed host (null when none).
    static ReaderHost *current() { return s_current; }
    static void setCurrent(ReaderHost *host) { s_current = host; }

    // The review mode of the note line beside the page: 0 none, 1 browsing cards, 2 studying.
    virtual int noteLineReviewMode() const = 0;
    // The signed-in cloud user's record name; null before the first account check.
    virtual QString currentCloudUser() const = 0;
    // The reader pane stores the reading layout of the current notebook in the UI status.
    virtual void saveBookViewStatus() = 0;
    // Whether the reader pane has an action player (a note's actions being played).
    virtual bool hasActionsPlayController() const = 0;
    // The notebook pane hides (or shows) the bare highlights of its notebook, refreshing when asked.
    virtual void hideHighlights(bool hide, bool refresh) = 0;
    // Stops the note audio player and its action list.
    virtual void stopAudioPlayer() = 0;
    // The shared popover comment editor lays itself out again (the page under it moved).
    virtual void layoutPopoverEditor() = 0;
    // A tap on a note with audio: the note audio player plays that list, or stops when it is
    // already playing it.
    virtual void playStopAudioList(const QStringList &audios, const std::shared_ptr<CvBookNote> &note)
    {
        (void)audios;
        (void)note;
    }

    // ---- Asked by highlight creation, focus notes and the drawing editor -----------------------
    // Hosts without them answer "none" and record nothing.
    // The note focused in the notebook pane (null: none).
    virtual std::shared_ptr<CvBookNote> notebookVisibleFocusNote() const { return nullptr; }
    // The visible area of the notebook pane's mind map in its canvas coordinates while the map is in
    // a window; a null rectangle while the pane shows none.
    virtual QRectF noteMindMapVisibleRect() const { return {}; }
    // The iCloud engine: whether the user is signed in, and the upload of a book's file.
    virtual bool iCloudAuthenticated() const { return false; }
    virtual void iCloudSyncBook(const std::shared_ptr<CvBook> &book) { (void)book; }
    // The coaching counters of highlights made in PDF books and of sketch highlights, each raised
    // by one.
    virtual void raiseTaskPDFHighlightCount() { }
    virtual void raiseTaskHighlightSketchCount() { }
    // The note audio player refreshes the recorded drawing actions it replays.
    virtual void refreshAudioActionList() { }
    // The workspace's recorder: whether it records a sketch with audio now, its recorded drawing
    // actions, and taking the actions of a closed drawing editor.
    virtual bool recordingSketch() const { return false; }
    virtual QVariantList recordedDrawActionList() const { return {}; }
    virtual void appendDrawActionList(const QVariantList &actions) { (void)actions; }

    // ---- What the selection actions ask --------------------------------------------------------
    // Reads a text aloud; with a language sample (text around it), its language is guessed from
    // the sample.
    virtual void playText(const QString &text) { (void)text; }
    virtual void playText(const QString &text, const QString &languageSample)
    {
        (void)text;
        (void)languageSample;
    }
    // The popover comment editor copies a note's contents, pastes into a note (null: none), or
    // opens the voice recorder for recording `index` of a note (-1: a new one) at `rect` of `view`.
    virtual void copyHighlight(const std::shared_ptr<CvBookNote> &note) { (void)note; }
    virtual void pasteHighlight(const std::shared_ptr<CvBookNote> &note) { (void)note; }
    virtual void audioHighlight(
        const std::shared_ptr<CvBookNote> &note, ui::View *view, const QRectF &rect, int index)
    {
        (void)note;
        (void)view;
        (void)rect;
        (void)index;
    }

    // ---- What the selection menu and the note menu ask -----------------------------------------
    // The defaults answer as a shell without a workspace, browser or note line would, so a host
    // that does not care about menus need not implement them.
    // The study workspace's view, where the menus anchor (null: the reader's own view serves).
    virtual ui::View *workspaceView() const { return nullptr; }
    // The root view, where the hashtag editor and the colour picker open (null: none).
    virtual ui::View *rootView() const { return nullptr; }
    // The in-app web browser is on screen: the reader then allows no menu action.
    virtual bool webBrowserShown() const { return false; }
    // The note line shows its card editor.
    virtual bool notePopupShown() const { return false; }
    // The note of the card whose inline comment the note line edits (null: none).
    virtual std::shared_ptr<CvBookNote> noteLineEditingNote() const { return nullptr; }
    // Appends text to that inline comment and gives the field the keyboard.
    virtual void appendToNoteLineComment(const QString &text) { }
    // The language a text is written in (a BCP 47 code), "" when the text does not tell.
    virtual QString bestLanguage(const QString &text) const { return {}; }
    // The first of the user's interface languages (systemLanguage() unless the shell knows better).
    virtual QString preferredLanguage() const { return systemLanguage(); }
    // The system's first interface language, "en" when it names none.
    static QString systemLanguage();
    // A note without a title got one: the coaching counter of titles entered rises by one.
    virtual void raiseTaskNoteTitleCount() { }
    // A page note was made: the coaching counter of page notes taken rises by one.
    virtual void raiseTaskVelloranceCount() { }

    // ---- What a drop onto a note asks ----------------------------------------------------------
    // The address the in-app browser shows ("" when none).
    virtual QString webBrowserUrl() const { return {}; }
    // Content dragged from the selection onto a note: that coaching counter rises by one.
    virtual void raiseTaskDragToNoteCount() { }
    // ---- Asked by the PDF export and by previewed files saved into the library -----------------
    enum class NotebookPages { MindMap, Outline };
    // Adds the notebook's mind-map page or outline pages of `pageSize` to `output`: a view of that
    // kind over `paneView`'s bounds, given the book and the notebook, renders itself and goes.
    virtual void renderNotebookPdfPages(NotebookPages kind, ui::View *paneView, const QString &bookmd5,
        const QString &topicid, pdfkit::PdfOutput &output, const QSizeF &pageSize)
    {
        (void)kind;
        (void)paneView;
        (void)bookmd5;
        (void)topicid;
        (void)output;
        (void)pageSize;
    }
    // Back to the library while the study workspace shows (nothing otherwise).
    virtual void goRootHome() { }
    // Opens a book of the library a turn later: {bookmd5, clearhis}.
    virtual void delayOpenBook(const QVariantMap &info) { (void)info; }
    // A tip sheet is shown: the coach-task manager counts the showing of that coach mark.
    virtual void showCoachMark(const QString &name) { (void)name; }

private:
    static inline ReaderHost *s_current = nullptr;
};
