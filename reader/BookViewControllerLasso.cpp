// The two free-hand strokes over the visible PDF pages (see the lasso block of
// BookViewController.h). Each lives in an overlay laid over the whole reader in window
// coordinates, so that a stroke may cross pages; the overlays never take touches, the reader's
// recognisers drive them.
//
// Lasso: none -> building (overlay present; points come from the lasso pan or from taps) -> ended
// (one picture note on the first page met, its startpos carrying one block of path points per page
// met) or cancelled (nothing made, no undo step). Scratch: each change reveals the stroke so far on
// the pages' covers; the overlay goes at the end or on cancel.
#include "reader/BookViewController.h"
#include "reader/ReaderDocument.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/NotePosition.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/GestureRecognizer.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/FocusNote.h"
#include "reader/LassoView.h"
#include "reader/NoteSelectionList.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PathPoints.h"
#include "reader/ReaderPane.h"
#include "reader/ScratchView.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <utility>

namespace {

using State = ui::GestureRecognizer::State;

const QByteArray kRefreshHighlights = QByteArrayLiteral("RefreshHighlights");
constexpr int kRefreshHighlightsMs = 100;
const QString kSelLst = QStringLiteral("selLst");
const QString kTexSelMode = QStringLiteral("texSelMode");

QRectF boundingBox(const QList<QPointF> &points)
{
    return QPolygonF(points).boundingRect();
}

// Whether the rectangles share a point; unlike QRectF::intersects, a box without width or height
// (a straight stroke) meets what it crosses.
bool meets(const QRectF &a, const QRectF &b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

// ---- Overlays ------------------------------------------------------------------------------------

void BookViewController::beginLasso(const QPointF &point)
{
    ui::View *view = readerView();
    ui::View *root = view ? view->window() : nullptr;
    if (!root)
        return;
    m_lassoView = std::make_shared<LassoView>(view->convertRectTo(view->bounds(), nullptr));
    m_lassoView->setUserInteractionEnabled(false);
    root->addSubview(m_lassoView);
    m_lassoView->beginScribble(m_lassoView->convertPointFrom(point, view));
}

void BookViewController::beginScratch(const QPointF &point)
{
    ui::View *view = readerView();
    ui::View *root = view ? view->window() : nullptr;
    if (!root)
        return;
    m_scratchView = std::make_shared<ScratchView>(view->convertRectTo(view->bounds(), nullptr));
    m_scratchView->setUserInteractionEnabled(false);
    m_scratchView->setLineWidth(m_blurWidth);
    root->addSubview(m_scratchView);
    m_scratchView->beginScratch(m_scratchView->convertPointFrom(point, view));
}

QList<PDFPageView *> BookViewController::pageViewsMeeting(const QRectF &box, const ui::View &overlay) const
{
    QList<PDFPageView *> pages;
    for (const auto &container : visiblePages()) {
        PDFPageView *page = container ? container->imageView() : nullptr;
        if (page && meets(page->bounds(), overlay.convertRectTo(box, page)))
            pages.append(page);
    }
    std::stable_sort(pages.begin(), pages.end(),
        [](const PDFPageView *a, const PDFPageView *b) { return a->pageNo() < b->pageNo(); });
    return pages;
}

// ---- Lasso ---------------------------------------------------------------------------------------

void BookViewController::handleLassoGesture(ui::GestureRecognizer &g)
{
    switch (g.state()) {
    case State::Began:
        if (const auto pane = readerPane())
            pane->endNoteLineEditing();
        if (m_lassoView) {
            m_lassoView->appendScribble(gesturePoint(g, m_lassoView.get()));
        } else {
            activateReader();
            beginLasso(gesturePoint(g, readerView()));
        }
        break;
    case State::Changed:
        if (m_lassoView)
            m_lassoView->appendScribble(gesturePoint(g, m_lassoView.get()));
        break;
    case State::Ended:
        endLasso();
        break;
    case State::Cancelled:
    case State::Failed:
        cancelLasso();
        break;
    default:
        break;
    }
}

void BookViewController::cancelLasso()
{
    if (!m_lassoView)
        return;
    if (const auto pane = readerPane())
        pane->showBar(true);
    m_lassoView->clearScribble();
    m_lassoView->removeFromSuperview();
    m_lassoView.reset();
}

void BookViewController::endLasso()
{
    if (!m_lassoView)
        return;
    // The overlay goes whatever happens below; the note's work never needs it again.
    const std::shared_ptr<LassoView> lasso = std::exchange(m_lassoView, nullptr);
    if (const auto pane = readerPane())
        pane->showBar(true);
    lasso->endScribble();
    const QList<QPointF> points = pathPoints(lasso->path());
    const QRectF box = boundingBox(points);

    std::shared_ptr<CvBookNote> note;
    SelectionPieces pieces;
    QString pathText;
    std::optional<EditCommit> edit;
    for (PDFPageView *page : points.isEmpty() ? QList<PDFPageView *>() : pageViewsMeeting(box, *lasso)) {
        const QRectF r = page->viewRectToCvt(lasso->convertRectTo(box, page).intersected(page->bounds()));
        const int pageNo = int(page->pageNo());
        if (pieces.isEmpty()) {
            edit.emplace(QStringLiteral("newPencilHighlight"),
                QVariantMap { { QStringLiteral("topicid"), m_currTopicId } });
            m_focus->setRedrawHeld(true);
            note = highlightWithRect(r, pageNo);
            m_focus->setRedrawHeld(false);
            if (!note) {
                edit.reset(); // closes the group: nothing was made
                break;
            }
        }
        pieces.append({ pageNo, r, {}, {} });
        QList<QPointF> outline;
        outline.reserve(points.size());
        for (const QPointF &point : points)
            outline.append(page->viewToCvt(lasso->convertPointTo(point, page)));
        pathText += NotePosition::outlineFields(pageNo, outline);
    }
    if (note)
        finishLassoNote(note, pieces, pathText, *edit);
    lasso->removeFromSuperview();
}

void BookViewController::finishLassoNote(const std::shared_ptr<CvBookNote> &note,
    const SelectionPieces &pieces, const QString &pathText, EditCommit &edit)
{
    PdfObjCAPI api(pdfHandle());
    moveNoteToRange(*note, api.rectFromSelection(pieces), {});
    note->setStartpos(note->startpos() + pathText);
    refreshVisibleUserLayers();

    CvModelTool *tool = CvModelTool::sharedInstance();
    const QVariantMap oldPicture = note->highlight_pic();
    if (!oldPicture.isEmpty()) {
        tool->removeMedias({ oldPicture.value(QStringLiteral("paint")).toString() });
        note->setHighlight_pic({});
    }
    // The pieces are worked out again from the new range with the lasso's polygons; a note without
    // a picture then gets one drawn from them, clipped to the lasso on every page it covers, and
    // stored as media under its MD5.
    QVariantMap data = note->userData();
    data.remove(kSelLst);
    data.insert(kTexSelMode, false);
    note->setUserData(data);
    NoteSelectionList::calcSelList(*note, { pdfHandle(), pdfHandle(), m_document->document().get(), tool });

    refreshGroupLeaderLinks(*note);
    edit.commit();
    const void *self = static_cast<const void *>(this);
    fnd::NotificationCenter::defaultCenter().post(notif::kReloadDigestNotes, self,
        { { QStringLiteral("note"), QVariant::fromValue(note) },
            { QStringLiteral("command"), QStringLiteral("modify") } });
    fnd::DelayedCalls::perform(
        self, kRefreshHighlights, {}, kRefreshHighlightsMs, [this] { RefreshHighlights({}); });
}

// ---- Scratch -------------------------------------------------------------------------------------

void BookViewController::handleScratchGesture(ui::GestureRecognizer &g)
{
    switch (g.state()) {
    case State::Began:
        if (m_scratchView) {
            m_scratchView->appendScratch(gesturePoint(g, m_scratchView.get()));
        } else {
            activateReader();
            beginScratch(gesturePoint(g, readerView()));
        }
        break;
    case State::Changed:
        if (m_scratchView) {
            m_scratchView->appendScratch(gesturePoint(g, m_scratchView.get()));
            updateScratch();
        }
        break;
    case State::Ended:
        endScratch();
        break;
    case State::Cancelled:
    case State::Failed:
        cancelScratch();
        break;
    default:
        break;
    }
}

void BookViewController::updateScratch()
{
    if (!m_scratchView)
        return;
    const QList<QPointF> points = pathPoints(m_scratchView->path());
    if (points.isEmpty())
        return;
    for (PDFPageView *page : pageViewsMeeting(boundingBox(points), *m_scratchView)) {
        QList<QPointF> inPage;
        for (const QPointF &point : points)
            inPage.append(m_scratchView->convertPointTo(point, page));
        page->clearPathOnBlurImage(inPage, m_scratchView->lineWidth());
    }
}

void BookViewController::endScratch()
{
    if (!m_scratchView)
        return;
    if (const auto pane = readerPane())
        pane->showBar(true);
    m_scratchView->endScratch();
    updateScratch();
    m_scratchView->removeFromSuperview();
    m_scratchView.reset();
}

void BookViewController::cancelScratch()
{
    if (!m_scratchView)
        return;
    if (const auto pane = readerPane())
        pane->showBar(true);
    m_scratchView->clearScratch();
    m_scratchView->removeFromSuperview();
    m_scratchView.reset();
}
