// Resizing the workspace's panes with the mouse: the seam between the notebook pane and the reader
// pane, the note line's width beside the document, and the docked recorder panel; the display mode
// changes when the note line no longer fits; the reader pane's zoom and close buttons; the speech
// bar's buttons.
//
// Which drag runs is chosen where the mouse went down and holds for the whole drag. The notebook
// pane never gets narrower than 250 pt and leaves at least 250 pt to the reader pane (on a board of
// 500 pt or more); the note line stays between 160 and 450 pt wide.
#include "study/CvUIBookBoardView.h"
#include "study/CvUIRidovezuzeController.h"

#include "base/AppServices.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvPaneSwichButton.h"
#include "base/views/FlatUIKit.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/NotesNotifications.h"
#include "notes/comments/AudioRecViewController2.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/TapGestureRecognizer.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/DividerPan.h"

#include <QtMath>
#include <algorithm>

namespace {

const QString kBoardPanelRatioKey = QStringLiteral("corvane_boardpanelratio");
const QString kNotelineWidthKey = QStringLiteral("corvane_notelinewidth");
// The notebook pane's share of the board, and the least width either pane keeps.
constexpr double kMinRatio = 0.1;
constexpr double kMaxRatio = 0.6;
constexpr int kMinPaneWidth = 250;
// The note line: off when less than this is left to it, on again when more than kNoteLineOn.
constexpr double kNoteLineOff = 90;
constexpr double kNoteLineOn = 100;
constexpr double kNoteLineMin = 160;
constexpr double kNoteLineMax = 450;
// The note line's cards are asked again this long after a drag.
constexpr double kRefreshNotelineSeconds = 0.3;
// The reader pane's close button focuses the document's note in the notebook this much later.
constexpr double kFocusAfterCloseSeconds = 0.8;
// The grip's handle at rest and while dragged.
constexpr qreal kHandleRestAlpha = 0.5;
constexpr qreal kHandleDragAlpha = 1.0;

QColor tint(qreal alpha)
{
    QColor c = toQColor(InterfaceTheme::defaultTintColor());
    c.setAlphaF(alpha);
    return c;
}

// Whether `point` (in `board`'s coordinates) lies in `v`'s bounds, `v` showing inside `board`.
bool over(const ui::View *v, ui::View *board, const QPointF &point)
{
    return v && !v->isHidden() && v->isDescendantOfView(board)
        && v->bounds().contains(v->convertPointFrom(point, board));
}

} // namespace

void CvUIRidovezuzeController::buildDragging()
{
    m_longG
        = makeDividerPan(this, [this](ui::PanGestureRecognizer &recognizer) { handleLongPress(recognizer); });
    view()->addGestureRecognizer(m_longG);
    m_panG = makeDividerPan(this, [this](ui::PanGestureRecognizer &recognizer) { handlePan(recognizer); });
    view()->addGestureRecognizer(m_panG);
    // The panel's own scrolling waits until a drag is known not to close it.
    if (m_bookBoardView && m_bookBoardView->panGestureRecognizer())
        m_bookBoardView->panGestureRecognizer()->requireGestureRecognizerToFail(m_panG);
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    center.addObserver(
        self, notif::kNoteEditPopup, nullptr, [this](const fnd::Notification &) { noteEditPopup(); });
    center.addObserver(
        self, notif::kNoteEditCancelled, nullptr, [this](const fnd::Notification &) { noteEditCancelled(); });
    center.addObserver(self, notif::kNotelineSizeChange, nullptr,
        [this](const fnd::Notification &) { NotelineSizeChange(); });
}

void CvUIRidovezuzeController::handlePan(ui::PanGestureRecognizer &recognizer)
{
    if (recognizer.state() == ui::GestureRecognizer::State::Began)
        dismissGuidance();
}

bool CvUIRidovezuzeController::panGShouldBegin()
{
    if (!guidanceShown())
        return false;
    ui::View *board = view();
    const QPointF velocity = m_panG->velocityInView(board);
    if (velocity.x() >= 0 || qAbs(velocity.x()) < qAbs(velocity.y()))
        return false;
    // The notebook rows take their own swipe.
    const QPointF start = m_panG->startPointInView(m_bookBoardView.get());
    if (m_bookBoardView->bounds().contains(start)) {
        const auto row = m_bookBoardView->indexPathForRowAtPoint(start);
        if (row && row->section == 2)
            return false;
    }
    return true;
}

bool CvUIRidovezuzeController::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    if (recognizer == m_panG.get())
        return panGShouldBegin();
    // The double click is reported only while its gate is open.
    if (recognizer == m_dtapG.get())
        return m_enableDoubleClickCheck;
    if (recognizer != m_longG.get())
        return true;
    m_draggingMargin = false;
    m_draggingRecorder = false;
    ui::View *board = view();
    const QPointF start = m_longG->startPointInView(board);
    if (m_recorder && m_recorder->isViewLoaded() && over(m_recorder->view(), board, start)) {
        m_draggingRecorder = true;
        return true;
    }
    if (m_displayMode == StudyDisplayMode::SideBySide && over(m_resizeBar.get(), board, start))
        return true;
    if (m_displayMode == StudyDisplayMode::NotebookOnly || !m_detailController)
        return false;
    if (over(m_detailController->fNoteLineController->paneSwitch(), board, start)) {
        m_draggingMargin = true;
        return true;
    }
    return false;
}

void CvUIRidovezuzeController::handleLongPress(ui::PanGestureRecognizer &recognizer)
{
    ui::View *board = view();
    const QPointF pointer = recognizer.locationInView(board);
    ui::View *panel = m_draggingRecorder && m_recorder ? m_recorder->view() : nullptr;
    switch (recognizer.state()) {
    case ui::GestureRecognizer::State::Began:
        if (m_draggingRecorder) {
            if (panel)
                m_startDragRecorderPos = recognizer.locationInView(panel);
        } else if (m_draggingMargin) {
            ui::View *line = m_detailController->fNoteLineController->view();
            m_startDragSeparatorPos = line->convertPointTo(QPointF(0, 0), board).x() - pointer.x();
        } else {
            m_resizeBarHandler->setBackgroundColor(tint(kHandleDragAlpha));
            const qreal notebook = fSearchViewController && fSearchViewController->isViewLoaded()
                ? fSearchViewController->view()->frame().width()
                : m_boardPanelWidth;
            m_startDragSeparatorPos = notebook - pointer.x();
        }
        return;
    case ui::GestureRecognizer::State::Changed:
        if (m_draggingRecorder) {
            if (panel) {
                QRectF frame = panel->frame();
                frame.moveTopLeft(pointer - m_startDragRecorderPos);
                panel->setFrame(frame);
            }
        } else if (m_draggingMargin) {
            dragMargin(pointer.x() + m_startDragSeparatorPos);
        } else {
            dragSeparator(pointer.x() + m_startDragSeparatorPos);
        }
        return;
    case ui::GestureRecognizer::State::Ended:
    case ui::GestureRecognizer::State::Cancelled:
        if (m_draggingRecorder)
            return;
        // The widths the user left are on disk when the drag ends.
        fnd::UserDefaults::standardUserDefaults().synchronize();
        m_resizeBarHandler->setBackgroundColor(tint(kHandleRestAlpha));
        if (m_detailController && m_detailController->notemode() != 0) {
            fnd::NotificationCenter::defaultCenter().post(notif::kSwitchNoteLine,
                static_cast<const void *>(this), { { QStringLiteral("refreshmargin"), 1.0 } });
            if (const std::shared_ptr<BookViewController> reader = m_detailController->fBookViewController())
                reader->refreshNotelineAsync(
                    QVariantMap { { QStringLiteral("NotesDirty"), true } }, kRefreshNotelineSeconds);
        }
        return;
    default:
        return;
    }
}

CvUIRidovezuzeController::PanelSplit CvUIRidovezuzeController::panelSplitAt(double x, double boardWidth)
{
    PanelSplit split;
    split.ratio = boardWidth > 0 ? std::min(kMaxRatio, std::max(kMinRatio, x / boardWidth)) : kMinRatio;
    split.width = int(std::floor(split.ratio * boardWidth)) & ~7;
    if (split.width < kMinPaneWidth)
        split.width = kMinPaneWidth;
    if (boardWidth < split.width + kMinPaneWidth)
        split.width = int(boardWidth - kMinPaneWidth);
    return split;
}

void CvUIRidovezuzeController::dragSeparator(double x)
{
    const double boardWidth = view()->bounds().width();
    const PanelSplit split = panelSplitAt(x, boardWidth);
    m_boardPanelRatio = split.ratio;
    fnd::UserDefaults::standardUserDefaults().setDouble(split.ratio, kBoardPanelRatioKey);
    if (split.width == m_boardPanelWidth)
        return;
    m_boardPanelWidth = split.width;
    viewWillLayoutSubviews();
    // The documents take the reader pane's new width.
    if (m_detailController)
        m_detailController->layoutDetailView();
}

void CvUIRidovezuzeController::dragMargin(double x)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    const double boardWidth = view()->bounds().width();
    double g = boardWidth - x;
    if (m_detailController->notemode() == 0) {
        if (g > kNoteLineOn)
            center.post(notif::kSwitchNoteLine, self, { { QStringLiteral("notemode"), 1 } });
        return;
    }
    if (g < kNoteLineOff) {
        center.post(notif::kSwitchNoteLine, self, { { QStringLiteral("notemode"), 0 } });
        return;
    }
    g = std::max(g, kNoteLineMin);
    // Side by side the note line's width is kept for the whole board (the pane's share of it).
    if (m_displayMode == StudyDisplayMode::SideBySide) {
        const double pane = m_detailController->view()->frame().width();
        if (pane > 0 && boardWidth > 0)
            g = g / (pane / boardWidth);
    }
    const double width = std::floor(std::min(g, kNoteLineMax));
    fnd::UserDefaults::standardUserDefaults().setDouble(width, kNotelineWidthKey);
    m_detailController->fNoteLineController->view()->setFrame(m_detailController->noteLineFrame());
    m_detailController->layoutDetailView();
}

// ---- The note line against the display mode ------------------------------------------------------

void CvUIRidovezuzeController::checkBookViewSize()
{
    if (m_displayMode != StudyDisplayMode::SideBySide || !m_detailController
        || m_detailController->notemode() == 0)
        return;
    m_lockNotelineChange = true;
    fnd::NotificationCenter::defaultCenter().post(
        notif::kSwitchNoteLine, static_cast<const void *>(this), { { QStringLiteral("notemode"), 0 } });
    m_lockNotelineChange = false;
}

void CvUIRidovezuzeController::NotelineSizeChange()
{
    if (m_displayMode != StudyDisplayMode::SideBySide || m_lockNotelineChange || !m_detailController
        || m_detailController->notemode() == 0 || !isViewLoaded())
        return;
    const QRectF pane = m_detailController->view()->frame();
    const AppServices *services = AppServices::current();
    const double m = services ? services->marginPanelWidth() : double(NoteLineViewController::kDefaultWidth);
    const std::shared_ptr<BookViewController> reader = m_detailController->fBookViewController();
    if (2 * m > pane.width())
        setDisplayMode(StudyDisplayMode::DocumentOnly);
    else if (pane.height() > 0 && (pane.width() - m) / pane.height() < 0.5 && reader
        && reader->viewmode() == 0)
        setDisplayMode(StudyDisplayMode::DocumentOnly);
}

// ---- The reader pane's zoom and close buttons ------------------------------------------------------

void CvUIRidovezuzeController::onZoomBookView(ui::View *)
{
    if (m_displayMode == StudyDisplayMode::SideBySide)
        setDisplayMode(StudyDisplayMode::DocumentOnly);
    else if (m_displayMode == StudyDisplayMode::DocumentOnly)
        setDisplayMode(StudyDisplayMode::SideBySide);
}

void CvUIRidovezuzeController::onCloseBookView(ui::View *)
{
    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    const std::shared_ptr<CvBookNote> focused = reader ? reader->focusNote() : nullptr;
    const StudyDisplayMode before = m_displayMode;
    setDisplayMode(StudyDisplayMode::NotebookOnly);
    if (focused && !focused->noteid().isEmpty() && before == StudyDisplayMode::DocumentOnly)
        scheduleFocusInDigestView(focused->noteid(), kFocusAfterCloseSeconds);
}

// ---- The grip while a note is edited, and the speech bar ---------------------------------------

void CvUIRidovezuzeController::noteEditPopup()
{
    if (m_resizeBarHandler)
        m_resizeBarHandler->setHidden(true);
}

void CvUIRidovezuzeController::noteEditCancelled()
{
    if (m_resizeBarHandler)
        m_resizeBarHandler->setHidden(false);
}

void CvUIRidovezuzeController::stopSpeech()
{
    m_speechBar->stopSpeech();
}

void CvUIRidovezuzeController::playSpeech()
{
    m_speechBar->playSpeech();
}

void CvUIRidovezuzeController::prevSpeech()
{
    m_speechBar->prevSpeech();
}

void CvUIRidovezuzeController::nextSpeech()
{
    m_speechBar->nextSpeech();
}
