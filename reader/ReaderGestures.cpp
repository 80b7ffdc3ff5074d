// The reader's recognisers: the begin rules (in the order they are tested), which touches the
// highlight and lasso pans take in stylus mode, and what the tap, the long press, the pans, the
// double clicks, the secondary click and the stylus strokes do on the pages. The selection they
// drive is the selection model's; notes, menus and the lasso's note belong to their parts.
// Thread contract: main thread only, like the recognisers that call in.
#include "reader/ReaderGestures.h"

#include "base/views/SelectionPanGesture.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "pdf/view/PageLink.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/LongPressGestureRecognizer.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"
#include "reader/HighlightPanGesture.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PdfExportJob.h"
#include "reader/ReaderLasso.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/SelectionGestures.h"
#include "reader/SelectionModel.h"

namespace {

using State = ui::GestureRecognizer::State;

// The rightmost strip of the reader's view where no pan or long press begins (the note line's
// edge and the window's resize border lie there).
constexpr double kRightEdgeStrip = 10;
// The pane's drawing switches wait for the double click's own touch handling to end.
constexpr int kDrawSwitchDelayMs = 200;
constexpr double kLongPressSeconds = 0.8;
// The share of the view's width that each turning zone takes: 200 on either side of a view 1000
// wide.
constexpr double kTurningZoneShare = 0.2;

bool isRunning(State state)
{
    // Ended counts as running, so the select tool's pan cannot begin on the tail of a long press
    // that has finished but not yet been reset.
    return state == State::Began || state == State::Changed || state == State::Ended;
}

// The selection pieces a note is drawn with: those of its picture, else those its page views
// computed into its user data.
SelectionPieces notePieces(const CvBookNote &note)
{
    const QVariantMap pic = note.highlight_pic();
    // The presence of the key decides, not its content: an empty list in the picture does not fall
    // back to the user data.
    if (pic.contains(QStringLiteral("selLst")))
        return SelectionPiece::fromList(pic.value(QStringLiteral("selLst")).toList());
    return SelectionPiece::fromList(note.userData().value(QStringLiteral("selLst")).toList());
}

} // namespace

ReaderGestures::ReaderGestures(std::unique_ptr<Reader> reader)
    : m_reader(std::move(reader))
{
}

ReaderGestures::~ReaderGestures()
{
    // The recognisers are shared and their actions capture this, so they must leave the scroll
    // view and lose their delegate before this object goes.
    uninstall();
}

// ---- The recognisers ---------------------------------------------------------------------------

void ReaderGestures::install(ui::ScrollView &scrollView)
{
    // A second install is ignored while a scroll view is set. After uninstall the method can run
    // again and makes a fresh set of recognisers.
    if (m_scrollView)
        return;
    m_scrollView = &scrollView;
    // Wraps a member function as a recogniser action. The returned lambda holds the plain this
    // pointer, which is why uninstall has to run before destruction.
    auto action = [this](void (ReaderGestures::*handler)(ui::GestureRecognizer &)) {
        return [this, handler](ui::GestureRecognizer &recognizer) { (this->*handler)(recognizer); };
    };
    m_tap = std::make_shared<ui::TapGestureRecognizer>(action(&ReaderGestures::handleDTapGesture));
    m_tap->setNumberOfTapsRequired(1);
    m_tap->setDelegate(this);
    scrollView.addGestureRecognizer(m_tap);
    m_long
        = std::make_shared<ui::LongPressGestureRecognizer>(action(&ReaderGestures::handleLongPressGesture));
    // The long press and the four pans start disabled and stay so until
    // setPageRecognisersEnabled(true). The tap, the pinch and the one-finger double click work
    // from the start.
    m_long->setEnabled(false);
    m_long->setMinimumPressDuration(kLongPressSeconds);
    m_long->setDelegate(this);
    scrollView.addGestureRecognizer(m_long);
    // The scroll view zooms by its own pinch; this one does nothing when it fires.
    m_pinch = std::make_shared<ui::PinchGestureRecognizer>([](ui::GestureRecognizer &) {});
    scrollView.addGestureRecognizer(m_pinch);
    m_pan = std::make_shared<SelectionPanGesture>(action(&ReaderGestures::handlePanGesture));
    m_pan->setEnabled(false);
    m_pan->setDelegate(this);
    scrollView.addGestureRecognizer(m_pan);
    auto highlightPan = [&](void (ReaderGestures::*handler)(ui::GestureRecognizer &)) {
        auto pan = std::make_shared<HighlightPanGesture>(action(handler));
        pan->setMaximumNumberOfTouches(1);
        pan->setEnabled(false);
        pan->setDelegate(this);
        scrollView.addGestureRecognizer(pan);
        return pan;
    };
    // Highlight sweeps share the long press handler, so a drag with a highlight tool and a press
    // followed by a drag run through the same sweep calls.
    m_panHighlight = highlightPan(&ReaderGestures::handleLongPressGesture);
    m_panScissor = highlightPan(&ReaderGestures::handleLassoGesture);
    m_panScratch = highlightPan(&ReaderGestures::handleScratchGesture);
    m_oneFingerDoubleClick
        = std::make_shared<ui::TapGestureRecognizer>(action(&ReaderGestures::handleOneFingerDoubleClick));
    m_oneFingerDoubleClick->setNumberOfTapsRequired(2);
    m_oneFingerDoubleClick->setNumberOfTouchesRequired(1);
    m_oneFingerDoubleClick->setDelegate(this);
    scrollView.addGestureRecognizer(m_oneFingerDoubleClick);
    // Made but attached to no view.
    m_twoFingersClick
        = std::make_shared<ui::TapGestureRecognizer>(action(&ReaderGestures::handleTwoFingerDoubleClick));
    m_twoFingersClick->setNumberOfTapsRequired(2);
    m_twoFingersClick->setNumberOfTouchesRequired(2);
    m_twoFingersClick->setDelegate(this);
}

void ReaderGestures::uninstall()
{
    const std::shared_ptr<ui::GestureRecognizer> recognizers[] = { m_tap, m_long, m_pinch, m_pan,
        m_panHighlight, m_panScissor, m_panScratch, m_oneFingerDoubleClick, m_twoFingersClick };
    for (const auto &recognizer : recognizers) {
        if (!recognizer)
            continue;
        // The delegate is cleared even when no scroll view is set, so a repeated uninstall does no
        // harm and no begin rule is asked of this object any more.
        recognizer->setDelegate(nullptr);
        if (m_scrollView)
            m_scrollView->removeGestureRecognizer(recognizer.get());
    }
    m_scrollView = nullptr;
}

void ReaderGestures::setPageRecognisersEnabled(bool enabled)
{
    // The tap, the pinch and the double clicks are left out on purpose of this switch's reach;
    // before install the pointers are null and the call has no effect.
    ui::GestureRecognizer *const recognizers[]
        = { m_long.get(), m_pan.get(), m_panHighlight.get(), m_panScissor.get(), m_panScratch.get() };
    for (ui::GestureRecognizer *recognizer : recognizers)
        if (recognizer)
            recognizer->setEnabled(enabled);
}

const ui::GestureRecognizer *ReaderGestures::oneFingerDoubleClick() const
{
    return m_oneFingerDoubleClick.get();
}

// ---- Begin rules -------------------------------------------------------------------------------

bool ReaderGestures::gestureRecognizerShouldBegin(ui::GestureRecognizer *g)
{
    if (!g)
        return false;
    Reader &reader = *m_reader;
    ui::View *view = reader.view();
    const qint64 tool = reader.highlightMode();
    const bool isTap = g == m_tap.get();
    const bool isLong = g == m_long.get();
    const bool isPan = g == m_pan.get();
    const bool isHighlightPan = g == m_panHighlight.get();
    const bool isLassoPan = g == m_panScissor.get();
    const bool isOneFingerDoubleClick = g == m_oneFingerDoubleClick.get();
    // In the coordinates of the reader's view, which the edge strip, note menu and turning zone
    // tests share. Without a view it is (0, 0), which is why rule 5 also checks view.
    const QPointF point = view ? gesturePoint(*g, view) : QPointF();

    // 1. Reviewing cards or reading under the blur cover: only the tap (and the scratch that
    // reveals the cover) may act on the pages.
    if (!reader.notesEditable() || reader.blurMode()) {
        // The scratch pan is accepted here, ahead of the tool, edge and menu tests; rule 3 refuses
        // it whenever the blur is off. A tap passes this block but still has to get through rules
        // 7 and 8.
        if (reader.blurMode() && g == m_panScratch.get())
            return true;
        if (!isTap)
            return false;
    }
    // 2.
    if (isLong && (m_draggingSession0 || m_draggingSession1))
        return false;
    // 3.
    if (g == m_panScratch.get())
        return false;
    // 4. A double click in a turning zone would turn the page under the user's hand.
    if (isOneFingerDoubleClick && (tool == 3 || checkScroll(point, true)))
        return false;
    // 5.
    if ((isHighlightPan || isLassoPan || isLong || isPan) && view
        && point.x() > view->bounds().x() + view->bounds().width() - kRightEdgeStrip)
        return false;
    // 6.
    if (isHighlightPan || isLassoPan) {
        // Tools 1 and 2 sweep highlights and tool 3 draws the lasso, so at most one of the two
        // pans can begin for a given tool.
        if (!reader.isPdf())
            return false;
        if (isHighlightPan && tool != 1 && tool != 2)
            return false;
        if (isLassoPan && tool != 3)
            return false;
    }
    // 7.
    if ((isTap || isLong) && tool > 3)
        return false;
    // The tool limit above covers the tap and the long press but not the double click, which must
    // still begin while drawing because it is what ends the drawing.
    if (isTap && reader.isEpub())
        return false;
    // 8.
    if ((isTap || isLong || isOneFingerDoubleClick || isHighlightPan) && pointOnNoteMenu(point))
        return false;
    // 9.
    if (!isPan && !isLong && !isHighlightPan)
        return true;
    // 10. Sweeping over the focus note would make a second note over it.
    const std::shared_ptr<CvBookNote> focus = reader.focusNote();
    // The hit test needs page coordinates, so the point goes from the reader's view to the page
    // view and then through viewToCvt. Sweeping over a different note is still allowed.
    if (isHighlightPan && focus) {
        if (const auto container = reader.containerAt(point)) {
            PDFPageView *page = container->imageView();
            if (page && page->hitNote(page->viewToCvt(page->convertPointFrom(point, view)), false) == focus)
                return false;
        }
    }
    // 11. Not while the user may be pinching.
    const ui::ScrollView *scrollView = reader.pagingScrollView();
    // This is the scroll view's own pinch, not m_pinch. Anything but Failed blocks, Possible
    // included, so the selection pan, the long press and the highlight pan have to wait until the
    // pinch has given up.
    const ui::PinchGestureRecognizer *pinch = scrollView ? scrollView->pinchGestureRecognizer() : nullptr;
    if ((pinch && pinch->state() != State::Failed) || g->numberOfTouches() > 1)
        return false;
    // 12, 13.
    if (isPan && tool == 0)
        return !(m_long && isRunning(m_long->state()));
    // Tool 0 has returned by now, so from here on the selection pan can begin only on an end of
    // the focus note. With tool 1, a touch on such an end lets the pan begin and refuses the
    // highlight pan; anywhere else rule 15 does the opposite.
    if (isPan && m_panHighlight && m_panHighlight->state() == State::Began)
        return false;
    // 14. A touch on an end of the focus note moves that end instead of sweeping.
    if (g->numberOfTouches() == 1 && reader.isPdf() && reader.selectionGestures().grabsFocusNoteEnd(*g))
        return isPan;
    // 15.
    return !isPan;
}

bool ReaderGestures::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer *g, ui::Touch *touch)
{
    // The stylus filter concerns just these two pans; the other recognisers go on taking finger
    // touches in stylus mode.
    if (g != m_panHighlight.get() && g != m_panScissor.get())
        return true;
    const std::shared_ptr<ReaderPane> pane = m_reader->pane();
    if (!pane || !pane->applePencilMode())
        return true;
    // A missing touch is let through, since there is no type to judge it by.
    return !touch || touch->type() == ui::Touch::Type::Stylus;
}

bool ReaderGestures::gestureRecognizerShouldBeRequiredToFailBy(
    ui::GestureRecognizer *g, ui::GestureRecognizer *other)
{
    // Mouse drags are one-finger pans here, so the scroll view's pan would otherwise take every
    // sweep and selection drag the moment it moves, before the reader's pans are asked.
    const ui::ScrollView *scrollView = m_reader->pagingScrollView();
    if (!scrollView || other != scrollView->panGestureRecognizer())
        return false;
    // True makes the scroll view's pan wait until g has failed. A pan refused by the begin rules
    // fails, and the drag then scrolls as usual.
    return g == m_pan.get() || g == m_panHighlight.get() || g == m_panScissor.get()
        || g == m_panScratch.get();
}

bool ReaderGestures::pointOnNoteMenu(const QPointF &point) const
{
    ui::View *view = m_reader->view();
    for (const auto &menu : m_reader->noteMenus()) {
        // Each menu's bounds are brought into the reader's view, the space that point is in; null
        // entries in the list are skipped.
        if (menu && menu->convertRectTo(menu->bounds(), view).contains(point))
            return true;
    }
    return false;
}

QPointF ReaderGestures::gesturePoint(const ui::GestureRecognizer &g, const ui::View *view)
{
    // The first touch is used rather than the centre of several. Once the fingers are up, as at
    // Ended, there may be no touch to ask, so the recogniser's own location serves.
    return g.numberOfTouches() > 0 ? g.locationOfTouch(0, view) : g.locationInView(view);
}

// ---- Turning zones -----------------------------------------------------------------------------

double ReaderGestures::scrollMarginWidth() const
{
    const ui::View *view = m_reader->view();
    return view ? view->frame().width() * kTurningZoneShare : 0;
}

// With onlyTest the answer is the same but no page turns, which lets the begin rules ask it.
// Vertical layout has no turning zones.
bool ReaderGestures::checkScroll(const QPointF &point, bool onlyTest)
{
    const ui::View *view = m_reader->view();
    if (m_reader->isVertical() || !view)
        return false;
    const QRectF bounds = view->bounds();
    const double margin = scrollMarginWidth();
    const int page = m_reader->currentPage();
    // Page numbers start at 1 and page indexes at 0. On page 5 of a view 1000 wide, x below 200
    // opens index 3, which is page 4, and x above 800 opens index 5, which is page 6. On the first
    // page the left zone answers false, and on the last page the right one does.
    if (point.x() < bounds.x() + margin && page > 1) {
        if (!onlyTest)
            m_reader->turnToPageIndex(page - 2);
        return true;
    }
    if (point.x() > bounds.x() + bounds.width() - margin && page < m_reader->pageCount()) {
        if (!onlyTest)
            m_reader->turnToPageIndex(page);
        return true;
    }
    return false;
}

// ---- Tap ---------------------------------------------------------------------------------------

void ReaderGestures::handleDTapGesture(ui::GestureRecognizer &g)
{
    Reader &reader = *m_reader;
    reader.dismissReference();
    if (!reader.isPdf()) {
        if (const auto pane = reader.pane())
            pane->toggleBar();
        return;
    }
    // Lasso taps make a picture note: only while notes may be edited (not during a review).
    const bool lassoTaps = reader.highlightMode() == 3 && !reader.blurMode() && reader.notesEditable();
    // True means the lasso used up the tap. Otherwise the tap goes on to the page, where it may
    // start a new lasso.
    if (lassoTaps && reader.lasso().lassoTap(gesturePoint(g, reader.view())))
        return;
    reader.becomeFirstResponder();
    tapOnPage(gesturePoint(g, reader.view()));
}

// Tries the possible meanings of a tap in a fixed order and stops at the first that applies: note,
// link, lasso start, clearing the selection, dropping the focus note, activating the reader,
// turning the page, toggling the bar. One tap thus undoes one thing, and moving a step changes
// what users see.
void ReaderGestures::tapOnPage(const QPointF &point)
{
    Reader &reader = *m_reader;
    const auto container = reader.containerAt(point);
    PDFPageView *page = container ? container->imageView() : nullptr;
    const QPointF inPage = page ? page->convertPointFrom(point, reader.view()) : QPointF();
    const std::shared_ptr<CvBookNote> hit = page ? page->hitNote(page->viewToCvt(inPage), false) : nullptr;
    // goPdfLink takes view coordinates, whereas hitNote above takes page coordinates.
    const std::optional<PageLink> link = page ? page->goPdfLink(inPage) : std::nullopt;

    if (hit) {
        // A link inside the focus note is what a second tap on it is meant for.
        if (hit == reader.focusNote() && followPdfLink(link))
            return;
        // Set just for the calls below and reset before returning, so code running under them can
        // find where the tap fell; a new early return in between must reset it too.
        m_currentTapPoint = point;
        // The selection goes before the note takes the focus, so that the two are not shown
        // together.
        if (reader.selection().pieces())
            reader.clearSelection();
        reader.focusNoteWithMenu(hit);
        if (reader.blurMode())
            page->clearNoteOnBlurImage(*hit);
        const QStringList audios = hit->getAudioLst();
        if (!audios.isEmpty())
            reader.playNoteAudio(audios, hit);
        fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView, reader.sender(),
            { { QStringLiteral("note"), QVariant::fromValue(hit) } });
        reader.refreshNoteLineLater();
        m_currentTapPoint.reset();
        return;
    }
    // Reached when no note lies under the point, so a link outside the notes is followed on the
    // first tap.
    if (followPdfLink(link))
        return;
    reader.closeDrawingEditor();
    ReaderLasso &lasso = reader.lasso();
    // A running lasso, the blur cover or a review keeps this tap from starting a lasso; it then
    // falls through to the steps below.
    if (reader.highlightMode() == 3 && !lasso.lassoView() && !reader.blurMode() && reader.notesEditable()) {
        activateReader();
        lasso.beginLasso(point);
        return;
    }
    if (reader.selection().pieces()) {
        reader.clearSelection();
        return;
    }
    if (const auto pane = reader.pane())
        pane->endNoteLineEditing();
    if (reader.focusNote()) {
        reader.setFocusNote(nullptr);
        reader.refreshNoteLineLater();
        return;
    }
    // The first tap on an inactive reader just activates it, so choosing a pane neither turns its
    // page nor toggles its bar.
    if (!reader.isActive()) {
        activateReader();
        return;
    }
    if (checkScroll(point))
        return;
    if (const auto pane = reader.pane())
        pane->toggleBar();
}

bool ReaderGestures::followPdfLink(const std::optional<PageLink> &link)
{
    // True tells the caller that the tap is spent. Without a link the answer is false and the tap
    // keeps its other meanings.
    if (!link)
        return false;
    switch (link->type) {
    case PageLink::Type::LaunchURL:
        fnd::NotificationCenter::defaultCenter().post(
            notif::kWebDownload, m_reader->sender(), { { QStringLiteral("url"), link->url } });
        return true;
    case PageLink::Type::ScrollTo:
        // The jump records the position it leaves in the history itself.
        m_reader->openPage(link->pageNo);
        return true;
    }
    return false;
}

void ReaderGestures::activateReader()
{
    if (!m_reader->isActive())
        m_reader->askToBecomeActive();
}

// ---- Long press, highlight pan, selection pan, lasso and scratch ----------------------------------

void ReaderGestures::handleLongPressGesture(ui::GestureRecognizer &g)
{
    const bool pdf = m_reader->isPdf();
    SelectionGestures &gestures = m_reader->selectionGestures();
    // Asked once, at the start and before the mode is read below, so that a press on an end of a
    // selection becomes a drag of that end and no sweep begins.
    if (g.state() == State::Began && pdf)
        gestures.checkDraggingSelection(g);
    if (gestures.pdfSelectionDraggingMode() || !pdf)
        return;
    switch (g.state()) {
    case State::Began:
        gestures.sweepBegan(g);
        break;
    case State::Changed:
        gestures.sweepChanged(g);
        break;
    case State::Ended:
        gestures.sweepEnded(g);
        break;
    // A cancelled or failed gesture must not leave a half-finished sweep behind, so both states go
    // the same way.
    case State::Cancelled:
    case State::Failed:
        gestures.sweepCancelled();
        break;
    case State::Possible:
        break;
    }
}

void ReaderGestures::handlePanGesture(ui::GestureRecognizer &g)
{
    // The select tool's pan may begin with no PDF open; there is nothing to select then.
    if (!m_reader->isPdf())
        return;
    SelectionGestures &gestures = m_reader->selectionGestures();
    // Unlike the long press handler, this checks for a drag of an end with tool 0 only.
    if (g.state() == State::Began && m_reader->highlightMode() == 0)
        gestures.checkDraggingSelection(g);
    if (gestures.pdfSelectionDraggingMode())
        return;
    switch (g.state()) {
    case State::Began:
        if (g.numberOfTouches() > 0)
            gestures.selectionPanBegan(g);
        break;
    case State::Changed:
        // Moves count once selType is non-zero. A late change event without touches is skipped,
        // because it has no finger position to follow.
        if (gestures.selState().selType != 0 && g.numberOfTouches() > 0)
            gestures.selectionPanChanged(g);
        break;
    case State::Ended:
        gestures.selectionPanEnded();
        break;
    default:
        break;
    }
}

void ReaderGestures::handleLassoGesture(ui::GestureRecognizer &g)
{
    ReaderLasso &lasso = m_reader->lasso();
    switch (g.state()) {
    case State::Began:
        if (const auto pane = m_reader->pane())
            pane->endNoteLineEditing();
        // The reader is activated when the lasso starts, not on later presses that continue an
        // existing one.
        if (!lasso.lassoView())
            activateReader();
        lasso.lassoPress(gesturePoint(g, m_reader->view()));
        break;
    case State::Changed:
        lasso.lassoMove(gesturePoint(g, m_reader->view()));
        break;
    case State::Ended:
        // No point is passed: the lasso ends with what the press and the moves gave it.
        lasso.endLasso();
        break;
    case State::Cancelled:
    case State::Failed:
        lasso.cancelLasso();
        break;
    default:
        break;
    }
}

void ReaderGestures::handleScratchGesture(ui::GestureRecognizer &g)
{
    ReaderLasso &lasso = m_reader->lasso();
    switch (g.state()) {
    case State::Began:
        // Works like the lasso handler: activation comes with the first scratch, while the scratch
        // view does not exist yet.
        if (!lasso.scratchView())
            activateReader();
        lasso.scratchPress(gesturePoint(g, m_reader->view()));
        break;
    case State::Changed:
        lasso.scratchMove(gesturePoint(g, m_reader->view()));
        break;
    case State::Ended:
        lasso.endScratch();
        break;
    case State::Cancelled:
    case State::Failed:
        lasso.cancelScratch();
        break;
    default:
        break;
    }
}

// ---- Double clicks and the secondary click -------------------------------------------------------

void ReaderGestures::handleOneFingerDoubleClick(ui::GestureRecognizer &g)
{
    Reader &reader = *m_reader;
    if (!reader.isPdf())
        return;
    // Tools above 3 are the drawing ones, where a double click means that drawing is done. The
    // pane is held weakly because it may go during the 200 ms wait.
    if (reader.highlightMode() > 3) {
        fnd::DelayedCalls::after(kDrawSwitchDelayMs, [pane = std::weak_ptr<ReaderPane>(reader.pane())] {
            if (const auto p = pane.lock())
                p->doneDraw();
        });
        return;
    }
    PdfExportJob &pdfExport = reader.pdfExport();
    // During an export the double click does nothing but ask for its cancellation, so no note is
    // opened on that click.
    if (pdfExport.syncmode()) {
        pdfExport.setCancelPdfExport(true);
        return;
    }
    const QPointF point = gesturePoint(g, reader.view());
    const auto container = reader.containerAt(point);
    PDFPageView *page = container ? container->imageView() : nullptr;
    if (!page)
        return;
    const QPointF inPage = page->convertPointFrom(point, reader.view());
    const QPointF c = page->viewToCvt(inPage);
    // The first note in the page's order whose piece contains the point wins where notes overlap.
    // Notes without an id are passed over.
    for (const auto &note : page->bookNotes()) {
        if (!note || note->noteid().isEmpty())
            continue;
        for (const SelectionPiece &piece : notePieces(*note)) {
            // A note may span pages, so a piece counts only if it belongs to this page; its
            // rectangle is in page coordinates, like c.
            if (piece.pageNo != page->pageNo() || !piece.rect.contains(c))
                continue;
            reader.focusNoteWithMenu(note);
            reader.editFocusNoteCard();
            return;
        }
    }
    // A double click that hits no note acts like the secondary click: it selects the text under it
    // or clears the selection.
    rightClickAtPoint(inPage, page);
}

void ReaderGestures::handleTwoFingerDoubleClick(ui::GestureRecognizer &)
{
    // Read before the delay and captured, so the delayed call acts on the tool of the click even
    // if the tool changes in between.
    const bool drawing = m_reader->highlightMode() > 3;
    if (!drawing) {
        if (const auto pane = m_reader->pane())
            pane->showBar(true);
        activateReader();
    }
    fnd::DelayedCalls::after(
        kDrawSwitchDelayMs, [pane = std::weak_ptr<ReaderPane>(m_reader->pane()), drawing] {
            if (const auto p = pane.lock()) {
                if (drawing)
                    p->doneDraw();
                else
                    p->pencilHighlight();
            }
        });
}

// The point is in fromView's own coordinates. A view that is not a page view fails the cast and
// the click is ignored.
void ReaderGestures::rightClickAtPoint(const QPointF &point, ui::View *fromView)
{
    Reader &reader = *m_reader;
    auto *page = dynamic_cast<PDFPageView *>(fromView);
    if (!page || !reader.isPdf())
        return;
    reader.setFocusNote(nullptr);
    reader.lasso().cancelLasso();
    const int pageNo = int(page->pageNo());
    const QPointF c = page->viewToCvt(point);
    // A reference to the selection gestures' own state, so these writes take effect there. Start
    // and end are both set to the clicked point, and selType 0 makes the selection pan ignore
    // moves until a new one begins.
    _SelectState &state = reader.selectionGestures().selState();
    state.sel = { pageNo, c, pageNo, c };
    state.selType = 0;
    const bool over = reader.isOverText(pageNo, c);
    reader.selectAt(pageNo, c);
    const qint64 tool = reader.highlightMode();
    // All three must hold: text under the point, a text selection, and tool 0 or 1. Otherwise
    // whatever selectAt picked up is cleared at the end.
    if (over && reader.selection().textMode() && (tool == 0 || tool == 1)) {
        state.startRect = QRectF(c, QSizeF());
        reader.showSelection();
        bool atTop = false;
        const QPointF anchor
            = reader.selectionMenuPoint(reader.selection().pieces().value_or(SelectionPieces()), &atTop);
        reader.openSelectionMenu(anchor, atTop);
        reader.showNoteMenus();
        return;
    }
    reader.clearSelection();
}

// ---- Stylus strokes ----------------------------------------------------------------------------

void ReaderGestures::pencilStroke(bool start, bool end)
{
    ui::ScrollView *scrollView = m_reader->pagingScrollView();
    if (!m_reader->isPdf() || !scrollView)
        return;
    // Start wins if both flags are set, and with neither flag the scrolling stays as it is. Each
    // start needs a later end, or the pages stay locked.
    std::optional<bool> enable;
    if (start)
        enable = false;
    else if (end)
        enable = true;
    if (!enable)
        return;
    scrollView->setScrollEnabled(*enable);
    // In paged layout the current page's container scrolls by itself as well, so it must be locked
    // and released together with the outer scroll view.
    if (!m_reader->isVertical()) {
        if (const auto page = m_reader->currentContainer())
            page->setScrollEnabled(*enable);
    }
}
