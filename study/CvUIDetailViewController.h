#pragma once
// The reader pane of the study workspace: one to three document readers side by side or one above
// another, the note line and the long-lived controllers the launch hands it. Each notebook keeps
// its own arrangement of readers ("BookViewStatus" of the UI status). While it lives it
// answers whether a note may be edited (NoteEditability).
// Thread contract: main thread only.
#include "base/views/CvUIDragProcess.h"
#include "base/views/CvUIPopoverControllerDelegate.h"
#include "base/views/NoteEditability.h"
#include "notes/NoteLineHost.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/SearchBarDelegate.h"
#include "platform/uikit/ViewController.h"
#include "reader/BookLocation.h"
#include "reader/ReaderHosts.h"
#include "reader/ReaderNoteLineLink.h"
#include "reader/ReaderPane.h"
#include "reader/SearchRecord.h"
#include "study/CvUIDetailViewControllerStyle.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace fnd {
class Notification;
class OperationQueue;
} // namespace fnd
namespace ui {
class AlertController;
class BarButtonItem;
class Button;
class NavigationController;
class PanGestureRecognizer;
} // namespace ui
class BookViewController;
class CvInputSuggestionController;
class HighlightViewController;
class CvUIBrowseBar;
class CvUIBookStyleController;
class CvUIBookSwitchController;
class CvUICloneController;
class CvUIEvernoteSettingController;
class CvUIFileExportViewController;
class CvUIHashtagViewController;
class CvUINotebookShareController;
class CvUITopicSelectController;
class CvUITopicSwitchController;
class NoteSearchViewController;
class CvBook;
class CvBookNote;
class CvTopic;
class CvUIToolBar;
class CvUIRidovezuzeController;
class CvUIView;
class CvUISummaryController;
class CvUIUserSwitchController;
class ExportAnkiViewController;
class ExportPDFViewController;
class NoteLineViewController;
class NotificationController;
class iCloudSyncManager;
class DropboxSyncManager;
class EverNoteSyncManager;
class StudyBookStyleHost;
class StudyFileExportHost;
class CvUIDetailViewController : public ui::ViewController,
                                 public ReaderPane,
                                 public NoteLineHost,
                                 public NoteEditability,
                                 public ReaderNoteLineLink,
                                 public CvUIDragProcess,
                                 public ui::SearchBarDelegate,
                                 private CvUIPopoverControllerDelegate,
                                 private ui::GestureRecognizerDelegate
{
public:
    CvUIDetailViewController();
    ~CvUIDetailViewController() override;

    // The active document reader, null when no document is open.
    std::shared_ptr<BookViewController> fBookViewController() const { return m_bookViewController; }
    // Makes `reader` the active reader: one of the pane's readers becomes active; another reader
    // takes the active reader's slot (the first slot when the pane has none), learns its pane and
    // gets the pane's search queue. Null empties the pane.
    void setBookViewController(std::shared_ptr<BookViewController> reader);
    // What the pane's readers ask outside their folder, given by the application; the pane answers
    // the note line's part itself (it owns the note line) and sets them on every reader it takes.
    void setReaderHosts(const ReaderHosts &hosts);
    ReaderHosts readerHosts() const;
    // The reader whose view contains `view` (the view itself or a descendant); the active reader
    // when there is one reader or none contains it (null without readers).
    BookViewController *bookViewControllerWithView(ui::View *view) const;
    // Opens `bookmd5` (short or long identity) in notebook `topicid` in the pane's reader (made on
    // first use), at `noteid` when given, else at a handed-over position or the stored one. A book
    // missing from the library is asked of the iCloud engine (checkDownload of the notebook).
    // Posts BookTopicSwitch once the book is handed over. The reader's own answer is not looked
    // at: the book is always handed over, so this answers true.
    bool goToItem(const QString &bookmd5, const QString &topicid, const QString &noteid) override;
    // The application's iCloud engine, asked for the book files of shared notebooks (installed by
    // the launch; null: none).
    void setCloudEngine(std::function<iCloudSyncManager *()> engine) { m_cloudEngine = std::move(engine); }
    // The pane's serial queue: background jobs of the pane and of the shell's upkeep run here one
    // at a time.
    fnd::OperationQueue &queue() { return *m_queue; }
    // The link queue: lookups of note links and note cards run here one at a time, so a card's
    // answer never overtakes an earlier one.
    fnd::OperationQueue &queue_link() { return *m_linkQueue; }
    // ---- Book search: its serial queue (one search at a time) and the result view ---------------
    fnd::OperationQueue &queue_search() { return *m_searchQueue; }
    // The pane's main view, the same object as view(): the search's result list and the contents
    // pane's views (never null).
    const std::shared_ptr<CvUIView> &fSkUIView() const { return m_skUIView; }

    // Saves the readers of the active reader's notebook: with one reader its position goes into its
    // book's configuration, the layout direction into the UI status (`bookviewmode`) and the
    // notebook's "BookViewStatus" entry is removed; with two or three every reader's position goes
    // into its book's configuration and the notebook's entry keeps the shares, each reader's book
    // and position and the active slot. The UI status is written only when it changed; then the
    // store is saved. Nothing without a notebook in the active reader.
    void saveBookViewStatus();
    // The readers leave the screen (another display mode, notebook or book): while the active
    // reader shows a book, saveBookViewStatus stores every reader's place, so the book reopens
    // there, after a crash too.
    void storeReadingPlaces();
    // Restores the number of readers, their shares and the active slot saved for `topicid`; the
    // books open with the next goToItem.
    void loadBookViewStatusFromTopicId(const QString &topicid);
    // Non-zero while the note line column is shown beside the document.
    int notemode() const override { return m_notemode; }
    // Stand-in state: the note line column shown (non-zero) or not.
    void setNotemode(int mode) { m_notemode = mode; }
    // The notebook shows full size instead of in a popover; always on from the view's loading,
    // which stores it as the user default "FullscreenSummary" that the notebook pane reads.
    bool fullScreenSummary() const { return m_fullScreenSummary; }
    void setFullScreenSummary(bool on) { m_fullScreenSummary = on; }
    // The selected tab of the contents popover (0 the contents).
    qint64 contentsMode() const { return m_contentsMode; }
    void setContentsMode(qint64 mode) { m_contentsMode = mode; }
    // The book search must be set up again the next time the contents popover opens: set when
    // another reader became active while the popover was closed.
    bool needsInitBookSearch() const { return m_needsInitBookSearch; }
    void setNeedsInitBookSearch(bool on) { m_needsInitBookSearch = on; }
    // The books bar's entries: a button's tag to its book.
    QHash<int, std::shared_ptr<CvBook>> &refBooksMap() { return m_refBooksMap; }
    // ---- The books bar and the navigation bar (CvUIDetailViewControllerBooksBar.cpp) ----------
    // Both are made with the view and stay hidden; their contents and positions follow all the same.
    // The books bar: a cover per book of notebook `topicid` (its main book first unless its list
    // holds it; books missing from the library left out) at 50 i + 10, the current book's cover
    // (same identity as `current`) with a stronger shadow, "+" after them; the row is centred when
    // narrower than the bar.
    void refreshBooksForTopic(const QString &topicid, const QString &current);
    // Toggles the bar between below the navigation bar and behind it ("corvane_booksbarstatus").
    void switchBooksBar();
    // A cover: ChangeCurrentTopic {topicid: the notebook pane's notebook, bookmd5: the cover's
    // book} (no keys without a notebook in the notebook pane).
    void bookClick(ui::Button *sender);
    // "+": the book switcher of the notebook pane's notebook at the button.
    void addBookToTopic(ui::Button *sender);
    // RefreshHomeWebView: the bar again for the notebook pane's notebook and the active reader's
    // book; nothing without a notebook there.
    void RefreshHomeWebView();
    // The study board the navigation bar follows and whose commands its root, home and books
    // buttons send (the board sets itself when it takes the pane).
    void setStudyBoard(const std::shared_ptr<CvUIRidovezuzeController> &board);
    std::shared_ptr<CvUIRidovezuzeController> barsBoard() const { return m_barsBoard.lock(); }
    // How the application opens its preferences at the General pane (the reading style dialog's
    // More Settings).
    void setPreferencesOpener(std::function<void()> open);
    // Rotation forwarding from the root (orientation as the touch interface numbers it): the
    // reader's drawing editor closes, and a card being edited in the note line opens again for
    // its note (PopupEditNote) once the rotation is done.
    void willRotateToInterfaceOrientation(int orientation, double duration);
    void willAnimateRotationToInterfaceOrientation(int orientation, double duration);
    // The note whose card editor was open when a rotation began, until it is reopened.
    const std::shared_ptr<CvBookNote> &rotateFocusNote() const { return m_rotateFocusNote; }

    // ---- Drawing with the pen over the pages (asked by the reader's page gestures) -----------
    // Stylus-only drawing (the readers' pen gestures ask for it with every touch).
    bool applePencilMode() const override { return m_applePencilMode; }
    void setApplePencilMode(bool on) override;
    // Closes the open pen palette: the palette button is unselected and highlightModeChanged is
    // posted; nothing when no palette is open.
    void cancelPalette() override;
    // ---- Page crop ------------------------------------------------------------------------
    // The header's crop command: presents the page crop screen of the active reader inside a
    // navigation controller, full screen, animated, from the window's root controller. Nothing
    // happens without an active reader or outside a window.
    void cropPdf();
    // Reading positions handed over from another device, by book identity: the reader uses and
    // removes an entry when it opens that book.
    QHash<QString, BookLocation> &handoffBookLocationMap() { return m_handoffBookLocationMap; }

    // ---- Hosting the reader: its frame, the tool bar and the bars ------------------------------
    // The frame of `reader` inside the pane. The readers share the pane's bounds below the
    // workspace's bar and above the browse strip's row and the tool bar while the bars show (the
    // whole bounds otherwise); one reader takes them all. Two or three
    // readers, less the note line column when it is open, split it along the split axis by their
    // shares (sizes made even), each inset 5 along the axis and 12 across it. Empty for a reader
    // the pane does not hold.
    QRectF frameForBookViewController(const BookViewController *reader) override;
    // The tool bar under the reader (never null); its page controls belong to the active reader.
    const std::shared_ptr<CvUIToolBar> &fToolBar() const { return m_toolBar; }
    // The slider's actions: the active reader's label while it moves, its page when let go.
    void sliderChanged();
    void touchUp();
    // Shows or hides the pane's bars (the tool bar) and the header strip, or toggles them; the
    // reader takes the room (also by ShowBar {show}; without `show` the bars hide). While they are
    // hidden the note line's pane switch hides and its two status bands show in a 0.25 s
    // animation; while they show the bands are clear. The header stays clear while the active
    // reader draws. Posts UpdateStatusBarHidden. Beside the notebook a toggle also flips whether
    // the header shows, so two toggles bring both back.
    void showBar(bool show) override;
    void toggleBar() override;
    bool barsShown() const { return m_barsShown; }
    // The workspace's bar above the pane, which shows and hides with the pane's bars (the
    // workspace sets it; the pane then asks the workspace to lay the pane out again).
    void setStudyNavigationBar(const std::shared_ptr<ui::View> &bar);
    // ---- The header strip (CvUIDetailViewControllerHeader.cpp) ---------------------------------
    // Above the readers, shown once a book opened: the contents button, the book's title (two
    // spaces, then the title, or the "BookNotFound" text without a book) and the crop button,
    // hidden unless the active reader shows a PDF.
    ui::View *bookHeaderView() const override;
    ui::Button *bookTitleButton() const { return m_bookTitleButton.get(); }
    ui::Button *bookContentsButton() const { return m_bookContentsButton.get(); }
    ui::Button *bookCropButton() const { return m_bookCropButton.get(); }
    // Left of the crop button: opens the layout menu (one, two or three readers, side by side or
    // one above another). It sits in the header, so the tool bar's slider keeps its length.
    ui::Button *multiviewBtn() const { return m_multiviewBtn.get(); }
    // ---- Replaying a drawing while its sound comment plays (CvUIDetailViewControllerArrangement.cpp) --
    // The drawing layer that replays recorded actions over the pane, from the first replay until
    // stopActionList (else null).
    const std::shared_ptr<HighlightViewController> &fActionsPlayController() const
    {
        return m_actionsPlayController;
    }
    // Replays `actions` from `timestamp` seconds over the active reader: at once in the existing
    // layer; else a new layer (the pane's size, below the note line, not touchable) starts 0.2 s
    // later from `timestamp` plus the time that passed.
    void playActionList(const QVariantList &actions, double timestamp);
    // Stops the replay; stopActionList also takes the layer away.
    void pauseActionList();
    void stopActionList();
    // ReaderPane: the tool bar re-reads the active reader.
    void toolBarWillAppear() override;
    // ---- Asked by the reader's page layout ------------------------------------------------------
    // Ends inline comment editing on the note line when the pen goes on or off (the pen itself is
    // the drawing editor's).
    void drawingPenChanged(bool drawing) override;
    // ---- Asked by the reader's focus notes and new highlights (the note line's inline editing) ---
    // The note of the card edited inline, and ending that editing.
    void endNoteLineEditing() override;
    // A new note opens the note line's inline editor when the note line shows.
    void checkNewNoteEditing(const std::shared_ptr<CvBookNote> &note) override;

    // ---- Tool modes (CvUIDetailViewControllerTools.cpp): the tool bar's buttons, key commands --
    // Every reader closes its drawing editor and takes the tool (0 select, 1 text, 2 area,
    // 3 lasso); a tool without the drawing bit also ends drawing.
    void setHighlightTool(qint64 mode);
    // The selection tools for every reader. The pan and text tools pressed again (a sender given)
    // while the active reader shows a PDF in that mode open the granularity tooltip first.
    void panHighlight(ui::View *sender);
    void textHighlight(ui::View *sender);
    void rectHighlight(ui::View *sender);
    void scissorHighlight(ui::View *sender);
    // Drawing on: every reader showing a PDF loses its focus note, opens its drawing editor
    // (waiting for a touch) and keeps its tool with the drawing bit added; EPUB readers stay as
    // they are. Drawing off: with the palette open only the palette closes; else the comment
    // button is disabled for 0.5 s and every reader closes its drawing editor and takes the
    // active reader's tool without the drawing bit.
    void pencilHighlight() override;
    void doneDraw() override;
    void delayEnableComment();
    // The pen kinds: every reader's drawing editor takes the pen; "corvane_lastpenmode" and
    // "corvane_lasterasermode" remember the choice (the eraser leaves the pen kind as it was).
    void lineDraw(ui::View *sender);
    void penDraw(ui::View *sender);
    void brushDraw(ui::View *sender);
    void eraserDraw(ui::View *sender);
    // Opens the pen palette above the tool bar's left end for the active reader's drawing editor
    // (the last pen kind chosen first), or closes the open one.
    void palette(ui::View *sender);
    // The granularity tooltip at `sender` ("Select character" / "Select word"), not within 0.2 s
    // of the notebook pane's book tip closing; choosing stores the choice negated as
    // "corvane_nonwholeword" and the tooltip closes 0.5 s later.
    void textSelectMode(ui::View *sender);
    void textSelectModeChg(int segment);
    // Text selections snap to whole words ("corvane_nonwholeword" is not set).
    static bool storedWholeWord();
    // The study mode: every reader leaves it; the active reader's stroke width 15, 20 or 30.
    void doneStudy();
    void studyWidth1(ui::View *sender);
    void studyWidth2(ui::View *sender);
    void studyWidth3(ui::View *sender);
    // Stylus-only drawing off: the setting is removed and saved at once.
    void stopApplePencil();
    // "iCloudManage": the iCloud storage dialog as a form sheet when iCloud is signed in, else the
    // engine's account warning. The switchers' popover closes first (ClearCloudSetting).
    void iCloudManage();
    // Opens the notebook chooser in the clone pane, which the window's root view controller
    // presents: to copy `notes` (or, with `importURL`, to import that file) into the chosen
    // notebook. The chooser starts at `topicid` and its main book; the pane is titled
    // "ImportNotesTitle" for a file, else "CloneNotesTitle" with the number of notes. 0.5 s
    // later the store is saved (saveDatabase), 0.1 s later the chooser lists its notebooks.
    void selectTopicOnRect(const QRectF &rect, const QString &topicid, const QVariantList &notes) override;
    void selectTopicOnRect(
        const QRectF &rect, const QString &topicid, const QVariantList &notes, const QString &importURL);
    // The same with `windowRect` in window coordinates, as the panes inside the workspace give it.
    void selectTopicOnWindowRect(const QRectF &windowRect, const QString &topicid, const QVariantList &notes);

    // ---- Switching notebooks and copying notes (CvUIDetailViewControllerTopics.cpp) ---------------
    // ChangeCurrentTopic {topicid, bookmd5}: closes the switcher popover; a notebook other than the
    // one shown (or another book of it) is opened through openBookByInfo {bookmd5, topicid} after
    // ResetNoteline and the "SwitchBook" message (not over a card being edited). Without bookmd5
    // the book is the one the notebook's saved layout showed active, else getOpenBookOfTopic.
    // Without a topicid, or for an unknown notebook, nothing happens.
    void ChangeCurrentTopic(const QVariantMap &info);
    // The notebook's main book when it is in the library, else its first extra book that is, else
    // the main book's id all the same.
    static QString getOpenBookOfTopic(const CvTopic &topic);
    // Copies `note` with its subnotes into the notebook `topicid`, on disk when it returns (the
    // notebook marked dirty), posts RefreshAfterDBChange {topicid, note} and shows the number of
    // copies. Answers the copy of `note` (null when nothing was copied).
    std::shared_ptr<CvBookNote> cloneNote(const std::shared_ptr<CvBookNote> &note, const QString &topicid);
    // The notebook pane, whose cache a notebook switch clears (installed by the launch).
    void setNotebookPane(std::weak_ptr<NoteSearchViewController> pane) { m_notebookPane = std::move(pane); }
    // The title button: the books of the active reader's notebook, below the title.
    void popTopicList(ui::View *sender);
    // The book switcher for notebook `topicid` in the switchers' popover, pointing at `sender`
    // with the arrows `directions` allows (ui::PopoverArrowDirection). The reader leaves its
    // editing and the store is saved 0.5 s later.
    void popTopicList(ui::View *sender, const QString &topicid, unsigned directions);
    // The notebooks of the active reader's book, beside `sender`.
    void userSwitch(ui::View *sender);
    // The notebook list in manage mode for `book` in the switchers' popover, to the right of
    // `sender`: 400 wide and 160 a row plus 74 high. Nothing without a book or a list.
    void userSwitch(ui::View *sender, const std::shared_ptr<CvBook> &book);
    // Saves the store (saveDatabase); the switchers and the chooser run it 0.5 s after they open.
    void delaySaveDb();
    // The extra books of the notebook the book switcher showed last.
    const QStringList &refBooksOfCurrentTopic() const { return m_refBooksOfCurrentTopic; }
    // The switchers' popover slot (null when none shows).
    CvUIPopoverController *popoverTopicSwitch() const { return m_popoverTopicSwitch.get(); }

    // ---- Importing other notebooks' notes (CvUIDetailViewControllerImport.cpp) --------------------
    // QueryImportableNotes: the notebook list, in import mode, offers the other notebooks with
    // notes on the open book in a form sheet 440 wide and min(root height - 20, rows x 160) high;
    // its import button waits for a selection. With nothing to import the alert
    // "NomatchNotebooks" says so instead.
    void queryImportableNotes();
    // The import button: the chosen notebooks' notes on the book are copied into the list's
    // notebook in one undo step "cloneNotes", stored and marked for sync; the dialog closes and
    // so does the board panel.
    void importNotesFromBoards();
    // The close button: the dialog closes, then RefreshStatusBarPos.
    void dismissModalViewController();
    // The last "NomatchNotebooks" alert (null before one).
    const std::shared_ptr<ui::AlertController> &importAlert() const { return m_importAlert; }
    // Who closes the board panel after an import (installed by the launch).
    void setGuidanceDismisser(std::function<void()> dismiss) { m_guidanceDismisser = std::move(dismiss); }

    // ---- Exports and the notebook package (CvUIDetailViewControllerExport.cpp) -------------------
    // The export command: the workspace shows the document only, then ExportPdf {renderMode: 0}.
    void exportPdf();
    // ExportPdf {renderMode}: the active reader renders its notebook's books when the notebook has
    // notes, else an alert says "ExportWarning0".
    void ExportPdf(const fnd::Notification &notification);
    // AppShareTopic {topic}: the switchers' popover closes, the store is saved, the wait display
    // shows over the workspace, and 0.2 s later delayAppShareTopic runs for the notebook (a topic
    // that names no notebook starts nothing).
    void AppShareTopic(const fnd::Notification &notification);
    // Asks "BookAttachPrompt" ("YesButton" first: with the books, "NoButton": the store alone),
    // then writes the package (NotebookPackageWriter), stops the wait display and offers the file
    // in the save panel, starting in the download folder with only its extension allowed. A
    // confirmed choice is replaced by the package and shown in the file manager. A failure to
    // write or to replace shows "NotebookPackageFailed", removes what was written and offers or
    // shows nothing.
    void delayAppShareTopic(const QString &topicid);
    // The last alert of an export (the books question, a failure, "ExportWarning0", the map's
    // links question); null before.
    const std::shared_ptr<ui::AlertController> &exportAlert() const { return m_exportAlert; }
    // Posts OpenFileExport {view: the pane's view, sender}.
    void shareTopic(ui::View *sender);
    // OpenFileExport {view, sender}: the export menu, told its sender, in a new popover of the
    // switchers' slot (450 by 525) pointing up or down at the sender in `view`.
    void OpenFileExport(const QVariantMap &info);
    // The Anki and PDF option dialogs, each under a Cancel button in a new general popover shown as
    // a dialog at the sender in the workspace's view (340 by 464 and 300 by 464); both slots'
    // popovers close first. Their export buttons call exportAnki and exportPdf.
    void exportAnkiPre(ui::View *sender);
    void exportPdfPre(ui::View *sender);
    // DismissSummary, both slots closed, then the notebook pane's Anki export of its notebook.
    void exportAnki(ui::View *sender);
    // EvernoteExport {topic, notebookGuid} and DropboxExport {storePath, topicid}: the switchers'
    // popover closes and the engine exports the notebook.
    void EvernoteExport(const QVariantMap &info);
    void DropboxExport(const QVariantMap &info);
    // The outline and map exports of the active reader's notebook (the notebook pane's for
    // DEVONthink), after the switchers' popover closed and the store was saved: OmniOutliner and
    // Word as operations on the pane's queue, DEVONthink through the notebook pane, MindManager
    // after "ExportHyperLinks" ("YesButton" first: with the links between notes).
    void MindManagerExport();
    void OmniOutlinerExport();
    void WordOutlinerExport();
    void DevonThinkExport();
    // Posts EvernoteShareTopic {sender, topic: the active reader's notebook, arrow: 1}.
    void sendNotebook(ui::View *sender);
    // The cloud and sync settings dialog in a new popover of the switchers' slot (320 by 370) at the
    // sender, after the store was saved; ClearCloudSetting closes it.
    void evernoteSetting(ui::View *sender);
    // The engines the note-service and Dropbox exports go to (installed by the launch; none: the
    // export is not started).
    void setExportEngines(
        std::function<DropboxSyncManager *()> dropbox, std::function<EverNoteSyncManager *()> evernote)
    {
        m_dropboxEngine = std::move(dropbox);
        m_evernoteEngine = std::move(evernote);
    }
    ui::View *paneView() const override;
    // ---- Several readers (CvUIDetailViewControllerReaders.cpp) -----------------------------------
    // Every reader in slot order (empty until the first book opens); the active one among them.
    const std::vector<std::shared_ptr<BookViewController>> &bookViewControllers() const
    {
        return m_bookViewControllers;
    }
    int bookViewControllerCount() const override { return int(m_bookViewControllers.size()); }
    static constexpr int kMaxReaders = 3;
    // Shows `count` readers (1 to kMaxReaders). Fewer: the readers other than the active one close their
    // books and go, the rest keep their order. More: new readers join the last slots, showing the
    // active reader's book in its notebook. Two or three readers show a border, the active one
    // thicker, and lay their pages out vertically.
    void setMultiViewCount(int count) override;
    // The readers' relative sizes along the split axis, one per reader; any other count means
    // equal shares.
    const QList<double> &multiview_settings() const { return m_multiviewSettings; }
    void setMultiview_settings(const QList<double> &settings) { m_multiviewSettings = settings; }
    // True: readers side by side (split along x); false: one above another (along y). Kept in
    // `corvane_horizonalsplit`.
    bool horizonalSplit() const { return m_horizonalSplit; }
    void setHorizonalSplit(bool on);
    // The place of divider `index` along the split axis (0 the start, the reader count the end).
    double splitFromIndex(int index);
    // `point` (pane coordinates) lies in the gap between two neighbouring readers.
    bool isOverSplit(const QPointF &point) const;
    // The press-and-drag on the gap between readers that moves the divider; while it runs the line
    // at the divider (else null). The readers take the new shares when the drag ends.
    ui::PanGestureRecognizer *longG() const { return m_longG.get(); }
    ui::View *draggingLine() const { return m_draggingLine.get(); }
    void handleLongPress(ui::PanGestureRecognizer &recognizer);
    // The layout menu at `sender` (one, two or three readers; split vertically or horizontally),
    // and its rows' actions.
    void multiView(ui::View *sender);
    void oneView();
    void twoView();
    void threeView();
    void verticalSplit();
    void horizonalSplit(const void *sender);
    // The open layout menu's popover, else null.
    CvUIPopoverController *popover() const { return m_popover.get(); }
    // Every reader lays its pages out again; the tool bar and the note line follow.
    void layoutDetailView();
    // The pane keeps no navigation bar of its own over the readers: it is never hidden, and hiding
    // it changes nothing.
    bool navigationBarHidden() const override { return false; }
    void setNavigationBarHidden(bool) override { }
    // Text selections snap to whole words unless characters were chosen: read from the stored
    // choice each time, so a choice made with Select Word / Select Character or the text tool's
    // tip holds for the next selection.
    bool wholeWord() const override { return storedWholeWord(); }
    bool toolBarHidden() const override { return !m_barsShown; }
    void setToolBarHidden(bool hidden) override { showBar(!hidden); }
    double notelinePaneWidth() const override;
    // The note line's width buttons and pane switch.
    void setNoteLineControlsHidden(bool hidden) override;

    // The note line beside the page (never null).
    std::shared_ptr<NoteLineViewController> fNoteLineController;

    // ---- The note line column (its place at the pane's right edge, opening and closing) ---------
    // Places the note line's view at the right edge, marginPanelWidth + 24 wide, becomes its host
    // and observes SwitchNoteLine.
    void viewDidLoad() override;
    // SwitchNoteLine: {notemode: 1 or 0} opens or closes the column (opening an open column does
    // nothing), no user info toggles it, {refreshmargin} re-lays it. Then inline editing ends, the
    // pane switch shows the state, closing closes the cards' badges and drops the reader's pending
    // note line refreshes, the UI status keeps `notelinemode`, the reader is laid out again and
    // the column takes its width.
    void SwitchNoteLine(const fnd::Notification &notification);
    // The column's frame in the pane: open, it ends at the right edge; closed, only its pane
    // switch shows there.
    QRectF noteLineFrame();
    // NoteLineHost.
    ui::View *noteLineReaderView() const override;
    QString noteLineFocusNoteId() const override;
    bool noteLineForumMode() const override;
    bool noteLineSyncMode() const override;
    int noteLineNotemode() const override { return m_notemode; }
    bool noteLineDrawingMode() const override;
    QString noteLineCurrTopicId() const override;
    QString noteLineAuthorOfEdit(const CvBookNote &note) const override;
    void noteLineRefreshNow() override;
    void noteLineRefreshAsync(double delay) override;
    void noteLineDropEmptyFocusNote() override;
    std::shared_ptr<CvInputSuggestionController> noteLineSuggestionController() const override
    {
        return suggestionController;
    }
    void noteLineToggleBar() override { toggleBar(); }
    std::shared_ptr<CvBookNote> noteLineAddPageNote(const QPointF &windowPoint) override;
    // What the cards ask (CvUIDetailViewControllerNoteLine.cpp): the active reader's focus note,
    // page and page renders, the link queue, the in-app browser and the participants.
    void noteLineSetFocusNote(const std::shared_ptr<CvBookNote> &note) override;
    void noteLineOpenPdfPage(int pageNo) override;
    std::optional<PdfPageBox> noteLinePdfPage(int pageNo) const override;
    void noteLineRenderPdfPage(
        int pageNo, const QSizeF &pixels, std::function<void(const QImage &)> done) override;
    void noteLineAddLinkOperation(const std::shared_ptr<fnd::Operation> &operation) override;
    bool noteLineBrowserShown() const override;
    QVariantMap noteLineUserGroupMap() const override { return {}; }
    // NoteEditability: the active reader's rule; with no reader nothing is editable. The newest
    // pane answers while it lives.
    bool isNoteEditable(const CvBookNote *note) const override;
    // ReaderNoteLineLink: the pane's own note line answers its readers and shows the active
    // reader's entries.
    void showNoteLineEntries(const QList<NoteLineEntry> &entries, bool notesDirty) override;
    bool noteLineReviewing() const override;
    std::shared_ptr<CvBookNote> noteLineEditingNote() const override;
    void appendToNoteLineComment(const QString &text) override;

    // ---- The contents pane and its popovers (CvUIDetailViewControllerContents.cpp) -------------
    // The contents pane (never null); its views are the main view's contents views.
    const std::shared_ptr<CvUISummaryController> &summaryController() const { return m_summaryController; }
    // Shows the contents: the store is saved and the general popover closed; the tab control
    // (contents, search, skim, marks) becomes the pane's title view, the pane keeps the
    // workspace's display mode to go back to, a pending search reset is done. A workspace at
    // least 640 wide shows both panes and gets the contents from the root 0.2 s later
    // (delayPopupContents posts BookSummary); a narrower one shows them in the general popover at
    // `anchor` (400 x 800, or 2000 x 2000 with search text), arrow up.
    void popContents(ui::View *anchor);
    // Closes the contents when they show (the popover closes, StopBookSummary {force: NO}), else
    // popContents.
    void togglePopContents(ui::View *anchor);
    void delayPopupContents();
    // RefreshPopoverSize: each open popover takes its content's preferred size.
    void refreshPopoverSize();
    // The font and book style popover at `anchor`: 350 x 247 for a PDF, 350 x (30 per font + 360)
    // for an EPUB. RefreshBookStyleDialog opens it again while the general popover is open.
    void fontChanged(ui::View *anchor);
    void RefreshBookStyleDialog();
    // The notebook request: BookTopicSwitch when the active reader has a notebook, then
    // PopNotebook {sender, arrow 1, topicid, bookmd5}, ending at the first missing value.
    void popSummary(ui::View *anchor);
    void rePopSummary();
    // PopNotebook: the reader leaves highlight editing and its reference popup, the general
    // popover closes, and with the notebook full size the switchers' popover too; with full size
    // off the workspace's notebook pane shows in a 650 x 850 popover at the sender until it closes.
    void PopNotebook(const QVariantMap &info);
    // GoMindMap, GoTableView, GoNotebook: popSummary at the header's title button.
    void GoMindMap();
    // ZoomNotebookView: the full-size switch ("FullscreenSummary"); on, both popovers close; off,
    // the notebook is asked for again (rePopSummary).
    void ZoomNotebookView();
    // ClearContentsView (also posted by a reader after a row was chosen, and by a chosen result):
    // the search bar ends editing and the general popover closes.
    void ClearContentsView(const fnd::Notification &notification);
    // The skim button: "###SKIM###" goes into the search bar and searchBarTextDidChange runs.
    void skimBook();
    // The general popover while it holds the contents, else null.
    CvUIPopoverController *contentsPopover() const;
    // The contents pane is on screen (in the popover or in the root's panel).
    bool summaryShown() const override;
    // Tab switching: with a segmented control as sender, its selected index becomes contentsMode;
    // then the views are set for the mode (0 contents, 1 search, 2 skim, 3 marks).
    void refreshContentsMode(ui::View *sender = nullptr);
    // refreshContentsMode, then InitSearchResult.
    void initBookSearchBar();
    // The search bar: the search starts 1.0 s after the last change (refreshSearch); Return
    // starts it at once.
    void searchBarTextDidChange(ui::SearchBar *searchBar, const QString &searchText) override;
    void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;
    void refreshSearch();
    // RefreshAfterDBChange for the bookmark notebook (or no notebook) refreshes a showing marks tab.
    void refreshAfterDBChange(const fnd::Notification &notification);
    // The full-size notebook popover's content while full size is off (null otherwise).
    const std::shared_ptr<ui::ViewController> &notebookPopoverContent() const
    {
        return m_notebookPopoverContent;
    }

    // ---- Finding the way in a book: history, note links and the book search --------------------
    // The reader that follows a link into the book `bookmd5`: the pane holds one reader, so that one
    // (null while it has none).
    std::shared_ptr<BookViewController> bestBookViewControllerForMd5(const QString &bookmd5) override;
    // ActiveBookViewController {controller}: that reader becomes the pane's current one; the reader
    // it replaces stops its search and drops its focus note first.
    void activeBookViewController(const fnd::Notification &notification);
    // The back and forward buttons (enabled by the active reader's browseHistoryChanged) and the
    // mark buttons, in a row above the tool bar (never null).
    const std::shared_ptr<CvUIBrowseBar> &browseBar() const { return m_browseBar; }
    // The height the workspace's bar covers at the pane's top (0 without a bar): the header strip
    // lies at its foot, and while the bars show the readers start there.
    qreal studyBarCover() const;

    // ---- Key commands (CvUIDetailViewControllerKeys.cpp) -----------------------------------------
    // Whether the pane runs a command now, and running it. Nothing is accepted without a book and a
    // card editor, or while the workspace shows the notebook alone. The tool, selection, reader
    // count, contents, page layout, theme and note line rows answer first, whatever is open; with
    // one of the pane's popovers open nothing else is accepted; then the open card editor takes
    // what it accepts; then the page note, the edit commands on the reader's focus note, the
    // bookmark, copying and zooming; last, while nothing takes typing, the arrow keys page (or walk
    // the open contents list) and "c" with Command copies (not in an EPUB book). `checked` is
    // written only by rows that carry a check mark.
    bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const;
    void keyDown(const QString &command, unsigned flags);
    // One zoom key's step of a view showing a PDF at `offset`, `size` and scale `s0`: in divides
    // the scale by 0.7, out multiplies it, a step across 1 stops at 1, the result stays within
    // [minimum, maximum]. `applyScale` takes the new scale and answers the content size; the new
    // offset keeps the centre in place, stops at the right and bottom edges and is never negative.
    // The zoom commands: "PdfZoomIn" and "=", "PdfZoomOut" and "-", "PdfActualSize".
    enum class PdfZoom { In, Out, ActualSize };
    struct ZoomResult
    {
        double scale = 1;
        QPointF offset;
    };
    static ZoomResult zoomStepOf(const QPointF &offset, const QSizeF &size, double s0, double minimum,
        double maximum, bool in, const std::function<QSizeF(double)> &applyScale);
    // The same view brought to scale `s1` (Actual Size: 1, the page fitted to the reader), the centre
    // kept as a step keeps it.
    static ZoomResult zoomToScaleOf(const QPointF &offset, const QSizeF &size, double s0, double s1,
        const std::function<QSizeF(double)> &applyScale);
    // Dragging over the pane: the note line answers; the pane itself takes no drop.
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &info) override;
    bool performDragOperation(const QVariantMap &info) override;
    // The pane offers no edit actions of its own.
    bool canPerformAction(const ui::Action &action, void *sender) const override;
    // The document alone from side by side, side by side from anything else.
    void zoomBookView();
    // Undo and redo: the active reader's open drawing editor takes back (or brings back) its own
    // last stroke first, announcing nothing; otherwise the store's last edit group, after which
    // the pages and the note line are drawn again from the store (the change is already saved).
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    // Paging by key: the vertical layout scrolls by `step` points, the paged one turns a page.
    // A book header on show steps aside while the pages move and comes back 0.5 s after the
    // last step (delayShowHeader).
    void pageup(double step);
    void pagedown(double step);
    void delayShowHeader();

    // ---- Page bookmarks and page notes (CvUIDetailViewControllerMarks.cpp) ---------------------
    // The bookmark button: the active reader's current page loses its bookmark or gains one.
    void bookmark0();
    // The notebook shows the current page's bookmark note (FocusNoteInDigestView); nothing on a
    // page without one.
    void focusNote();
    // The new-note command: a new comment under the reader's focus note while it is on screen, else
    // under a new page note beside the current page (50 points below the page's top, at least 50
    // points below the pane's). Nothing when the reader places no note there.
    void vellorance();

    // ---- Popovers of the pane's own commands (CvUIDetailViewControllerCommands.cpp) -------------
    // EditTagOfNote {note, sender, rect}: the hashtag editor for the note, as a dialog over the
    // workspace pointing at the sender (or at `rect`, in window coordinates), with the stored
    // hashtags; finishing closes it. Without a note only the open popover closes.
    void editTagOfNote(const QVariantMap &info);
    // The activity notifications of the active reader's notebook, 350 x 500 below `sender`; another
    // notebook's list starts at its first bar, scrolled to the top.
    void popNotifications(ui::View *sender);
    // The list of the notebook's users below `sender`, when one was given to the pane.
    void userList(ui::View *sender);
    // The in-app browser (WebDownload), beside the document: a document shown alone without the
    // note line becomes both panes first.
    void webBrowser();
    // Closes the pane's general popover (the layout menu, the hashtag editor, the notifications).
    void closePopover(bool animated);
    // Closes every popover of the pane: the switchers', the contents and the general one
    // (DismissSummary without animation, EscapeCommand with it). ClearCloudSetting closes the
    // switchers' alone.
    void closePopovers(bool animated);
    // The activity notifications of shared notebooks (never null).
    const std::shared_ptr<NotificationController> fNotificationController;
    // The users of a shared notebook, listed by userList (null: none).
    std::shared_ptr<ui::ViewController> forumUserListController;

    // The controllers the launch hands the pane.
    std::shared_ptr<CvUICloneController> cloneController;
    std::shared_ptr<ExportPDFViewController> exportPDFController;
    std::shared_ptr<ExportAnkiViewController> exportAnkiController;
    std::shared_ptr<CvUIEvernoteSettingController> fEvernoteSetting;
    std::shared_ptr<CvUITopicSelectController> topicSelectController;
    std::shared_ptr<CvUITopicSwitchController> topicSwitchController;
    std::shared_ptr<CvUIFileExportViewController> exportFileController;
    std::shared_ptr<CvUIHashtagViewController> hashtagController;
    std::shared_ptr<CvUINotebookShareController> fNotebookShareController;
    std::shared_ptr<CvUIBookStyleController> fBookStyleController;
    std::shared_ptr<CvUIBookSwitchController> bookSwitchController;
    std::shared_ptr<CvInputSuggestionController> suggestionController;
    std::shared_ptr<CvUIUserSwitchController> fUserSwitchController;

private:
    void loadView() override;
    void layoutReader();
    void placeReader(BookViewController &reader);
    void viewDidLayoutSubviews() override;
    // ---- The pane's colours (its view, the tool bar, the reader's view), from the theme ---------
    // Opaque: the workspace lies over the library, whose bars must not show through the pane.
    // Applied with every layout of the reader and on RefreshTheme.
    void applyColors();
    void applySliderColors();
    // RefreshCurrentTopic {force_reopen}: 0.2 s after the last one, the active reader forgets its
    // way back and forth and reopens its book in the book's current notebook when that notebook
    // changed, or always with force_reopen (a password was typed: a book left unopened opens as
    // it was last asked for).
    void refreshCurrentTopic(const fnd::Notification &notification);
    void delaySwitchTopic(const QVariantMap &info);
    // A tap beside the contents popover or the layout menu closed it: it is forgotten.
    void popoverControllerDidDismissPopover(CvUIPopoverController &popover) override;
    // The divider drag begins only with two or more readers, while the active reader does not
    // draw, from a point in a gap between readers.
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    // A reader joins the pane: it learns its pane, its hosts and the search queue, and its view goes
    // behind the pane's other views.
    void adoptReader(const std::shared_ptr<BookViewController> &reader);
    // The reader becomes the active one: it alone drives the tool bar's page controls and the
    // contents table.
    void makeActive(std::shared_ptr<BookViewController> reader);
    // The readers' borders: none for one reader; the active reader's thick and tinted, the others'
    // thin, for two or three.
    void applyReaderBorders();
    // The rectangle the readers share, and its extent along the split axis.
    QRectF readersArea() const;
    double splitExtent() const;
    // The shares, one per reader (equal when the stored ones do not fit), and their sum.
    double normalizedShares();
    void dismissMenu();
    // `sender`'s bounds in the pane's view (empty without a sender).
    QRectF anchorRect(ui::View *sender);
    // `content` in a new general popover of `size` (its own when empty) at `rect` of `in`; delayed
    // calls wait while it shows unless `holdsDelayedCalls` is false (content whose changes the
    // panes act on while it shows).
    void presentInPopover(const std::shared_ptr<ui::ViewController> &content, const QSizeF &size,
        const QRectF &rect, ui::View *in, unsigned arrows, bool holdsDelayedCalls = true);
    // The header strip: made with the view, placed with every layout, coloured by the theme, its
    // title and crop button following the active reader's book.
    void buildBookHeader();
    void placeBookHeader();
    void applyHeaderColors();
    void refreshBookHeader();
    // RefreshTheme: the header, the pane, the tool bar and the readers' borders take the theme's
    // colours; StopBookSummary is posted.
    void refreshTheme();

    const CvUIDetailViewControllerStyle m_style;
    std::shared_ptr<BookViewController> m_bookViewController;
    std::vector<std::shared_ptr<BookViewController>> m_bookViewControllers;
    QList<double> m_multiviewSettings;
    bool m_horizonalSplit = false;
    std::shared_ptr<ui::PanGestureRecognizer> m_longG;
    std::shared_ptr<ui::View> m_draggingLine;
    // The key command table's parts (CvUIDetailViewControllerKeys.cpp): a matching row answers
    // Yes or No; None goes on.
    enum class RowMatch { None, Yes, No };
    RowMatch canProcessPartA(const QString &command, bool *checked) const;
    RowMatch canProcessPartB(const QString &command, unsigned flags, bool *checked) const;
    // Runs a part A row; false when the command ends there.
    bool keyDownPartA(BookViewController &reader, const QString &command);
    // Copies the reader's selection (true: done), else puts the visible focus note (its link with
    // `link`) on the pasteboard and says so.
    bool copyFocus(BookViewController &reader, bool link);
    void zoomPdf(BookViewController &reader, PdfZoom zoom);
    void keyDownArrow(BookViewController &reader, const QString &command, unsigned flags);
    double m_deltaY = 0;
    int m_dragIndex = 0;
    // How many readers the last layout pass placed.
    std::shared_ptr<CvUIPopoverController> m_popover;
    std::shared_ptr<HighlightViewController> m_actionsPlayController;
    std::shared_ptr<ui::View> m_bookHeaderView;
    std::shared_ptr<ui::Button> m_bookTitleButton;
    std::shared_ptr<ui::Button> m_bookContentsButton;
    std::shared_ptr<ui::Button> m_bookCropButton;
    std::shared_ptr<ui::Button> m_multiviewBtn;
    ReaderHosts m_readerHosts;
    int m_notemode = 0;
    bool m_applePencilMode = false;
    bool m_fullScreenSummary = false;
    qint64 m_contentsMode = 0;
    bool m_needsInitBookSearch = false;
    QHash<int, std::shared_ptr<CvBook>> m_refBooksMap;
    void buildBars();
    void wireNavigationBar();
    void observeBooksBar();
    void centreBooksBar();
    std::weak_ptr<CvUIRidovezuzeController> m_barsBoard;
    QHash<QString, BookLocation> m_handoffBookLocationMap;
    std::unique_ptr<fnd::OperationQueue> m_queue;
    std::unique_ptr<fnd::OperationQueue> m_linkQueue;
    // Book search. The queue is shared with the readers (weakly), which add their searches to it.
    std::shared_ptr<fnd::OperationQueue> m_searchQueue;
    std::shared_ptr<CvUIView> m_skUIView;
    // Hosting the reader.
    std::shared_ptr<CvUIToolBar> m_toolBar;
    std::weak_ptr<ui::View> m_studyNavigationBar;
    bool m_barsShown = true;
    QString m_lastBookMd5;
    QString m_lastTopicId;
    // Contents.
    void observeContentsRequests();
    void buildSummaryController();
    void closeGeneralPopover(bool animated);
    // The notebook pane lent to the notebook popover goes back to the workspace.
    void returnLentNotebook();
    std::shared_ptr<CvUISummaryController> m_summaryController;
    std::shared_ptr<ui::NavigationController> m_contentsNavigation;
    std::shared_ptr<ui::ViewController> m_notebookPopoverContent;
    unsigned m_lentNotebookMask = 0; // the lent notebook view's autoresizing, given back with it

    // Finding the way in a book.
    std::shared_ptr<CvUIBrowseBar> m_browseBar;
    void observeBrowsing();
    void placeBrowseBar();

    void observeWorkspaceRequests();
    // Switching notebooks.
    void observeTopicCommands();
    void closePopoverTopicSwitch();
    // The active reader leaves highlight editing and its reference popup; the store is saved
    // 0.5 s later (delaySaveDb).
    void leaveEditingAndSaveSoon();
    // The book header hides while the pages move (see pageup).
    void hideHeaderWhilePaging();
    // Paging an EPUB whose pages are still being counted (the tool bar shows its progress): the
    // reader gets a tap at half its turning zone's width from the edge paged towards. False, and
    // nothing done, for any other book.
    bool tapEpubTurningZone(BookViewController &reader, bool forward);
    bool m_headerHiddenForPaging = false;
    std::shared_ptr<CvUIPopoverController> m_popoverTopicSwitch;
    QStringList m_refBooksOfCurrentTopic;
    std::weak_ptr<NoteSearchViewController> m_notebookPane;
    // Importing.
    void observeImport();
    std::shared_ptr<ui::NavigationController> m_importDialog;
    // Tool modes.
    void wireToolActions();
    // Every reader of the pane, the active one among them.
    std::vector<std::shared_ptr<BookViewController>> toolReaders() const;
    void observeToolRequests();
    void selectionTool(qint64 mode, ui::View *sender, bool tooltip);
    void choosePen(void (HighlightViewController::*operation)(), const QString &pen, bool eraser);
    // The reader opens its drawing editor and runs `operation` on it (when given); a reader that
    // had no editor closes it again 0.2 s later.
    void openDrawingEditorBriefly(
        const std::shared_ptr<BookViewController> &reader, void (HighlightViewController::*operation)());
    void closePaletteMenu();
    std::shared_ptr<ui::BarButtonItem> m_importButton;
    std::shared_ptr<ui::AlertController> m_importAlert;
    std::function<void()> m_guidanceDismisser;
    std::function<iCloudSyncManager *()> m_cloudEngine;
    std::shared_ptr<CvBookNote> m_rotateFocusNote;
    // Exports (CvUIDetailViewControllerExport.cpp).
    void observeExports();
    void writeNotebookPackage(const QString &topicid, bool withBooks);
    void showExportAlert(const QString &message);
    void presentExportDialog(
        const std::shared_ptr<ui::ViewController> &dialog, const QSizeF &size, ui::View *sender);
    QString activeTopicId() const;
    std::function<DropboxSyncManager *()> m_dropboxEngine;
    std::function<EverNoteSyncManager *()> m_evernoteEngine;
    std::unique_ptr<StudyFileExportHost> m_fileExportHost;
    std::unique_ptr<StudyBookStyleHost> m_bookStyleHost;
    std::shared_ptr<ui::AlertController> m_exportAlert;
    // Answers that arrive after the pane went find this gone.
    std::shared_ptr<bool> m_exportAlive = std::make_shared<bool>(true);
};
