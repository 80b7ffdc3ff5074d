// PdfAnnotValues: what the engine answers about one annotation, as plain values. `annot` is the
// engine's own number for the annotation (never a library address): the same engine takes it back
// while the document is open, also after the annotation's page was unloaded.
#pragma once

#include "pdf/PdfGeometry.h"

#include <QString>
#include <QVariant>

struct PdfAnnotValues
{
    quint64 annot = 0; // 0 never names an annotation
    int pageNo = 0;
    DRect rect; // the /Rect corners ordered, page coordinates
    QString subtype; // /Subtype name, "" when missing
    QString name; // /Name name, "" when missing
    QString contents; // /Contents as PDF text, "" when missing
    QVariant info; // the annotation dictionary as values (PdfObjectValues)
};
