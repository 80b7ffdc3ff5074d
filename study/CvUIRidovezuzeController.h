#pragma once
// The study workspace: the reader pane and the notebook pane side by side in three display
// modes, under a bar with the mode buttons and the notebook search field. Its view lies over the
// root's and is hidden while the library shows. It holds its panes, lays them and its bar out
// (CvUIRidovezuzeControllerLayout.cpp), leaves for the library (goRoot), loads notebooks, runs
// undo and redo, docks the voice recorder and answers drags through its hook; the operations
// whose parts are not built yet (rotation, drop handling) record their calls (CallTrace) and
// show nothing.
// Thread contract: main thread only.
#include "base/views/CvUIDragProcess.h"
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "base/views/StudyWorkspaceState.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/ViewController.h"
#include "study/StudyBoardSaving.h"
#include "study/StudyBoardStyle.h"
#include "study/StudyHashtagEditorHost.h"
#include "study/StudyNoteEditHost.h"
#include "study/StudyNotebookPaneHost.h"
#include "study/StudyPaneAnswers.h"
#include "study/StudySpeechBar.h"

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class AudioRecViewController2;
class BookCloudHost;
class CIALBrowserViewController;
class CvUIDetailViewController;
class NoteTitleEditing;
namespace ui {
class AlertController;
class BadgeView;
class Button;
class PanGestureRecognizer;
class PopupMenu;
class SearchBar;
} // namespace ui
class CvBookNote;
class CvUIPopoverController;
class CvUIBookBoardView;
class CvUIBookShelfViewController;
class CvUIHomeNotesController;
class RidovezuzeDummyView;
class NoteEditView;
class NoteSearchViewController;
class CvBookNote;
class iCloudSyncManager;
class CvTopic;
class DropboxSyncManager;
class EverNoteSyncManager;

class NotePicturePhoto;
namespace services {
class UserActivity;
}
namespace ui {
class PhotoBrowser;
class TapGestureRecognizer;
}

class CvUIRidovezuzeController : public ui::ViewController,
                                 public CvUIDragProcess,
                                 public StudyWorkspaceState,
                                 private CvUIPopoverControllerDelegate,
                                 private ui::GestureRecognizerDelegate
{
public:
    // Installs itself as the current workspace state until it goes.
    CvUIRidovezuzeController();
    ~CvUIRidovezuzeController() override;

    // Document only at first, or the mode stored under "corvane_studyboardmode" (any number is
    // taken: one that names no mode shows no pane change). The first loadTopic applies it.
    StudyDisplayMode displayMode() const override { return m_displayMode; }
    // Switches the panes: a side-by-side request on a board narrower than kNarrowWidth toggles
    // between the two single panes instead. Stores the mode, re-lays the panes out (a 0.3 s
    // animation), underlines the mode's button and posts what the panes follow: ShowBar {show}
    // for both panes, StopBookSummary {force} for one, SwitchNoteLine {refreshmargin} while the
    // note line is open, RefreshStatusView.
    void setDisplayMode(StudyDisplayMode mode) override;
    // Lays the bar and the panes out for the board's width and mode. A board narrowing below
    // kNarrowWidth closes the note line (SwitchNoteLine {notemode: 0}) and leaves side by side
    // for the notebook alone.
    void viewWillLayoutSubviews() override;
    // Moves the underline under the button of the current mode (the cards' while the note line
    // reviews them).
    void refreshDisplayModeFocus();
    // Re-colours the bar, its buttons and the grip from the theme (also by RefreshTheme).
    void RefreshTheme();
    // Leaves the workspace for the library: a card in review ends its review, the hand-off
    // activity, speech and sound stop, the window title goes back to the application's, and the
    // reader pane keeps its layout, records where its document was and closes it (back to one
    // reader). The application delegate calls it on its way home.
    void goRoot();
    // Returns from the workspace to the library through the application delegate (sender may be
    // null): the menu's Library item, its key and the bar's back button.
    void goRoot(const void *sender);
    // Who takes the workspace home (the application delegate's return to the library, installed
    // by the launch); without one goRoot(sender) does nothing.
    void setLibraryReturn(std::function<void()> goHome) { m_libraryReturn = std::move(goHome); }
    // The bar's back button to the library (null before the view is loaded).
    ui::Button *rootButton() const { return m_rootBtn.get(); }
    // Slides the board panel in from the left edge over a dimming layer, with the notebook's main
    // book; dismissGuidance (or a touch on the dimming layer) slides it out and empties it.
    void popupGuidance();
    // Makes a notebook and a book current (either may be empty): the reader pane, back at one
    // reader, takes the notebook's arrangement of readers; the window is titled with the
    // notebook's title (UpdateTopicTitle, without user info for a notebook without title); a
    // notebook other than the last one starts an empty group of share participants and asks the
    // iCloud engine for them.
    void loadTopic(const QString &topicid, const QString &bookmd5);
    // The share participants of the current notebook by id, each {id, name, email, phone,
    // shortName}: the initials of the name ("NN" without one), "%1(%2)" for the n-th participant
    // with the same initials. Empty for a notebook without a share of two or more.
    const QVariantMap &userGroupMap() const { return m_userGroup; }
    // The first character of every word of `name`.
    static QString shortUseNameOf(const QString &name);
    // Who answers the share participants (the application's iCloud engine, installed by the
    // launch); without one no participants are asked for.
    void setCloudEngine(std::function<iCloudSyncManager *()> engine) { m_cloudEngine = std::move(engine); }
    // The library shelf, whose lists empty when a notebook becomes current (installed by the
    // launch; none: nothing to empty).
    void setBookShelf(std::weak_ptr<CvUIBookShelfViewController> shelf) { m_bookShelf = std::move(shelf); }
    void dismissGuidance();
    bool guidanceShown() const;
    // Undo and redo of the last note edit group (the reader pane's, when it can).
    void undo(const void *sender);
    void redo(const void *sender);

    // ---- Key and menu commands (CvUIRidovezuzeControllerKeys.cpp) --------------------------------
    // Whether the workspace runs `command` with modifier `flags` now (it may set `*checked` for a
    // menu item's check mark), and running it. The open card editor takes the keys it accepts
    // first. The workspace's own table (display modes, notebook views, review, look-ups, exports,
    // sync modes, bookmarks, undo and redo) answers next; every command then goes on to the
    // notebook pane and the reader pane in the order what is on screen gives. With the library on
    // screen every command is refused. Virtual for the shell's tests, which put a workspace of
    // their own in its place.
    virtual bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const;
    virtual void keyDown(const QString &command, unsigned flags);
    // "FlashcardsMode" while the note line reviews cards, else the display mode's name
    // ("BookMode", "SideNotesMode", "FullNotesMode"); empty for any other mode.
    QString studyMode() const;
    // Empty over the document alone; "HybridMode" for the notebook pane's hybrid layout on the
    // notebook alone; else "MindmapMode" while it shows a mind map, "OutlineMode" otherwise.
    QString notebookMode() const;
    // Applies sync mode `mode` (0 synced, 1 local only, 2 bound to the note service) to `topic`:
    // binding to the note service asks first ("EvernoteSyncWarning"; only "YesButton" applies it).
    void changeSyncMode(int mode, const std::shared_ptr<CvTopic> &topic);
    // The question before binding a notebook to the note service while it shows (else null).
    ui::AlertController *syncWarning() const { return m_syncWarning.get(); }
    // EscapeCommand: an open board panel closes.
    void EscapeCommand();
    // ---- Due counts and review reminders (CvUIRidovezuzeControllerDue.cpp) ----------------------
    // Due cards of the notebook pane's notebook (the review badge's count).
    int dueCount() const { return m_dueCount; }
    // Stores the count and redraws the badge.
    void setDueCount(int count);
    // Saves the store and counts the due cards of the notebook pane's notebook (of every notebook
    // without one) on the reader pane's search queue (CalcReviewCountOperation); the count that
    // finishes last sets the badge. loadTopic and RecalcDueCount run it; nothing without a pane.
    void recalcDueCount();
    // The badge beside the review button: none for 0; else a new badge with the count in white on
    // the theme's tint blended 85 % over black, scaled 0.8, at the review button's x + 26 and its
    // middle - 20, taking no touches (also on RefreshTheme).
    void refreshDueCount();
    // RepetitionDirty: a burst of review changes posts one BookMetaDirty (delaySyncRepetition),
    // 10 s after the last.
    void repetitionDirty();
    void delaySyncRepetition();
    // UpdateRepetitionNotifications: on the background task thread the pending reviews of every
    // notebook become the reminder plan (ReviewReminderPlan, in the local time zone), posted on the
    // main thread as UpdateUserNotifications {notifyMap}; an empty plan too. A store query that
    // fails posts nothing, so the reminders already scheduled stay.
    void updateRepetitionNotifications();
    // ---- Web look-ups (CvUIRidovezuzeControllerResearch.cpp) ------------------------------------
    // What the web look-ups search for: the text, a second text (added to translations), the
    // text's two-letter language, the service of the open look-up page (research::Service, 0 when
    // none) and where the browser opens (2 the note line column, 1 over the reader pane).
    QString researchText() const { return m_researchText; }
    QString researchOtherText() const { return m_researchOtherText; }
    QString researchLan() const { return m_researchLan; }
    int researchMode() const { return m_researchMode; }
    int browserMode() const { return m_browserMode; }
    // ResearchOnWeb {view, rect, browserMode, text, otherText, lan}: takes the text (carriage
    // returns dropped, line feeds made spaces) and shows the services at the selection: "Wiki",
    // "Google", "Bing", "Quora" ("知乎" for a text in "zh"), "Image", "Translate".
    void researchOnWeb(const QVariantMap &info);
    // The services menu at the selection while it shows (else null).
    ui::PopupMenu *researchMenu() const { return m_researchMenu.get(); }
    // UpdateResearchOnWeb {text, otherText, lan}: takes the text and repeats the open page's
    // service with it; without an open look-up page it only keeps the text.
    void updateResearchOnWeb(const QVariantMap &info);
    // StopWebDownload: the look-up page closed.
    void stopWebDownload();
    // The services: each closes the board's popover, shows the document beside a notebook shown
    // alone (checkStatus), builds the service's address from the text and opens it (goURL).
    void researchOnGoogle();
    void researchOnTranslate();
    void researchOnImage();
    void researchOnQuora();
    void researchOnZhihu();
    void researchOnWiki();
    void researchOnBing();
    void researchOn(int service);
    void checkStatus();
    // Opens an address in the in-app browser: the one the root shows loads it; else the root is
    // asked to open one (WebDownload {url, mode}) and the user told ("TranslatePrompt"). A browser
    // for the note line column opens the column first (SwitchNoteLine {notemode: 1}).
    void goURL(const QString &address);
    // The in-app browser the root shows now (installed by the launch; none: never shown).
    void setWebBrowserSource(std::function<CIALBrowserViewController *()> source)
    {
        m_webBrowserSource = std::move(source);
    }
    // The bar's search button: on a board narrower than kNarrowWidth the notebook search field
    // ends its editing, or opens as NotebookSearch does; wider boards do nothing.
    void search(ui::View *sender);
    // The Dropbox and note-service engines whose sign-in the sync modes need (installed by the
    // launch; none: never signed in).
    void setSyncEngines(
        std::function<DropboxSyncManager *()> dropbox, std::function<EverNoteSyncManager *()> evernote)
    {
        m_dropboxEngine = std::move(dropbox);
        m_evernoteEngine = std::move(evernote);
    }
    // The voice recorder docked in the workspace (null: none).
    AudioRecViewController2 *recorder() const { return m_recorder.get(); }
    // Docks `recorder` (null: none): the previous one is told resignActive (it saves its
    // recording) and its view removed; the new one's view is added over the workspace with a
    // black shadow.
    void setRecorder(std::shared_ptr<AudioRecViewController2> recorder);
    // Rotation forwarding from the root (orientation as the touch interface numbers it): side by
    // side the note line closes (checkBookViewSize).
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration);

    // The notebook pane's share of the workspace width, and the width the root last gave it.
    double boardPanelRatio() const { return m_boardPanelRatio; }
    // The share the user left the notebook pane at ("corvane_boardpanelratio", 0.382 when unset);
    // the root derives the pane's width from it.
    void setBoardPanelRatio(double ratio) { m_boardPanelRatio = ratio; }
    int boardPanelWidth() const { return m_boardPanelWidth; }
    void setBoardPanelWidth(int width) { m_boardPanelWidth = width; }

    // ---- CvUIDragProcess: the pane under the pointer that takes the drop ------------------------
    // Stand-in state: who accepts a drag at a given drag info (none when unset).
    void setDragAnswer(std::function<CvUIDragProcess *(const QVariantMap &info)> answer)
    {
        m_dragAnswer = std::move(answer);
    }
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &info) override;
    bool performDragOperation(const QVariantMap &info) override;

    // ---- Hand-off of the open notebook ----------------------------------------------------------
    // Who makes the activity (the application delegate, installed by the launch): called with the
    // user info and title of a new activity, or with an empty user info to clear the current one.
    using UserActivityStarter = std::function<void(const QVariantMap &userInfo, const QString &title)>;
    void setUserActivityStarter(UserActivityStarter starter) { m_userActivityStarter = std::move(starter); }
    // Advertises the notebook {topicid, bookmd5} under `title` (loadTopic does it).
    void startUserActivity(const QVariantMap &userInfo, const QString &title);
    // Adds the state of the active reader's notebook to the activity's user info, on the main
    // thread (at once there, queued without waiting from another thread), leaving out absent
    // values: topicid, bookmd5 (the reader's book, else the notebook pane's), currpage and
    // currpagepercent of an open book, noteid, notehash and notedate of the newest note,
    // displaymode, narrowdisplay, scrollpos (JSONExtended data of scrollPosOfTopic),
    // editingnoteid while a card is open, sharetopic (YES) for a shared notebook and booklist (the
    // main book, then the listed ones, each when the library holds it; always there). Entries the
    // shell set stay unless the board sets the same key. An error while collecting adds nothing
    // and is logged ("UserActivity: ...").
    void updateUserActivityState(services::UserActivity &activity);
    // A notebook's positions to hand on: {digestViewScrollPos, mindMapScrollPos} as stored in the
    // UI status ("DigestViewScrollPos", "MindMapScrollPosEx"), each replaced by the notebook
    // pane's live one when the pane shows that notebook, and "size", the board view's size (zero
    // without a view).
    QVariantMap scrollPosOfTopic(const QString &topicid) const;
    // Who keeps the activity fresh (the application delegate, installed by the launch): called when
    // the shown state changed, so the activity becomes current and is saved again before it is
    // handed on.
    void setUserActivityRefresher(std::function<void()> refresher)
    {
        m_userActivityRefresher = std::move(refresher);
    }
    void refreshUserActivity();
    // Stores received positions for the notebook in the UI status: each of the two only when the
    // dictionary holds it (entries of other notebooks stay). The map's zoom follows the screen:
    // scale x sqrt(this board's area / the sender's "size" area) when both sizes are not empty,
    // else unchanged.
    void setScrollPosOfTopic(const QString &topicid, const QVariantMap &scrollPos);
    // Narrower than this, the workspace counts as narrow (one side at a time).
    static constexpr double kNarrowWidth = 640;

    void loadView() override;
    void viewDidLoad() override;
    // On screen: the idle save check runs every 5 s, the undo and redo state is refreshed every
    // second; off screen both stop.
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // When the store is saved while the user studies.
    StudyBoardSaving &saving() { return *m_saving; }
    // Once a second while on screen: the visible pane's state shows in the bar.
    void delayRefreshUndoRedo();

    // ---- Routing (CvUIRidovezuzeControllerRouting.cpp) -------------------------------------------
    // OpenBookDigestView {noteid, checkBook, focus, delay}: on the notebook alone, a note is
    // focused there after max(delay, 1) s and the document comes beside unless the note's book is
    // missing and checkBook is set; elsewhere, with focus, both panes show and the note is
    // focused after delay s. Ignored while the board posts it itself.
    void OpenBookDigestView(const QVariantMap &info);
    // ActiveDigestNote: beside a document, the note goes on to the panes as OpenBookDigestView
    // {noselect NO, nomenu YES, lockDigestPos YES, NoteClick and hasNoteLine over an open card}.
    void ActiveDigestNote(const QVariantMap &info);
    // UpdateSearch {text}: the library's notes list searches while the library shows, else the
    // notebook pane (coming beside the document).
    void UpdateSearch(const QVariantMap &info);
    // ClearSearch: the notebook pane lists all notes again (the workspace on screen only).
    void ClearSearch(const QVariantMap &info);
    // RefreshAfterUndoRedo {noteid, topicid}: 0.2 s later the notebook is marked dirty, the panes
    // beside the document are asked to show the note, the notebook pane switches to the notebook,
    // and 0.2 s after that the note is focused.
    void RefreshAfterUndoRedo(const QVariantMap &info);
    void delayRefreshUndoRedo(const QVariantMap &info);
    // Posts FocusNoteInDigestView {note} when the note still exists.
    void delayFocusInDigestView(const QString &noteid);
    // GoMindMap, GoTableView, GoNotebook {notes}: the notebook pane shows the notes in its mind
    // map, its outline, or rebuilt from the first of them; over the document alone the notebook
    // comes first (display mode 0).
    void GoMindMap(const QVariantMap &info);
    void GoTableView(const QVariantMap &info);
    void GoNotebook(const QVariantMap &info);
    // The library's notes list, which searches while the library shows (installed by the launch).
    void setHomeNotesList(std::weak_ptr<CvUIHomeNotesController> list) { m_homeNotesList = std::move(list); }

    // ---- The bar (null before the view is loaded) -----------------------------------------------
    ui::View *studyNavigationBar() const { return m_studyNavigationBar.get(); }
    // The height the bar covers at the top of the panes: its height while it shows, else 0.
    qreal barCover() const;
    ui::SearchBar *searchBar() const { return m_searchBar.get(); }
    ui::Button *exportBtn() const { return m_exportBtn.get(); }
    ui::Button *bookBtn() const { return m_bookBtn.get(); }
    ui::Button *booknotesBtn() const { return m_booknotesBtn.get(); }
    ui::Button *notebookBtn() const { return m_notebookBtn.get(); }
    ui::Button *reviewBtn() const { return m_reviewBtn.get(); }
    ui::Button *searchBtn() const { return m_searchBtn.get(); }
    ui::Button *styleBtn() const { return m_styleBtn.get(); }
    ui::Button *cloudBtn() const { return m_cloudBtn.get(); }
    ui::Button *moreBtn() const { return m_moreBtn.get(); }
    ui::View *modeFocusView() const { return m_modeFocusView.get(); }
    ui::View *lineView() const { return m_lineView.get(); }
    ui::BadgeView *badge() const { return m_badge.get(); }
    // The grip on the seam between the panes (shown side by side) and its handle.
    ui::View *resizeBar() const { return m_resizeBar.get(); }
    // The dimming layer and the board panel's container and content.
    ui::View *backView() const;
    ui::View *topPanel() const { return m_topPanel.get(); }
    CvUIBookBoardView *bookBoardView() const { return m_bookBoardView.get(); }
    // The pan that closes the open board panel: it begins only while the panel is open, for a drag
    // to the left (no steeper than level), and not over a notebook row of the panel (those rows
    // are swiped to delete).
    ui::PanGestureRecognizer *panG() const { return m_panG.get(); }
    void handlePan(ui::PanGestureRecognizer &recognizer);
    // Who drops the cloud engine's copies of a notebook the board panel deletes (installed by the
    // launch; none: nothing to drop).
    void setBookCloudHost(BookCloudHost *host);
    // The pointer over a point of the board view: the resize shapes over the readers' divider,
    // the grip and the note line's pane switch, the arrow elsewhere.
    ui::Cursor cursorAt(const QPointF &point) const;

    // Text to speech: the speech bar, shown from SpeechStarted to SpeechStopped of the manager.
    const StudySpeechBar &speechBar() const { return *m_speechBar; }

    // ---- The note-service chooser of the card editor ---------------------------------------------
    // Who makes the chooser of service notes to append to a note (the root's dialogs, installed
    // by the launch); without one the card editor opens none.
    using ChooserMaker = std::function<std::shared_ptr<ui::ViewController>()>;
    const ChooserMaker &noteServiceChooserMaker() const { return m_noteServiceChooserMaker; }
    void setNoteServiceChooserMaker(ChooserMaker maker) { m_noteServiceChooserMaker = std::move(maker); }

    // ---- The bar's and the "more" menu's commands (CvUIRidovezuzeControllerMenu.cpp) ------------
    // The view modes. Each leaves a card open in the note line first (a review ends, the card
    // closes) and shows its note in the notebook pane; a note waiting to open in the notebook pane
    // is cancelled. Document only: the notebook pane's focused note opens there 1 s later when
    // coming from the notebook alone. Document with notes: the focused note of the pane that
    // showed opens at once (from the document alone it is focused 1 s later). Notebook only: the
    // card's note is focused 0.2 s later, or the document's focused note at once when coming from
    // the document alone.
    void bookViewMode(ui::View *sender);
    void booknotesViewMode(ui::View *sender);
    void notebookViewMode(ui::View *sender);
    // The notebook pane's flashcard settings at `sender`.
    void flashcardsViewMode(ui::View *sender);
    // The notebook pane's export menu, and the reading style, at `sender` (from the menu: at the
    // more button, the menu closed first).
    void exportNotebook(ui::View *sender);
    void styleSetting(ui::View *sender);
    // The "more" menu at `sender` (null: at the board's origin) in the board's popover: the
    // display rows (styles, export and cloud on a narrow board, the notebook's books, the browser
    // and look-ups, undo and redo below 380 pt) and the current book's rows (contents and search;
    // for a PDF recall mode, page number and bookmark, else the pictures; the page layout;
    // back and forward). 240 pt wide, 50 pt a row, 30 pt a section header.
    void more(ui::View *sender);
    // The board's open popover (the menu), else null.
    CvUIPopoverController *popover() const { return m_popover.get(); }
    // The menu's rows: every reader switches its page layout (the document alone first when the
    // notebook or a card shows) and the new direction is shown for 3 s.
    void togglePagelayout(ui::View *sender);
    // Recall mode on or off for every reader alike; a page without notes first shows the
    // notebook's first excerpt note.
    void studyMode(ui::View *sender);
    // The notebook's books in edit mode, from the more button (the document comes beside the
    // notebook alone).
    void manageBooks(ui::View *sender);
    // The current page's bookmark on or off (the contents open beside it on a wide board).
    void bookmark(ui::View *sender);
    // The contents and search of the book, from the more button.
    void searchBook(ui::View *sender);
    // Asks for a page number ("Go page number"); its button goes to that page of an open PDF
    // when it lies between 1 and the page count, else nothing happens.
    void goPage(ui::View *sender);
    // The open "Go page number" alert, else null.
    ui::AlertController *pageAlert() const { return m_pageAlert.get(); }
    // Whether `text` names a page of the current document (1 to its page count, blanks around).
    bool alertViewShouldEnableFirstOtherButton(const QString &text) const;
    // The alert's button: the current PDF goes to the page `text` names, when it names one.
    void alertViewClickedButton(const QString &text);
    // The history rows: the menu closes, a notebook shown alone gets the document beside it, the
    // reader pane's back or forward button is pressed and the menu opens again at the more button
    // (CvUIRidovezuzeControllerResearch.cpp).
    void goBack(ui::View *sender);
    void goForward(ui::View *sender);
    // The browser row: the menu closes, a notebook shown alone gets the document beside it, and
    // the reader pane opens its in-app browser (CvUIRidovezuzeControllerResearch.cpp).
    void webBrowser(ui::View *sender);
    // The look-up row: the look-up is preset ("Flashcards" in "en", replaced by the active
    // reader's selection, which answers UpdateResearch), and the services show under the more
    // button, 200 wide and 50 a row: Translate, Wiki, Google, Image, Bing, then "知乎" for a user
    // whose first language is Chinese, Quora otherwise (CvUIRidovezuzeControllerResearch.cpp).
    void research(ui::View *sender);
    // The cloud and sync settings at the cloud button (from the menu: at the more button, the menu
    // closed first) (CvUIRidovezuzeControllerResearch.cpp).
    void cloudSetting(ui::View *sender);
    // "View Pictures": the menu closes and the notebook's drawings open in the picture viewer
    // (CvUIRidovezuzeControllerPictures.cpp), on the first.
    void viewPictures(ui::View *sender);
    // Opens the note in the notebook pane (OpenBookDigestView {noteid, topicid, nomenu}).
    void delayOpenDigestNote(const std::shared_ptr<CvBookNote> &note);
    // The note whose opening in the notebook pane waits (null: none).
    const std::shared_ptr<CvBookNote> &lastDigestNote() const { return m_lastDigestNote; }
    // The reader pane's book switcher goes into edit mode.
    void delayChangeBookSwitchMode();
    // Closes the menu; a notebook shown alone gets the document beside it.
    void closeMenuShowingTheDocument();

    // ---- Pane resizing, the reader pane's zoom and close, speech (CvUIRidovezuzeControllerDrag.cpp)
    // The mouse drag on the board: it moves the recorder panel when it starts on it, the seam
    // between the panes when it starts on the grip side by side, and the note line's width when it
    // starts on the note line's pane switch beside a document; any other drag is not the board's.
    ui::PanGestureRecognizer *longG() const { return m_longG.get(); }
    void handleLongPress(ui::PanGestureRecognizer &recognizer);
    // Where a separator drag to `x` leaves the notebook pane on a board `boardWidth` wide: its
    // share (0.1 to 0.6) and its width (the share's points in steps of 8, at least 250, leaving
    // 250 to the reader pane).
    struct PanelSplit
    {
        double ratio = 0;
        int width = 0;
    };
    static PanelSplit panelSplitAt(double x, double boardWidth);
    // The display mode follows the note line: side by side with the note line on, a note line
    // wider than half the reader pane (or one that leaves the reader pane narrower than half its
    // height while the document pages across) shows the document alone.
    void NotelineSizeChange();
    // After a change of display mode: side by side switches the note line off.
    void checkBookViewSize();
    // The reader pane's zoom button: side by side and the document alone swap; the notebook alone
    // stays.
    void onZoomBookView(ui::View *sender);
    // The reader pane's close button: the notebook alone; coming from the document alone, its
    // focused note is focused in the notebook pane 0.8 s later.
    void onCloseBookView(ui::View *sender);
    // The grip's handle hides while a card editor is open.
    void noteEditPopup();
    void noteEditCancelled();
    // The speech bar's buttons.
    void stopSpeech();
    void playSpeech();
    void prevSpeech();
    void nextSpeech();

    // ---- The note picture viewer (CvUIRidovezuzeControllerPictures.cpp) --------------------------
    // ViewNotePicture {noteid, commentindex}: the drawings of the notebook pane's notebook, newest
    // note first and each note's comments in order, then the asked one when the notebook does not
    // hold it, paged in a photo browser that starts on the asked one. The browser shows as a form
    // sheet over the root view, 100 pt less high and of the same aspect ratio. Closing it focuses
    // the note of the last picture shown (OpenBookDigestView).
    void viewNotePicture(const QVariantMap &info);
    // The browser's data source and delegate.
    int numberOfPhotosInPhotoBrowser(const ui::PhotoBrowser &browser) const;
    // The item at `index`, null past the end (the item is its own thumbnail).
    std::shared_ptr<NotePicturePhoto> photoBrowser(const ui::PhotoBrowser &browser, int index) const;
    void photoBrowserDidFinishModalPresentation(ui::PhotoBrowser &browser);
    // The open viewer's pictures in viewer order, and the viewer (empty and null when closed).
    const QList<std::shared_ptr<NotePicturePhoto>> &photos() const { return m_photos; }
    ui::PhotoBrowser *photoBrowser() const { return m_photoBrowser.get(); }
    // The form sheet's size over a root view of `rootSize`.
    static QSizeF pictureSheetSize(const QSizeF &rootSize);

    // ---- The double click on the board ------------------------------------------------------------
    // The gate: open at once, closed 0.5 s after a NO that no YES follows. While it is open a
    // double click on the board posts DoubleClickRidovezuze {pos} (object the board).
    bool enableDoubleClickCheck() const { return m_enableDoubleClickCheck; }
    void setEnableDoubleClickCheck(bool enable);
    void delayDisableDoubleClickCheck();
    ui::TapGestureRecognizer *dtapG() const { return m_dtapG.get(); }
    void handleDTap(ui::TapGestureRecognizer &recognizer);
    static constexpr int kDoubleClickCloseMs = 500;

    // The reader pane, set by the launch (setDetailController); null until then.
    const std::shared_ptr<CvUIDetailViewController> &detailController() const { return m_detailController; }
    // Takes `pane` as the reader pane: its note line, and the card editors the note line opens,
    // ask this workspace's NoteEditHost, and its hashtag editor asks where it lies. A pane it
    // replaces no longer asks it.
    void setDetailController(std::shared_ptr<CvUIDetailViewController> pane);
    // The card editor's questions to the workspace, as the workspace hands them out.
    NoteEditHost &noteEditHost() const { return *m_noteEditHost; }
    // The notebook pane.
    std::shared_ptr<NoteSearchViewController> fSearchViewController;

private:
    // A document shows: the workspace is not on the notebook alone and its reader has a PDF open.
    bool documentShown() const;
    // The note line reviews flashcards.
    bool reviewing() const;
    // The workspace's own command table (CvUIRidovezuzeControllerKeys.cpp): whether a row matches
    // and what it answers, and running a matched row (false: it ends the command).
    enum class RowAnswer { NoRow, Yes, No, GoOn };
    RowAnswer canProcessRow(const QString &command, unsigned flags, bool *checked) const;
    bool keyDownRow(const QString &command, unsigned flags);
    // Where a zoom command ("ZoomIn", "ZoomOut", "ActualSize" of the View menu, and the "=" and
    // "-" keys) goes, and under which name: the map of the notebook pane while the keyboard focus
    // (the window's first responder) lies in that pane and the map takes it; else the reader pane
    // when its document shows and takes it; else the map when it shows. Null: nothing zooms.
    struct ZoomRoute
    {
        ui::ViewController *pane = nullptr; // the reader pane or the notebook pane
        QString command; // the pane's own name of the command
    };
    ZoomRoute zoomRoute(const QString &command) const;
    // The sync state the check marks compare with (0 local, 1 synced, 2 note service).
    int syncState() const;
    // Asks for sync mode `mode` of the document's notebook, signing in first where needed.
    void requestSyncMode(int mode);
    std::shared_ptr<CvTopic> documentTopic() const;
    std::shared_ptr<CvTopic> topicOf(const QString &topicid) const;
    mutable std::shared_ptr<CvTopic> m_topicKept;
    void researchPreset();
    void postExport(const QString &name);
    int m_dueCount = 0;
    QString m_researchText;
    QString m_researchOtherText;
    QString m_researchLan;
    int m_researchMode = 0;
    int m_browserMode = 0;
    std::shared_ptr<ui::PopupMenu> m_researchMenu;
    std::function<CIALBrowserViewController *()> m_webBrowserSource;
    void takeResearchText(const QVariantMap &info);
    void observeResearch();
    std::function<DropboxSyncManager *()> m_dropboxEngine;
    std::function<EverNoteSyncManager *()> m_evernoteEngine;
    std::shared_ptr<ui::AlertController> m_syncWarning;
    // The reader pane's open card editor, null when none.
    NoteEditView *openNoteEditor() const;
    StudyDisplayMode m_displayMode = StudyDisplayMode::DocumentOnly;
    double m_boardPanelRatio = 0.382;
    int m_boardPanelWidth = 450;
    double m_lastWidth = 0;
    StudyBoardStyle m_style;
    // The panes' frames for the board's bounds and mode.
    void layoutPanes(const QRectF &bounds);
    void layoutBar(qreal width);
    // The notebook pane's frame at `x`, `width` wide, from the bar's foot while the bar shows
    // (else from the top) to the board's foot.
    QRectF notebookFrame(qreal x, qreal width);
    // Puts the notebook pane's view into the board below the reader pane's.
    void showNotebookView();
    // Takes it out again (it releases its views).
    void removeNotebookView();
    void buildBar();
    void buildGrip();
    void startRefreshUndoRedo();
    void observeRouting();
    void showInNotebookPane(const QVariantMap &info,
        void (NoteSearchViewController::*show)(const QList<std::shared_ptr<CvBookNote>> &));
    void scheduleFocusInDigestView(const QString &noteid, double seconds);
    // Set while the board posts OpenBookDigestView for the panes.
    bool m_lockDisplayMode = false;
    std::weak_ptr<CvUIHomeNotesController> m_homeNotesList;
    std::shared_ptr<CvUIDetailViewController> m_detailController;
    // The back button to the library at the bar's left end.
    void viewDidLoadRootButton();
    std::shared_ptr<ui::View> m_studyNavigationBar;
    std::shared_ptr<ui::SearchBar> m_searchBar;
    std::shared_ptr<ui::Button> m_exportBtn, m_bookBtn, m_booknotesBtn, m_notebookBtn, m_reviewBtn,
        m_searchBtn, m_styleBtn, m_cloudBtn, m_moreBtn;
    std::shared_ptr<ui::View> m_modeFocusView;
    std::shared_ptr<ui::View> m_lineView;
    std::shared_ptr<ui::BadgeView> m_badge;
    std::shared_ptr<ui::View> m_resizeBar;
    std::shared_ptr<ui::View> m_resizeBarHandler;
    std::shared_ptr<RidovezuzeDummyView> m_backView;
    std::shared_ptr<ui::View> m_topPanel;
    std::shared_ptr<CvUIBookBoardView> m_bookBoardView;
    std::function<CvUIDragProcess *(const QVariantMap &)> m_dragAnswer;
    // Hand-off.
    UserActivityStarter m_userActivityStarter;
    std::function<void()> m_userActivityRefresher;
    std::function<void()> m_libraryReturn;
    std::shared_ptr<ui::Button> m_rootBtn;
    ChooserMaker m_noteServiceChooserMaker;
    std::shared_ptr<AudioRecViewController2> m_recorder;
    // The hand-off entries of the moment (may throw from a platform call; the caller catches).
    QVariantMap userActivityEntries() const;
    // Share participants of the notebook loaded last.
    QString m_loadedTopicId;
    QVariantMap m_userGroup;
    std::function<iCloudSyncManager *()> m_cloudEngine;
    std::weak_ptr<CvUIBookShelfViewController> m_bookShelf;
    // Answers that come after the workspace went find this gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    void takeParticipants(const QString &topicid, const QVariantList &participants);
    // Due counts and review reminders.
    void observeDueCounts();
    // The card editor's questions to the workspace, handed to the reader pane's note line, the
    // popover comment editor and the note audio player while the workspace lives.
    std::unique_ptr<StudyNoteEditHost> m_noteEditHost = std::make_unique<StudyNoteEditHost>(*this);
    // Where the reader pane's hashtag editor lies: in the card editor or elsewhere.
    std::unique_ptr<StudyHashtagEditorHost> m_hashtagEditorHost = std::make_unique<StudyHashtagEditorHost>();
    // What the panes ask of the workspace alike (installed while it lives), and what the notebook
    // pane asks of it (set on the pane).
    std::unique_ptr<StudyPaneAnswers> m_paneAnswers = std::make_unique<StudyPaneAnswers>(*this);
    std::unique_ptr<StudyNotebookPaneHost> m_notebookPaneHost
        = std::make_unique<StudyNotebookPaneHost>(*this);
    // Lays the text box over the notebook outline's rows retyped in place (set on the pane).
    std::unique_ptr<NoteTitleEditing> m_outlineTitleEditing;
    std::unique_ptr<StudyBoardSaving> m_saving = std::make_unique<StudyBoardSaving>();
    // The menu and its commands.
    std::shared_ptr<CvUIPopoverController> m_popover;
    std::shared_ptr<ui::AlertController> m_pageAlert;
    std::shared_ptr<CvBookNote> m_lastDigestNote;
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;
    void dismissPopover(bool animated);
    // The anchor of a command chosen from the menu: the more button.
    ui::View *commandAnchor(ui::View *sender);
    void leaveOpenCard();
    void cancelPendingDigestNote();
    // The menu's undo and redo rows.
    void undoRow(ui::View *sender);
    void redoRow(ui::View *sender);
    // Dragging.
    std::shared_ptr<ui::PanGestureRecognizer> m_longG;
    std::shared_ptr<ui::PanGestureRecognizer> m_panG;
    BookCloudHost *m_bookCloudHost = nullptr;
    bool panGShouldBegin();
    bool m_draggingMargin = false;
    bool m_draggingRecorder = false;
    double m_startDragSeparatorPos = 0;
    QPointF m_startDragRecorderPos;
    bool m_lockNotelineChange = false;
    void buildDragging();
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    void dragMargin(double x);
    void dragSeparator(double x);
    // The note picture viewer.
    QList<std::shared_ptr<NotePicturePhoto>> m_photos;
    std::shared_ptr<ui::PhotoBrowser> m_photoBrowser;
    void observePictures();
    void openPictureViewer(const QString &target);
    // The double-click gate and its recogniser.
    bool m_enableDoubleClickCheck = false;
    std::shared_ptr<ui::TapGestureRecognizer> m_dtapG;
    void buildDoubleClick();
    // Text to speech: the speech bar shows while notes are read aloud.
    std::unique_ptr<StudySpeechBar> m_speechBar = std::make_unique<StudySpeechBar>(*this);
};
