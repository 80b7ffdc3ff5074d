#pragma once
// The document reader of one open book, PDF or EPUB: its state, the opening and closing of books,
// the page layout and its page containers, scrolling and zooming, and the small services other
// panes ask of it. Its sources are split by concern, one block of this header each (set-up,
// opening, layout, scrolling, render, note line, selection, text selection, gestures, highlight,
// focus, selection menu, note menu, refresh, history, contents): BookViewController.cpp is the
// set-up, BookViewController<Concern>.cpp the others. State with a job of its own lives in parts the
// reader owns and forwards to: ReaderDocument (the open PDF: handle, file, platform documents and
// password), FocusNote (the focus note, its mark on the pages and what a change asks),
// DrawingEditor (the drawing editor over the pages and what closing it stores), PositionHistory (the back and
// forward positions and note links), BookSearch (the running book search), BookContents (the
// contents pane's rows, folding, focus row and note counts), ReaderMenus (the selection menu, the note menu
// and the pen strips: their items, popups and placing), SelectionCommands (copying, sharing, reading aloud
// and dragging the selection; copying, deleting and hiding the focus note), NoteCommands (the note
// menu's commands on the focus note and its colours from the colour queue), DictionaryLookUp (the
// dictionary's popover), ReaderStoreRefresh (the visible pages' notes following the store),
// ReaderTips (the
// first-use tip sheets), PdfExportJob (drawing the notebook's books into a PDF file),
// PdfAnnotationImport (the PDF's own annotations made notes, and the question offering it),
// PageBookmarks (page bookmarks and page notes), PageLayout
// (page slots, tiling, the page containers, relayout, the layout switch and zoom), PageSlider (the tool bar's
// page slider and its label), ReaderLasso (the lasso and scratch strokes and the lasso's note),
// SelectionModel (the selection's pieces and the request that made them), SelectionGestures (the gestures
// that make and change the selection), HighlightMaker (notes made from the selection and their follow-ups),
// PageScroller (the reader's own moves of its scroll view: stepping, centring the zoomed-out
// column, holds), ReaderGestures (the recognisers over the pages, their begin rules and what taps,
// double clicks, the secondary click and stylus strokes do), PageSelection (the selection made at
// a point or from a request, shown on the pages, and its menu's anchor), PageMotionCues (the note
// badges and the book header while the pages move), PageContainerObserver (what the page
// containers report), ReadingPosition (the current page, the opened location and the engine's
// moves to a page), BookOpening (opening a PDF: the document, its alerts and the opened location),
// ReaderObserverTable (the notifications the reader observes, a row each).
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

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QImage;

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

    // The selection handed to a drag out of the window: {"selectionText"} for a text selection,
    // {"selectionImage": QImage, "selectionText"} for an area; empty when nothing is selected.
    QVariantMap selectionData() const;

    // The open book: its name, notebook, records, what the opening learnt and the upload check
    // (OpenBook).
    OpenBook &openedBook() { return *m_book; }
    const OpenBook &openedBook() const { return *m_book; }
    // The identity of the document shown (null when none) and the notebook it is read in. Stand-in
    // state: what a test opens.
    QString currentBookMd5() const { return m_book->md5(); }
    QString currTopicId() const { return m_book->topicId(); }
    void setCurrentBook(const QString &bookmd5, const QString &topicId) { m_book->setName(bookmd5, topicId); }
    // The shown document's Book record; null while it has none.
    std::shared_ptr<CvBook> currBook() const { return m_book->book(); }
    // Stand-in state: the Book record of the shown document.
    void setCurrBook(std::shared_ptr<CvBook> book) { m_book->setBook(std::move(book)); }

    // ---- The open PDF --------------------------------------------------------------------
    // The open document itself: the engine's handle, the file, the platform documents the pages
    // render and scan links from, the password and the page crop (ReaderDocument).
    ReaderDocument &document() const { return *m_document; }
    // The engine's handle of the open document; null when no PDF is open.
    PdfModel *pdfHandle() const;
    // The serial queue page pictures and media loads run on.
    fnd::OperationQueue *queue() const { return m_queue.get(); }

    // ---- Book search ----------------------------------------------------------------------------
    // The background search of the open PDF for the pane's result list (searchText, stopSearch,
    // currentSearchOpt, the pane's search queue).
    BookSearch &search() { return *m_search; }
    const BookSearch &search() const { return *m_search; }

    // ---- Modes ---------------------------------------------------------------------------
    // Set while the book is drawn into a PDF file instead of the screen (the export's syncmode).
    bool syncmode() const;
    // The cover-and-reveal study mode (set with the layout's setBlurMode).
    bool blurMode() const { return m_blurMode; }
    // The highlight tool: 0 select, 1 text, 2 area, 3 lasso; above 3 the drawing pen is on (set with
    // the layout's setHighlightMode).
    qint64 highlightMode() const { return m_highlightMode; }

    // A secondary click at a point of a page view: the word there is selected with its menu (the
    // gestures part's).
    void rightClickAtPoint(const QPointF &point, ui::View *fromView);
    // The recognisers over the pages and what they do: the begin rules, the tap, the double
    // clicks, the secondary click, the stylus strokes and the turning zones (ReaderGestures).
    ReaderGestures &gestures() { return *m_gestures; }
    const ReaderGestures &gestures() const { return *m_gestures; }

    // ---- Page interaction: the page gestures and the page scroll views ----------------------
    // The page layout: viewmode 1 is continuous vertical scrolling, 0 horizontal paging;
    // pageLayout is always its complement. Stand-in state: what the test sets.
    int viewmode() const { return m_layout->viewmode(); }
    void setViewmode(int mode) { m_layout->setViewmode(mode); }
    int pageLayout() const { return m_layout->viewmode() ? 0 : 1; }
    // The page layout itself: slots (frameForPageAtIndex), tiling (tilePages), the page containers
    // (visiblePages, configurePage, rePaint, isDisplayingPageForIndex), moving to a page
    // (setPageAtIndex), the relayout (reLayout, layoutBookView, the rotations), the layout switch
    // (transLayoutDir, stored under "bookviewmode" while the pane shows this reader alone), the
    // theme's rebuild (RefreshTheme), the notes of a page (getBookNotes), the kept position and zoom.
    PageLayout &layout() { return *m_layout; }
    const PageLayout &layout() const { return *m_layout; }
    // The note the reader has focused (null: none); setPdfFocusNote changes it.
    const std::shared_ptr<CvBookNote> &focusNote() const;
    // The focus itself: its note, its mark on the note, the pages' redraw and what a change asks
    // of the reader (FocusNote).
    FocusNote &focus() { return *m_focus; }
    // The drawing editor over the pages: opening, closing and what closing stores (DrawingEditor).
    DrawingEditor &drawingEditor() { return *m_drawingEditor; }
    // The drawing editor open over the pages (null: none).
    const std::shared_ptr<HighlightViewController> &highlightViewController() const;
    // The pane that holds this reader (null outside one); the pane sets itself when it takes
    // the reader.
    std::shared_ptr<ReaderPane> readerPane() const { return m_readerPane.lock(); }
    void setReaderPane(std::weak_ptr<ReaderPane> pane) { m_readerPane = std::move(pane); }
    // What the reader asks outside its folder, one host per concern, set by its owner; the
    // concerns left without a host are logged.
    const ReaderHosts &hosts() const { return m_hosts; }
    void setHosts(const ReaderHosts &hosts);
    // What the page containers report (didZoom, didScroll, beginZoom, endZoom, beginDragging,
    // endDragging): the observer every container of this reader is given.
    PageContainerObserver &pageObserver() { return *m_pageObserver; }
    // Whether this is the reader the workspace shows (the pane names it through ActiveReader).
    bool isActiveReader() const;
    // ---- Reading position (read and moved by the hand-off of the open notebook) ----------------
    // The current page, the position inside an EPUB page, the location the book opened at and the
    // moves of the engine to a page (ReadingPosition).
    ReadingPosition &position() { return *m_position; }
    const ReadingPosition &position() const { return *m_position; }
    int currPage() const { return m_position->currPage(); }
    double currPagePercent() const { return m_position->currPagePercent(); }
    // True while the open book is an EPUB (the reader's EPUB document exists).
    bool isEpub() const { return m_book->isEpub(); }
    // Moves an EPUB reader to a page and a percent inside it.
    void openLinkWithEpubPageNo(int page, double percent);
    // Stand-in state.
    void setEpub(bool epub) { m_book->setEpub(epub); }
    // ---- Set-up, teardown and services ---------------------------------------------------------
    // (set-up block)
    // The process-wide render context every reader opens its PDFs on, made on first use.
    static PdfRenderContext *renderContext();
    // Builds the reader's view: the paging scroll view (the reader's view) with the vertical zoom
    // view, the recognisers, the zoom range and the first tiling, then the observers. Reads the
    // layout from the UI status ("bookviewmode": non-zero is the vertical layout) and the tool
    // defaults (corvane_autodictionary, corvane_lastpenmode).
    void loadView() override;
    // The store-change observers (openLinkWithNote, RefreshAfterDBChange, ReloadDigestNotes), on
    // and off together.
    void startobserver();
    void stopobserver();
    // A keyboard is on screen (the keyboard notifications set it).
    bool keyboardShowing() const { return m_keyboardShowing; }
    // How long low-memory mode holds after the last memory warning.
    static constexpr int kLowMemoryModeMs = 60000;
    // The window's requests at a point of `window` (the active reader is asked): a smart zoom (1.8
    // and back to 1, keeping the page point under the pointer) and a quick look (a point selection
    // and its dictionary look-up). Outside the reader's bounds or with no PDF open nothing
    // happens; a smart zoom also waits for the workspace to show the document.
    void SmartZoomFromWindow(const QPointF &location, const ui::View *window);
    void QuickLookFromWindow(const QPointF &location, const ui::View *window);
    static constexpr float kSmartZoomScale = 1.8f;
    // The vertical zoom view when the paging scroll view zooms (vertical PDF layout); page
    // containers zoom themselves.
    ui::View *viewForZoomingInScrollView(ui::ScrollView *scrollView) override;
    // Whether the user may change the note (null: notes in general): never while the note line
    // reviews cards; in a discussion notebook only notes without author or the cloud user's own.
    bool isNoteEditable(const CvBookNote *note) const;
    // The name to stamp on an edit of another user's note (corvane_icloudcurrentuser), or null.
    QString authorOfEdit(const CvBookNote *note) const;
    // The notebook is a discussion notebook (its record has a forumid); the opening sets it.
    bool currTopicIsForum() const { return m_book->topicIsForum(); }
    void setCurrTopicIsForum(bool forum) { m_book->setTopicIsForum(forum); }
    // Escape, asked of the active reader: a running PDF export stops after the page it draws.
    void EscapeCommand();
    // The page container under a point of the reader's view; between two pages, the current one.
    std::shared_ptr<PDFPageScrollView> currPageViewOfPoint(const QPointF &point) const;
    // The container of the current page (null when it is not placed).
    std::shared_ptr<PDFPageScrollView> currPageView() const;

    // ---- Opening and closing -------------------------------------------------------------------
    // (opening block)
    // Opens a book of the notebook `topicid` (closing what was open) at the note `noteid`, the
    // location or the stored position; false when nothing opened.
    bool openBook(std::shared_ptr<CvBook> book, const QString &topicid, const QString &noteid,
        const std::optional<BookLocation> &location);
    // Closes whatever is open; safe with nothing open.
    void closeBook();
    // Zoom of PDF pages; setting it stores and applies it.
    float pdfZoomScale() const { return m_layout->pdfZoomScale(); }
    void setPdfZoomScale(float scale);
    // The PDF side of openBook: the document, its alerts, the opened location (BookOpening).
    BookOpening &opening() { return *m_opening; }
    // The page slider shown and enabled (its progress bar hidden), or hidden and disabled.
    void showSlider(bool show);
    // The tool bar's page slider, its label and the progress bar as this reader drives them.
    PageSlider &pageSlider() const { return *m_slider; }
    // The tool bar's controls the pane hands to its active reader; null for a reader that stops
    // being active. Only the reader holding them drives them.
    void setToolBarControls(std::shared_ptr<ui::Slider> slider, std::shared_ptr<ui::Label> sliderLabel,
        std::shared_ptr<ui::ProgressView> progressView, std::shared_ptr<ui::Label> progressInfo);
    // The open book's configuration record (null when none) and the position it opened at.
    const std::shared_ptr<CvBookConfig> &currBookCfg() const { return m_book->config(); }
    const std::optional<BookLocation> &currBookLocation() const { return m_position->currBookLocation(); }
    // Height over width of the pages in the vertical layout (VerticalPageRatio).
    double verticalPageRatio() const { return m_layout->verticalPageRatio(); }

    // ---- Layout, tiling and page containers ----------------------------------------------------
    // (layout block)
    // Pages of the open book (0 when none).
    int imageCount() const;
    // The visible EPUB page containers; empty while no EPUB is open.
    QList<std::shared_ptr<ui::View>> getVisbleViewSet() const;
    // Highlight tool (see highlightMode): a change cancels a running lasso; switching the drawing pen
    // on or off also tells the pane and redraws the visible pages' notes and drawings. Every call
    // posts highlightModeChanged (object: the reader).
    void setHighlightMode(qint64 mode);
    // The cover-and-reveal mode: a change rebuilds the pages with or without covers.
    void setBlurMode(bool on);
    // Width in points of the strokes that reveal the cover (20 at load).
    double blurWidth() const { return m_blurWidth; }
    void setBlurWidth(double width);
    // The selection drawn on a new page (the page selection's).
    void refreshSelection(PDFPageScrollView *container);

    // ---- Scrolling, zooming, slider and bars ---------------------------------------------------
    // (scrolling block)
    // The user let go of the slider: a PDF goes to the slider's page; then the page buttons follow
    // the value.
    void refreshSlider();
    // The slider moves: its label shows the page it points at, "page / pages" for a PDF.
    void refreshSliderLabel();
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
    // Stepping in the vertical layout (nothing in the paged one), without animation: a distance in
    // points up or down, kept inside the content.
    void verticalScrollup(double distance);
    void verticalScrolldown(double distance);
    // The reader's own moves of its paging scroll view: stepping, centring the zoomed-out column,
    // holding scrolling still.
    PageScroller &pageScroller() const { return *m_scroller; }
    // Bars: the pane toggles its bars.
    void toggleShowBar();
    // The tool bar's slider while this reader is the active one (null otherwise).
    const std::shared_ptr<ui::Slider> &fSlider() const;
    // The reader's own scroll view over its pages (null before the view is made). Setting one
    // makes the reader its delegate; the view set-up makes it, tests hand one in.
    CvUIBookScrollView *pagingScrollView() const { return m_pagingScrollView.get(); }
    void setPagingScrollView(std::shared_ptr<CvUIBookScrollView> scrollView);
    // Closes the drawing editor.
    void closeHighlightEdit();

    // ---- Render documents, insets and small services -------------------------------------------
    // (render block)
    // The view's layout pass: a shown vertical PDF centres its pages again 0.5 s after the last one.
    void viewWillLayoutSubviews() override;
    // The author filter of a shared notebook (user ids); nullopt clears the filtered notes too.
    const QVariantList &filtedUserIdLst() const { return m_filtedUserIdLst; }
    const QVariantList &filteredNoteList() const { return m_filteredNoteList; }
    void setFiltedUserIdLst(const std::optional<QVariantList> &userIds);
    // The paths of every file below `folder`, sub-folders included, in directory listing order;
    // symbolic links to folders are not followed.
    static QStringList arrayOfFoldersInFolder(const QString &folder);

    // ---- Selection correction and the dictionary -----------------------------------------------
    // (selection block)
    // The request a note keeps of the selection `pieces`: their outer corners, for text nudged
    // until the engine selects the same first and last rectangles again (SelectionCorrection).
    // selType 0: a finished selection; 1: the start handle moves (the start never shifts); 2: the
    // end handle moves (the end never shifts). No open PDF or no pieces: the null request.
    _PDF_Selection findCorrectSelection(const SelectionPieces &pieces, bool textSelMode, int selType) const;
    // Closes the dictionary popover; nothing when none is open.
    void dismissReference();
    // The dictionary look-up's popover (presentReference, referenceController).
    DictionaryLookUp &dictionary() const { return *m_dictionary; }

    // ---- Text selection on PDF pages (BookViewControllerTextSelection.cpp) --------------------
    // (text selection block)
    // The reader's selection: its pieces, mode and the request that made them (SelectionModel).
    const SelectionModel &selection() const { return m_selection; }
    // The selection pieces from start to end; nullopt when there is no selection (an empty list is
    // a selection that found nothing).
    const std::optional<SelectionPieces> &pdfSelectionLst() const { return m_selection.pieces(); }
    // A text selection (pieces follow the lines) rather than an area selection.
    bool pdfSelectionTexMode() const { return m_selection.textMode(); }
    // The selection made at a point or from a request, shown on the pages, and where its menu
    // anchors (PageSelection); the reader's names below are its steps.
    PageSelection &pageSelection() { return *m_pageSelection; }
    QPointF getContextPoint(const SelectionPieces &pieces, bool *atTop) const;
    void refreshSelection();
    void setPDFSelectionAtPoint(int page, const QPointF &point);
    void updateSelState();
    void setPDFSelection(const _PDF_Selection *sel, bool texSelMode, bool wholeWord = true);
    bool isOverText(int pageNo, const QPointF &point) const;
    // The gestures that make and change the selection (SelectionGestures): dragging it out of the
    // window, the selection pan that grabs and moves an end, and press and sweep; the recognisers'
    // handlers of the gesture block feed it.
    SelectionGestures &selectionGestures() { return *m_selectionGestures; }
    const SelectionGestures &selectionGestures() const { return *m_selectionGestures; }

    // ---- Reader gestures (reader/ReaderGestures; BookViewControllerGestures.cpp answers it) ----
    // A tap on the pages makes the reader the first responder (its key commands and edit actions).
    bool canBecomeFirstResponder() const override { return true; }
    // Set (by a double click, pdfExport().setCancelPdfExport) to stop a running render of the book
    // into a PDF file; the render reads it between pages.
    bool cancelPdfExport() const;

    // ---- Creating highlight notes (reader/HighlightMaker) --------------------------------------
    // (highlight block: BookViewControllerHighlight.cpp answers what the part asks of the reader)
    // The making of notes from the selection and the follow-ups of a new note.
    HighlightMaker &highlightMaker() { return *m_highlightMaker; }
    // Forwarded to the part (see HighlightMaker): a note of the selection with its follow-ups
    // (sender: the gesture or command, may be null), a picture highlight of one rectangle on one
    // page, the note a selection dragged into a note makes, and the creation core.
    void highlight(const QVariant &sender);
    std::shared_ptr<CvBookNote> highlightWithRect(const QRectF &rect, int pageNo);
    std::shared_ptr<CvBookNote> highlightFromSelection();
    void highlightInner();
    // Colour slot 0-3 of the colour queue becomes the default style of new highlights, then
    // highlight(sender).
    void highlightType1(const QVariant &sender);
    void highlightType2(const QVariant &sender);
    void highlightType3(const QVariant &sender);
    void highlightType4(const QVariant &sender);
    // Makes `pieces` the reader's selection as they are, with no request behind them, and selState
    // the corrected corners of them.
    void setPdfSelectionPieces(const SelectionPieces &pieces, bool texSelMode);
    // The once per opened book upload check of its file (a new note's follow-up).
    void delayCheckiCloudSyncing();
    bool iCloudSyncChecked() const { return m_book->uploadChecked(); }
    // The alert the last creation raised (an empty selection, a failed save) while it is up.
    const std::shared_ptr<ui::AlertController> &highlightAlert() const { return m_highlightAlert; }

    // ---- Focus notes and the drawing editor (BookViewControllerFocus.cpp) ----------------------
    // (focus block)
    // The PDF focus note (the same as focusNote() while a PDF is open).
    const std::shared_ptr<CvBookNote> &pdfFocusNote() const { return focusNote(); }
    // Moves the focus with what a change asks of the reader (FocusNote::setNote); the second form
    // then opens the note's menu.
    void setPdfFocusNote(std::shared_ptr<CvBookNote> note);
    void setPdfFocusNoteAndOpenContextMenu(std::shared_ptr<CvBookNote> note);
    // Opens the drawing editor over a note (null: a new drawing).
    void editHighlight(std::shared_ptr<CvBookNote> note);
    // Closes the drawing editor, storing what was drawn (the sender is not read); closing with
    // nothing open stores nothing. The argument-less closeHighlightEdit is this with no sender.
    void closeHighlightEdit(const QVariant &sender);
    // Posts ActiveBookViewController {controller: std::weak_ptr<BookViewController> to this reader}.
    void delayActiveBookViewController();
    // Drops an empty focus note 0.2 s from now (FocusNote::removeNullNote); the note that goes.
    std::shared_ptr<CvBookNote> removeNullNote();

    // ---- Selection menu and look-ups (BookViewControllerMenu.cpp) ------------------------------
    // (selection menu block)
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

    // ---- The selection's commands (reader/SelectionCommands) ----------------------------------
    // (actions block)
    // Copying, sharing, reading aloud, looking up and dragging the selection, making it a title,
    // an emphasis or a comment, highlighting with a comment, copying, deleting and hiding the
    // focus note: see SelectionCommands.
    SelectionCommands &selectionCommands() { return *m_commands; }
    const SelectionCommands &selectionCommands() const { return *m_commands; }
    // The popover editor copies the focus note ("copy:" of the selection is
    // selectionCommands().copySelection).
    void copyHighlight(const QVariant &sender);

    // ---- Note menu (BookViewControllerNoteMenu.cpp) --------------------------------------------
    // (note menu block)
    // The selection menu, the note menu and the pen strips: their items, popups and placing
    // (openContextualMenuAt, openNoteEditContextMenu, closeNoteEditContextMenu, showContextMenu,
    // contextMenuLst).
    ReaderMenus &menus() const { return *m_menus; }
    // The note menu's commands on the focus note, its items and the colours of the colour queue
    // (see NoteCommands).
    NoteCommands &noteCommands() { return *m_noteCommands; }
    const NoteCommands &noteCommands() const { return *m_noteCommands; }
    // Forwarded to the part for the study pane's key commands and marks.
    std::shared_ptr<CvBookNote> visibleFocusNote() const;
    void doCommand(const QString &command);
    // The reader's popover went away by itself: the reader forgets it.
    void popoverControllerDidDismissPopover();

    // ---- Refresh after store changes (BookViewControllerRefresh.cpp) ---------------------------
    // (refresh block)
    // The notes of the visible pages following the store (ReaderStoreRefresh): the store-change
    // observers, the focus check and the registry of the readers that exist.
    ReaderStoreRefresh &storeRefresh() { return *m_storeRefresh; }
    // Reloads the notes of every visible page, then drops a focus note no visible page shows (the
    // argument is ignored).
    void RefreshHighlights(const QVariant &sender);
    // The page view of the visible container showing 1-based page `pageNo`, or null.
    PDFPageView *getPageViewByNo(int pageNo) const;
    bool isPdf() const { return pdfHandle() != nullptr; }
    // The page ranges of an open EPUB (one per spine page: screen pages before it, its screen
    // pages). nullopt for a PDF; EPUB books have no paged document yet, so nullopt for them too.
    std::optional<QVariantList> pageRangeLst() const;
    // The comment editor closed: the reader keeps nothing of the edit.
    void editOver() override { }
    // The comment editor set a note picture: the visible pages reload their notes 0.1 s later.
    // The arguments are not used.
    void setCurrentNoteImage(const QString &hash, const QString &noteId, int currentIndex) override;
    // Closing callback of the full-window PDF preview the reader presented: the preview goes
    // (animated), the pages are tiled again and the note line entries follow 0.05 s later.
    void dismissReaderViewController(ui::ViewController *preview);
    // The progress display the reader shows (null when none). Setting one makes the reader its
    // delegate: once it has hidden, hudWasHidden removes it and clears the field.
    const std::shared_ptr<ui::ProgressHud> &HUD() const { return m_HUD; }
    void setHUD(std::shared_ptr<ui::ProgressHud> hud);
    void hudWasHidden(ui::ProgressHud &hud);

    // ---- Position history and note links (BookViewControllerHistory.cpp) ----------------------
    // (history block)
    // The back and forward positions, the jumps that record them and note links (PositionHistory).
    PositionHistory &positionHistory() const { return *m_positions; }
    // Forwarded to the part for the panes: records the current position before a jump, empties
    // the history, and goes to a 1-based page (optionally a rectangle of it) after recording.
    void addCurrToAnchorHistory();
    void clearAnchorHistory();
    void openLinkWithPdfPageNo(int pageNo, const std::optional<QRectF> &rect = std::nullopt);

    // ---- First-use tips ---------------------------------------------------------------------------
    // The tip sheets (showPDFHighlightCoachMark, showEPUBHighlightCoachMark, showEvernoteCoachMark,
    // dismissModalViewController): each waits until the user has not touched the window for 2 s
    // and no render to PDF runs; closeBook ends the waiting.
    ReaderTips &tips() { return *m_tips; }

    // ---- Importing PDF annotations ------------------------------------------------------------
    // The open PDF's own annotations made notes (importPdfAnnots) and the question that offers it
    // once per opening (annotationFound).
    PdfAnnotationImport &annotationImport() { return *m_annotationImport; }

    // ---- Contents pane ----------------------------------------------------------------------------
    // The contents of the open book (the pane's table: tocView, the rows, refreshFocusOfTOC,
    // expandOrCollapseTOCEntry, importTOCNotes); the reader is its host.
    BookContents &contents() { return *m_contents; }
    const BookContents &contents() const { return *m_contents; }

    // ---- The note line (NoteLineRefresh works its entries out and hands them over) --------------
    // The reader shows a shared notebook's discussion: the note line shows every note's card.
    bool forumMode() const { return m_book->forumMode(); }
    NoteLineRefresh &noteLineRefresh() { return *m_noteLineRefresh; }
    // The refreshes the panes and the note editor ask for (see NoteLineRefresh): later and at once
    // (the pane drops the pending ones through noteLineRefresh().dropPending when the column closes).
    void refreshNotelineAsync(const QVariant &param, double delay);
    void refreshNoteline(const QVariant &param);

    // ---- Rendering the notebook's books to a PDF file -------------------------------------------
    // The export run (renderVelloraBookToPdf, its syncmode and cancelPdfExport, the output file's
    // name); the page views draw for the file while it runs.
    PdfExportJob &pdfExport() { return *m_pdfExport; }
    // ---- Focus notes, bookmarks and page notes (BookViewControllerBookmarks.cpp) ---------------
    // (bookmark block)
    // Makes `note` (null: none) the focus note; with a note and focusInDigestView the outline and
    // the mind map scroll to it (FocusNoteInDigestView {note}). The note line follows 0.2 s later.
    void setFocusNote(std::shared_ptr<CvBookNote> note, bool focusInDigestView);
    // Shows the note line (SwitchNoteLine {notemode: 1}) and, 0.5 s later, has it start inline
    // editing of a new comment under `note`.
    void appendSubnoteToNote(const std::shared_ptr<CvBookNote> &note);
    static constexpr int kAppendSubnoteMs = 500;
    // The page bookmarks and page notes (getCurrentBookMark, isCurrentPageBookmarking,
    // addBookmarkForCurrentPage, removeBookmarkOfCurrentPage, addBookmarkForCurrentPageFromWindowPos).
    PageBookmarks &bookmarks() { return *m_bookmarks; }
    const PageBookmarks &bookmarks() const { return *m_bookmarks; }

    // ---- Drops onto notes ---------------------------------------------------------------------
    // What a drop onto a note of the pages makes of the dragged content (NoteDrop: DragToNote).
    NoteDrop &noteDrop() { return *m_noteDrop; }

    // ---- Lasso highlights and scratch reveal (reader/ReaderLasso) ------------------------------
    // The point-by-point and free-hand lasso, which turns what it encloses on the visible pages
    // into one picture note keeping its path, and the scratch stroke that reveals covered pages;
    // the lasso and scratch pans feed it (BookViewControllerLasso.cpp).
    ReaderLasso &lasso() { return *m_lasso; }
    const ReaderLasso &lasso() const { return *m_lasso; }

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

    // ---- Private members of each source (one block per source) --------------------------------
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
    // The page buttons (the state block lacks them); the tool bar keeps its own, so they stay null
    // unless a host hands some in.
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

    // (render members)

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
    // The selection menu at the selection's context point; none when no visible page holds it.
    void openSelectionMenu();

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

    // (selection members)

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
