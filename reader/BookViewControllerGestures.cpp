// The reader's gestures: which recogniser may begin when (the begin rules, in the order they are
// tested), which touches the highlight and lasso pans take in stylus mode, and what the tap, the
// long press, the pans, the double clicks and the secondary click do on the pages. The selection
// they drive is the text selection concern's; notes, menus and the lasso's note belong to theirs.
// Thread contract: main thread only, like the recognisers that call in.
#include "reader/BookViewController.h"

#include "reader/ReaderMenus.h"

#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/LongPressGestureRecognizer.h"
#include "platform/uikit/PinchGestureRecognizer.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/Touch.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/HighlightPanGesture.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderAudio.h"
#include "reader/ReaderLasso.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"
#include "reader/SelectionGestures.h"
#include "reader/SelectionPanGesture.h"

namespace {

using State = ui::GestureRecognizer::State;

// The rightmost strip of the reader's view where no pan or long press begins (the note line's
// edge and the window's resize border lie there).
constexpr double kRightEdgeStrip = 10;
// The pane's drawing switches wait for the double click's own touch handling to end.
constexpr int kDrawSwitchDelayMs = 200;
constexpr double kNotelineDelay = 0.2;

bool isRunning(State state)
{
    return state == State::Began || state == State::Changed || state == State::Ended;
}

// The selection pieces a note is drawn with: those of its picture, else those its page views
// computed into its user data.
SelectionPieces notePieces(const CvBookNote &note)
{
    const QVariantMap pic = note.highlight_pic();
    if (pic.contains(QStringLiteral("selLst")))
        return SelectionPiece::fromList(pic.value(QStringLiteral("selLst")).toList());
    return SelectionPiece::fromList(note.userData().value(QStringLiteral("selLst")).toList());
}

} // namespace

// ---- Begin rules -------------------------------------------------------------------------------

bool BookViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer *g)
{
    if (!g)
        return false;
    ui::View *view = readerView();
    const bool isTap = g == m_tapG.get();
    const bool isLong = g == m_longG.get();
    const bool isPan = g == m_panG.get();
    const bool isHighlightPan = g == m_panHighlightG.get();
    const bool isLassoPan = g == m_panScissorG.get();
    const bool isOneFingerDoubleClick = g == m_oneFingerDoubleClickGestureRecognizer.get();
    const QPointF point = view ? gesturePoint(*g, view) : QPointF();

    // 1. Reviewing cards or reading under the blur cover: only the tap (and the scratch that
    // reveals the cover) may act on the pages.
    if (!isNoteEditable(nullptr) || m_blurMode) {
        if (m_blurMode && g == m_panScratchG.get())
            return true;
        if (!isTap)
            return false;
    }
    // 2.
    if (isLong && (m_draggingSession0 || m_draggingSession1))
        return false;
    // 3.
    if (g == m_panScratchG.get())
        return false;
    // 4. A double click in a turning zone would turn the page under the user's hand.
    if (isOneFingerDoubleClick && (m_highlightMode == 3 || checkScroll(point, true)))
        return false;
    // 5.
    if ((isHighlightPan || isLassoPan || isLong || isPan) && view
        && point.x() > view->bounds().x() + view->bounds().width() - kRightEdgeStrip)
        return false;
    // 6.
    if (isHighlightPan || isLassoPan) {
        if (!isPdf())
            return false;
        if (isHighlightPan && m_highlightMode != 1 && m_highlightMode != 2)
            return false;
        if (isLassoPan && m_highlightMode != 3)
            return false;
    }
    // 7.
    if ((isTap || isLong) && m_highlightMode > 3)
        return false;
    if (isTap && isEpub())
        return false;
    // 8.
    if ((isTap || isLong || isOneFingerDoubleClick || isHighlightPan) && pointOnContextMenu(point))
        return false;
    // 9.
    if (!isPan && !isLong && !isHighlightPan)
        return true;
    // 10. Sweeping over the focus note would make a second note over it.
    if (isHighlightPan && focusNote()) {
        if (const auto container = currPageViewOfPoint(point)) {
            PDFPageView *page = container->imageView();
            if (page
                && page->hitNote(page->viewToCvt(page->convertPointFrom(point, view)), false) == focusNote())
                return false;
        }
    }
    // 11. Not while the user may be pinching.
    const ui::PinchGestureRecognizer *pinch
        = m_pagingScrollView ? m_pagingScrollView->pinchGestureRecognizer() : nullptr;
    if ((pinch && pinch->state() != State::Failed) || g->numberOfTouches() > 1)
        return false;
    // 12, 13.
    if (isPan && m_highlightMode == 0)
        return !(m_longG && isRunning(m_longG->state()));
    if (isPan && m_panHighlightG && m_panHighlightG->state() == State::Began)
        return false;
    // 14. A touch on an end of the focus note moves that end instead of sweeping.
    if (g->numberOfTouches() == 1 && isPdf() && m_selectionGestures->grabsFocusNoteEnd(*g))
        return isPan;
    // 15.
    return !isPan;
}

bool BookViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer *g, ui::Touch *touch)
{
    if (g != m_panHighlightG.get() && g != m_panScissorG.get())
        return true;
    const std::shared_ptr<ReaderPane> pane = readerPane();
    if (!pane || !pane->applePencilMode())
        return true;
    return !touch || touch->type() == ui::Touch::Type::Stylus;
}

bool BookViewController::gestureRecognizerShouldBeRequiredToFailBy(
    ui::GestureRecognizer *g, ui::GestureRecognizer *other)
{
    // Mouse drags are one-finger pans here, so the scroll view's pan would otherwise take every
    // sweep and selection drag the moment it moves, before the reader's pans are asked.
    if (!m_pagingScrollView || other != m_pagingScrollView->panGestureRecognizer())
        return false;
    return g == m_panG.get() || g == m_panHighlightG.get() || g == m_panScissorG.get()
        || g == m_panScratchG.get();
}

bool BookViewController::pointOnContextMenu(const QPointF &point) const
{
    ui::View *view = readerView();
    for (const auto &menu : m_menus->contextMenuLst()) {
        if (menu && menu->convertRectTo(menu->bounds(), view).contains(point))
            return true;
    }
    return false;
}

QPointF BookViewController::gesturePoint(const ui::GestureRecognizer &g, const ui::View *view)
{
    return g.numberOfTouches() > 0 ? g.locationOfTouch(0, view) : g.locationInView(view);
}

// ---- Turning zones -----------------------------------------------------------------------------

double BookViewController::scrollMarginWidth() const
{
    const ui::View *view = readerView();
    return view ? view->frame().width() * 0.2 : 0;
}

bool BookViewController::checkScroll(const QPointF &point, bool onlyTest)
{
    const ui::View *view = readerView();
    if (m_layout->isVertical() || !view)
        return false;
    const QRectF bounds = view->bounds();
    const double margin = scrollMarginWidth();
    if (point.x() < bounds.x() + margin && m_currPage > 1) {
        if (!onlyTest)
            setPageAtIndex(m_currPage - 2);
        return true;
    }
    if (point.x() > bounds.x() + bounds.width() - margin && m_currPage < imageCount()) {
        if (!onlyTest)
            setPageAtIndex(m_currPage);
        return true;
    }
    return false;
}

// ---- Tap ---------------------------------------------------------------------------------------

void BookViewController::handleDTapGesture(ui::GestureRecognizer &g)
{
    dismissReference();
    if (!isPdf()) {
        if (const auto pane = readerPane())
            pane->toggleBar();
        return;
    }
    // Lasso taps make a picture note: only while notes may be edited (not during a review).
    const bool lassoTaps = m_highlightMode == 3 && !m_blurMode && isNoteEditable(nullptr);
    if (lassoTaps && m_lasso->lassoTap(gesturePoint(g, readerView())))
        return;
    becomeFirstResponder();
    tapOnPage(gesturePoint(g, readerView()));
}

void BookViewController::tapOnPage(const QPointF &point)
{
    const auto container = currPageViewOfPoint(point);
    PDFPageView *page = container ? container->imageView() : nullptr;
    const QPointF inPage = page ? page->convertPointFrom(point, readerView()) : QPointF();
    const std::shared_ptr<CvBookNote> hit = page ? page->hitNote(page->viewToCvt(inPage), false) : nullptr;
    const std::optional<PageLink> link = page ? page->goPdfLink(inPage) : std::nullopt;

    if (hit) {
        // A link inside the focus note is what a second tap on it is meant for.
        if (hit == focusNote() && followPdfLink(link))
            return;
        m_currentTapPoint = point;
        if (m_selection.pieces())
            setPDFSelection(nullptr, false);
        setPdfFocusNoteAndOpenContextMenu(hit);
        if (m_blurMode)
            page->clearNoteOnBlurImage(*hit);
        const QStringList audios = hit->getAudioLst();
        if (!audios.isEmpty()) {
            if (m_hosts.audio)
                m_hosts.audio->playStopAudioList(audios, hit);
        }
        fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView,
            static_cast<const void *>(this), { { QStringLiteral("note"), QVariant::fromValue(hit) } });
        refreshNotelineAsync(QVariant(), kNotelineDelay);
        m_currentTapPoint.reset();
        return;
    }
    if (followPdfLink(link))
        return;
    closeHighlightEdit();
    if (m_highlightMode == 3 && !m_lasso->lassoView() && !m_blurMode && isNoteEditable(nullptr)) {
        activateReader();
        m_lasso->beginLasso(point);
        return;
    }
    if (m_selection.pieces()) {
        setPDFSelection(nullptr, false);
        return;
    }
    if (const auto pane = readerPane())
        pane->endNoteLineEditing();
    if (focusNote()) {
        setPdfFocusNote(nullptr);
        refreshNotelineAsync(QVariant(), kNotelineDelay);
        return;
    }
    if (!isActiveReader()) {
        activateReader();
        return;
    }
    if (checkScroll(point))
        return;
    if (const auto pane = readerPane())
        pane->toggleBar();
}

bool BookViewController::followPdfLink(const std::optional<PageLink> &link)
{
    if (!link)
        return false;
    switch (link->type) {
    case PageLink::Type::LaunchURL:
        fnd::NotificationCenter::defaultCenter().post(
            notif::kWebDownload, static_cast<const void *>(this), { { QStringLiteral("url"), link->url } });
        return true;
    case PageLink::Type::ScrollTo:
        // The jump records the position it leaves in the history itself.
        openLinkWithPdfPageNo(link->pageNo);
        return true;
    }
    return false;
}

void BookViewController::activateReader()
{
    if (!isActiveReader())
        delayActiveBookViewController();
}

// ---- Long press, highlight pan and selection pan -------------------------------------------------

void BookViewController::handleLongPressGesture(ui::GestureRecognizer &g)
{
    SelectionGestures &gestures = *m_selectionGestures;
    if (g.state() == State::Began && isPdf())
        gestures.checkDraggingSelection(g);
    if (gestures.pdfSelectionDraggingMode() || !isPdf())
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
    case State::Cancelled:
    case State::Failed:
        gestures.sweepCancelled();
        break;
    case State::Possible:
        break;
    }
}

void BookViewController::handlePanGesture(ui::GestureRecognizer &g)
{
    // The select tool's pan may begin with no PDF open; there is nothing to select then.
    if (!isPdf())
        return;
    SelectionGestures &gestures = *m_selectionGestures;
    if (g.state() == State::Began && m_highlightMode == 0)
        gestures.checkDraggingSelection(g);
    if (gestures.pdfSelectionDraggingMode())
        return;
    switch (g.state()) {
    case State::Began:
        if (g.numberOfTouches() > 0)
            gestures.selectionPanBegan(g);
        break;
    case State::Changed:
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

void BookViewController::handleScaleGesture(ui::GestureRecognizer &)
{
    // The scroll view zooms by its own pinch; this one only takes part in the begin rules.
}

// ---- Double clicks and the secondary click -------------------------------------------------------

void BookViewController::handleOneFingerDoubleClick(ui::GestureRecognizer &g)
{
    if (!isPdf())
        return;
    if (m_highlightMode > 3) {
        fnd::DelayedCalls::after(kDrawSwitchDelayMs, [pane = m_readerPane] {
            if (const auto p = pane.lock())
                p->doneDraw();
        });
        return;
    }
    if (syncmode()) {
        setCancelPdfExport(true);
        return;
    }
    const QPointF point = gesturePoint(g, readerView());
    const auto container = currPageViewOfPoint(point);
    PDFPageView *page = container ? container->imageView() : nullptr;
    if (!page)
        return;
    const QPointF inPage = page->convertPointFrom(point, readerView());
    const QPointF c = page->viewToCvt(inPage);
    for (const auto &note : page->bookNotes()) {
        if (!note || note->noteid().isEmpty())
            continue;
        for (const SelectionPiece &piece : notePieces(*note)) {
            if (piece.pageNo != page->pageNo() || !piece.rect.contains(c))
                continue;
            setPdfFocusNoteAndOpenContextMenu(note);
            noteHighlight(QVariant());
            return;
        }
    }
    rightClickAtPoint(inPage, page);
}

void BookViewController::handleTwoFingerDoubleClick(ui::GestureRecognizer &)
{
    const bool drawing = m_highlightMode > 3;
    if (!drawing) {
        if (const auto pane = readerPane())
            pane->showBar(true);
        activateReader();
    }
    fnd::DelayedCalls::after(kDrawSwitchDelayMs, [pane = m_readerPane, drawing] {
        if (const auto p = pane.lock()) {
            if (drawing)
                p->doneDraw();
            else
                p->pencilHighlight();
        }
    });
}

void BookViewController::rightClickAtPoint(const QPointF &point, ui::View *fromView)
{
    auto *page = dynamic_cast<PDFPageView *>(fromView);
    if (!page || !isPdf())
        return;
    setPdfFocusNote(nullptr);
    m_lasso->cancelLasso();
    const int pageNo = int(page->pageNo());
    const QPointF c = page->viewToCvt(point);
    _SelectState &state = m_selectionGestures->selState();
    state.sel = { pageNo, c, pageNo, c };
    state.selType = 0;
    const bool over = isOverText(pageNo, c);
    setPDFSelectionAtPoint(pageNo, c);
    if (over && m_selection.textMode() && (m_highlightMode == 0 || m_highlightMode == 1)) {
        state.startRect = QRectF(c, QSizeF());
        refreshSelection();
        bool atTop = false;
        const QPointF anchor = getContextPoint(m_selection.pieces().value_or(SelectionPieces()), &atTop);
        openContextualMenuAt(anchor, atTop);
        showContextMenu(true);
        return;
    }
    setPDFSelection(nullptr, false);
}

// ---- Stylus strokes ----------------------------------------------------------------------------

void BookViewController::applePencilDraw(const fnd::Notification &notification)
{
    if (!isPdf() || !m_pagingScrollView)
        return;
    std::optional<bool> enable;
    if (notification.value(QStringLiteral("start")).toBool())
        enable = false;
    else if (notification.value(QStringLiteral("end")).toBool())
        enable = true;
    if (!enable)
        return;
    m_pagingScrollView->setScrollEnabled(*enable);
    if (pageLayout() == 1) {
        if (const auto page = currPageView())
            page->setScrollEnabled(*enable);
    }
}
