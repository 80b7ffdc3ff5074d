// CPdfEngine: the page table, page geometry, rendering and page text.
#include "pdf/CPdfEngine.h"

#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"
#include "pdf/PdfDrawDevice.h"
#include "pdf/PdfPageTree.h"
#include "pdf/PdfRunCache.h"
#include "pdf/RenderImageCallback.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

// Render timings, one line a page; off unless asked for with
// QT_LOGGING_RULES="vellorance.pdf.render.debug=true".
Q_LOGGING_CATEGORY(lcRender, "vellorance.pdf.render", QtInfoMsg)

// Pixmap memory the engine's renders hold across the process, with its soft limit.
std::atomic<long long> g_pixmapBytes { 0 };
// In bytes, shown as 512M in the warning. Two renders of 8000 x 8000 pixels at 4 bytes each take
// 512,000,000 bytes and fit; a third at the same time is refused.
constexpr long long kPixmapSoftLimit = 0x20000000;

// Any target other than 1 and 2 counts as View, including the 0 that playPage serves from cached
// display lists.
const char *usageOf(int target)
{
    return target == 1 ? "Print" : target == 2 ? "Export" : "View";
}

// The small allowance absorbs float error just below a whole number: 2.9995 gives 3 instead of 2,
// while 2.5 still gives 2. Without it a box could grow by a stray pixel.
float roundDown(float v)
{
    return std::floor(v + 0.001f);
}

// The counterpart for upper edges: 3.0005 gives 3 and not 4, while 3.5 gives 4.
float roundUp(float v)
{
    return std::ceil(v - 0.001f);
}

// The page transform of a box: the corner that becomes the displayed top-left goes to the
// origin, y flips, and the page turns by the rotation. Identity for a zero zoom.
fz_matrix buildPageTransform(const fz_rect &box, int rotation, float zoom)
{
    // The remainder keeps the sign in C++, so -90 stays -90 and becomes 270 in the next step; 450
    // becomes 90.
    int r = rotation % 360;
    if (r < 0)
        r += 360;
    fz_matrix m;
    switch (r) {
    // For a box of 612 x 792 at the origin and zoom 1, the lower-left corner goes to the origin.
    // The point (100, 200) flips to (100, -200) and turns to (200, 100), so the result is 792 wide
    // and 612 high.
    case 90:
        m = fz_translate(-box.x0, -box.y0);
        break;
    case 180:
        m = fz_translate(-box.x1, -box.y0);
        break;
    case 270:
        m = fz_translate(-box.x1, -box.y1);
        break;
    // Used for 0 and also for angles that are no multiple of 90. Unrotated, the upper-left corner
    // goes to the origin: with y1 at 792, the point (100, 700) lands at (100, 92).
    default:
        m = fz_translate(-box.x0, -box.y1);
        break;
    }
    m = fz_concat(m, fz_scale(zoom, -zoom));
    m = fz_concat(m, fz_rotate(float(r)));
    if (fz_matrix_expansion(m) == 0)
        return fz_identity;
    return m;
}

// The integer box of a glyph quad in page coordinates, rounded outwards like fz_round_rect.
// Page transforms are axis-aligned for the usual rotations, so the common case maps two corners.
IRect glyphBox(const fz_quad &q, const fz_matrix &m)
{
    // Rotated or slanted text has its quad corners in any arrangement, so the extremes are taken
    // over all four.
    const float qx0 = std::min(std::min(q.ul.x, q.ur.x), std::min(q.ll.x, q.lr.x));
    const float qx1 = std::max(std::max(q.ul.x, q.ur.x), std::max(q.ll.x, q.lr.x));
    const float qy0 = std::min(std::min(q.ul.y, q.ur.y), std::min(q.ll.y, q.lr.y));
    const float qy1 = std::max(std::max(q.ul.y, q.ur.y), std::max(q.ll.y, q.lr.y));
    float x0, x1, y0, y1;
    if (m.b == 0 && m.c == 0) {
        x0 = m.a * qx0 + m.e;
        x1 = m.a * qx1 + m.e;
        y0 = m.d * qy0 + m.f;
        y1 = m.d * qy1 + m.f;
    } else if (m.a == 0 && m.d == 0) {
        // A quarter turn swaps the axes: the horizontal extent comes from the quad's y values and
        // the vertical one from its x values.
        x0 = m.c * qy0 + m.e;
        x1 = m.c * qy1 + m.e;
        y0 = m.b * qx0 + m.f;
        y1 = m.b * qx1 + m.f;
    } else {
        const fz_rect r = fz_transform_rect(fz_make_rect(qx0, qy0, qx1, qy1), m);
        x0 = r.x0, x1 = r.x1, y0 = r.y0, y1 = r.y1;
    }
    // A flipped axis turns the ends round: with d -1 and f 792, the range 100 to 112 becomes 692
    // to 680 and is swapped back here.
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    const int ix0 = int(std::floor(x0 + 0.001f)), iy0 = int(std::floor(y0 + 0.001f));
    const int ix1 = int(std::ceil(x1 - 0.001f)), iy1 = int(std::ceil(y1 - 0.001f));
    return { ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0) };
}

// The page box of a page dictionary: its MediaBox (US Letter when that has no width) met with its
// CropBox, rounded outwards to whole points; false when the box has no area.
bool readPageBox(fz_context *ctx, pdf_obj *obj, fz_rect *out)
{
    auto rounded = [](fz_rect r) {
        return fz_make_rect(roundDown(r.x0), roundDown(r.y0), roundUp(r.x1), roundUp(r.y1));
    };
    fz_rect box = rounded(mu::readRect(ctx, mu::inheritable(ctx, obj, PDF_NAME(MediaBox))));
    if (box.x0 == box.x1) {
        fz_warn(ctx, "cannot find page bounds, guessing page bounds.");
        box = fz_make_rect(0, 0, 612, 792);
    }
    pdf_obj *cropObj = mu::inheritable(ctx, obj, PDF_NAME(CropBox));
    // A missing or malformed CropBox leaves the MediaBox as it is.
    if (pdf_is_array(ctx, cropObj)) {
        const fz_rect crop = rounded(mu::readRect(ctx, cropObj));
        const bool empty = crop.x0 >= crop.x1 || crop.y0 >= crop.y1 || box.x0 >= box.x1 || box.y0 >= box.y1;
        const fz_rect meet = fz_make_rect(std::max(box.x0, crop.x0), std::max(box.y0, crop.y0),
            std::min(box.x1, crop.x1), std::min(box.y1, crop.y1));
        // A MediaBox of 0 0 612 792 and a CropBox of 50 50 700 700 meet in 50 50 612 700. Boxes
        // that do not overlap give a zero rectangle, which the size test below turns into false.
        box = (empty || meet.x0 >= meet.x1 || meet.y0 >= meet.y1) ? fz_make_rect(0, 0, 0, 0) : meet;
    }
    *out = fz_make_rect(std::min(box.x0, box.x1), std::min(box.y0, box.y1), std::max(box.x0, box.x1),
        std::max(box.y0, box.y1));
    if (out->x1 - out->x0 < 1 || out->y1 - out->y0 < 1) {
        fz_warn(ctx, "pdf_get_mediabox: invalid page size");
        return false;
    }
    return true;
}

} // namespace

// --- page table -----------------------------------------------------------------------------

fz_page *CPdfEngine::getPage(int pageNo, bool lookOnly)
{
    // Pages are numbered from 1. A returned page carries a reference of its own that the caller
    // must give back through dropPage. With lookOnly, a page that is not in the table gives null:
    // nothing is loaded and no repair is followed.
    if (pageNo < 1 || pageNo > PageCount())
        return nullptr;
    fz_context *ctx = MuContext::Get();
    ScopedRecursiveLock pageGuard(m_pageLock);
    // An earlier call may have made MuPDF repair the document; the table may have a new size.
    if (!lookOnly && followRepair() && pageNo > PageCount())
        return nullptr;
    if (!m_pages[size_t(pageNo - 1)].page && !lookOnly) {
        fz_page *page = nullptr;
        // The second attempt happens only when followRepair has just rebuilt the table. With the
        // repair already followed it answers false, and a failed load ends in null at once.
        for (int attempt = 0; attempt < 2 && !page; ++attempt) {
            {
                ScopedRecursiveLock docGuard(m_docLock);
                page = mu::loadPage(ctx, m_doc, pageNo - 1);
            }
            // This load itself may have set off the repair: try once more on the new table.
            if (!page && (!followRepair() || pageNo > PageCount()))
                return nullptr;
        }
        if (!page)
            return nullptr;
        // The slot is looked up only after loading, because followRepair may have resized m_pages
        // and left an earlier reference dangling.
        PageSlot &slot = m_pages[size_t(pageNo - 1)];
        slot.page = page;
        slot.links.clear();
        slot.linksFound = false;
        m_loadedOrder.push_back(pageNo);
        {
            // The loaded page knows its dictionary: its geometry needs no walk of the tree.
            ScopedRecursiveLock docGuard(m_docLock);
            pageGeometry(pageNo, reinterpret_cast<pdf_page *>(page)->obj);
        }
    }
    fz_page *page = m_pages[size_t(pageNo - 1)].page;
    if (!page)
        return nullptr;
    {
        ScopedRecursiveLock docGuard(m_docLock);
        fz_keep_page(ctx, page);
    }
    // Unloading may drop the slot's reference; the caller's keeps the page.
    touchPage(pageNo);
    return page;
}

// Null is accepted, so callers can pass on the result of getPage without checking it first.
void CPdfEngine::dropPage(fz_page *page)
{
    fz_context *ctx = MuContext::Get();
    if (!page || !ctx)
        return;
    // The last reference unlinks the page from the document's list of open pages.
    ScopedRecursiveLock docGuard(m_docLock);
    fz_drop_page(ctx, page);
}

// m_loadedOrder runs from the page used longest ago to the latest one. Using page 3 turns 3, 7, 5
// into 7, 5, 3, and pages over the budget are then unloaded from the front. The caller must hold
// m_pageLock.
void CPdfEngine::touchPage(int pageNo)
{
    auto it = std::find(m_loadedOrder.begin(), m_loadedOrder.end(), pageNo);
    if (it != m_loadedOrder.end() && it + 1 != m_loadedOrder.end())
        std::rotate(it, it + 1, m_loadedOrder.end());
    while (m_loadedOrder.size() > size_t(kLoadedPageBudget)) {
        PageSlot &victim = m_pages[size_t(m_loadedOrder.front() - 1)];
        m_loadedOrder.erase(m_loadedOrder.begin());
        // Link records are shared with the PdfLink objects handed out, which keep them.
        victim.links.clear();
        // The links went with the page, so the next loading has to search for them again.
        victim.linksFound = false;
        fz_page *page = victim.page;
        victim.page = nullptr;
        dropPage(page);
    }
}

// Empties every slot and sizes the table anew; a negative count gives an empty table. Pages in
// m_pinned keep their extra reference, so annotation records handed out earlier survive the reset.
void CPdfEngine::resetPageTable(int count)
{
    ScopedRecursiveLock pageGuard(m_pageLock);
    for (PageSlot &slot : m_pages) {
        slot.links.clear();
        dropPage(slot.page);
    }
    m_pages.clear();
    m_loadedOrder.clear();
    m_pages.resize(size_t(std::max(count, 0)));
    // A repaired document may hold other page dictionaries.
    ScopedRecursiveLock docGuard(m_docLock);
    m_geometry.clear();
    // Without a tree, the next call of pageGeometry builds tree and cache afresh.
    m_pageTree.reset();
}

// Answers true only when this call rebuilt the table. From then on, page numbers must be checked
// against PageCount again and references into m_pages are invalid.
bool CPdfEngine::followRepair()
{
    fz_context *ctx = MuContext::Get();
    ScopedRecursiveLock pageGuard(m_pageLock);
    int count = PageCount();
    {
        ScopedRecursiveLock docGuard(m_docLock);
        if (m_repairFollowed || !ctx || !m_doc || !pdf_was_repaired(ctx, m_doc))
            return false;
        // Marks the repair as handled, so later calls return early and do not throw away the pages
        // loaded since.
        m_repairFollowed = true;
        const int now = mu::countPages(ctx, m_doc);
        // As at loading: a page needs at least one object, so a larger count is still damage.
        if (now > 0 && now < pdf_xref_len(ctx, m_doc))
            count = now;
    }
    // Lists made before the repair stay correct drawings, but their pages are about to go.
    if (m_runCache)
        m_runCache->Clear();
    resetPageTable(count);
    return true;
}

// Adds one lasting reference per page, however often it is asked for. Unloading in touchPage then
// drops only the slot's reference, and the page with its annotation records stays alive. Callers
// hold m_pageLock, which guards the search and the insertion.
void CPdfEngine::pinPage(fz_page *page)
{
    if (std::find(m_pinned.begin(), m_pinned.end(), page) != m_pinned.end())
        return;
    ScopedRecursiveLock docGuard(m_docLock);
    m_pinned.push_back(fz_keep_page(MuContext::Get(), page));
}

int CPdfEngine::loadedPageCount()
{
    ScopedRecursiveLock pageGuard(m_pageLock);
    return int(m_loadedOrder.size());
}

// Loads the page into the table and keeps it there through the slot's reference; only the caller's
// reference is given back. The pointer is afterwards compared with null and not used.
bool CPdfEngine::LoadPage(int pageNo)
{
    fz_page *page = getPage(pageNo);
    dropPage(page);
    return page != nullptr;
}

// Only looks: the page is neither loaded nor moved in the unloading order.
bool CPdfEngine::IsPageLoaded(int pageNo)
{
    if (pageNo < 1 || pageNo > PageCount())
        return false;
    ScopedRecursiveLock pageGuard(m_pageLock);
    return m_pages[size_t(pageNo - 1)].page != nullptr;
}

void CPdfEngine::FreePage(int)
{
    RunGC();
}

// Loads the page if need be, which can push the longest unused page out of the table. The returned
// dictionary is borrowed.
pdf_obj *CPdfEngine::GetPageObject(int pageNo)
{
    // The page dictionary belongs to the document's object table, not to the loaded page, so
    // it outlives the page's unloading.
    fz_page *page = getPage(pageNo);
    pdf_obj *obj = page ? reinterpret_cast<pdf_page *>(page)->obj : nullptr;
    dropPage(page);
    return obj;
}

// --- geometry -------------------------------------------------------------------------------

bool CPdfEngine::renderBox(int pageNo, fz_page *page, fz_rect *out)
{
    // The cached box comes first. MuPDF's own page transform is asked only when the dictionary
    // gave no usable box, and its answer must also measure at least one point each way.
    if (pageBox(pageNo, out))
        return true;
    fz_context *ctx = MuContext::Get();
    fz_rect media = fz_empty_rect;
    fz_matrix ctm;
    bool transformed;
    {
        ScopedRecursiveLock docGuard(m_docLock);
        transformed = mu::pageTransform(ctx, page, &media, &ctm);
    }
    if (!transformed || media.x1 - media.x0 < 1 || media.y1 - media.y0 < 1)
        return false;
    *out = media;
    return true;
}

// The caller must hold m_docLock and finish with the returned pointer under it, since a later call
// may rebuild the vector it points into. A caller that already has the page dictionary passes it
// to spare the walk through the tree.
const CPdfEngine::PageGeometry *CPdfEngine::pageGeometry(int pageNo, pdf_obj *pageObj)
{
    fz_context *ctx = MuContext::Get();
    const int count = PageCount();
    if (pageNo < 1 || pageNo > count || !ctx || !m_doc)
        return nullptr;
    const bool repaired = pdf_was_repaired(ctx, m_doc) != 0;
    // Cached values count for one page count and one repair state. When either changes, all are
    // thrown away together with the tree.
    if (!m_pageTree || m_geometry.size() != size_t(count) || repaired != m_geometryRepaired) {
        m_geometry.assign(size_t(count), PageGeometry {});
        m_pageTree = std::make_unique<PdfPageTree>(m_doc, count);
        m_geometryRepaired = repaired;
    }
    PageGeometry &g = m_geometry[size_t(pageNo - 1)];
    if (!g.known) {
        // Where the walk cannot vouch for the tree, MuPDF's own lookup answers.
        pdf_obj *obj = pageObj ? pageObj : m_pageTree->pageObject(ctx, pageNo - 1);
        if (!obj)
            obj = mu::lookupPageObj(ctx, m_doc, pageNo - 1);
        g.boxValid = obj && readPageBox(ctx, obj, &g.box);
        // Stored as the file gives it, 0 when absent. buildPageTransform brings it into range, so
        // -90 or 450 are fine here.
        g.rotation = obj ? pdf_to_int(ctx, mu::inheritable(ctx, obj, PDF_NAME(Rotate))) : 0;
        // Set even when no dictionary or box was found, so a broken page is not looked up again on
        // each call.
        g.known = true;
    }
    return &g;
}

bool CPdfEngine::pageBox(int pageNo, fz_rect *out)
{
    ScopedRecursiveLock docGuard(m_docLock);
    const PageGeometry *g = pageGeometry(pageNo);
    if (!g || !g->boxValid)
        return false;
    *out = g->box;
    return true;
}

int CPdfEngine::PageRotation(int pageNo)
{
    ScopedRecursiveLock docGuard(m_docLock);
    const PageGeometry *g = pageGeometry(pageNo);
    return g ? g->rotation : 0;
}

DRect CPdfEngine::PageMediabox(int pageNo)
{
    fz_rect b;
    if (!pageBox(pageNo, &b))
        return {};
    // The crop is held as fractions of the page box, measured from its lower-left corner. A page
    // of 600 x 800 at the origin with the crop 0.1, 0.2, 0.8, 0.5 gives x 60, y 160, width 480,
    // height 400.
    const double w = b.x1 - b.x0, h = b.y1 - b.y0;
    return { b.x0 + m_crop[0] * w, b.y0 + m_crop[1] * h, m_crop[2] * w, m_crop[3] * h };
}

// Takes fractions of the page box, without checking their range. The cached geometry holds the
// uncropped box, so a new crop applies to the next query. renderPage does not use it: there the
// caller chooses the area through pageRect.
void CPdfEngine::SetCropRect(double x, double y, double width, double height)
{
    m_crop[0] = x;
    m_crop[1] = y;
    m_crop[2] = width;
    m_crop[3] = height;
}

DRect CPdfEngine::GetCropRect()
{
    return { m_crop[0], m_crop[1], m_crop[2], m_crop[3] };
}

fz_matrix CPdfEngine::viewTransform(int pageNo, int rotation, float zoom, bool cropped)
{
    fz_rect b;
    if (!pageBox(pageNo, &b))
        return fz_identity;
    // Moves the origin of the view to the corner of the cropped area, so that cropped coordinates
    // start at zero.
    if (cropped) {
        const double w = b.x1 - b.x0, h = b.y1 - b.y0;
        const double x0 = b.x0 + m_crop[0] * w, y0 = b.y0 + m_crop[1] * h;
        b = fz_make_rect(float(x0), float(y0), float(x0 + m_crop[2] * w), float(y0 + m_crop[3] * h));
    }
    // The page's own rotation is added to the one asked for: 90 on a page with 270 makes 360,
    // which is upright.
    return buildPageTransform(b, rotation + PageRotation(pageNo), zoom);
}

DPoint CPdfEngine::TransformPoint(int pageNo, double x, double y, int rotation, float zoom, bool inverse)
{
    fz_matrix m = viewTransform(pageNo, rotation, zoom, true);
    // Turns view coordinates back into page coordinates. A zero zoom can be inverted too, because
    // buildPageTransform answers the identity for it.
    if (inverse)
        m = fz_invert_matrix(m);
    const fz_point p = fz_transform_point(fz_make_point(float(x), float(y)), m);
    return { p.x, p.y };
}

DRect CPdfEngine::TransformRect(int pageNo, const DRect &rect, int rotation, float zoom, bool inverse)
{
    fz_matrix m = viewTransform(pageNo, rotation, zoom, true);
    if (inverse)
        m = fz_invert_matrix(m);
    // The result is the upright box around the turned corners, with a positive size despite the
    // flip. On an uncropped, unrotated 612 x 792 page at zoom 2, the rectangle 100, 700, 50, 20
    // becomes 200, 144, 100, 40.
    const fz_rect r = fz_transform_rect(
        fz_make_rect(float(rect.x), float(rect.y), float(rect.x + rect.width), float(rect.y + rect.height)),
        m);
    return { r.x0, r.y0, double(r.x1) - r.x0, double(r.y1) - r.y0 };
}

IRect CPdfEngine::PageContentBox(int pageNo, int target)
{
    fz_context *ctx = MuContext::Get();
    fz_page *page = getPage(pageNo);
    if (!page || !ctx) {
        dropPage(page);
        return {};
    }
    fz_rect bounds = fz_empty_rect;
    fz_rect pageBounds;
    fz_matrix pageCtm;
    bool transformed;
    {
        ScopedRecursiveLock docGuard(m_docLock);
        transformed
            = mu::boundPage(ctx, page, &pageBounds) && mu::pageTransform(ctx, page, nullptr, &pageCtm);
    }
    // Played from the page's display list, whose replay leaves out what lies wholly outside the
    // clip: drawing beside the page does not count, whether or not the list was cached before.
    fz_device *dev = transformed ? mu::newBBoxDevice(ctx, &bounds) : nullptr;
    const int code = dev ? playPage(pageNo, page, dev, target, fz_identity,
                         fz_rect_from_irect(fz_round_rect(pageBounds)), true)
                         : 1;
    dropPage(page);

    const DRect mb = PageMediabox(pageNo);
    const int mx0 = int(roundDown(float(mb.x))), my0 = int(roundDown(float(mb.y)));
    const int mx1 = int(roundUp(float(mb.x + mb.width))), my1 = int(roundUp(float(mb.y + mb.height)));
    const IRect whole { std::min(mx0, mx1), std::min(my0, my1), std::abs(mx1 - mx0), std::abs(my1 - my0) };
    // A page that failed to play or draws nothing answers the whole cropped box. This return also
    // keeps pageCtm from being used below when no transform could be read.
    if (code != 0 || fz_is_empty_rect(bounds))
        return whole;
    // The bounds were gathered in MuPDF's page space, and the inverse takes them back to page
    // coordinates, where they are cut to the cropped box.
    const fz_rect user = fz_transform_rect(bounds, fz_invert_matrix(pageCtm));
    const double x0 = std::max<double>(user.x0, whole.x), y0 = std::max<double>(user.y0, whole.y);
    const double x1 = std::min<double>(user.x1, whole.x + whole.width);
    const double y1 = std::min<double>(user.y1, whole.y + whole.height);
    // Content lying entirely outside the crop gives an empty box, unlike a blank page.
    if (x1 - x0 <= 0 || y1 - y0 <= 0)
        return {};
    return { int(x0), int(y0), int(x1 - x0), int(y1 - y0) };
}

// --- playing and rendering ------------------------------------------------------------------

int CPdfEngine::playPage(int pageNo, fz_page *page, fz_device *dev, int target, const fz_matrix &ctm,
    const fz_rect &clip, bool build)
{
    fz_context *ctx = MuContext::Get();
    // Zero means success; callers treat any other result as a failed page.
    if (!ctx || !dev)
        return 1;
    pdf_annot *annot = renderAnnot();
    // Cached lists serve only plain viewing. Print and export run the page afresh under their own
    // usage name, and a single annotation must not bring the rest of the page with it.
    if (target == 0 && !annot) {
        // When the cache has no list to give, control falls through to the direct run below. A
        // list that was given must be released after its replay, whatever the result.
        if (PdfRunCache::PageRun *run = m_runCache->Get(pageNo, page, build)) {
            int code;
            {
                ScopedRecursiveLock docGuard(m_docLock);
                code = mu::runDisplayList(ctx, run->list, dev, ctm, clip);
            }
            m_runCache->Release(run, false);
            return code;
        }
    }
    ScopedRecursiveLock docGuard(m_docLock);
    if (annot)
        return mu::runAnnotOnly(ctx, page, annot, dev, ctm, usageOf(target));
    return mu::runPage(ctx, page, dev, ctm, usageOf(target));
}

RenderedBitmap *CPdfEngine::RenderBitmap(RenderImageCallback *callback, int pageNo, int rotation, int smooth,
    void *userData, float zoom, const DRect *pageRect, int target)
{
    fz_page *page = getPage(pageNo);
    RenderedBitmap *result = page
        ? renderPage(page, callback, pageNo, rotation, smooth, userData, zoom, pageRect, target)
        : nullptr;
    dropPage(page);
    return result;
}

RenderedBitmap *CPdfEngine::renderPage(fz_page *page, RenderImageCallback *callback, int pageNo, int rotation,
    int smooth, void *userData, float zoom, const DRect *pageRect, int target)
{
    fz_context *ctx = MuContext::Get();
    fz_rect box;
    if (!ctx || !callback || !renderBox(pageNo, page, &box))
        return nullptr;
    // The area is in page coordinates; without a rectangle the whole page box is drawn.
    const fz_rect area = pageRect ? fz_make_rect(float(pageRect->x), float(pageRect->y),
                             float(pageRect->x + pageRect->width), float(pageRect->y + pageRect->height))
                                  : box;
    // Built from the whole box even when only a part is drawn, so the pixel positions of separate
    // parts fit together on one page grid.
    const fz_matrix view = buildPageTransform(box, rotation + PageRotation(pageNo), zoom);
    const fz_rect devArea = fz_transform_rect(area, view);
    fz_irect ibox;
    // Rounded outwards to cover partly touched pixels: a 612 x 792 page at zoom 1.1 measures 673.2
    // x 871.2 and gets 674 x 872 pixels.
    ibox.x0 = int(roundDown(devArea.x0));
    ibox.y0 = int(roundDown(devArea.y0));
    ibox.x1 = int(roundUp(devArea.x1));
    ibox.y1 = int(roundUp(devArea.y1));
    const int width = ibox.x1 - ibox.x0, height = ibox.y1 - ibox.y0;
    if (width <= 0 || height <= 0)
        return nullptr;

    // The requester may already have these pixels, in which case nothing is drawn. The bitmap
    // names the callback as the owner of the handle.
    if (void *handle
        = callback->ProvidePixels(pageNo, rotation, ibox.x0, ibox.y0, width, height, zoom, userData)) {
        auto *provided = new RenderedBitmap;
        provided->handle = handle;
        provided->width = width;
        provided->height = height;
        provided->owner = callback;
        return provided;
    }
    callback->ReleasePixels(nullptr);

    // Widened before multiplying, since 30000 x 30000 pixels at 4 bytes make 3,600,000,000 and
    // would overflow an int.
    const long long bytes = (long long)width * height * 4;
    const long long live = g_pixmapBytes.load();
    if (bytes > 0x7FFFFFFF || live + bytes > kPixmapSoftLimit) {
        fz_warn(ctx, "pixmap memory exceeds soft limit %dM + %dM > %dM", int(live >> 20), int(bytes >> 20),
            int(kPixmapSoftLimit >> 20));
        return nullptr;
    }
    // A lent buffer spares the requester the copy of every pixel that TakeRenderedPixels needs.
    unsigned char *lent = nullptr;
    void *lentHandle = callback->LendPixels(width, height, userData, &lent);
    if (lentHandle && !lent) { // defensive: a handle without memory cannot be drawn into
        callback->ReleasePixels(lentHandle);
        lentHandle = nullptr;
    }
    fz_pixmap *pix = mu::newPixmap(ctx, ibox, lentHandle ? lent : nullptr);
    if (!pix) {
        if (lentHandle)
            callback->ReleasePixels(lentHandle);
        return nullptr;
    }
    // Counted from here until the pixmap is dropped at the end. A return added in between would
    // have to take the bytes off again, or later renders would be refused.
    g_pixmapBytes += bytes;
    // A lone annotation starts on transparent pixels so it can be laid over a page; a full page
    // starts on white.
    if (renderAnnot())
        fz_clear_pixmap(ctx, pix);
    else
        fz_clear_pixmap_with_value(ctx, pix, 255);

    QElapsedTimer timer;
    timer.start();
    fz_matrix pageCtm;
    bool transformed;
    {
        ScopedRecursiveLock docGuard(m_docLock);
        transformed = mu::pageTransform(ctx, page, nullptr, &pageCtm);
    }
    // Playing the page applies MuPDF's own page transform first. Its inverse cancels that, leaving
    // just the view computed above.
    const fz_matrix ctm = fz_concat(fz_invert_matrix(pageCtm), view);
    fz_device *dev = transformed ? PdfDrawDevice::Create(ctx, pix, ibox, smooth) : nullptr;
    const int code = dev ? playPage(pageNo, page, dev, target, ctm, fz_rect_from_irect(ibox), true) : 1;
    const qint64 t1 = timer.elapsed();

    RenderedBitmap *result = nullptr;
    if (code == 0) {
        result = new RenderedBitmap;
        result->width = fz_pixmap_width(ctx, pix);
        result->height = fz_pixmap_height(ctx, pix);
        result->owner = callback;
        // A lent buffer already holds the drawing, so its handle is passed on as it is. Otherwise
        // the callback must take the samples now, before the pixmap is dropped below.
        result->handle = lentHandle ? lentHandle
                                    : callback->TakeRenderedPixels(
                                        fz_pixmap_samples(ctx, pix), result->width, result->height, userData);
    } else if (lentHandle) {
        callback->ReleasePixels(lentHandle);
    }
    const qint64 t2 = timer.elapsed();
    qCDebug(
        lcRender, "page %d rendered in %lld ms (%lld ms of it handing the pixels over)", pageNo, t2, t2 - t1);
    fz_drop_pixmap(ctx, pix);
    g_pixmapBytes -= bytes;
    return result;
}

// A page that is not loaded answers false, since nothing is loaded for this question.
bool CPdfEngine::IsImagePage(int pageNo)
{
    fz_page *page = getPage(pageNo, true);
    const bool image = page && isImagePage(pageNo, page);
    dropPage(page);
    return image;
}

bool CPdfEngine::isImagePage(int pageNo, fz_page *page)
{
    fz_context *ctx = MuContext::Get();
    if (!ctx)
        return false;
    {
        ScopedRecursiveLock docGuard(m_docLock);
        pdf_obj *contents = pdf_dict_get(ctx, reinterpret_cast<pdf_page *>(page)->obj, PDF_NAME(Contents));
        // A cheap test before the page is played: a page that only places one image needs very few
        // drawing commands, so more than 100 bytes of content streams rule it out. The lengths of
        // an array are added up.
        long long length = 0;
        if (pdf_is_array(ctx, contents)) {
            for (int i = 0; i < pdf_array_len(ctx, contents); ++i)
                length += pdf_dict_get_int(ctx, pdf_array_get(ctx, contents, i), PDF_NAME(Length));
        } else {
            length = pdf_dict_get_int(ctx, contents, PDF_NAME(Length));
        }
        if (length > 100)
            return false;
    }
    PdfRunCache::PageRun *run = m_runCache->Get(pageNo, page, true);
    if (!run)
        return false;
    int total = 0, images = 0;
    {
        ScopedRecursiveLock docGuard(m_docLock);
        fz_device *dev = mu::newCountingDevice(ctx, &total, &images);
        // Replayed without a clip, so objects outside the visible page count too. If no device
        // could be made, both counts stay 0 and the answer is false.
        if (dev)
            mu::runDisplayList(ctx, run->list, dev, fz_identity, fz_infinite_rect);
    }
    m_runCache->Release(run, false);
    return total == 1 && images == 1;
}

// --- text -----------------------------------------------------------------------------------

char16_t *CPdfEngine::ExtractPageText(int pageNo, const char16_t *lineSep, IRect **boxes, int target)
{
    // Cleared first, so the caller can free it whatever the outcome.
    if (boxes)
        *boxes = nullptr;
    if (pageNo < 1 || pageNo > PageCount())
        return nullptr;
    // A page not in the table is loaded for this call only.
    fz_page *page = getPage(pageNo, true);
    // Such a page never enters the table, and its only reference is the one dropped below. Both
    // ways of getting the page therefore end in the same dropPage.
    if (!page) {
        ScopedRecursiveLock docGuard(m_docLock);
        page = mu::loadPage(MuContext::Get(), m_doc, pageNo - 1);
    }
    char16_t *text = page ? extractText(pageNo, page, lineSep, boxes, target, false) : nullptr;
    dropPage(page);
    return text;
}

char16_t *CPdfEngine::extractText(
    int pageNo, fz_page *page, const char16_t *lineSep, IRect **boxes, int target, bool build)
{
    fz_context *ctx = MuContext::Get();
    if (!ctx)
        return nullptr;
    fz_matrix pageCtm;
    fz_stext_page *stext;
    {
        ScopedRecursiveLock docGuard(m_docLock);
        if (!mu::pageTransform(ctx, page, nullptr, &pageCtm))
            return nullptr;
        stext = mu::newStextPage(ctx);
    }
    fz_device *dev = stext ? mu::newStextDevice(ctx, stext) : nullptr;
    if (!dev || playPage(pageNo, page, dev, target, fz_identity, fz_infinite_rect, build) != 0) {
        ScopedRecursiveLock docGuard(m_docLock);
        fz_drop_stext_page(ctx, stext);
        return nullptr;
    }

    // Characters are collected in MuPDF's page space; boxes go back to page coordinates.
    const fz_matrix toUser = fz_invert_matrix(pageCtm);
    const size_t sepLen = lineSep ? std::char_traits<char16_t>::length(lineSep) : 0;
    // The first pass only measures. It must visit the same blocks, lines and characters as the
    // second, or the buffers would be too small. Lines of 5 and 3 characters with a one-unit
    // separator need 5 + 1 + 3 + 1 = 10 units.
    size_t count = 0;
    for (fz_stext_block *b = stext->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
            for (fz_stext_char *c = l->first_char; c; c = c->next)
                ++count;
            count += sepLen;
        }
    }
    // Zeroed memory supplies the terminator in the extra unit. Both buffers come from calloc and
    // pass to the caller, who releases them with std::free as findLinks does.
    auto *text = static_cast<char16_t *>(std::calloc(count + 1, sizeof(char16_t)));
    IRect *rects = boxes ? static_cast<IRect *>(std::calloc(count + 1, sizeof(IRect))) : nullptr;
    if (!text || (boxes && !rects)) {
        std::free(text);
        std::free(rects);
        ScopedRecursiveLock docGuard(m_docLock);
        fz_drop_stext_page(ctx, stext);
        return nullptr;
    }
    size_t pos = 0;
    for (fz_stext_block *b = stext->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line *l = b->u.t.first_line; l; l = l->next) {
            for (fz_stext_char *c = l->first_char; c; c = c->next) {
                const unsigned unit = unsigned(c->c) & 0xFFFF;
                // Control characters, zero among them, become spaces. The text cannot end early,
                // and a line break in it comes only from the separator.
                text[pos] = unit < 0x20 ? u' ' : char16_t(unit);
                if (rects)
                    rects[pos] = glyphBox(c->quad, toUser);
                ++pos;
            }
            // The separator follows the last line too. Its units keep empty boxes, so text and
            // boxes stay in step.
            for (size_t k = 0; k < sepLen; ++k)
                text[pos++] = lineSep[k];
        }
    }
    {
        ScopedRecursiveLock docGuard(m_docLock);
        fz_drop_stext_page(ctx, stext);
    }
    if (boxes)
        *boxes = rects;
    return text;
}

std::vector<int> CPdfEngine::runCachePages()
{
    return m_runCache->Pages();
}
