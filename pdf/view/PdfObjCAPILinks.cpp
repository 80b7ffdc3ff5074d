// PdfObjCAPI: links, comments, annotations, the outline, search, raw objects, the load-error
// post and literal strings.
#include "pdf/view/PdfObjCAPI.h"

#include "base/portability/CountedWStr.h"
#include "base/portability/GbkCodec.h"
#include "pdf/PageDestination.h"
#include "pdf/PdfEngine.h"
#include "pdf/PdfTocItem.h"
#include "pdf/TextSearch.h"
#include "pdf/view/DisplayModel.h"
#include "pdf/view/PdfView.h"
#include "pdf/view/ViewNotifications.h"
#include "platform/foundation/NotificationCenter.h"

#include <QRectF>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

QRectF toQRect(const DRect &r)
{
    return QRectF(r.x, r.y, r.width, r.height);
}

// A UTF-16 value the engine allocated, as a string (and freed).
QString takeText(char16_t *text)
{
    // The text is copied into the QString before the buffer is released with std::free, so the
    // caller hands over ownership and must not use the pointer again. fromUtf16 gets no length and
    // reads up to the terminating zero. Null gives a null string, which callers can tell from an
    // empty one.
    if (!text)
        return QString();
    const QString s = QString::fromUtf16(text);
    std::free(text);
    return s;
}

bool isWebAddress(const QString &address)
{
    return address.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

// The link of a link element without its rectangle; none for a link of another type or to
// another kind of address.
std::optional<PageLink> linkOf(DisplayModel *dm, PageDestination *link)
{
    // The type string chooses the case, and a link without one is dropped. The rectangle stays
    // unset here because it belongs to the page element; getPdfLinks fills it in afterwards,
    // goPdfLink leaves it out.
    const char *type = link->GetDestType();
    if (!type)
        return std::nullopt;
    PageLink entry;
    if (std::strcmp(type, "ScrollTo") == 0) {
        entry.type = PageLink::Type::ScrollTo;
        // Without an engine the destination cannot be resolved and the entry carries page 0, which
        // lies outside the 1-based range.
        entry.pageNo = dm->pdfEngine ? dm->pdfEngine->PageNoFromDest(link->GetDestObject()) : 0;
        return entry;
    }
    if (std::strcmp(type, "LaunchURL") == 0) {
        // GetValue hands over an allocated string, so it goes through takeText even when the
        // address is then refused. A refused address falls through to the empty result at the end.
        const QString address = takeText(link->GetValue());
        if (isWebAddress(address)) {
            entry.type = PageLink::Type::LaunchURL;
            entry.url = address;
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace

bool PdfObjCAPI::isPdfLinksLoaded(int page)
{
    DisplayModel *dm = model();
    return dm && dm->IsPageLoaded(page);
}

namespace {
// Shared by all bridges and atomic because runGC may be called on several threads. Relaxed order
// is enough: the number stands alone and publishes no other data.
std::atomic<quint64> s_gcRuns { 0 };
}

void PdfObjCAPI::runGC()
{
    // Counted before the model is looked up, so a call without a model still raises the count.
    s_gcRuns.fetch_add(1, std::memory_order_relaxed);
    if (DisplayModel *dm = model())
        dm->FreePage(1);
}

quint64 PdfObjCAPI::gcRunCount()
{
    return s_gcRuns.load(std::memory_order_relaxed);
}

void PdfObjCAPI::freePage(int page)
{
    if (DisplayModel *dm = model())
        dm->FreePage(page);
}

QByteArray PdfObjCAPI::loadStreamFromNum(qint64 num, qint64 gen)
{
    DisplayModel *dm = model();
    // Both numbers are checked as 64-bit values because the casts below narrow them to int; a
    // larger number would otherwise turn into that of a different object. Object number 0 is
    // refused, generation 0 is accepted.
    if (!dm || !dm->pdfEngine || num <= 0 || num > INT_MAX || gen < 0 || gen > INT_MAX)
        return QByteArray();
    PdfBuffer *buffer = dm->pdfEngine->LoadStream(int(num), int(gen));
    if (!buffer)
        return QByteArray();
    size_t length = 0;
    const unsigned char *data = dm->pdfEngine->BufferData(buffer, &length);
    // The constructor copies the bytes, which must happen before DropBuffer gives up the buffer
    // they lie in. When the engine returns no data the length is forced to 0, whatever was written
    // to it.
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(data ? length : 0));
    dm->pdfEngine->DropBuffer(buffer);
    return bytes;
}

QVariant PdfObjCAPI::fzobj2OBJC(pdf_obj *obj, QSet<quintptr> &set)
{
    DisplayModel *dm = model();
    if (!dm || !dm->pdfEngine)
        return {};
    return dm->pdfEngine->ObjectValues(obj, &set);
}

QList<PageAnnot> PdfObjCAPI::getPdfAnnots(int page)
{
    DisplayModel *dm = model();
    QList<PageAnnot> list;
    if (!dm || !dm->pdfEngine || !validPage(page))
        return list;
    for (const PdfAnnotValues &a : dm->pdfEngine->GetPageAnnotValues(page)) {
        // A null contents string becomes an empty, non-null one, so receivers never see null
        // there.
        list.append({ toQRect(a.rect), a.annot, a.pageNo, a.subtype, a.name,
            a.contents.isNull() ? QStringLiteral("") : a.contents, a.info.toMap() });
    }
    return list;
}

QList<PageComment> PdfObjCAPI::getPdfComments(int page)
{
    DisplayModel *dm = model();
    QList<PageComment> list;
    if (!dm || !validPage(page))
        return list;
    for (const std::unique_ptr<PageElement> &element : dm->GetPageElements(page)) {
        // The page's elements are split in two by AsLink: those that are links are left to
        // getPdfLinks, the others become comments.
        if (element->AsLink())
            continue;
        list.append({ element->GetPageNo(), takeText(element->GetValue()), toQRect(element->GetRect()) });
    }
    return list;
}

QList<PageLink> PdfObjCAPI::getPdfLinks(int page)
{
    DisplayModel *dm = model();
    QList<PageLink> list;
    if (!dm || !validPage(page))
        return list;
    for (const std::unique_ptr<PageElement> &element : dm->GetPageElements(page)) {
        PageDestination *link = element->AsLink();
        if (!link)
            continue;
        std::optional<PageLink> entry = linkOf(dm, link);
        // Links that linkOf refuses are left out, so the list can be shorter than the number of
        // link elements on the page.
        if (!entry)
            continue;
        entry->rect = toQRect(element->GetRect());
        list.append(*entry);
    }
    return list;
}

std::optional<PageLink> PdfObjCAPI::goPdfLink(const QPointF &point, int page)
{
    DisplayModel *dm = model();
    if (!dm || !validPage(page))
        return std::nullopt;
    // The element is owned here and link is a plain pointer obtained from it, so linkOf has to
    // finish while element is still alive.
    std::unique_ptr<PageElement> element(dm->GetElementAtPos(page, point.x(), point.y()));
    PageDestination *link = element ? element->AsLink() : nullptr;
    return link ? linkOf(dm, link) : std::nullopt;
}

AutoReleaseBmp PdfObjCAPI::copyAnnotToBitmap(const PageAnnot &annot)
{
    DisplayModel *dm = model();
    if (!dm || !dm->pdfEngine)
        return AutoReleaseBmp();
    const quint64 number = annot.annot;
    DRect rect;
    // This exit comes before SetRenderAnnot is called, so it has nothing to reset. Any return
    // added between the two SetRenderAnnot calls would leave later renders on this thread
    // restricted to the one annotation.
    if (!dm->pdfEngine->GetAnnotRect(number, &rect))
        return AutoReleaseBmp();
    const int page = annot.pageNo;
    // Only this thread's renders draw the annotation alone; reset in every case.
    dm->pdfEngine->SetRenderAnnot(dm->pdfEngine->ResolveAnnot(number));
    AutoReleaseBmp bitmap = renderArea(page, toQRect(rect));
    dm->pdfEngine->SetRenderAnnot(nullptr);
    return bitmap;
}

QVariantList PdfObjCAPI::getTOC()
{
    DisplayModel *dm = model();
    if (!dm || !dm->pdfEngine)
        return {};
    std::unique_ptr<PdfTocItem> root(dm->pdfEngine->GetToc());
    // The list receives its own copies of titles and page numbers, so the tree can be destroyed
    // and the engine's outline data released before returning.
    QVariantList list = root ? getTOC(root.get()) : QVariantList();
    root.reset();
    dm->pdfEngine->ReleaseTocData();
    return list;
}

QVariantList PdfObjCAPI::getTOC(PdfTocItem *first)
{
    QVariantList list;
    // Siblings are walked by loop and children by recursion, so the call depth equals the nesting
    // of the outline, not its length. An item without children gets no "childrenContents" key at
    // all.
    for (PdfTocItem *item = first; item; item = item->next) {
        QVariantMap entry { { QStringLiteral("title"),
                                item->title ? QString::fromUtf16(item->title) : QString("") },
            { QStringLiteral("link"), item->pageNo } };
        if (item->child)
            entry.insert(QStringLiteral("childrenContents"), getTOC(item->child));
        list.append(entry);
    }
    return list;
}

QList<SearchHit> PdfObjCAPI::searchHits(bool freePassedPages)
{
    // The model is not checked here: searchFirst and searchNext have both done so before calling.
    TextSearch *search = model()->textSearch;
    QList<SearchHit> hits;
    // Starting at 1 means that hits on page 1 free nothing. With hits on pages 4, 4 and 5, the
    // call below runs for the first and the third.
    int previousPage = 1;
    for (int i = 0; i < search->resultCount; ++i) {
        const int page = search->resultPages[size_t(i)];
        // Moving on to another page lets the engine trim the library's object store.
        if (freePassedPages && page != previousPage)
            PdfViewFreePage(pdfViewHandle, page);
        previousPage = page;
        const IRect &r = search->resultRects[size_t(i)];
        hits.append({ page, QRectF(r.x, r.y, r.width, r.height) });
    }
    return hits;
}

QList<SearchHit> PdfObjCAPI::searchFirst(const QString &term)
{
    DisplayModel *dm = model();
    if (!dm || term.isEmpty())
        return {};
    // Held in a local variable so that the pointer passed to FindFirst stays valid throughout the
    // call.
    const std::u16string wide = term.toStdU16String();
    if (!dm->textSearch->FindFirst(1, wide.c_str()))
        return {};
    return searchHits(false);
}

QList<SearchHit> PdfObjCAPI::searchNext()
{
    DisplayModel *dm = model();
    if (!dm || !dm->textSearch->FindNext())
        return {};
    return searchHits(true);
}

void PdfObjCAPI::postLoadError(const char16_t *fileName)
{
    // The name is copied into the posted map, so the caller's buffer need not outlive this call. A
    // null name is posted as a null string under the same key.
    fnd::NotificationCenter::defaultCenter().post(notif::kPdfLoadError, nullptr,
        QVariantMap { { QStringLiteral("fileName"), fileName ? QString::fromUtf16(fileName) : QString() } });
}

char16_t *PdfObjCAPI::literalToWide(const char *literal)
{
    if (!literal)
        return nullptr;
    const size_t bytes = std::strlen(literal);
    // Keeps bytes + 1 well inside int32_t for the casts below; longer literals give null.
    if (bytes >= size_t(INT32_MAX / 2))
        return nullptr;
    // Measured in a scratch buffer first: a GBK literal has at most one unit a byte.
    std::vector<WChar> scratch(bytes + 1);
    // The input length includes the closing zero, so the result counts a terminator too. "Page" is
    // 5 bytes in and 5 units out, giving 4 units below; two double-byte characters are also 5
    // bytes in but only 3 units out, giving 2.
    const int32_t written = GbkToWStr(scratch.data(), int32_t(scratch.size()),
        reinterpret_cast<const uint8_t *>(literal), int32_t(bytes + 1));
    const uint32_t units = written > 0 ? uint32_t(written - 1) : 0;
    WChar *wide = CountedWStrNew(units);
    if (!wide)
        return nullptr;
    // Converted a second time, now into a string allocated for exactly the measured length, with
    // one more unit for the terminator.
    GbkToWStr(wide, int32_t(units + 1), reinterpret_cast<const uint8_t *>(literal), int32_t(bytes + 1));
    return reinterpret_cast<char16_t *>(wide);
}
