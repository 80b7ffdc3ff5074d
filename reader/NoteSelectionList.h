#pragma once
// NoteSelectionList: the selection list of a note on a PDF book, and the pictures of page areas
// that area notes keep.
//
// A note made on a PDF stores only where it starts and ends (startpage, endpage, startpos,
// endpos). Everything that draws, hit-tests or exports the note works on its selection list, an
// ordered list of selection pieces (a lasso note's pieces carry its outline); the first piece
// holds the start, the last the end. calcSelList computes it once and keeps it, in the pieces'
// value form, in the note's transient user data under "selLst", with
// "texSelMode" (true: text, false: an area). A note without an excerpt gets one on the way: its
// highlight text, and for an area note its composed picture, stored once as a media item keyed by
// the MD5 of its PNG bytes.
//
// Positions are read through `NotePosition` ("x,y" in page coordinates; a lasso note's startpos
// continues with its outline). A malformed position (not two numbers) leaves the note without a
// list; a selection the engine cannot make gives an empty list, which is stored all the same.
//
// Thread contract: main thread (the note's context and the engine bridge's selection state).
#include "base/SelectionPiece.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

class CvBookNote;
class CvModelTool;
class PdfModel;
class PdfObjCAPI;

namespace pdfkit {
class PdfDocument;
}

class NoteSelectionList
{
public:
    // What the page view lends to calcSelList; nothing is owned.
    struct Context
    {
        // The page view's engine handle: the selection, the text probes and the excerpt text.
        PdfModel *pdfViewHandle = nullptr;
        // The reader's engine handle and platform document (may be null): composing pictures;
        // the handle also turns selection corners in the hit test's drag handles.
        PdfModel *pdfHandle = nullptr;
        pdfkit::PdfDocument *pdfDocument = nullptr;
        // Where a composed picture is stored; null: CvModelTool::sharedInstance().
        CvModelTool *modelTool = nullptr;
    };

    // A composed picture and its size in points (the canvas is drawn at scale 1, so the image's
    // pixel size is the size rounded up; the size itself may be fractional).
    struct Picture
    {
        QImage image;
        QSizeF size;
        bool isNull() const { return image.isNull(); }
    };

    // Compositions stop before their running height reaches this many points.
    static constexpr double kMaxComposedHeight = 8192;
    // printPDFToImage: output width, and the limits of its height and of the page's width at it.
    static constexpr double kPrintWidth = 1120;
    static constexpr double kPrintMaxHeight = 2048;
    static constexpr double kPrintMaxPageWidth = 3072;

    // Fills the note's "selLst" and "texSelMode" and, when missing, its excerpt (see above). Does
    // nothing when the note already has a list, is a point note or has malformed positions.
    static void calcSelList(CvBookNote &note, const Context &context);

    // Stores the image's PNG bytes as media under their MD5 (in `tool`; null: the shared one) and
    // answers that key; nothing is stored for a null image (empty key).
    static QString storeMediaImage(const QImage &image, CvModelTool *tool = nullptr);
    // Makes a composed picture the note's excerpt picture {"paint", "size", "selLst": `drawn`},
    // with its media stored and the derived fields recomputed. A null picture changes nothing.
    static void storePicture(
        CvBookNote &note, const Picture &picture, const SelectionPieces &drawn, CvModelTool *tool = nullptr);

    // True when the engine finds text at (x + 2, y + 2), (x + 2, y - 2), (x - 2, y + 2) or
    // (x - 2, y - 2), probed in that order; the first hit answers.
    static bool isOverText(PdfObjCAPI &api, int pageNo, double x, double y);

    // Composes the pictures of the pieces one under the other (the widest sets the width), with
    // the note's drawing items placed over their pieces. Stops before the running height would
    // reach kMaxComposedHeight. Each kept piece is appended to newLst with imgRect = (0, top,
    // width, height) in picture points. With a document the pieces are drawn by printPDFToImage,
    // without one by the engine (untinted). Null when no piece could be drawn.
    static Picture copyPDFImage(const SelectionPieces &selLst, PdfObjCAPI &api,
        const QVariantList &highlights, SelectionPieces &newLst, PdfModel *pdf, pdfkit::PdfDocument *doc);

    // The picture of a page area (page coordinates) kPrintWidth wide, narrower when its height
    // would pass kPrintMaxHeight or the page's width at that scale kPrintMaxPageWidth. With a
    // polygon: transparent outside it, white under the page inside. Null when the page is missing.
    static Picture printPDFToImage(
        pdfkit::PdfDocument *doc, int pageNo, const QRectF &rect, const QPolygonF &path, PdfModel *pdf);

    // Runs of two or more CR LF become one LF, then runs of two or more LF one LF, then every
    // U+FFFF a space.
    static QString cleanText(const QString &text);

    // The lasso polygons of a startpos, by page (`NotePosition::outlines`).
    static QHash<int, QPolygonF> lassoPolygons(const QString &startpos);

private:
    NoteSelectionList() = delete;
};
