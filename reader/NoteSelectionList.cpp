#include "reader/NoteSelectionList.h"

void NoteSelectionList::calcSelList(CvBookNote &, const Context &) { }

bool NoteSelectionList::isOverText(PdfObjCAPI &, int, double, double)
{
    return false;
}

NoteSelectionList::Picture NoteSelectionList::copyPDFImage(const QVariantList &, PdfObjCAPI &,
    const QVariantList &, QVariantList &, PdfModel *, pdfkit::PdfDocument *)
{
    return {};
}

NoteSelectionList::Picture NoteSelectionList::printPDFToImage(
    pdfkit::PdfDocument *, int, const QRectF &, const QPolygonF &, PdfModel *)
{
    return {};
}

QString NoteSelectionList::cleanText(const QString &text)
{
    return text;
}

QHash<int, QPolygonF> NoteSelectionList::lassoPolygons(const QString &)
{
    return {};
}
