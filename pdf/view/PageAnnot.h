#pragma once
// PageAnnot: an annotation of a PDF page as the reader imports it: where it sits (page
// coordinates, y upwards), the engine's number for it (valid while its document is open, and for
// that document only), its kind and texts, and its dictionary as values.
// Thread contract: a plain value.
#include <QRectF>
#include <QString>
#include <QVariantMap>

struct PageAnnot
{
    QRectF rect;
    quint64 annot = 0;
    int pageNo = 0;
    QString subtype;
    QString name;
    // Never null: an annotation without contents has the empty string.
    QString contents;
    QVariantMap info;
};
