#pragma once
// What a book page view (EPubWebView) tells its owner and asks of the reader around it. Every
// operation is optional: the defaults are the answers the view goes on with when no owner answers
// (NO, nil, nothing). The reader answers all of them; the page counting, the search renderer and
// the library's cover view only hear webViewLoadedWithSuccess().
// The questions after the nine operations are the reader's, answered here so that the view needs
// no pane: with no reader there is no highlight mode, no search text, no note line and no link
// queue.
// Thread contract: main thread only.
#include "model/NoteLineEntry.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <memory>

class CvBookNote;
class EPubWebView;
namespace fnd {
class OperationQueue;
}
namespace ui {
class PhotoBrowser;
class View;
}

class EPubWebViewDelegate
{
public:
    virtual ~EPubWebViewDelegate() = default;

    // Once per load: true after the page counted its pages, false when the load failed.
    virtual void webViewLoadedWithSuccess(EPubWebView &view, bool success)
    {
        (void)view;
        (void)success;
    }
    // Whether the view shows the reader's current page; false draws its notes a second later.
    virtual bool webViewIsVisible(EPubWebView &view)
    {
        (void)view;
        return false;
    }
    // The page count changed (read pageCount() and index()).
    virtual void webViewRefreshPageCount(EPubWebView &view) { (void)view; }
    // A new note for a highlight the page made, with this id; null: none is made.
    virtual std::shared_ptr<CvBookNote> webViewNewBookNote(EPubWebView &view, const QString &noteId)
    {
        (void)view;
        (void)noteId;
        return nullptr;
    }
    virtual void webViewDeleteBookNote(EPubWebView &view, const std::shared_ptr<CvBookNote> &note)
    {
        (void)view;
        (void)note;
    }
    virtual void webViewTap(EPubWebView &view, const QPointF &point)
    {
        (void)view;
        (void)point;
    }
    virtual bool webViewCanHighlight(EPubWebView &view)
    {
        (void)view;
        return false;
    }
    // The spine file that shows the picture `fileName`, or "".
    virtual QString webViewFindImage(EPubWebView &view, const QString &fileName)
    {
        (void)view;
        (void)fileName;
        return {};
    }
    // Go to the spine file of `path` at `anchor` ("" its start).
    virtual void webViewOpenLinkWithPath(EPubWebView &view, const QString &path, const QString &anchor)
    {
        (void)view;
        (void)path;
        (void)anchor;
    }

    // ---- The reader's answers ---------------------------------------------------------------
    // 1 while the reader highlights by dragging over text.
    virtual int highlightMode() const { return 0; }
    // The reader's search text, marked in every page it loads.
    virtual QString searchText() const { return {}; }
    // Whether the view lies in the reader's own view (it then builds its fragment text map).
    virtual bool viewIsInReader(const EPubWebView &view) const
    {
        (void)view;
        return false;
    }
    // The reader pane's serial queue for fragment text maps; null: none is built.
    virtual fnd::OperationQueue *linkQueue() { return nullptr; }
    // The reader refreshes its note line `afterDelay` seconds from now (a fragment text map is
    // ready, a highlight changed, a foot note was clicked).
    virtual void refreshNotelineAsync(double afterDelay) { (void)afterDelay; }
    // The notebook the reader shows: new highlights become its notes.
    virtual QString currTopicId() const { return {}; }
    // The note that has the page's focus becomes the reader's focus note.
    virtual void setEpubFocusNote(EPubWebView &view, const std::shared_ptr<CvBookNote> &note)
    {
        (void)view;
        (void)note;
    }
    // The note the notebook pane shows focused (a new note may go after it), or null.
    virtual std::shared_ptr<CvBookNote> visibleFocusNote() const { return nullptr; }
    // The writers of a shared notebook, writer id -> {"name"}; empty outside one.
    virtual QVariantMap participants() const { return {}; }

    // The popover editor of a note's comment opens on comment `index`, pointing at `rect` of the view.
    enum class CommentEditor { Text, Paint, Audio };
    virtual void webViewEditComment(EPubWebView &view, CommentEditor editor,
        const std::shared_ptr<CvBookNote> &note, const QRectF &rect, int index)
    {
        (void)view;
        (void)editor;
        (void)note;
        (void)rect;
        (void)index;
    }
    // The shared audio player: the item loaded and the one playing (hashes, empty when none) and
    // the position in seconds.
    struct AudioPlayState
    {
        QString currentPlay;
        QString currentAudio;
        double currentTime = 0;
    };
    virtual AudioPlayState audioPlayState() const { return {}; }
    // The size of the study workspace (pictures open in the rich viewer within it).
    virtual QSizeF workspaceSize() const { return {}; }

    // ---- What the page's events ask of the reader ----------------------------------------------
    // The dictionary reference the reader shows goes away.
    virtual void dismissReference() { }
    // The reader forgets which highlight's comments it toggled.
    virtual void clearToggle() { }
    // The note line column: 0 hidden, nonzero shown (the reader pane's note mode).
    virtual int noteMode() const { return 0; }
    // Whether the note line holds a foot-note card under `linkKey`; and whether it holds any.
    virtual bool hasFootnoteView(const QString &linkKey) const
    {
        (void)linkKey;
        return false;
    }
    virtual bool hasFootnoteViews() const { return false; }
    // The address of the web page the open book was made from; empty for ordinary EPUB files.
    virtual QString bookSourceUrl() const { return {}; }
    // The note margin beside the page is switched off (true) while a foot note's card is looked for.
    virtual void setDisableMargin(bool disable) { (void)disable; }
    // The shared audio player plays the comment audio `mediaHash` of `note` (null: no note), or
    // stops it when it plays.
    virtual void playStopAudio(const QString &mediaHash, const std::shared_ptr<CvBookNote> &note)
    {
        (void)mediaHash;
        (void)note;
    }
    // The length of the comment audio `mediaHash` in seconds (0 unknown).
    virtual double audioDuration(const QString &mediaHash) const
    {
        (void)mediaHash;
        return 0;
    }
    // ---- What the selection commands ask of the reader -------------------------------------------
    // Whether the in-app browser is on screen (the page then offers no commands).
    virtual bool browserShows() const { return false; }
    // Whether the dictionary opens by itself on a selection (the menu then offers no look-up).
    virtual bool autoDictionaryMode() const { return false; }
    // The dictionary reference of `text`, pointing at `rect` of the view.
    virtual void presentReference(EPubWebView &view, const QString &text, const QRectF &rect)
    {
        (void)view;
        (void)text;
        (void)rect;
    }
    // The title of `note` becomes `text` (undo group "changeTitle").
    virtual void setNoteTitle(const QString &text, const std::shared_ptr<CvBookNote> &note)
    {
        (void)text;
        (void)note;
    }
    // The note line starts a new comment of `note`, typed in place.
    virtual void appendSubnoteToNote(const std::shared_ptr<CvBookNote> &note) { (void)note; }
    // The note of the note-line card whose comment is being typed, null when none; the text
    // appended to that comment field, which takes the keys.
    virtual std::shared_ptr<CvBookNote> editingFootNote() const { return nullptr; }
    virtual void appendToCommentField(const QString &text) { (void)text; }
    // The popover editor records a new voice comment of `note`, pointing at `rect` of the view.
    virtual void recordAudioComment(
        EPubWebView &view, const std::shared_ptr<CvBookNote> &note, const QRectF &rect)
    {
        (void)view;
        (void)note;
        (void)rect;
    }
    // The popover editor copies `note` to the pasteboard / adds the pasteboard's content to it.
    virtual void copyNote(const std::shared_ptr<CvBookNote> &note) { (void)note; }
    virtual void pasteIntoNote(const std::shared_ptr<CvBookNote> &note) { (void)note; }

    // ---- What the menus and gestures ask of the reader ---------------------------------------------
    // Whether the reader's notebook is a discussion (its note menu offers to discuss a note), and
    // `note` joining the discussion (the reader posts AddForumComment).
    virtual bool forumMode() const { return false; }
    virtual void addForumComment(const std::shared_ptr<CvBookNote> &note) { (void)note; }
    // Whether the root shows the keyboard (a selection then gets no menu).
    virtual bool keyboardShowing() const { return false; }
    // Whether a web look-up is open: a menu opening on the page makes it follow the new text.
    virtual bool webLookUpOpen() const { return false; }
    // Whether the reader of this view is the reader pane's current one; the selection menu makes
    // it so when it is not.
    virtual bool isCurrentReader() const { return true; }
    virtual void becomeCurrentReader(EPubWebView &view) { (void)view; }
    // The view the page's menus show in (the study workspace's, or the reader pane's while its
    // summary view is in a window); null: the page view's window.
    virtual ui::View *menuView() const { return nullptr; }
    // The shared audio player plays the audio comments of `note` in order, or stops them when
    // that list plays.
    virtual void playStopAudioList(const std::shared_ptr<CvBookNote> &note) { (void)note; }
    // Text to speech reads `text` aloud.
    virtual void speakText(const QString &text) { (void)text; }
    // The study board holds the photo browser of the book's pictures while it shows (null: none
    // shows any more).
    virtual void holdPhotoBrowser(const std::shared_ptr<ui::PhotoBrowser> &browser) { (void)browser; }
    // The reader pane's current reader remembers the book picture the user looked at last.
    virtual void setLastEpubPictureViewed(const QString &path) { (void)path; }

    // The note line's entries of the page (its highlights and links), with the parameters the
    // reader asked with (updateNoteline()); the reader hands them to its note line.
    virtual void webViewUpdateNoteline(
        EPubWebView &view, const QList<NoteLineEntry> &entries, const QVariantMap &params)
    {
        (void)view;
        (void)entries;
        (void)params;
    }
};
