// CPdfEngine: links, comments, annotations, destinations and the table of contents.
#include "pdf/CPdfEngine.h"

#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"
#include "pdf/PdfComment.h"
#include "pdf/PdfLink.h"
#include "pdf/PdfLinkRecord.h"
#include "pdf/PdfLinkResolver.h"
#include "pdf/PdfOutline.h"
#include "pdf/WebLinkFinder.h"
#include "pdf/WideText.h"

#include <cstdlib>
#include <cstring>

namespace {

// The annotation's normal appearance: "AP"/"N" as a stream, or the stream "AS" names in it.
bool hasNormalAppearance(fz_context *ctx, pdf_obj *annot)
{
    // A missing "AP" or "N" needs no check of its own: MuPDF answers null for a lookup in null,
    // and both tests below are false for null.
    pdf_obj *n = pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(AP)), PDF_NAME(N));
    if (pdf_is_stream(ctx, n))
        return true;
    // The stream test has to come first, because MuPDF also counts a stream as a dictionary. Here
    // "N" holds one stream per state: with "AS" /On, only the entry /On is looked at, and a
    // missing "AS" gives false.
    if (pdf_is_dict(ctx, n))
        return pdf_is_stream(ctx, pdf_dict_get(ctx, n, pdf_dict_get(ctx, annot, PDF_NAME(AS))));
    return false;
}

// Takes the corners in either order: (10, 50) and (2, 20) give x 2, y 20, width 8, height 30.
DRect orderedRect(fz_rect r)
{
    const double x0 = std::min(r.x0, r.x1), x1 = std::max(r.x0, r.x1);
    const double y0 = std::min(r.y0, r.y1), y1 = std::max(r.y0, r.y1);
    return { x0, y0, x1 - x0, y1 - y0 };
}

// The left and lower edges belong to the rectangle, the other two do not: x 10 with width 5 holds
// 10 but not 15. Neighbours therefore never share a point, and a rectangle without area holds
// none.
bool holds(const DRect &r, double x, double y)
{
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

// "Contents" bytes read as UTF-8 (conversion stops at the first invalid sequence).
std::u16string contentsOf(fz_context *ctx, pdf_obj *annot)
{
    pdf_obj *contents = pdf_dict_get(ctx, annot, PDF_NAME(Contents));
    if (!pdf_is_string(ctx, contents))
        return {};
    return WideText::FromUtf8String(pdf_to_str_buf(ctx, contents), pdf_to_str_len(ctx, contents));
}

} // namespace

// Fills the slot's link list once per loading of the page: link annotations first, then web
// addresses found in the page text. The caller must hold m_pageLock, as GetPageElements does,
// because the slot is used by reference throughout. A page that is no longer the one in its slot
// is left alone.
void CPdfEngine::findLinks(int pageNo, fz_page *page)
{
    fz_context *ctx = MuContext::Get();
    PageSlot &slot = m_pages[size_t(pageNo - 1)];
    if (slot.linksFound || slot.page != page)
        return;
    // Set before the search, so a page without links or without readable text is not searched
    // again until its slot is emptied.
    slot.linksFound = true;
    {
        ScopedRecursiveLock docGuard(m_docLock);
        pdf_obj *annots = pdf_dict_get(ctx, reinterpret_cast<pdf_page *>(page)->obj, PDF_NAME(Annots));
        // Runs from the last annotation to the first. GetElementAtPos takes the first hit in the
        // list, so where two links overlap, the one later in the page's array wins.
        for (int i = pdf_array_len(ctx, annots); i-- > 0;) {
            pdf_obj *annot = pdf_array_get(ctx, annots, i);
            if (auto rec = PdfLinkResolver::FromDict(ctx, m_doc, annot))
                slot.links.push_back(std::move(rec));
        }
    }

    IRect *boxes = nullptr;
    // One box comes back for each UTF-16 unit of the text, so an index into one is valid in the
    // other. When extraction fails both pointers stay null, which std::free accepts below.
    char16_t *text = extractText(pageNo, page, u"\n", &boxes, 0, true);
    if (text) {
        std::vector<std::array<float, 4>> existing;
        for (const auto &rec : slot.links)
            existing.push_back({ rec->rect[0], rec->rect[1], rec->rect[2], rec->rect[3] });
        const auto found = WebLinkFinder::Find(text, int(WideText::Len(text)), boxes, existing);
        ScopedRecursiveLock docGuard(m_docLock);
        for (const WebLinkFinder::Link &link : found) {
            auto rec = std::make_shared<PdfLinkRecord>();
            rec->kind = PdfLinkRecord::Uri;
            std::copy(link.rect.begin(), link.rect.end(), rec->rect);
            rec->destType = "LaunchURL";
            rec->value = WideText::FromUtf8String(link.uri->c_str(), link.uri->size());
            rec->hasValue = true;
            pdf_obj *uri = mu::newString(ctx, link.uri->c_str());
            rec->setDest(uri);
            rec->setDestObject(uri);
            // Ends this function's own reference to the string, after the record has been given it
            // in both roles.
            pdf_drop_obj(ctx, uri);
            slot.links.push_back(std::move(rec));
        }
    }
    std::free(text);
    std::free(boxes);
}

// Links come before comments in the list, so a link wins over a comment at the same point.
// Comments are limited to Text annotations with a normal appearance and non-empty contents.
PageElementList CPdfEngine::GetPageElements(int pageNo)
{
    PageElementList list;
    fz_context *ctx = MuContext::Get();
    ScopedRecursiveLock pageGuard(m_pageLock);
    fz_page *page = getPage(pageNo);
    if (!page || !ctx) {
        dropPage(page);
        return list;
    }
    findLinks(pageNo, page);
    for (const auto &rec : m_pages[size_t(pageNo - 1)].links)
        list.push_back(std::make_unique<PdfLink>(rec, pageNo));
    bool commented = false;
    {
        ScopedRecursiveLock docGuard(m_docLock);
        for (pdf_annot *annot = pdf_first_annot(ctx, reinterpret_cast<pdf_page *>(page)); annot;
             annot = pdf_next_annot(ctx, annot)) {
            pdf_obj *obj = pdf_annot_obj(ctx, annot);
            if (!hasNormalAppearance(ctx, obj)
                || !pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Text)))
                continue;
            std::u16string contents = contentsOf(ctx, obj);
            if (contents.empty())
                continue;
            const DRect rect = orderedRect(mu::readRect(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Rect))));
            list.push_back(std::make_unique<PdfComment>(annot, pageNo, rect, std::move(contents)));
            commented = true;
        }
    }
    // A comment holds its annotation record, which lives only as long as its page.
    if (commented)
        pinPage(page);
    dropPage(page);
    return list;
}

// Builds the page's whole list for each call and hands over the first element that holds the
// point. The caller owns the returned object; the rest are destroyed with the list.
PageElement *CPdfEngine::GetElementAtPos(int pageNo, double x, double y)
{
    PageElementList elements = GetPageElements(pageNo);
    for (auto &element : elements) {
        if (holds(element->GetRect(), x, y))
            return element.release();
    }
    return nullptr;
}

std::vector<pdf_annot *> CPdfEngine::GetPageAnnots(int pageNo)
{
    std::vector<pdf_annot *> annots;
    fz_context *ctx = MuContext::Get();
    ScopedRecursiveLock pageGuard(m_pageLock);
    fz_page *page = getPage(pageNo);
    if (!page || !ctx) {
        dropPage(page);
        return annots;
    }
    {
        ScopedRecursiveLock docGuard(m_docLock);
        for (pdf_annot *annot = pdf_first_annot(ctx, reinterpret_cast<pdf_page *>(page)); annot;
             annot = pdf_next_annot(ctx, annot)) {
            if (hasNormalAppearance(ctx, pdf_annot_obj(ctx, annot)))
                annots.push_back(annot);
        }
    }
    // The records live only as long as their page, and callers keep them while the document is
    // open: the page stays alive (and MuPDF answers this same page when it is loaded again).
    if (!annots.empty())
        pinPage(page);
    dropPage(page);
    return annots;
}

// Accepts a dictionary with a "D" array, a destination array, a bare page index or a page
// dictionary, and answers a page number counted from 1, or 0 for no page.
int CPdfEngine::PageNoFromDest(pdf_obj *dest)
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx || !dest)
        return 0;
    ScopedRecursiveLock docGuard(m_docLock);
    if (pdf_is_dict(ctx, dest) && pdf_is_array(ctx, pdf_dict_get(ctx, dest, PDF_NAME(D))))
        dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    if (pdf_is_array(ctx, dest))
        dest = pdf_array_get(ctx, dest, 0);
    if (pdf_is_int(ctx, dest)) {
        // A page number from the file: only pages that exist are answered.
        const int n = pdf_to_int(ctx, dest);
        // The file counts from 0: in a document of 10 pages, 9 gives page 10, while 10 and -1 give
        // 0.
        return n >= 0 && n < PageCount() ? n + 1 : 0;
    }
    if (!pdf_is_dict(ctx, dest))
        return 0;
    const int index = mu::lookupPageNumber(ctx, m_doc, dest);
    return index >= 0 && index < PageCount() ? index + 1 : 0;
}

pdf_obj *CPdfEngine::GetNamedDest(const char16_t *name)
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx || !name)
        return nullptr;
    ScopedRecursiveLock docGuard(m_docLock);
    pdf_obj *needle = mu::newString(ctx, WideText::ToUtf8(name, WideText::Len(name)).c_str());
    if (!needle)
        return nullptr;
    pdf_obj *dest = mu::lookupNamedDest(ctx, m_doc, needle);
    pdf_drop_obj(ctx, needle);
    // A named destination may be the array itself or a dictionary that wraps it in "D". The inner
    // array is borrowed from that dictionary, so no reference is taken here.
    if (pdf_is_dict(ctx, dest))
        dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    return pdf_is_array(ctx, dest) ? dest : nullptr;
}

// Looks only at an outline already read and never reads one, so the answer is false before GetToc
// has loaded it and after ReleaseTocData.
bool CPdfEngine::HasToc()
{
    ScopedRecursiveLock docGuard(m_docLock);
    return m_outline && !m_outline->IsEmpty();
}

PdfTocItem *CPdfEngine::GetToc()
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx)
        return nullptr;
    ScopedRecursiveLock pageGuard(m_pageLock); // followRepair's lock order: page, then document
    ScopedRecursiveLock docGuard(m_docLock);
    if (!m_outline) {
        m_outline = std::make_unique<PdfOutline>();
        m_outline->Load(ctx, m_doc);
        // Reading the outline can make MuPDF repair the document. The page table has to follow
        // before BuildToc, since PageNoFromDest checks its results against PageCount.
        followRepair();
    }
    return m_outline->BuildToc([this](pdf_obj *dest) { return PageNoFromDest(dest); });
}

void CPdfEngine::ReleaseTocData()
{
    ScopedRecursiveLock docGuard(m_docLock);
    m_outline.reset();
}
