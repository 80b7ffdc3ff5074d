// NoteHitTest: the scored note hit test of a page and the drag handle of a selection.
#include "reader/NoteHitTest.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "pdf/view/PageCoords.h"

#include <QHash>
#include <QLineF>
#include <QPolygonF>

#include <vector>

namespace {

const QString kSelLst = QStringLiteral("selLst");

double areaOf(const QRectF &rect)
{
    return rect.width() * rect.height();
}

// The overlap of two rectangles; QRectF::intersected answers an empty rectangle for pieces that
// only touch, whose overlap is 0 here too.
double overlapArea(const QRectF &a, const QRectF &b)
{
    const QRectF overlap = a.normalized().intersected(b.normalized());
    return overlap.isValid() ? areaOf(overlap) : 0;
}

} // namespace

std::shared_ptr<CvBookNote> NoteHitTest::hitNote(const QPointF &point, bool forceRect, const Page &page)
{
    if (!(page.viewSize.width() > 0))
        return nullptr;
    // About 10 view points, in page units.
    const float side = float(PageCoords::mediaRect(page.pageNo, page.selection.pdfViewHandle).width() * 10
        / page.viewSize.width());
    return hitNoteWithRect(
        QRectF(point.x() - side / 2.0, point.y() - side / 2.0, side, side), forceRect, page);
}

std::shared_ptr<CvBookNote> NoteHitTest::hitNoteWithRect(const QRectF &rect, bool forceRect, const Page &page)
{
    // One entry per noteid, in the order the page gives its notes (the focused note first): the
    // order decides equal scores, so the same tap always finds the same note.
    struct Scored
    {
        QString noteid;
        float area = 0;
        double score = 0;
    };
    std::vector<Scored> scored;
    QHash<QString, size_t> indexOf;
    const auto entryOf = [&](const QString &noteid) -> Scored & {
        const auto found = indexOf.constFind(noteid);
        if (found != indexOf.cend())
            return scored[*found];
        indexOf.insert(noteid, scored.size());
        scored.push_back({ noteid });
        return scored.back();
    };

    const QPointF centre = rect.center();
    for (const std::shared_ptr<CvBookNote> &note : page.notes) {
        // A deleted note has lost its noteid; a note with malformed positions has no list.
        if (!note || note->noteid().isEmpty())
            continue;
        NoteSelectionList::calcSelList(*note, page.selection);
        Scored &entry = entryOf(note->noteid());
        SelectionPieces onPage;
        for (const SelectionPiece &piece :
            SelectionPiece::fromList(note->userData().value(kSelLst).toList())) {
            if (piece.pageNo == page.pageNo)
                onPage.append(piece);
        }
        entry.area = 0;
        for (const SelectionPiece &piece : onPage)
            entry.area += float(areaOf(piece.rect));
        for (const SelectionPiece &piece : onPage) {
            const double overlap = overlapArea(piece.rect, rect);
            if (!piece.path.isEmpty() && !forceRect) {
                // A lasso counts only where its polygon holds the tap's centre.
                if (QPolygonF(piece.path).containsPoint(centre, Qt::WindingFill))
                    entry.score += overlap + 1.0 / entry.area;
            } else if (overlap > 0) {
                entry.score += overlap + 1.0 / entry.area;
            }
        }
    }

    const Scored *winner = nullptr;
    for (const Scored &s : scored) {
        if (s.score > 0 && (!winner || s.score > winner->score))
            winner = &s;
    }
    if (!winner)
        return nullptr;
    CvModelTool *tool = page.selection.modelTool ? page.selection.modelTool : CvModelTool::sharedInstance();
    return tool->getNoteFromId(winner->noteid);
}

QPointF NoteHitTest::getSelectionDragPoint(const QPointF &point, const CvBookNote *note, const Page &page)
{
    const SelectionPieces list
        = note ? SelectionPiece::fromList(note->userData().value(kSelLst).toList()) : page.selList;
    if (list.isEmpty())
        return point;
    const SelectionPiece &first = list.first(), &last = list.last();
    const int firstPage = first.pageNo, lastPage = last.pageNo;

    // Corners in each page's screen space (y upwards): the start's top-left, the end's
    // bottom-right, whatever the pages' rotations.
    PdfModel *const reader = page.selection.pdfHandle;
    PdfModel *const view = page.selection.pdfViewHandle;
    const QRectF firstRect = PageCoords::transPdfRectRotation(first.rect, firstPage, reader);
    const QRectF lastRect = PageCoords::transPdfRectRotation(last.rect, lastPage, reader);
    const QPointF start = PageCoords::cvtToView(
        PageCoords::untransPdfPointRotation(QPointF(firstRect.left(), firstRect.bottom()), firstPage, reader),
        page.pageNo, page.viewSize, view);
    const QPointF end = PageCoords::cvtToView(
        PageCoords::untransPdfPointRotation(QPointF(lastRect.right(), lastRect.top()), lastPage, reader),
        page.pageNo, page.viewSize, view);

    if (firstPage == page.pageNo && lastPage == page.pageNo)
        return QLineF(point, start).length() < QLineF(point, end).length() ? start : end;
    if (firstPage == page.pageNo)
        return start;
    if (lastPage == page.pageNo)
        return end;
    return point;
}
