#pragma once
// Reads the links of one PDF page from the platform PDF document: each link annotation with its
// rectangle and its target (a page of the document or a web address), and a count of the page's
// annotations that are not links. The page view runs it on the background task thread.
//
// Link list entries: a link to a one-based page or to an absolute http or https address, its
// rectangle in page coordinates with origin and size cut to whole points. The list runs in the reverse order
// of the page's "Annots".
//
// Damaged or crafted files: a name tree is walked with a set of the nodes met and a depth limit,
// so a cyclic or absurdly deep tree ends with no target; an annotation without a "Rect" is no
// link; a destination naming a page the document does not have gives no target. Web addresses
// are only http, https and the bare "www" form (read as http): a document's file:, mail or
// application addresses are never offered to be opened.
//
// Thread contract: any thread; the document serialises its own calls. `stop` is read between
// steps: once it is set, every walk ends and what was collected so far is answered.
#include "pdf/view/PageLink.h"
#include "platform/pdfkit/PdfObject.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QVariant>

#include <atomic>
#include <optional>

namespace pdfkit {
class PdfDocument;
}

class PageLinkScan
{
public:
    // The most entries a page view keeps.
    static constexpr int kMaxLinks = 100;
    // Deeper name trees are taken as damaged: real ones have a handful of levels.
    static constexpr int kMaxTreeDepth = 32;

    using StopFlag = std::atomic<bool>;

    // A link annotation: its rectangle (ordered, cut to whole points) and its dictionary.
    struct Link
    {
        QRectF rect;
        pdfkit::PdfObject annotation;
    };
    struct Result
    {
        QList<PageLink> links;
        // Annotations of the page that are not links.
        qint64 annotCount = 0;
    };

    // The link list of page `pageNo` with at most `limit` entries.
    static Result getPdfLinks(const pdfkit::PdfDocument &doc, int pageNo, int limit, const StopFlag &stop);
    // The page's link annotations, last of "Annots" first, counting the other annotations into
    // *annotCount.
    static QList<Link> buildAnnotationLinksList(
        const pdfkit::PdfDocument &doc, int pageNo, const StopFlag &stop, qint64 *annotCount);
    // None when the annotation has no "Rect" array of four numbers.
    static std::optional<Link> linkFromAnnotation(const pdfkit::PdfObject &annotation);
    // The annotation's target: a page number (int), a QUrl as the document wrote it (before the
    // "www" and scheme rules of getPdfLinks), or a null QVariant. A URI that makes no URL is logged
    // as "<operation> Bad URI '<text>'" and gives none.
    static QVariant annotationLinkTarget(
        const pdfkit::PdfObject &annotation, const pdfkit::PdfDocument &doc, const StopFlag &stop);
    // The destination array of `name` in the name tree under `node`, or a null object.
    static pdfkit::PdfObject destinationWithName(
        const QByteArray &name, const pdfkit::PdfObject &node, const StopFlag &stop);
};
