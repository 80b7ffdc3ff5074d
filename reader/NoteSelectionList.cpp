// NoteSelectionList: a note's selection list from its positions, its excerpt text, and the pictures
// of page areas that area notes keep.
#include "reader/NoteSelectionList.h"

#include "base/MD5Additions.h"
#include "base/media/MediaImages.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/NotePosition.h"
#include "pdf/view/PageBitmap.h"
#include "pdf/view/PageCoords.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/pdfkit/BitmapContext.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "platform/uikit/Image.h"

#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString kSelLst = QStringLiteral("selLst");
const QString kTexSelMode = QStringLiteral("texSelMode");
// Every piece whose page has a lasso polygon carries it as its path.
SelectionPieces withPaths(SelectionPieces pieces, const QHash<int, QPolygonF> &polygons)
{
    for (SelectionPiece &piece : pieces) {
        const auto found = polygons.constFind(piece.pageNo);
        if (found != polygons.cend())
            piece.path = QList<QPointF>(found->cbegin(), found->cend());
    }
    return pieces;
}

// A picture of one piece drawn by the engine, in the page's own colours (the reading theme's
// tint would end up in the note's excerpt). The no-tint switch is this thread's alone.
QImage enginePicture(PdfObjCAPI &api, const SelectionPiece &piece)
{
    PageBitmapSetNoTint(1);
    const AutoReleaseBmp bitmap = api.copySelToBitmap(piece);
    PageBitmapSetNoTint(0);
    // The reader's callbacks answer PageBitmap handles; the copy outlives the bitmap's owner.
    const auto *page = static_cast<const PageBitmap *>(bitmap.handle());
    return page ? page->image().copy() : QImage();
}

// The note's drawings on the piece's page, each placed over the piece picture drawn at `target`
// (canvas points, y downwards) at its place relative to the piece. A drawing whose picture is
// missing draws nothing.
void drawItemsOverPiece(QPainter &painter, const SelectionPiece &piece, const QRectF &target,
    const QVariantList &highlights, PdfModel *pdf)
{
    const int page = piece.pageNo;
    const QRectF pieceRect = PageCoords::transPdfRectRotation(piece.rect, page, pdf);
    if (!(pieceRect.width() > 0) || !(pieceRect.height() > 0))
        return;
    const double sx = target.width() / pieceRect.width(), sy = target.height() / pieceRect.height();
    for (const QVariant &value : highlights) {
        const QVariantMap item = value.toMap();
        if (item.value(QStringLiteral("pdf_page")).toInt() != page)
            continue;
        const QRectF itemRect
            = PageCoords::transPdfRectRotation(item.value(QStringLiteral("pdf_rect")).toRectF(), page, pdf);
        const QSizeF size = item.value(QStringLiteral("size")).toSizeF();
        const QImage image
            = LoadMediaImage(item.value(QStringLiteral("paint")).toString(), size.width(), size.height());
        if (image.isNull())
            continue;
        // Screen space has y upwards: the item's offset is measured from the piece's bottom edge.
        const double w = itemRect.width() * sx, h = itemRect.height() * sy;
        const double x = target.x() + (itemRect.x() - pieceRect.x()) * sx;
        const double yFromBottom = (itemRect.y() - pieceRect.y()) * sy;
        painter.drawImage(QRectF(x, target.bottom() - yFromBottom - h, w, h), image);
    }
}

QSize pixelSize(const QSizeF &points)
{
    return QSize(int(std::ceil(points.width())), int(std::ceil(points.height())));
}

} // namespace

void NoteSelectionList::calcSelList(CvBookNote &note, const Context &context)
{
    if (note.userData().contains(kSelLst))
        return;
    if (note.startpage() == note.endpage() && note.startpos() == note.endpos())
        return; // a point note covers nothing
    const std::optional<QPointF> start = NotePosition::point(note.startpos());
    const std::optional<QPointF> end = NotePosition::point(note.endpos());
    if (!start || !end)
        return;
    const QPointF startPoint = *start, endPoint = *end;
    const QHash<int, QPolygonF> polygons = lassoPolygons(note.startpos());
    const int startPage = note.startpage().toInt(), endPage = note.endpage().toInt();

    PdfObjCAPI api(context.pdfViewHandle);
    QVariantMap userData = note.userData();
    bool textMode;
    if (userData.contains(kTexSelMode))
        textMode = userData.value(kTexSelMode).toBool();
    else if (!note.highlight_text().isEmpty() && note.highlight_pic().isEmpty() && polygons.isEmpty())
        textMode = true; // an excerpt of text already: no need to ask the engine
    else if (!note.highlight_pic().isEmpty())
        textMode = false;
    else
        textMode = isOverText(api, startPage, startPoint.x(), startPoint.y())
            && isOverText(api, endPage, endPoint.x(), endPoint.y());

    _PDF_Selection selection;
    selection.startPage = startPage;
    selection.startCVTPoint = startPoint;
    selection.endPage = endPage;
    selection.endCVTPoint = endPoint;
    SelectionPieces list = api.selectTextRect(selection, textMode, note.wholeWord());
    if (!polygons.isEmpty())
        list = withPaths(list, polygons);
    userData.insert(kSelLst, SelectionPiece::toList(list));
    userData.insert(kTexSelMode, textMode);
    note.setUserData(userData);

    if (textMode) {
        if (note.highlight_text().isEmpty())
            note.setHighlight_text(cleanText(api.copySelToText(list)));
        return;
    }
    if (!note.highlight_pic().isEmpty())
        return;

    // An area note without its picture: the text under the area, then the picture, stored once.
    api.selReset();
    note.setHighlight_text(cleanText(api.copySelToText(list, true)));
    SelectionPieces drawn;
    const Picture picture
        = copyPDFImage(list, api, note.highlights(), drawn, context.pdfHandle, context.pdfDocument);
    // Nothing could be drawn (no piece, or no page): a picture of nothing would be an empty media
    // item that every view of the note fails to load, so the note stays without one.
    storePicture(note, picture, drawn, context.modelTool);
}

QString NoteSelectionList::storeMediaImage(const QImage &image, CvModelTool *tool)
{
    if (image.isNull())
        return {};
    const QByteArray png = ui::Image(image).pngData();
    const QString key = DataMD5Hex(png);
    (tool ? tool : CvModelTool::sharedInstance())->setMedia(png, key);
    return key;
}

void NoteSelectionList::storePicture(
    CvBookNote &note, const Picture &picture, const SelectionPieces &drawn, CvModelTool *tool)
{
    if (picture.isNull())
        return;
    const QString key = storeMediaImage(picture.image, tool);
    note.setHighlight_pic({ { QStringLiteral("paint"), key }, { QStringLiteral("size"), picture.size },
        { kSelLst, SelectionPiece::toList(drawn) } });
    note.updateMediaList();
}

bool NoteSelectionList::isOverText(PdfObjCAPI &api, int pageNo, double x, double y)
{
    static constexpr double kProbes[4][2] = { { 2, 2 }, { 2, -2 }, { -2, 2 }, { -2, -2 } };
    for (const auto &d : kProbes) {
        if (api.isOverText(pageNo, x + d[0], y + d[1]))
            return true;
    }
    return false;
}

NoteSelectionList::Picture NoteSelectionList::copyPDFImage(const SelectionPieces &selLst, PdfObjCAPI &api,
    const QVariantList &highlights, SelectionPieces &newLst, PdfModel *pdf, pdfkit::PdfDocument *doc)
{
    struct Kept
    {
        SelectionPiece piece;
        Picture picture;
        double top;
    };
    QList<Kept> kept;
    double height = 0, width = 0;
    for (const SelectionPiece &piece : selLst) {
        Picture picture;
        if (doc) {
            picture = printPDFToImage(doc, piece.pageNo, piece.rect, QPolygonF(piece.path), pdf);
        } else {
            picture.image = enginePicture(api, piece);
            picture.size = picture.image.size();
        }
        // A piece the page cannot draw takes no room in the picture and is not listed.
        if (picture.isNull())
            continue;
        if (height + picture.size.height() >= kMaxComposedHeight)
            break;
        SelectionPiece placed = piece;
        placed.imgRect = QRectF(0, height, picture.size.width(), picture.size.height());
        newLst.append(placed);
        kept.append({ piece, picture, height });
        height += picture.size.height();
        width = std::max(width, picture.size.width());
    }
    if (kept.isEmpty())
        return {};

    const QSizeF size(width, height);
    pdfkit::BitmapContext canvas(pixelSize(size));
    if (canvas.isNull())
        return {};
    QPainter &painter = canvas.painter();
    for (const Kept &k : kept) {
        // Pixel for pixel: a piece picture is drawn at the scale of the canvas already.
        painter.drawImage(QPointF(0, k.top), k.picture.image);
        // Drawings are scaled to the piece: bilinear, the cheapest smoothing the painter has.
        canvas.setInterpolation(pdfkit::BitmapContext::Interpolation::Medium);
        drawItemsOverPiece(painter, k.piece, QRectF(QPointF(0, k.top), k.picture.size), highlights, pdf);
    }
    return { canvas.takeImage(), size };
}

NoteSelectionList::Picture NoteSelectionList::printPDFToImage(
    pdfkit::PdfDocument *doc, int pageNo, const QRectF &rect, const QPolygonF &path, PdfModel *pdf)
{
    const std::unique_ptr<pdfkit::PdfPage> page = doc ? doc->page(pageNo) : nullptr;
    if (!page)
        return {};
    const int rotation = ((page->rotationAngle() % 360) + 360) % 360;
    const bool upright = rotation == 0 || rotation == 180;
    const double w = rect.width(), h = rect.height();
    const double dw = upright ? w : h, dh = upright ? h : w;
    if (!(dw > 0) || !(dh > 0))
        return {};
    const double screenWidth = PageCoords::getPDFScreenSize(pageNo, pdf).width();

    double k = kPrintWidth;
    if (dh * k / dw > kPrintMaxHeight)
        k = kPrintMaxHeight * dw / dh;
    if (screenWidth * k / dw > kPrintMaxPageWidth)
        k = kPrintMaxPageWidth * dw / screenWidth;
    const QSizeF size(k, dh * k / dw);

    pdfkit::BitmapContext canvas(pixelSize(size));
    if (canvas.isNull())
        return {};
    // The canvas starts transparent: a lasso picture stays transparent outside its polygon.
    if (path.isEmpty())
        canvas.painter().fillRect(QRectF(QPointF(), size), Qt::white);

    QPainter &painter = canvas.painter();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, size.height());
    painter.scale(1, -1);
    if (rotation != 0)
        painter.translate(size.width() / 2, size.height() / 2);
    painter.scale(size.width() / dw, size.height() / dh);
    if (rotation != 0) {
        painter.rotate(-rotation);
        painter.translate(-w / 2, -h / 2);
    }
    painter.translate(-rect.x(), -rect.y());
    if (!path.isEmpty()) {
        QPainterPath clip;
        clip.addPolygon(path);
        clip.closeSubpath();
        painter.setClipPath(clip);
        painter.fillRect(rect, Qt::white);
    }
    page->draw(painter);
    return { canvas.takeImage(), size };
}

QString NoteSelectionList::cleanText(const QString &text)
{
    static const QRegularExpression crlfRuns(QStringLiteral("\r\n(\r\n)+"));
    static const QRegularExpression lfRuns(QStringLiteral("\n(\n)+"));
    QString cleaned = text;
    cleaned.replace(crlfRuns, QStringLiteral("\n"));
    cleaned.replace(lfRuns, QStringLiteral("\n"));
    cleaned.replace(QChar(0xFFFF), QLatin1Char(' '));
    return cleaned;
}

QHash<int, QPolygonF> NoteSelectionList::lassoPolygons(const QString &startpos)
{
    return NotePosition::outlines(startpos);
}
