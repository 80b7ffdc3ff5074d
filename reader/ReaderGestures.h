#pragma once
// The reader's recognisers and what they do on the pages. The part makes the recognisers, adds
// them to the reader's paging scroll view and is their delegate:
// - the begin rules: which recogniser may begin when, tested in a fixed order; which touches the
//   highlight and lasso pans take in stylus mode; and the scroll view's own pan waiting for the
//   reader's pans;
// - the tap (a note, a link, the lasso's start, clearing, the turning zones, the bars), the
//   double clicks, the secondary click and the stylus strokes;
// - the long press and the pans, handed on to the selection gestures and the lasso.
// Points are in the reader's view's coordinates unless a step says otherwise.
// Thread contract: main thread only, like the recognisers that call in.
#include "base/SelectionPiece.h"
#include "platform/uikit/GestureRecognizerDelegate.h"

#include <QList>
#include <QPointF>

#include <memory>
#include <optional>

class CvBookNote;
class HighlightPanGesture;
class PDFPageScrollView;
class PdfExportJob;
class ReaderLasso;
class ReaderPane;
class SelectionGestures;
class SelectionModel;
class SelectionPanGesture;
struct PageLink;
namespace ui {
class GestureRecognizer;
class LongPressGestureRecognizer;
class PinchGestureRecognizer;
class ScrollView;
class TapGestureRecognizer;
class View;
} // namespace ui

class ReaderGestures : public ui::GestureRecognizerDelegate
{
public:
    // What the gestures ask of the reader whose pages they act on.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The reader's view (null before it is loaded), and the page container under a point of
        // it (between two pages, the current one; null for none) or of the current page.
        virtual ui::View *view() const = 0;
        virtual std::shared_ptr<PDFPageScrollView> containerAt(const QPointF &point) const = 0;
        virtual std::shared_ptr<PDFPageScrollView> currentContainer() const = 0;
        // The reader's paging scroll view now (null before the view is made).
        virtual ui::ScrollView *pagingScrollView() const = 0;
        // The poster of the reader's notifications.
        virtual const void *sender() const = 0;
        // The pane holding the reader (null outside one).
        virtual std::shared_ptr<ReaderPane> pane() const = 0;
        // The reader's other parts the gestures drive.
        virtual SelectionGestures &selectionGestures() const = 0;
        virtual ReaderLasso &lasso() const = 0;
        virtual const SelectionModel &selection() const = 0;
        virtual PdfExportJob &pdfExport() const = 0;
        // Modes: notes may be edited (not while cards are reviewed), the cover-and-reveal mode, the
        // highlight tool (0 select, 1 text, 2 area, 3 lasso, above 3 the drawing pen), the kind
        // of the open book, the vertical layout.
        virtual bool notesEditable() const = 0;
        virtual bool blurMode() const = 0;
        virtual qint64 highlightMode() const = 0;
        virtual bool isPdf() const = 0;
        virtual bool isEpub() const = 0;
        virtual bool isVertical() const = 0;
        // Pages: the current 1-based one, how many, and turning to a 0-based index.
        virtual int currentPage() const = 0;
        virtual int pageCount() const = 0;
        virtual void turnToPageIndex(int index) = 0;
        // The reader as the workspace's active reader.
        virtual bool isActive() const = 0;
        virtual void askToBecomeActive() = 0;
        virtual void becomeFirstResponder() = 0;
        // The focus note and its change, with the note menu or without.
        virtual std::shared_ptr<CvBookNote> focusNote() const = 0;
        virtual void setFocusNote(std::shared_ptr<CvBookNote> note) = 0;
        virtual void focusNoteWithMenu(std::shared_ptr<CvBookNote> note) = 0;
        // The note menus open over the pages (the pen strips).
        virtual QList<std::shared_ptr<ui::View>> noteMenus() const = 0;
        // The note line's card editor on the focus note.
        virtual void editFocusNoteCard() = 0;
        // The selection: the word or square at a page point, none, shown on the pages, and the
        // point its menu anchors at (see BookViewController::getContextPoint).
        virtual bool isOverText(int page, const QPointF &point) const = 0;
        virtual void selectAt(int page, const QPointF &point) = 0;
        virtual void clearSelection() = 0;
        virtual void showSelection() = 0;
        virtual QPointF selectionMenuPoint(const SelectionPieces &pieces, bool *atTop) const = 0;
        virtual void openSelectionMenu(const QPointF &point, bool atTop) = 0;
        virtual void showNoteMenus() = 0;
        // Closes the dictionary look-up and the drawing editor.
        virtual void dismissReference() = 0;
        virtual void closeDrawingEditor() = 0;
        // The note line follows a change 0.2 s later.
        virtual void refreshNoteLineLater() = 0;
        // Plays or stops a note's sounds.
        virtual void playNoteAudio(const QStringList &audios, const std::shared_ptr<CvBookNote> &note) = 0;
        // Goes to a 1-based page, recording the position it leaves.
        virtual void openPage(int pageNo) = 0;
    };

    explicit ReaderGestures(std::unique_ptr<Reader> reader);
    ~ReaderGestures() override;
    ReaderGestures(const ReaderGestures &) = delete;
    ReaderGestures &operator=(const ReaderGestures &) = delete;

    // Makes the recognisers and adds them to `scrollView` (the reader's paging scroll view), the part their
    // delegate; those that act on pages start disabled (an open PDF enables them). The two-finger
    // double click is made but attached to no view. Once only.
    void install(ui::ScrollView &scrollView);
    // Takes the recognisers off the scroll view with no delegate (the view may outlive the part).
    void uninstall();
    // Enables or disables the recognisers that act on pages.
    void setPageRecognisersEnabled(bool enabled);
    // The recognisers other steps name: the selection pan (page containers wait for it) and the
    // one-finger double click (the note editor it opens adds text).
    const std::shared_ptr<SelectionPanGesture> &selectionPan() const { return m_pan; }
    const ui::GestureRecognizer *oneFingerDoubleClick() const;

    // ---- Begin rules ----------------------------------------------------------------------------
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer *recognizer, ui::Touch *touch) override;
    // The paging scroll view's own pan waits until the reader's pans (selection, sweep, lasso,
    // scratch) have failed: a drag the begin rules give the reader never scrolls the pages.
    bool gestureRecognizerShouldBeRequiredToFailBy(
        ui::GestureRecognizer *recognizer, ui::GestureRecognizer *other) override;
    // A drag of the reader's content to another application is running (its drag source sets
    // them); no long press begins meanwhile.
    void setDraggingSessions(bool session0, bool session1)
    {
        m_draggingSession0 = session0;
        m_draggingSession1 = session1;
    }

    // ---- Turning zones --------------------------------------------------------------------------
    // A tap at the left or right edge of the reader's view turns the page; true when the point lies
    // in a turning zone (onlyTest: only answer). Only in horizontal paging.
    bool checkScroll(const QPointF &point, bool onlyTest = false);
    // Width of each page-turning zone: a fifth of the reader view's frame width.
    double scrollMarginWidth() const;

    // ---- The recognisers' actions ---------------------------------------------------------------
    void handleDTapGesture(ui::GestureRecognizer &recognizer);
    void handleLongPressGesture(ui::GestureRecognizer &recognizer);
    void handlePanGesture(ui::GestureRecognizer &recognizer);
    void handleLassoGesture(ui::GestureRecognizer &recognizer);
    void handleScratchGesture(ui::GestureRecognizer &recognizer);
    void handleOneFingerDoubleClick(ui::GestureRecognizer &recognizer);
    void handleTwoFingerDoubleClick(ui::GestureRecognizer &recognizer);
    // The tap's steps on a page once no lasso took it.
    void tapOnPage(const QPointF &point);
    // A secondary click at a point of a page view: the word there is selected with its menu;
    // away from text (or with another tool) nothing stays selected.
    void rightClickAtPoint(const QPointF &point, ui::View *fromView);
    // A stylus stroke starts (scrolling stops, the paging scroll view's and in the paged layout
    // the current page's) or ends (scrolling again).
    void pencilStroke(bool start, bool end);
    // The point of the tap that focuses a note, while it runs (the note menu anchors there).
    const std::optional<QPointF> &currentTapPoint() const { return m_currentTapPoint; }

    // The touch point of a recogniser: the first touch while it has touches, else its location;
    // in `view`'s coordinates.
    static QPointF gesturePoint(const ui::GestureRecognizer &recognizer, const ui::View *view);

private:
    bool pointOnNoteMenu(const QPointF &point) const;
    // Follows a page link; false for none.
    bool followPdfLink(const std::optional<PageLink> &link);
    void activateReader();

    std::unique_ptr<Reader> m_reader;
    ui::ScrollView *m_scrollView = nullptr;
    std::shared_ptr<ui::TapGestureRecognizer> m_tap;
    std::shared_ptr<ui::LongPressGestureRecognizer> m_long;
    std::shared_ptr<ui::PinchGestureRecognizer> m_pinch;
    std::shared_ptr<SelectionPanGesture> m_pan;
    std::shared_ptr<HighlightPanGesture> m_panHighlight;
    std::shared_ptr<HighlightPanGesture> m_panScissor;
    std::shared_ptr<HighlightPanGesture> m_panScratch;
    std::shared_ptr<ui::TapGestureRecognizer> m_oneFingerDoubleClick;
    std::shared_ptr<ui::TapGestureRecognizer> m_twoFingersClick;
    bool m_draggingSession0 = false;
    bool m_draggingSession1 = false;
    std::optional<QPointF> m_currentTapPoint;
};
