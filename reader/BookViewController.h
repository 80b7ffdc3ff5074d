#pragma once
// The document reader of one open book, PDF or EPUB: the face the panes and the menus name. Its
// state and work live in parts it owns, each with one job and its own header; the public section
// below is grouped by them. The reader answers what each part asks of it through a small adapter
// in the source of that concern (BookViewController<Concern>.cpp); a part reaches another only
// through the references the reader hands it.
// Thread contract: main thread only.
#include "base/NoteEditTarget.h"
#include "base/SelectionPiece.h"
#include "base/views/StudyWorkspaceState.h"
#include "pdf/view/_PDF_Selection.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/ViewController.h"
#include "reader/BookContentsHost.h"
#include "reader/BookLocation.h"
#include "reader/OpenBook.h"
#include "reader/PageLayout.h"
#include "reader/ReaderHosts.h"
#include "reader/ReadingPosition.h"
#include "reader/SelectionModel.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class CvBook;
class CvBookConfig;
class CvBookNote;
class CvTopic;
class CommitResult;
class CvUIBookScrollView;
class DictionaryLookUp;
class DrawingEditor;
class FocusNote;
class HighlightMaker;
class HighlightViewController;
class PDFPageScrollView;
class PDFPageView;
class PdfModel;
class PdfRenderContext;
class PageBookmarks;
class PdfAnnotationImport;
class PdfExportJob;
class PageContainerObserver;
class PageMotionCues;
class PageSelection;
class PageSlider;
class NoteCommands;
class NoteDrop;
class NoteLineRefresh;
class PageScroller;
class PositionHistory;
class ReaderDocument;
class ReaderPane;
class ObservingReader;
class ReaderObserverTable;
class ReaderStoreRefresh;
class ReaderTips;
class ReaderGestures;
class ReaderLasso;
class SelectionGestures;
class BookContents;
class BookOpening;
class BookSearch;
class ReaderMenuHost;
class ReaderMenus;
class SelectionCommands;

namespace fnd {
class Notification;
class OperationQueue;
} // namespace fnd
namespace pdfkit {
class PdfDocument;
} // namespace pdfkit
namespace store {
struct StoreError;
}
namespace ui {
class AlertController;
class Button;
class Label;
class Popover;
class PopupMenu;
class ProgressHud;
class ProgressView;
class Slider;
class ScrollView;
class TableView;
class TableViewCell;
struct IndexPath;
class View;
} // namespace ui

class BookViewController : public ui::ViewController,
                           public NoteEditTarget,
                           public ui::ScrollViewDelegate,
                           private BookContentsHost
{
public:
    BookViewController();
    ~BookViewController() override;

    // ---- The view and its owner ---------------------------------------------------------------
    // The process-wide render context every reader opens its PDFs on, made on first use.
    static PdfRenderContext *renderContext();
    // Builds the reader's view: the paging scroll view (the reader's view) with the vertical zoom
    // view, the recognisers, the zoom range and the first tiling, then the observers. Reads the
    // layout from the UI status ("bookviewmode": non-zero is the vertical layout) and the tool
    // defaults (corvane_autodictionary, corvane_lastpenmode).
    void loadView() override;
    // The view's layout pass: a shown vertical PDF centres its pages again 0.5 s after the last one.
    void viewWillLayoutSubviews() override;
    // A tap on the pages makes the reader the first responder (its key commands and edit actions).
    bool canBecomeFirstResponder() const override { return true; }
    // The store-change observers (openLinkWithNote, RefreshAfterDBChange, ReloadDigestNotes), on
    // and off together.
    void startobserver();
    void stopobserver();
    // The pane that holds this reader (null outside one); the pane sets itself when it takes
    // the reader.
    std::shared_ptr<ReaderPane> readerPane() const { return m_readerPane.lock(); }
    void setReaderPane(std::weak_ptr<ReaderPane> pane) { m_readerPane = std::move(pane); }
    // What the reader asks outside its folder, one host per concern, set by its owner; the
    // concerns left without a host are logged.
    const ReaderHosts &hosts() const { return m_hosts; }
    void setHosts(const ReaderHosts &hosts);
    // Whether this is the reader the workspace shows (the pane names it through ActiveReader).
    bool isActiveReader() const;
    // Posts ActiveBookViewController {controller: std::weak_ptr<BookViewController> to this reader}.
    void delayActiveBookViewController();
    // A keyboard is on screen (the keyboard notifications set it).
    bool keyboardShowing() const { return m_keyboardShowing; }
    // How long low-memory mode holds after the last memory warning.
    static constexpr int kLowMemoryModeMs = 60000;

    // ---- The open book (OpenBook) and opening it (BookOpening) -------------------------------
    // Opens a book of the notebook `topicid` (closing what was open) at the note `noteid`, the
    // location or the stored position; false when nothing opened.
    bool openBook(std::shared_ptr<CvBook> book, const QString &topicid, const QString &noteid,
        const std::optional<BookLocation> &location);
    // Closes whatever is open; safe with nothing open.
    void closeBook();
    // The PDF side of openBook: the document, its alerts, the opened location.
    BookOpening &opening() { return *m_opening; }
    // The open book: its name, notebook, records, what the opening learnt and the upload check.
    OpenBook &openedBook() { return *m_book; }
    const OpenBook &openedBook() const { return *m_book; }
    // The identity of the document shown (null when none) and the notebook it is read in; the
    // Book and BookConfig records (null while none); the book is an EPUB; the notebook is a
    // discussion (a forumid). The setters are stand-in state: what a test opens.
    QString currentBookMd5() const { return m_book->md5(); }
    QString currTopicId() const { return m_book->topicId(); }
    void setCurrentBook(const QString &bookmd5, const QString &topicId) { m_book->setName(bookmd5, topicId); }
    std::shared_ptr<CvBook> currBook() const { return m_book->book(); }
    void setCurrBook(std::shared_ptr<CvBook> book) { m_book->setBook(std::move(book)); }
    const std::shared_ptr<CvBookConfig> &currBookCfg() const { return m_book->config(); }
    bool isEpub() const { return m_book->isEpub(); }
    void setEpub(bool epub) { m_book->setEpub(epub); }
    bool currTopicIsForum() const { return m_book->topicIsForum(); }
    void setCurrTopicIsForum(bool forum) { m_book->setTopicIsForum(forum); }
    // The once per opened book upload check of its file (a new note's follow-up).
    void delayCheckiCloudSyncing();
    bool iCloudSyncChecked() const { return m_book->uploadChecked(); }
    // Whether the user may change the note (null: notes in general): never while the note line
    // reviews cards; in a discussion notebook only notes without author or the cloud user's own.
    bool isNoteEditable(const CvBookNote *note) const;
    // The name to stamp on an edit of another user's note (corvane_icloudcurrentuser), or null.
    QString authorOfEdit(const CvBookNote *note) const;

    // ---- The open document (ReaderDocument) ----------------------------------------------------
    // The engine's handle, the file, the platform documents the pages render and scan links from,
    // the password and the page crop.
    ReaderDocument &document() const { return *m_document; }
    // The engine's handle of the open document; null when no PDF is open.
    PdfModel *pdfHandle() const;
    bool isPdf() const { return pdfHandle() != nullptr; }
    // Pages of the open book (0 when none).
    int imageCount() const;
    // The page ranges of an open EPUB (one per spine page: screen pages before it, its screen
    // pages). nullopt for a PDF; EPUB books have no paged document yet, so nullopt for them too.
    std::optional<QVariantList> pageRangeLst() const;
    // The serial queue page pictures and media loads run on.
    fnd::OperationQueue *queue() const { return m_queue.get(); }

    // ---- Page layout (PageLayout), scrolling (PageScroller) and the page containers ------------
    // Slots, tiling, the page containers, moving to a page, the relayout, the layout switch
    // (stored under "bookviewmode" while the pane shows this reader alone), the theme's rebuild,
    // the notes of a page, the kept position and zoom.
    PageLayout &layout() { return *m_layout; }
    const PageLayout &layout() const { return *m_layout; }
    // viewmode 1 is continuous vertical scrolling, 0 horizontal paging; pageLayout is always its
    // complement. Stand-in state: what the test sets.
    int viewmode() const { return m_layout->viewmode(); }
    void setViewmode(int mode) { m_layout->setViewmode(mode); }
    int pageLayout() const { return m_layout->viewmode() ? 0 : 1; }
    // Zoom of PDF pages; setting it stores and applies it.
    float pdfZoomScale() const { return m_layout->pdfZoomScale(); }
    void setPdfZoomScale(float scale);
    // Height over width of the pages in the vertical layout (VerticalPageRatio).
    double verticalPageRatio() const { return m_layout->verticalPageRatio(); }
    // The reader's own scroll view over its pages (null before the view is made). Setting one
    // makes the reader its delegate; the view set-up makes it, tests hand one in.
    CvUIBookScrollView *pagingScrollView() const { return m_pagingScrollView.get(); }
    void setPagingScrollView(std::shared_ptr<CvUIBookScrollView> scrollView);
    // The paging scroll view's delegate calls (the page containers report to pageObserver()). A
    // scroll tiles the pages, keeps the reading position, defers the note line and throttles the
    // contents focus; a drag or pinch closes the note badges, which the active reader reopens 0.5 s
    // after the last end; a drag pins the zoom (unless a pinch runs) and hides the book header
    // until 0.5 s after it ends. All ignored while lockScrollDelegate.
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    // disableMenu: an EPUB's edit menu hides as well.
    void scrollViewDidScroll(ui::ScrollView *scrollView, bool disableMenu);
    void scrollViewDidZoom(ui::ScrollView *scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView *scrollView) override;
    void scrollViewWillBeginZooming(ui::ScrollView *scrollView, ui::View *view) override;
    void scrollViewDidEndZooming(ui::ScrollView *scrollView, ui::View *view, qreal scale) override;
    // The vertical zoom view when the paging scroll view zooms (vertical PDF layout); page
    // containers zoom themselves.
    ui::View *viewForZoomingInScrollView(ui::ScrollView *scrollView) override;
    // The reader's own moves of its paging scroll view: stepping, centring the zoomed-out column,
    // holding scrolling still.
    PageScroller &pageScroller() const { return *m_scroller; }
    // Stepping in the vertical layout (nothing in the paged one), without animation: a distance in
    // points up or down, kept inside the content.
    void verticalScrollup(double distance);
    void verticalScrolldown(double distance);
    // What the page containers report (didZoom, didScroll, beginZoom, endZoom, beginDragging,
    // endDragging): the observer every container of this reader is given.
    PageContainerObserver &pageObserver() { return *m_pageObserver; }
    // The page container under a point of the reader's view; between two pages, the current one.
    std::shared_ptr<PDFPageScrollView> currPageViewOfPoint(const QPointF &point) const;
    // The container of the current page (null when it is not placed).
    std::shared_ptr<PDFPageScrollView> currPageView() const;
    // The page view of the visible container showing 1-based page `pageNo`, or null.
    PDFPageView *getPageViewByNo(int pageNo) const;
    // The visible EPUB page containers; empty while no EPUB is open.
    QList<std::shared_ptr<ui::View>> getVisbleViewSet() const;
    // The window's requests at a point of `window` (the active reader is asked): a smart zoom (1.8
    // and back to 1, keeping the page point under the pointer) and a quick look (a point selection
    // and its dictionary look-up). Outside the reader's bounds or with no PDF open nothing
    // happens; a smart zoom also waits for the workspace to show the document.
    void SmartZoomFromWindow(const QPointF &location, const ui::View *window);
    void QuickLookFromWindow(const QPointF &location, const ui::View *window);
    static constexpr float kSmartZoomScale = 1.8f;

    // ---- Reading position (ReadingPosition) and its history (PositionHistory) -------------------
    // The current page, the position inside an EPUB page, the location the book opened at and the
    // moves of the engine to a page.
    ReadingPosition &position() { return *m_position; }
    const ReadingPosition &position() const { return *m_position; }
    int currPage() const { return m_position->currPage(); }
    double currPagePercent() const { return m_position->currPagePercent(); }
    const std::optional<BookLocation> &currBookLocation() const { return m_position->currBookLocation(); }
    // Moves an EPUB reader to a page and a percent inside it.
    void openLinkWithEpubPageNo(int page, double percent);
    // The back and forward positions, the jumps that record them (addCurrToAnchorHistory,
    // clearAnchorHistory, openLinkWithPdfPageNo) and note links.
    PositionHistory &positionHistory() const { return *m_positions; }

    // ---- The tool bar's page slider (PageSlider) and bars ---------------------------------------
    // The slider shown or hidden (showSlider), its label and the progress bar as this reader
    // drives them.
    PageSlider &pageSlider() const { return *m_slider; }
    // The tool bar's controls the pane hands to its active reader; null for a reader that stops
    // being active. Only the reader holding them drives them.
    void setToolBarControls(std::shared_ptr<ui::Slider> slider, std::shared_ptr<ui::Label> sliderLabel,
        std::shared_ptr<ui::ProgressView> progressView, std::shared_ptr<ui::Label> progressInfo);
    // The user let go of the slider: a PDF goes to the slider's page; then the page buttons follow
    // the value.
    void refreshSlider();
    // The slider moves: its label shows the page it points at, "page / pages" for a PDF.
    void refreshSliderLabel();
    // The tool bar's slider while this reader is the active one (null otherwise).
    const std::shared_ptr<ui::Slider> &fSlider() const;
    // Bars: the pane toggles its bars.
    void toggleShowBar();

    // ---- Tools and modes ------------------------------------------------------------------------
    // The highlight tool: 0 select, 1 text, 2 area, 3 lasso; above 3 the drawing pen is on. A
    // change cancels a running lasso; switching the drawing pen on or off also tells the pane and
    // redraws the visible pages' notes and drawings. Every call posts highlightModeChanged
    // (object: the reader).
    qint64 highlightMode() const { return m_highlightMode; }
    void setHighlightMode(qint64 mode);
    // The cover-and-reveal study mode: a change rebuilds the pages with or without covers.
    bool blurMode() const { return m_blurMode; }
    void setBlurMode(bool on);
    // Width in points of the strokes that reveal the cover (20 at load).
    double blurWidth() const { return m_blurWidth; }
    void setBlurWidth(double width);
    // Set while the book is drawn into a PDF file instead of the screen (the export's syncmode).
    bool syncmode() const;

    // ---- The selection (SelectionModel, PageSelection) and its gestures ------------------------
    // Its pieces, mode and the request that made them.
    const SelectionModel &selection() const { return m_selection; }
    // The selection pieces from start to end; nullopt when there is no selection (an empty list is
    // a selection that found nothing).
    const std::optional<SelectionPieces> &pdfSelectionLst() const { return m_selection.pieces(); }
    // A text selection (pieces follow the lines) rather than an area selection.
    bool pdfSelectionTexMode() const { return m_selection.textMode(); }
    // The selection made at a point or from a request (setPDFSelectionAtPoint, setPDFSelection,
    // setPdfSelectionPieces), shown on the pages (refreshSelection), its request (updateSelState),
    // the text test (isOverText) and where its menu anchors (getContextPoint).
    PageSelection &pageSelection() { return *m_pageSelection; }
    // The request a note keeps of the selection `pieces`: their outer corners, for text nudged
    // until the engine selects the same first and last rectangles again (SelectionCorrection).
    // selType 0: a finished selection; 1: the start handle moves (the start never shifts); 2: the
    // end handle moves (the end never shifts). No open PDF or no pieces: the null request.
    _PDF_Selection findCorrectSelection(const SelectionPieces &pieces, bool textSelMode, int selType) const;
    // The selection handed to a drag out of the window: {"selectionText"} for a text selection,
    // {"selectionImage": QImage, "selectionText"} for an area; empty when nothing is selected.
    QVariantMap selectionData() const;
    // Dragging the selection out of the window, the selection pan that grabs and moves an end, and
    // press and sweep.
    SelectionGestures &selectionGestures() { return *m_selectionGestures; }
    const SelectionGestures &selectionGestures() const { return *m_selectionGestures; }
    // The recognisers over the pages and what they do: the begin rules, the tap, the double
    // clicks, the secondary click, the stylus strokes and the turning zones.
    ReaderGestures &gestures() { return *m_gestures; }
    const ReaderGestures &gestures() const { return *m_gestures; }
    // A secondary click at a point of a page view: the word there is selected with its menu.
    void rightClickAtPoint(const QPointF &point, ui::View *fromView);

    // ---- Notes made from the pages (HighlightMaker, ReaderLasso, NoteDrop) ----------------------
    // A note of the selection with its follow-ups (highlight), a picture note of one rectangle
    // (highlightWithRect), the note a dragged selection makes (highlightFromSelection).
    HighlightMaker &highlightMaker() { return *m_highlightMaker; }
    // The menu's colour items: slot 0-3 of the colour queue becomes the default style of new
    // highlights, then the selection is highlighted.
    void highlightType1(const QVariant &sender);
    void highlightType2(const QVariant &sender);
    void highlightType3(const QVariant &sender);
    void highlightType4(const QVariant &sender);
    // The alert the last creation raised (an empty selection, a failed save) while it is up.
    const std::shared_ptr<ui::AlertController> &highlightAlert() const { return m_highlightAlert; }
    // The lasso, which turns what it encloses on the visible pages into one picture note keeping
    // its path, and the scratch stroke that reveals covered pages.
    ReaderLasso &lasso() { return *m_lasso; }
    const ReaderLasso &lasso() const { return *m_lasso; }
    // What a drop onto a note of the pages makes of the dragged content (DragToNote).
    NoteDrop &noteDrop() { return *m_noteDrop; }
    // The page bookmarks and page notes (getCurrentBookMark, isCurrentPageBookmarking,
    // addBookmarkForCurrentPage, removeBookmarkOfCurrentPage, addBookmarkForCurrentPageFromWindowPos).
    PageBookmarks &bookmarks() { return *m_bookmarks; }
    const PageBookmarks &bookmarks() const { return *m_bookmarks; }

    // ---- The focus note (FocusNote) and the drawing editor (DrawingEditor) ----------------------
    // Its note, its mark on the note, the pages' redraw and what a change asks of the reader.
    FocusNote &focus() { return *m_focus; }
    // The note the reader has focused (null: none); the same as pdfFocusNote while a PDF is open.
    const std::shared_ptr<CvBookNote> &focusNote() const;
    const std::shared_ptr<CvBookNote> &pdfFocusNote() const { return focusNote(); }
    // Moves the focus with what a change asks of the reader; the second form then opens the
    // note's menu.
    void setPdfFocusNote(std::shared_ptr<CvBookNote> note);
    void setPdfFocusNoteAndOpenContextMenu(std::shared_ptr<CvBookNote> note);
    // Makes `note` (null: none) the focus note; with a note and focusInDigestView the outline and
    // the mind map scroll to it (FocusNoteInDigestView {note}). The note line follows 0.2 s later.
    void setFocusNote(std::shared_ptr<CvBookNote> note, bool focusInDigestView);
    // Drops an empty focus note 0.2 s from now; the note that goes.
    std::shared_ptr<CvBookNote> removeNullNote();
    // Shows the note line (SwitchNoteLine {notemode: 1}) and, 0.5 s later, has it start inline
    // editing of a new comment under `note`.
    void appendSubnoteToNote(const std::shared_ptr<CvBookNote> &note);
    static constexpr int kAppendSubnoteMs = 500;
    // Opening, closing and what closing stores.
    DrawingEditor &drawingEditor() { return *m_drawingEditor; }
    // The drawing editor open over the pages (null: none).
    const std::shared_ptr<HighlightViewController> &highlightViewController() const;
    // Opens the drawing editor over a note (null: a new drawing).
    void editHighlight(std::shared_ptr<CvBookNote> note);
    // Closes the drawing editor, storing what was drawn (the sender is not read); closing with
    // nothing open stores nothing.
    void closeHighlightEdit();
    void closeHighlightEdit(const QVariant &sender);

    // ---- Menus (ReaderMenus) and their commands (SelectionCommands, NoteCommands) ---------------
    // The selection menu, the note menu and the pen strips: their items, popups and placing
    // (openContextualMenuAt, openNoteEditContextMenu, closeNoteEditContextMenu, showContextMenu,
    // contextMenuLst).
    ReaderMenus &menus() const { return *m_menus; }
    // The allow rule of the selection menu's actions (see SelectionCommands::canPerformAction).
    bool canPerformAction(const QString &action, const QVariant &sender) const;
    // Installs the selection menu's sixteen items in the edit menu, in menu order (titles,
    // actions, tinted images; the four colour items titled "HighlightType1".."4" with a black
    // swatch), then posts UpdateColorQueueMenu so that the active reader paints the recent colours.
    // Runs before the first menu opens and again whenever another editor replaced the items.
    static void resetMenuForBookSelect();
    // Runs a menu action by its selector ("goWiki:", "copy:", "highStyleColor2:" ...) as a menu
    // item does, allowed or not; false for an action the reader does not know.
    bool performMenuAction(const QString &action, const QVariant &sender);
    // Copying, sharing, reading aloud, looking up and dragging the selection, making it a title,
    // an emphasis or a comment, highlighting with a comment, copying, deleting and hiding the
    // focus note (copyHighlight).
    SelectionCommands &selectionCommands() { return *m_commands; }
    const SelectionCommands &selectionCommands() const { return *m_commands; }
    // The note menu's commands on the focus note (doCommand; visibleFocusNote for the study pane's
    // key commands and marks), its items and the colours of the colour queue.
    NoteCommands &noteCommands() { return *m_noteCommands; }
    const NoteCommands &noteCommands() const { return *m_noteCommands; }
    // The reader's popover went away by itself: the reader forgets it.
    void popoverControllerDidDismissPopover();
    // The dictionary look-up's popover (presentReference, referenceController, dismissReference).
    DictionaryLookUp &dictionary() const { return *m_dictionary; }

    // ---- The store (ReaderStoreRefresh) and the note line (NoteLineRefresh) -------------------
    // The notes of the visible pages following the store: the store-change observers, the focus
    // check and the registry of the readers that exist.
    ReaderStoreRefresh &storeRefresh() { return *m_storeRefresh; }
    // Reloads the notes of every visible page, then drops a focus note no visible page shows (the
    // argument is ignored).
    void RefreshHighlights(const QVariant &sender);
    // The comment editor closed: the reader keeps nothing of the edit.
    void editOver() override { }
    // The comment editor set a note picture: the visible pages reload their notes 0.1 s later.
    // The arguments are not used.
    void setCurrentNoteImage(const QString &hash, const QString &noteId, int currentIndex) override;
    NoteLineRefresh &noteLineRefresh() { return *m_noteLineRefresh; }
    // The refreshes the panes and the note editor ask for: later and at once (the pane drops the
    // pending ones through noteLineRefresh().dropPending when the column closes).
    void refreshNotelineAsync(const QVariant &param, double delay);
    void refreshNoteline(const QVariant &param);
    // The reader shows a shared notebook's discussion: the note line shows every note's card.
    bool forumMode() const { return m_book->forumMode(); }
    // The author filter of a shared notebook (user ids); nullopt clears the filtered notes too.
    const QVariantList &filtedUserIdLst() const { return m_filtedUserIdLst; }
    const QVariantList &filteredNoteList() const { return m_filteredNoteList; }
    void setFiltedUserIdLst(const std::optional<QVariantList> &userIds);

    // ---- Services the panes reach through the reader -----------------------------------------
    // The background search of the open PDF for the pane's result list (searchText, stopSearch,
    // currentSearchOpt, the pane's search queue).
    BookSearch &search() { return *m_search; }
    const BookSearch &search() const { return *m_search; }
    // The contents of the open book (the pane's table: tocView, the rows, refreshFocusOfTOC,
    // expandOrCollapseTOCEntry, importTOCNotes); the reader is its host.
    BookContents &contents() { return *m_contents; }
    const BookContents &contents() const { return *m_contents; }
    // The tip sheets (showPDFHighlightCoachMark, showEPUBHighlightCoachMark, showEvernoteCoachMark,
    // dismissModalViewController): each waits until the user has not touched the window for 2 s
    // and no render to PDF runs; closeBook ends the waiting.
    ReaderTips &tips() { return *m_tips; }
    // The open PDF's own annotations made notes (importPdfAnnots) and the question that offers it
    // once per opening (annotationFound).
    PdfAnnotationImport &annotationImport() { return *m_annotationImport; }
    // The export run (renderVelloraBookToPdf, its syncmode and cancelPdfExport, the output file's
    // name); the page views draw for the file while it runs.
    PdfExportJob &pdfExport() { return *m_pdfExport; }
    // Set (by a double click, pdfExport().setCancelPdfExport) to stop a running render of the book
    // into a PDF file; the render reads it between pages.
    bool cancelPdfExport() const;
    // Escape, asked of the active reader: a running PDF export stops after the page it draws.
    void EscapeCommand();
    // Closing callback of the full-window PDF preview the reader presented: the preview goes
    // (animated), the pages are tiled again and the note line entries follow 0.05 s later.
    void dismissReaderViewController(ui::ViewController *preview);
    // The progress display the reader shows (null when none). Setting one makes the reader its
    // delegate: once it has hidden, hudWasHidden removes it and clears the field.
    const std::shared_ptr<ui::ProgressHud> &HUD() const { return m_HUD; }
    void setHUD(std::shared_ptr<ui::ProgressHud> hud);
    void hudWasHidden(ui::ProgressHud &hud);
    // The paths of every file below `folder`, sub-folders included, in directory listing order;
    // symbolic links to folders are not followed.
    static QStringList arrayOfFoldersInFolder(const QString &folder);

private:
    std::unique_ptr<OpenBook> m_book;
    std::unique_ptr<ReaderDocument> m_document;
    std::unique_ptr<ReadingPosition> m_position;
    std::unique_ptr<fnd::OperationQueue> m_queue;
    bool m_blurMode = false;
    qint64 m_highlightMode = 0;

    // Page interaction.
    // The focus and the drawing editor, and what they ask of the reader (BookViewControllerFocus.cpp).
    class FocusReader;
    class EditorReader;
    std::unique_ptr<FocusNote> makeFocus();
    std::unique_ptr<DrawingEditor> makeDrawingEditor();
    std::unique_ptr<FocusNote> m_focus;
    std::weak_ptr<ReaderPane> m_readerPane;
    std::unique_ptr<BookSearch> m_search;
    ReaderHosts m_hosts;
    std::unique_ptr<DrawingEditor> m_drawingEditor;

    // ---- Reader state: read and written by every source of the reader ------------------------
    // Views and page containers.
    std::shared_ptr<CvUIBookScrollView> m_pagingScrollView;
    std::shared_ptr<ui::View> m_verticalZoomView;
    std::unique_ptr<PageSlider> m_slider;
    // Layout: slots, containers, zoom and their locks.
    std::unique_ptr<PageLayout> m_layout;
    std::unique_ptr<NoteLineRefresh> m_noteLineRefresh;
    std::unique_ptr<PageScroller> m_scroller;
    bool m_keyboardShowing = false;
    // Navigation, tools and modes (highlight and blur mode above).
    // What the position history asks of the reader (BookViewControllerHistory.cpp).
    class PositionReader;
    std::unique_ptr<PositionHistory> makePositionHistory();
    std::unique_ptr<PositionHistory> m_positions;
    double m_blurWidth = 20;
    bool m_autoDictionaryMode = false;
    // Other state.
    QVariantList m_filtedUserIdLst;
    QVariantList m_filteredNoteList;

    // ---- The parts, each with what it asks of the reader (an adapter in the concern's source) ----
    // (set-up members)
    // The notifications the reader observes, one row each (ReaderObserverTable: loadView registers
    // the set-up's rows, startobserver and stopobserver the store rows), and what the rows ask of
    // the reader itself (BookViewController.cpp).
    class ObserverReader;
    std::unique_ptr<ObservingReader> m_observingReader;
    std::unique_ptr<ReaderObserverTable> m_observers;
    // RefreshCropBox {"cropRect": fractions of the displayed page}: the active reader takes the
    // rectangle as its crop, gives it to the engine and lays its pages out again; others ignore it.
    void refreshCropBox(const fnd::Notification &notification);
    // The reader's view (the paging scroll view once loaded, or a view installed from outside),
    // null before either.
    ui::View *readerView() const;

    // (opening members)
    // What the opening asks of the reader (BookViewControllerOpen.cpp).
    class OpeningReader;
    std::unique_ptr<BookOpening> makeOpening();
    // The study workspace's display mode; document only when the reader stands in no workspace.
    static StudyDisplayMode studyDisplayMode();
    // Enables or disables the recognisers that act on pages.
    void setPageRecognisersEnabled(bool enabled);

    // (note line members)
    // The refresh wired to this reader (what it asks of the reader: see the note line source).
    std::unique_ptr<NoteLineRefresh> makeNoteLineRefresh();

    // (layout members)
    // Frame of the paging scroll view (screenOnly: without the bars' room).
    QRectF frameForPagingScrollView(bool screenOnly) const;
    // The layout over this reader's pages and what it asks of the reader: its page count, the
    // current page, the set-up of a container for a page, the frame, the engine's viewport and what
    // follows a relayout (BookViewControllerLayout.cpp).
    class LayoutPages;
    std::unique_ptr<PageLayout> makePageLayout();

    // (scrolling members)
    // The note badges and the book header while the pages move (PageMotionCues), and what they
    // ask of the reader (BookViewControllerScroll.cpp).
    class MotionCuesReader;
    std::unique_ptr<PageMotionCues> makeMotionCues();
    std::unique_ptr<PageMotionCues> m_motionCues;
    // The page containers' observer and what it asks of the reader (BookViewControllerScroll.cpp).
    class PageObserverReader;
    std::unique_ptr<PageContainerObserver> makePageObserver();
    std::unique_ptr<PageContainerObserver> m_pageObserver;
    // The reader pane's contents popover is on screen.
    bool contentsPopoverShown() const;

    // (text selection members)
    SelectionModel m_selection;
    // What the page selection asks of the reader (BookViewControllerTextSelection.cpp).
    class PageSelectionReader;
    std::unique_ptr<PageSelection> makePageSelection();
    std::unique_ptr<PageSelection> m_pageSelection;
    // What the selection gestures ask of the reader (BookViewControllerSelectionDrag.cpp).
    class SelectionReader;
    std::unique_ptr<SelectionGestures> makeSelectionGestures();
    std::unique_ptr<SelectionGestures> m_selectionGestures;
    bool wholeWordSetting() const;
    // Every visible page view takes its notes from the store again and redraws them.
    void reloadVisibleNotes();

    // (gesture members)
    // What the gestures ask of the reader (BookViewControllerGestures.cpp).
    class GesturesReader;
    std::unique_ptr<ReaderGestures> makeGestures();
    std::unique_ptr<ReaderGestures> m_gestures;
    // Asks the pane to make this reader the active one, unless it is already.
    void activateReader();

    // (highlight members)
    // What the highlight part asks of the reader (BookViewControllerHighlight.cpp).
    class HighlightReader;
    std::unique_ptr<HighlightMaker> makeHighlightMaker();
    std::unique_ptr<HighlightMaker> m_highlightMaker;
    std::shared_ptr<ui::AlertController> m_highlightAlert;
    void showHighlightAlert(const QString &message);

    // (focus members)
    // Every visible page view redraws its notes.
    void refreshVisibleUserLayers();

    // (selection menu members)
    // What the menus (selection, note, pen strips) ask of the reader (BookViewControllerMenu.cpp);
    // the host is made first and goes last.
    class MenuHost;
    std::unique_ptr<ReaderMenuHost> makeMenuHost();
    std::unique_ptr<ReaderMenuHost> m_menuHost;
    std::shared_ptr<ReaderMenus> m_menus;

    // (note menu members)
    // What the note commands ask of the reader (BookViewControllerNoteMenu.cpp); made after the
    // menus, which they hold.
    class NoteCommandsReader;
    std::unique_ptr<NoteCommands> makeNoteCommands();
    std::unique_ptr<NoteCommands> m_noteCommands;
    // The dictionary's popover; shared, its popover's dismiss handler holds it weakly.
    std::shared_ptr<DictionaryLookUp> m_dictionary;

    // (refresh members)
    std::shared_ptr<ui::ProgressHud> m_HUD;
    // What the store refresh asks of the reader (BookViewControllerRefresh.cpp).
    class StoreRefreshReader;
    std::unique_ptr<ReaderStoreRefresh> makeStoreRefresh();
    std::unique_ptr<ReaderStoreRefresh> m_storeRefresh;

    // (tips members)
    // The tips part wired to this reader: the window's root presents, a render into a PDF file
    // keeps sheets waiting, a closed sheet posts RefreshStatusBarPos with the reader as object.
    std::unique_ptr<ReaderTips> makeTips();
    std::unique_ptr<ReaderTips> m_tips;

    // (annotation import members)
    // What the import asks of the reader, answered from its state (BookViewControllerAnnots.cpp).
    class AnnotationReader;
    std::unique_ptr<PdfAnnotationImport> makeAnnotationImport();
    std::unique_ptr<PdfAnnotationImport> m_annotationImport;
    // (actions members)
    class CommandsReader;
    std::shared_ptr<SelectionCommands> m_commands;
    std::shared_ptr<SelectionCommands> makeCommands();

    // (contents members)
    // Shared: its cells hold it weakly for their fold buttons.
    std::shared_ptr<BookContents> m_contents;
    // The reader as its contents' host.
    QString contentsBookMd5() const override;
    QString contentsTopicId() const override;
    bool contentsBookIsEpub() const override;
    int contentsCurrentPage() const override;
    int contentsPageCount() const override;
    void openContentsPage(int page) override;
    void contentsRowChosen() override;
    void contentsTurnedIntoNotes() override;

    // (PDF export members)
    // What a run asks of the reader, answered from its state (BookViewControllerPdfExport.cpp).
    class ExportReader;
    std::unique_ptr<PdfExportJob> makePdfExport();
    std::unique_ptr<PdfExportJob> m_pdfExport;
    // (bookmark members)
    // What the bookmarks ask of the reader, answered from its state (BookViewControllerBookmarks.cpp).
    class BookmarkReader;
    std::unique_ptr<PageBookmarks> makeBookmarks();
    std::unique_ptr<PageBookmarks> m_bookmarks;

    // (drop members)
    // What a drop onto a note asks of the reader (BookViewControllerDrop.cpp).
    class DropTarget;
    std::unique_ptr<NoteDrop> makeNoteDrop();
    std::unique_ptr<NoteDrop> m_noteDrop;

    // (lasso members)
    // What the lasso part asks of the reader (BookViewControllerLasso.cpp).
    class LassoReader;
    std::unique_ptr<ReaderLasso> makeLasso();
    std::unique_ptr<ReaderLasso> m_lasso;

    // (opening members, made last: it holds the document, position, layout, slider, contents,
    // annotation import, position history and queue)
    std::unique_ptr<BookOpening> m_opening;
};
