#pragma once
// PdfObjCAPI: the reader's bridge to an open PDF over its view handle. It answers selections,
// copied text and pictures of areas (this file's first half), and links, comments, annotations,
// the outline, search hits and raw PDF objects (the second half). Positions come typed
// (SelectionPiece, PageLink, PageComment, PageAnnot, SearchHit); the outline comes as values, an
// entry {"link": page, "title"} plus "childrenContents" for an item with children.
// Pages are 1-based and rectangles and points in page coordinates (y upwards); a page outside
// 1..count is ignored by every method. "Nothing" is an empty list, a null string, an invalid
// QVariant or an empty AutoReleaseBmp.
//
// Lifetime: holds a use count of the handle from construction to destruction, so the document
// stays open while a bridge exists. Not copyable.
// Thread contract: the main thread, except getPdfLinks / isPdfLinksLoaded (the page operation's
// queue, which holds its own use count) and searchFirst / searchNext (the search queue). The
// display model's text selection and text search are not locked: one thread at a time for each.
// Pictures are rendered on the calling thread, beside the render thread (the engine guards
// itself).

#include "base/SelectionPiece.h"
#include "pdf/view/AutoReleaseBmp.h"
#include "pdf/view/PageAnnot.h"
#include "pdf/view/PageComment.h"
#include "pdf/view/PageLink.h"
#include "pdf/view/SearchHit.h"
#include "pdf/view/_PDF_Selection.h"

#include <QByteArray>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

class DisplayModel;
class PdfModel;
class PdfTocItem;
struct pdf_obj;

class PdfObjCAPI
{
public:
    explicit PdfObjCAPI(PdfModel *viewHandle);
    ~PdfObjCAPI();
    PdfObjCAPI(const PdfObjCAPI &) = delete;
    PdfObjCAPI &operator=(const PdfObjCAPI &) = delete;

    PdfModel *handle() const { return pdfViewHandle; }

    // --- selection and text ----------------------------------------------------------------
    // textSelMode true: the text between the two points (characters); false: the rectangle
    // they span, across pages as one band. Pieces from the first page (and line) to the last.
    SelectionPieces selectTextRect(const _PDF_Selection &selection, bool textSelMode, bool wholeWord);
    // The word under the point, by page, higher pieces first.
    SelectionPieces selectWord(int page, double x, double y);
    bool isOverText(int page, double x, double y);
    // Clears the text selection's result; its start and end stay.
    void selReset();
    // The selection that spans pieces (measured in each page's displayed orientation).
    _PDF_Selection rectFromSelection(const SelectionPieces &pieces);
    // The text of pieces, or of the current text selection when it has a result and
    // forceFromSelections is false; null when nothing was found.
    QString copySelToText(const SelectionPieces &pieces, bool forceFromSelections = false);
    // A picture of one piece at 1680 pixels per page width; empty when it cannot be made.
    AutoReleaseBmp copySelToBitmap(const SelectionPiece &piece);

    // --- links, annotations, outline, search, objects ----------------------------------------
    bool isPdfLinksLoaded(int page);
    // Asks the engine to shrink its object store.
    void runGC();
    // How many runGC calls this process made (any thread); tests compare it before and after.
    static quint64 gcRunCount();
    void freePage(int page);
    // The decoded stream of an object; empty when it cannot be loaded.
    QByteArray loadStreamFromNum(qint64 num, qint64 gen);
    // An object of this document as values (see pdf/PdfObjectValues.h); `set` collects what
    // was converted, so that cycles and shared objects appear once.
    QVariant fzobj2OBJC(pdf_obj *obj, QSet<quintptr> &set);
    QList<PageAnnot> getPdfAnnots(int page);
    QList<PageComment> getPdfComments(int page);
    // Internal links and web links (addresses beginning with http:, https: or www., any case).
    QList<PageLink> getPdfLinks(int page);
    // The link at the point without its rectangle; none when there is none.
    std::optional<PageLink> goPdfLink(const QPointF &point, int page);
    // The annotation (its number and page) drawn alone on a transparent background.
    AutoReleaseBmp copyAnnotToBitmap(const PageAnnot &annot);
    // The outline; empty when the document has none.
    QVariantList getTOC();
    QVariantList getTOC(PdfTocItem *first);
    // Hits of a search from page 1, or of the next hit; empty when there is none.
    QList<SearchHit> searchFirst(const QString &term);
    QList<SearchHit> searchNext();

    // The engine's load-error hook (PdfEngine::SetLoadErrorHook): posts "PdfLoadError" with
    // {"fileName"} on the default notification centre, on the calling thread.
    static void postLoadError(const char16_t *fileName);
    // A new counted wide string (CountedWStrFree) of an 8-bit literal read as GBK (ASCII
    // unchanged); null for null input or when memory runs out.
    static char16_t *literalToWide(const char *literal);

private:
    DisplayModel *model() const;
    bool validPage(int page) const;
    QList<SearchHit> searchHits(bool freePassedPages);
    AutoReleaseBmp renderArea(int page, const QRectF &area);

    PdfModel *const pdfViewHandle;
};
