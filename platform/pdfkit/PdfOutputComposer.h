#pragma once
// Writes the file of a PdfOutput with MuPDF: every overlay segment that paints, every piece file and
// every placed page becomes a form XObject of its output page, drawn in the recorded order; placed pages
// bring their annotations' appearances; links become link annotations. Objects of a source file are copied
// once however many pages use them (one graft map per file, pages taken from the first document
// of that file that was placed).
// Thread contract: the calling thread only; each source document is read under its own lock.

#include "platform/pdfkit/PdfOutputPage.h"

#include <QRectF>
#include <QString>

#include <vector>

namespace pdfkit {

class PdfOutputComposer
{
public:
    // Composes `pages` from the overlay file (one page per output page, its segments separated by
    // fills of `marker`; may be empty when no page was begun) into a temporary file beside
    // `target`, then renames it over `target`. False with `*error` set when a step fails; `target`
    // is then untouched and no temporary file remains. A placed page or piece file that cannot be
    // read is left out of its output page; segments that paint nothing add nothing.
    static bool write(const QString &overlayPath, const QRectF &marker,
        const std::vector<PdfOutputPage> &pages, const QString &target, QString *error);
};

} // namespace pdfkit
