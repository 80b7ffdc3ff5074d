/*
 * Turns free-hand strokes that may cross pages into one picture note (lasso) or into uncovered
 * areas of the pages' covers (scratch). Points arrive in the coordinates of the reader's view, are
 * kept in the overlay's, and are converted to a page's only when that page is worked on. The
 * overlay pointer is the whole state of a stroke: while it is null, move, end and cancel do
 * nothing. endLasso() walks the pages met and hands the new note to finishNote(), while a scratch
 * sends its whole path to the pages again at each move.
 */
#include "reader/ReaderLasso.h"

#include "base/views/LassoView.h"
#include "base/views/PathPoints.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/NotePosition.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/NoteSelectionList.h"
#include "reader/PDFPageView.h"
#include "reader/ScratchView.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const QString kSelLst = QStringLiteral("selLst");
const QString kTexSelMode = QStringLiteral("texSelMode");

// A straight stroke gives a box without width or height, and an empty path gives a null rectangle.
QRectF boundingBox(const QList<QPointF> &points)
{
    return QPolygonF(points).boundingRect();
}

// Whether the rectangles share a point; unlike QRectF::intersects, a box without width or height
// (a straight stroke) meets what it crosses.
bool meets(const QRectF &a, const QRectF &b)
{
    // The comparisons include the edges: a vertical stroke at x = 50 has left and right both 50
    // and still meets a page spanning 0 to 100.
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The window over the reader's view, where an overlay goes (null: no overlay).
ui::View *overlayRoot(ui::View *view)
{
    return view ? view->window() : nullptr;
}

} // namespace

ReaderLasso::ReaderLasso(std::unique_ptr<Reader> reader)
    : m_reader(std::move(reader))
{
}

ReaderLasso::~ReaderLasso() = default;

// The box is converted into each page's own coordinates before the test, so the pages may be laid
// out or scaled differently.
QList<PDFPageView *> ReaderLasso::pageViewsMeeting(const QRectF &box, const ui::View &overlay) const
{
    QList<PDFPageView *> pages;
    for (PDFPageView *page : m_reader->pageViews()) {
        if (page && meets(page->bounds(), overlay.convertRectTo(box, page)))
            pages.append(page);
    }
    // Page order matters to endLasso(), which makes the note on the first page of this list. Views
    // with the same page number keep the reader's order.
    std::stable_sort(pages.begin(), pages.end(),
        [](const PDFPageView *a, const PDFPageView *b) { return a->pageNo() < b->pageNo(); });
    return pages;
}

// ---- Lasso ---------------------------------------------------------------------------------------

void ReaderLasso::beginLasso(const QPointF &point)
{
    ui::View *view = m_reader->view();
    ui::View *root = overlayRoot(view);
    if (!root)
        return;
    // The frame is the reader's bounds in window coordinates, since the overlay becomes a child of
    // the window and not of the reader's view.
    m_lassoView = std::make_shared<LassoView>(view->convertRectTo(view->bounds(), nullptr));
    m_lassoView->setUserInteractionEnabled(false);
    root->addSubview(m_lassoView);
    // The overlay is in the window by now, so both views of this conversion share one hierarchy.
    m_lassoView->beginScribble(m_lassoView->convertPointFrom(point, view));
}

void ReaderLasso::lassoPress(const QPointF &point)
{
    if (m_lassoView)
        lassoMove(point);
    else
        beginLasso(point);
}

void ReaderLasso::lassoMove(const QPointF &point)
{
    if (m_lassoView)
        m_lassoView->appendScribble(m_lassoView->convertPointFrom(point, m_reader->view()));
}

bool ReaderLasso::lassoTap(const QPointF &point)
{
    // An overlay without points does not claim the tap, so the caller may treat it as an ordinary
    // one.
    if (!m_lassoView || m_lassoView->pointCount() == 0)
        return false;
    // A closing tap runs endLasso(), which drops m_lassoView; the tap still counts as taken.
    if (m_lassoView->tapPoint(m_lassoView->convertPointFrom(point, m_reader->view()))
        == LassoView::Tap::Closed)
        endLasso();
    return true;
}

void ReaderLasso::cancelLasso()
{
    if (!m_lassoView)
        return;
    m_reader->showBars();
    m_lassoView->clearScribble();
    m_lassoView->removeFromSuperview();
    m_lassoView.reset();
}

void ReaderLasso::endLasso()
{
    if (!m_lassoView)
        return;
    // The overlay goes whatever happens below; the note's work never needs it again.
    const std::shared_ptr<LassoView> lasso = std::exchange(m_lassoView, nullptr);
    m_reader->showBars();
    lasso->endScribble();
    const QList<QPointF> points = pathPoints(lasso->path());
    const QRectF box = boundingBox(points);

    std::shared_ptr<CvBookNote> note;
    SelectionPieces pieces;
    QString pathText;
    std::optional<EditCommit> edit;
    // An empty path must skip the loop: its null rectangle has a position, so meets() could still
    // find a page there.
    for (PDFPageView *page : points.isEmpty() ? QList<PDFPageView *>() : pageViewsMeeting(box, *lasso)) {
        // The box is cut to the page while still in view coordinates, then turned into page
        // coordinates, so each piece stays on its own page.
        const QRectF r = page->viewRectToCvt(lasso->convertRectTo(box, page).intersected(page->bounds()));
        const int pageNo = int(page->pageNo());
        // True for the first page only. The undo group opens before the note is made, so that
        // making it belongs to the same step.
        if (pieces.isEmpty()) {
            edit.emplace(QStringLiteral("newPencilHighlight"),
                QVariantMap { { QStringLiteral("topicid"), m_reader->topicId() } });
            note = m_reader->makePictureNote(r, pageNo);
            if (!note) {
                edit.reset(); // closes the group: nothing was made
                break;
            }
        }
        pieces.append({ pageNo, r, {}, {} });
        // Each page gets the complete outline in its own coordinates, including points that fall
        // outside it. A lasso over pages 3 and 4 thus makes the note on page 3, with two pieces
        // and two path blocks.
        QList<QPointF> outline;
        outline.reserve(points.size());
        for (const QPointF &point : points)
            outline.append(page->viewToCvt(lasso->convertPointTo(point, page)));
        pathText += NotePosition::outlineFields(pageNo, outline);
    }
    // A note exists only if the group was opened and kept, so `edit` holds a value here.
    if (note)
        finishNote(note, pieces, pathText, *edit);
    // The overlay leaves the window only now because the conversions in the loop go through it.
    lasso->removeFromSuperview();
}

void ReaderLasso::finishNote(const std::shared_ptr<CvBookNote> &note, const SelectionPieces &pieces,
    const QString &pathText, EditCommit &edit)
{
    // The range moves first because this may replace startpos; path blocks appended earlier would
    // be lost with the old value.
    m_reader->moveNoteOver(*note, pieces);
    note->setStartpos(note->startpos() + pathText);
    m_reader->redrawNotes();

    CvModelTool *tool = CvModelTool::sharedInstance();
    const QVariantMap oldPicture = note->highlight_pic();
    if (!oldPicture.isEmpty()) {
        // The media is removed while its key is still at hand; clearing the picture then makes
        // this a note without one for calcSelList().
        tool->removeMedias({ oldPicture.value(QStringLiteral("paint")).toString() });
        note->setHighlight_pic({});
    }
    // The pieces are worked out again from the new range with the lasso's polygons; a note without
    // a picture then gets one drawn from them, clipped to the lasso on every page it covers, and
    // stored as media under its MD5.
    QVariantMap data = note->userData();
    data.remove(kSelLst);
    // An explicit false also keeps ReaderMenus from taking the note for a text note, should it
    // hold text.
    data.insert(kTexSelMode, false);
    note->setUserData(data);
    PdfModel *handle = m_reader->pdfHandle();
    NoteSelectionList::calcSelList(*note, { handle, handle, m_reader->textDocument(), tool });

    m_reader->refreshLeaderLinks(*note);
    // The leader's links are refreshed before the commit to share its undo step, and the other
    // panes hear of the note only after it.
    edit.commit();
    m_reader->noteStored(note);
}

// ---- Scratch -------------------------------------------------------------------------------------

void ReaderLasso::beginScratch(const QPointF &point)
{
    ui::View *view = m_reader->view();
    ui::View *root = overlayRoot(view);
    if (!root)
        return;
    m_scratchView = std::make_shared<ScratchView>(view->convertRectTo(view->bounds(), nullptr));
    m_scratchView->setUserInteractionEnabled(false);
    m_scratchView->setLineWidth(m_reader->scratchWidth());
    root->addSubview(m_scratchView);
    m_scratchView->beginScratch(m_scratchView->convertPointFrom(point, view));
}

void ReaderLasso::scratchPress(const QPointF &point)
{
    // A press only adds its point; the reveal waits for the next move or the end.
    if (m_scratchView)
        m_scratchView->appendScratch(m_scratchView->convertPointFrom(point, m_reader->view()));
    else
        beginScratch(point);
}

void ReaderLasso::scratchMove(const QPointF &point)
{
    if (!m_scratchView)
        return;
    m_scratchView->appendScratch(m_scratchView->convertPointFrom(point, m_reader->view()));
    updateScratch();
}

void ReaderLasso::updateScratch()
{
    if (!m_scratchView)
        return;
    // The path is read from its start each time, so a page reached late still gets the entire
    // stroke.
    const QList<QPointF> points = pathPoints(m_scratchView->path());
    if (points.isEmpty())
        return;
    // The bounding box only selects the pages. Each one is given all the points, also those beyond
    // its edges.
    for (PDFPageView *page : pageViewsMeeting(boundingBox(points), *m_scratchView)) {
        QList<QPointF> inPage;
        for (const QPointF &point : points)
            inPage.append(m_scratchView->convertPointTo(point, page));
        page->clearPathOnBlurImage(inPage, m_scratchView->lineWidth());
    }
}

void ReaderLasso::endScratch()
{
    if (!m_scratchView)
        return;
    m_reader->showBars();
    m_scratchView->endScratch();
    // This needs the overlay, so it runs after the stroke is finished and before m_scratchView is
    // reset.
    updateScratch();
    m_scratchView->removeFromSuperview();
    m_scratchView.reset();
}

void ReaderLasso::cancelScratch()
{
    if (!m_scratchView)
        return;
    m_reader->showBars();
    // There is no last reveal here, and what earlier moves already sent to the pages is not taken
    // back.
    m_scratchView->clearScratch();
    m_scratchView->removeFromSuperview();
    m_scratchView.reset();
}
