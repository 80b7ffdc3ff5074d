#pragma once
// The document reader of one open book, PDF or EPUB: the face the panes and the menus name. Its
// state and work live in parts it owns, each with one job and its own header; the public section
// below is grouped by them. What each part asks of the reader is answered by a small adapter in the
// source of that concern (BookViewController<Concern>.cpp); the parts and their adapters are held
// in one private struct (BookViewControllerParts.h), which only the reader's sources see. A part
// reaches another only through the references the reader hands it.
// Thread contract: main thread only.
#include "base/NoteEditTarget.h"
#include "base/SelectionPiece.h"
#include "base/views/StudyWorkspaceState.h"
#include "pdf/view/_PDF_Selection.h"
#include "platform/uikit/ScrollViewDelegate.h"
#include "platform/uikit/ViewController.h"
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

class BookContents;
class BookOpening;
class BookSearch;
class CvBook;
class CvBookConfig;
class CvBookNote;
class CvUIBookScrollView;
class DictionaryLookUp;
class DrawingEditor;
class DrawingHost;
class EPubDocument;
class EpubOpening;
class EpubPages;
class FocusNote;
class HighlightMaker;
class HighlightViewController;
class NoteCommands;
class NoteDrop;
class NoteLineRefresh;
class PDFPageScrollView;
class PDFPageView;
class PageBookmarks;
class PageContainerObserver;
class PageScroller;
class PageSelection;
class PageSlider;
class PdfAnnotationImport;
class PdfExportJob;
class PdfModel;
class PdfRenderContext;
class PositionHistory;
class ReaderDocument;
class ReaderGestures;
class ReaderLasso;
class ReaderMenus;
class ReaderPane;
class ReaderStoreRefresh;
class ReaderTips;
class SelectionCommands;
class SelectionGestures;
namespace fnd {
class Notification;
class OperationQueue;
} // namespace fnd
namespace ui {
class AlertController;
class Label;
class ProgressHud;
class ProgressView;
class Slider;
} // namespace ui

class BookViewController : public ui::ViewController, public NoteEditTarget, public ui::ScrollViewDelegate
{
public:
    BookViewController();
    ~BookViewController() override;

    // ---- The view and its owner ---------------------------------------------------------------
    // The process-wide render context every reader opens its PDFs on, made on first use.
    static PdfRenderContext *renderContext();
    // Builds the paging scroll view (the reader's view) with the vertical zoom view, the
    // recognisers, the zoom range, the first tiling and the observers. The layout comes from the UI
    // status ("bookviewmode": non-zero is vertical), the tools from corvane_autodictionary and
    // corvane_lastpenmode.
    void loadView() override;
    // A shown vertical PDF centres its pages again 0.5 s after the last layout pass.
    void viewWillLayoutSubviews() override;
    // A tap on the pages makes the reader the first responder (key commands and edit actions).
    bool canBecomeFirstResponder() const override { return true; }
    // The store-change observers (openLinkWithNote, RefreshAfterDBChange, ReloadDigestNotes).
    void startobserver();
    void stopobserver();
    // The pane that holds this reader (null outside one); the pane sets itself when it takes it.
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

    // ---- The open book (OpenBook), opening it (BookOpening), the document (ReaderDocument) ------
    // Opens a book of the notebook `topicid` (closing what was open) at the note `noteid`, the
    // location or the stored position; false when nothing opened. closeBook is safe with none.
    bool openBook(std::shared_ptr<CvBook> book, const QString &topicid, const QString &noteid,
        const std::optional<BookLocation> &location);
    void closeBook();
    BookOpening &opening();
    OpenBook &openedBook();
    const OpenBook &openedBook() const;
    // The identity, notebook, records and kind of the book shown (empty and null when none); the
    // setters are stand-in state: what a test opens.
    QString currentBookMd5() const;
    QString currTopicId() const;
    void setCurrentBook(const QString &bookmd5, const QString &topicId);
    std::shared_ptr<CvBook> currBook() const;
    void setCurrBook(std::shared_ptr<CvBook> book);
    const std::shared_ptr<CvBookConfig> &currBookCfg() const;
    bool isEpub() const;
    void setEpub(bool epub);
    bool currTopicIsForum() const;
    void setCurrTopicIsForum(bool forum);
    // The once per opened book upload check of its file (a new note's follow-up).
    void delayCheckiCloudSyncing();
    bool iCloudSyncChecked() const;
    // Whether the user may change the note (null: notes in general): never while the note line
    // reviews cards; in a discussion notebook only notes without author or the cloud user's own.
    bool isNoteEditable(const CvBookNote *note) const;
    // The name to stamp on an edit of another user's note (corvane_icloudcurrentuser), or null.
    QString authorOfEdit(const CvBookNote *note) const;
    // The engine's handle, the file, the platform documents, the password and the page crop.
    ReaderDocument &document() const;
    PdfModel *pdfHandle() const; // null when no PDF is open
    bool isPdf() const { return pdfHandle() != nullptr; }
    int imageCount() const; // pages of the open book, 0 when none
    // An open EPUB's page ranges (one per spine page); nullopt for a PDF and, until EPUB books are
    // paged, for them too.
    std::optional<QVariantList> pageRangeLst() const;
    // The serial queue page pictures and media loads run on.
    fnd::OperationQueue *queue() const;

    // ---- An open EPUB: its opening and counting (EpubOpening) and containers (EpubPages) ------
    EpubOpening &epubOpening() const;
    EpubPages &epubPages() const;
    // The open EPUB's document (null when none is open).
    EPubDocument *epubDocument() const;
    // The EPUB text size (percent) and font; setting them stores, shows and counts again.
    int epubFontSize() const;
    void setEpubFontSize(int size);
    QString epubFontName() const;
    void setEpubFontName(const QString &name);
    // Counting for the current layout starts `delaySeconds` from now (EPUB only).
    void refreshEpubPages(double delaySeconds);
    // The slider's range for the open book; the history buttons hear their counts.
    void refeshSliderRange();
    // Whether the 1-based spine page (as notes store it) is still loading: false without an EPUB,
    // true when no visible container shows it.
    bool isInLoading(int pageNo) const;
    // A tap on the current EPUB container at a point of its own: an inactive reader only becomes
    // active; the outer fifths turn a screen page in the paged layout, anything else shows or hides
    // the bars.
    void userDidTapWebView(const QPointF &point);
    // Posts StopWaitHUD with the reader as object.
    void delayStopHUD();
    // Follows a link to the spine file `path` (none of the book's: the current one) at `anchor`
    // (empty: its start), the place left kept in the history.
    void openEpubLink(const QString &path, const QString &anchor);

    // ---- Page layout (PageLayout), scrolling (PageScroller) and the page containers ------------
    PageLayout &layout();
    const PageLayout &layout() const;
    // viewmode 1 is continuous vertical scrolling, 0 horizontal paging; pageLayout is always its
    // complement. Setting the zoom of PDF pages stores and applies it.
    int viewmode() const;
    void setViewmode(int mode);
    int pageLayout() const { return viewmode() ? 0 : 1; }
    float pdfZoomScale() const;
    void setPdfZoomScale(float scale);
    double verticalPageRatio() const;
    // The reader's own scroll view over its pages (null before the view is made); setting one makes
    // the reader its delegate.
    CvUIBookScrollView *pagingScrollView() const { return m_pagingScrollView.get(); }
    void setPagingScrollView(std::shared_ptr<CvUIBookScrollView> scrollView);
    // A scroll tiles the pages, keeps the reading position, defers the note line and throttles the
    // contents focus; a drag or pinch closes the note badges (reopened 0.5 s after the last end);
    // a drag pins the zoom and hides the book header until 0.5 s after it ends. All ignored while
    // the scroller holds scrolling still. disableMenu: an EPUB's edit menu hides as well.
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView, bool disableMenu);
    void scrollViewDidZoom(ui::ScrollView *scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView *scrollView) override;
    void scrollViewWillBeginZooming(ui::ScrollView *scrollView, ui::View *view) override;
    void scrollViewDidEndZooming(ui::ScrollView *scrollView, ui::View *view, qreal scale) override;
    // The vertical zoom view in the vertical PDF layout; page containers zoom themselves.
    ui::View *viewForZoomingInScrollView(ui::ScrollView *scrollView) override;
    PageScroller &pageScroller() const;
    // Steps the vertical layout (not the paged one) by a distance, kept inside the content.
    void verticalScrollup(double distance);
    void verticalScrolldown(double distance);
    // The observer every page container of this reader reports to.
    PageContainerObserver &pageObserver();
    // The container under a point of the reader's view (between pages: the current one), the
    // current page's container, the page view showing 1-based `pageNo`, the visible EPUB pages.
    std::shared_ptr<PDFPageScrollView> currPageViewOfPoint(const QPointF &point) const;
    std::shared_ptr<PDFPageScrollView> currPageView() const;
    PDFPageView *getPageViewByNo(int pageNo) const;
    QList<std::shared_ptr<ui::View>> getVisbleViewSet() const;
    // The window's requests at a point of `window`: a smart zoom (1.8 and back to 1, keeping the
    // page point under the pointer; not while the notebook fills the workspace) and a quick look
    // (a point selection and its dictionary look-up). Outside the reader or with no PDF: nothing.
    void SmartZoomFromWindow(const QPointF &location, const ui::View *window);
    void QuickLookFromWindow(const QPointF &location, const ui::View *window);
    static constexpr float kSmartZoomScale = 1.8f;

    // ---- Reading position (ReadingPosition) and its history (PositionHistory) -------------------
    ReadingPosition &position();
    const ReadingPosition &position() const;
    int currPage() const;
    double currPagePercent() const;
    const std::optional<BookLocation> &currBookLocation() const;
    // Writes the place into the open book's settings record (nothing without one); the caller saves.
    void keepReadingPlace();
    // Stores the place now. The workspace stores every reader's place with its notebook's layout
    // (ReaderWorkspace::saveBookViewStatus); a reader without one keeps its own place and saves the
    // store, a failure told to the user. While the user reads this runs by itself a few seconds
    // after the page stops changing (ReadingPlaceTimer).
    void storeReadingPlace();
    // Moves an EPUB reader to a page and a percent inside it.
    void openLinkWithEpubPageNo(int page, double percent);
    // The back and forward positions, the jumps that record them and note links.
    PositionHistory &positionHistory() const;

    // ---- The tool bar's page slider (PageSlider) and bars ---------------------------------------
    PageSlider &pageSlider() const;
    // The tool bar's controls the pane hands to its active reader (null: it stops being active).
    void setToolBarControls(std::shared_ptr<ui::Slider> slider, std::shared_ptr<ui::Label> sliderLabel,
        std::shared_ptr<ui::ProgressView> progressView, std::shared_ptr<ui::Label> progressInfo);
    // Letting go of the slider moves a PDF to its page; a moving slider labels "page / pages".
    void refreshSlider();
    void refreshSliderLabel();
    const std::shared_ptr<ui::Slider> &fSlider() const; // null unless this reader is active
    void toggleShowBar();

    // ---- Tools and modes ------------------------------------------------------------------------
    // The highlight tool: 0 select, 1 text, 2 area, 3 lasso; above 3 the drawing pen is on. A
    // change cancels a running lasso; switching the pen also tells the pane and redraws the
    // visible pages. Every call posts highlightModeChanged (object: the reader).
    qint64 highlightMode() const { return m_highlightMode; }
    void setHighlightMode(qint64 mode);
    // The cover-and-reveal study mode (a change rebuilds the pages) and its strokes' width.
    bool blurMode() const { return m_blurMode; }
    void setBlurMode(bool on);
    double blurWidth() const { return m_blurWidth; }
    void setBlurWidth(double width);
    // Set while the book is drawn into a PDF file instead of the screen.
    bool syncmode() const;

    // ---- The selection (SelectionModel, PageSelection) and its gestures ------------------------
    const SelectionModel &selection() const;
    // The pieces from start to end; nullopt: no selection (empty: one that found nothing).
    const std::optional<SelectionPieces> &pdfSelectionLst() const;
    bool pdfSelectionTexMode() const; // text (pieces follow the lines) rather than area
    PageSelection &pageSelection();
    // The request a note keeps of `pieces` (SelectionCorrection). selType 0: a finished selection;
    // 1: the start handle moves; 2: the end handle moves. No PDF or no pieces: the null request.
    _PDF_Selection findCorrectSelection(const SelectionPieces &pieces, bool textSelMode, int selType) const;
    // What a drag out of the window carries: {"selectionText"}, for an area also {"selectionImage"};
    // empty when nothing is selected.
    QVariantMap selectionData() const;
    SelectionGestures &selectionGestures();
    const SelectionGestures &selectionGestures() const;
    ReaderGestures &gestures();
    const ReaderGestures &gestures() const;
    // A secondary click at a point of a page view: the word there is selected with its menu.
    void rightClickAtPoint(const QPointF &point, ui::View *fromView);

    // ---- Notes made from the pages (HighlightMaker, ReaderLasso, NoteDrop, PageBookmarks) -------
    HighlightMaker &highlightMaker();
    // The menu's colour items: slot 0-3 of the colour queue styles new highlights, then the
    // selection is highlighted.
    void highlightType1(const QVariant &sender);
    void highlightType2(const QVariant &sender);
    void highlightType3(const QVariant &sender);
    void highlightType4(const QVariant &sender);
    // The alert the last creation raised (an empty selection, a failed save) while it is up.
    const std::shared_ptr<ui::AlertController> &highlightAlert() const { return m_highlightAlert; }
    ReaderLasso &lasso();
    const ReaderLasso &lasso() const;
    NoteDrop &noteDrop();
    PageBookmarks &bookmarks();
    const PageBookmarks &bookmarks() const;

    // ---- The focus note (FocusNote) and the drawing editor (DrawingEditor) ----------------------
    FocusNote &focus();
    // The note the reader has focused (null: none); pdfFocusNote is the same.
    const std::shared_ptr<CvBookNote> &focusNote() const;
    const std::shared_ptr<CvBookNote> &pdfFocusNote() const { return focusNote(); }
    // Moves the focus with what a change asks of the reader; the second form opens the note menu.
    void setPdfFocusNote(std::shared_ptr<CvBookNote> note);
    void setPdfFocusNoteAndOpenContextMenu(std::shared_ptr<CvBookNote> note);
    // With a note and focusInDigestView the outline and the mind map scroll to it too
    // (FocusNoteInDigestView {note}); the note line follows 0.2 s later.
    void setFocusNote(std::shared_ptr<CvBookNote> note, bool focusInDigestView);
    // Drops an empty focus note 0.2 s from now; the note that goes.
    std::shared_ptr<CvBookNote> removeNullNote();
    // Shows the note line and, 0.5 s later, has it edit a new comment under `note`.
    void appendSubnoteToNote(const std::shared_ptr<CvBookNote> &note);
    static constexpr int kAppendSubnoteMs = 500;
    DrawingEditor &drawingEditor();
    // The reader as the page drawing controllers over it ask it (gone with the reader).
    std::weak_ptr<DrawingHost> drawingHost() const;
    const std::shared_ptr<HighlightViewController> &highlightViewController() const; // null: none
    // Opens the drawing editor over a note (null: a new drawing); closing stores what was drawn.
    void editHighlight(std::shared_ptr<CvBookNote> note);
    void closeHighlightEdit();
    void closeHighlightEdit(const QVariant &sender);

    // ---- Menus (ReaderMenus) and their commands (SelectionCommands, NoteCommands) ---------------
    ReaderMenus &menus() const;
    // The allow rule of the selection menu's actions (SelectionCommands::canPerformAction).
    bool canPerformAction(const QString &action, const QVariant &sender) const;
    // Installs the selection menu's sixteen items in the edit menu, then posts UpdateColorQueueMenu
    // so that the active reader paints the recent colours; again whenever another editor replaced
    // them.
    static void resetMenuForBookSelect();
    // Runs a menu action by its selector ("copy:", "highStyleColor2:" ...), allowed or not; false
    // for an action the reader does not know.
    bool performMenuAction(const QString &action, const QVariant &sender);
    SelectionCommands &selectionCommands();
    const SelectionCommands &selectionCommands() const;
    NoteCommands &noteCommands();
    const NoteCommands &noteCommands() const;
    // The reader's popover went away by itself: the reader forgets it.
    void popoverControllerDidDismissPopover();
    DictionaryLookUp &dictionary() const;

    // ---- The store (ReaderStoreRefresh) and the note line (NoteLineRefresh) -------------------
    ReaderStoreRefresh &storeRefresh();
    // Reloads the notes of every visible page, then drops a focus note no visible page shows.
    void RefreshHighlights(const QVariant &sender);
    // The comment editor closed: the reader keeps nothing of the edit.
    void editOver() override { }
    // The comment editor set a note picture: the visible pages reload their notes 0.1 s later.
    void setCurrentNoteImage(const QString &hash, const QString &noteId, int currentIndex) override;
    NoteLineRefresh &noteLineRefresh();
    void refreshNotelineAsync(const QVariant &param, double delay);
    void refreshNoteline(const QVariant &param);
    // A shared notebook's discussion: the note line shows every note's card.
    bool forumMode() const;
    // The author filter of a shared notebook (user ids); nullopt clears the filtered notes too.
    const QVariantList &filtedUserIdLst() const { return m_filtedUserIdLst; }
    const QVariantList &filteredNoteList() const { return m_filteredNoteList; }
    void setFiltedUserIdLst(const std::optional<QVariantList> &userIds);

    // ---- Services the panes reach through the reader -----------------------------------------
    BookSearch &search();
    const BookSearch &search() const;
    BookContents &contents();
    const BookContents &contents() const;
    // Tip sheets wait until the window is 2 s untouched and no render to PDF runs.
    ReaderTips &tips();
    PdfAnnotationImport &annotationImport();
    PdfExportJob &pdfExport();
    bool cancelPdfExport() const; // the running render into a PDF file stops after its page
    // Escape, asked of the active reader: a running PDF export stops after the page it draws.
    void EscapeCommand();
    // The full-window PDF preview closed: the pages tile again, the note line follows 0.05 s later.
    void dismissReaderViewController(ui::ViewController *preview);
    // The progress display the reader shows (null: none); once hidden it is removed and cleared.
    const std::shared_ptr<ui::ProgressHud> &HUD() const { return m_HUD; }
    void setHUD(std::shared_ptr<ui::ProgressHud> hud);
    void hudWasHidden(ui::ProgressHud &hud);
    // The files below `folder`, sub-folders included, in listing order; folder links not followed.
    static QStringList arrayOfFoldersInFolder(const QString &folder);

private:
    ReaderHosts m_hosts;
    std::weak_ptr<ReaderPane> m_readerPane;
    std::shared_ptr<CvUIBookScrollView> m_pagingScrollView;
    std::shared_ptr<ui::View> m_verticalZoomView;
    std::shared_ptr<ui::ProgressHud> m_HUD;
    std::shared_ptr<ui::AlertController> m_highlightAlert;
    qint64 m_highlightMode = 0;
    bool m_blurMode = false;
    double m_blurWidth = 20;
    bool m_autoDictionaryMode = false;
    bool m_keyboardShowing = false;
    QVariantList m_filtedUserIdLst;
    QVariantList m_filteredNoteList;
    // The parts (BookViewControllerParts.h); last, so they go before the state above.
    struct Parts;
    std::unique_ptr<Parts> m_parts;

    // Helpers several sources share.
    ui::View *readerView() const; // the paging scroll view, a view set from outside, or null
    void leaveOneFingerDragsToThePen(ui::ScrollView &scrollView) const;
    static StudyDisplayMode studyDisplayMode(); // document only outside a workspace
    QRectF frameForPagingScrollView(bool screenOnly) const;
    void refreshCropBox(const fnd::Notification &notification);
    bool wholeWordSetting() const;
    void activateReader();
    void showHighlightAlert(const QString &message);
    void refreshVisibleUserLayers();
};
