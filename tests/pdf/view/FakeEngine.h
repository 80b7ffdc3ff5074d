/*
 * Stands in for a PDF engine with pages that exist only as numbers, so view tests can predict each
 * coordinate and bitmap size. The crop fractions shape the page box, the page box and rotation
 * shape the matrix, and the point, rectangle and render calls all go through that matrix. A render
 * first passes the optional gate, then is counted, then turns the transformed area into a pixel
 * size and asks the callback for a handle. Tests set the plain fields first and read the atomic
 * counters while other threads work.
 */
#pragma once
// A PdfEngine with pages of chosen sizes, rotations and content boxes, the page geometry of the
// real engine (crop fractions, page transform) and a render that hands back counted fake bitmaps.
// Rendering can be held at a gate so tests can act while a tile is being made.
// Thread contract: geometry reads from any thread; configure before the engine is shared.

#include "pdf/PdfEngine.h"
#include "pdf/RenderImageCallback.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace vltest {

// Sizes and origin are those of the unrotated page; x0 and y0 are its lower-left corner.
struct FakePage
{
    double width = 612;
    double height = 792;
    int rotate = 0;
    IRect content { 0, 0, 0, 0 }; // zero: the whole page
    double x0 = 0;
    double y0 = 0;
};

// Holds renders until opened; tells when a render is waiting at it.
class RenderGate
{
public:
    void Close()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_open = false;
    }
    // Wakes all waiters, since several renders may be held at once.
    void Open()
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    // The render counts itself before it sleeps and then notifies, which is what wakes
    // WaitUntilSomeoneWaits. At an open gate the lock is held from the increment to the decrement,
    // so nobody sees the count rise.
    void Pass()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        ++m_waiting;
        m_cv.notify_all();
        m_cv.wait(l, [this] { return m_open; });
        --m_waiting;
    }
    // Blocks for as long as no render is held, so close the gate before asking for the render.
    void WaitUntilSomeoneWaits()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        m_cv.wait(l, [this] { return m_waiting > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = true;
    int m_waiting = 0;
};

class FakeEngine : public PdfEngine
{
public:
    explicit FakeEngine(std::vector<FakePage> pages)
        : m_pages(std::move(pages))
    {
    }
    // The caller receives a raw pointer and must pass it on to an owner or delete it.
    static FakeEngine *Uniform(int count, double w = 612, double h = 792)
    {
        return new FakeEngine(std::vector<FakePage>(size_t(count), FakePage { w, h }));
    }
    // Lets a test see when the engine dies; the flag it points to must outlive the engine.
    ~FakeEngine() override
    {
        if (destroyed)
            destroyed->store(true);
    }

    std::atomic<bool> *destroyed = nullptr;
    int preferredLayout = 0;
    bool imagePages = false;
    bool failRenders = false;
    RenderGate *gate = nullptr;
    std::atomic<int> renders { 0 };
    std::atomic<int> gcRuns { 0 };
    std::atomic<int> mediaboxReads { 0 };

    // --- geometry, as the real engine does it ----------------------------------------------
    bool valid(int p) const { return p >= 1 && p <= int(m_pages.size()); }
    int PageCount() const override { return int(m_pages.size()); }
    int PageRotation(int p) override { return valid(p) ? m_pages[size_t(p - 1)].rotate : 0; }
    // The crop is in fractions of the page: a 600 x 800 page with crop (0.1, 0.2, 0.5, 0.5) has
    // the box (60, 160, 300, 400). The counter also rises for calls from inside this class: one
    // for a transformed point, two for a rectangle.
    DRect PageMediabox(int p) override
    {
        ++mediaboxReads;
        if (!valid(p))
            return {};
        const FakePage &pg = m_pages[size_t(p - 1)];
        return { pg.x0 + m_crop.x * pg.width, pg.y0 + m_crop.y * pg.height, m_crop.width * pg.width,
            m_crop.height * pg.height };
    }
    IRect PageContentBox(int p, int) override
    {
        if (!valid(p))
            return {};
        const FakePage &pg = m_pages[size_t(p - 1)];
        // Only the width tells whether a content box was given. A given box is returned as it is,
        // while the fallback follows the crop and cuts fractions off.
        if (pg.content.width > 0)
            return pg.content;
        const DRect b = PageMediabox(p);
        return { int(b.x), int(b.y), int(b.width), int(b.height) };
    }

    struct Matrix
    {
        double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    };
    // Maps page space, y upwards, to pixels, y downwards, with the visible top-left corner at 0,
    // 0. For a 600 x 800 page at rotation 0 and zoom 0.5, a = 0.5, d = -0.5 and f = 400, so (0, 0)
    // goes to (0, 400) and (600, 800) to (300, 0).
    Matrix PageMatrix(int p, int rotation, float zoom)
    {
        const DRect box = PageMediabox(p);
        const double x0 = box.x, y0 = box.y, x1 = box.x + box.width, y1 = box.y + box.height;
        int r = (rotation + PageRotation(p)) % 360;
        // The remainder keeps the sign in C++: -90 stays -90 and becomes 270 here.
        if (r < 0)
            r += 360;
        // The corner that ends up at the top left after the turn is moved to the origin: (x0, y1)
        // at 0, (x0, y0) at 90, (x1, y0) at 180 and (x1, y1) at 270.
        double tx, ty;
        switch (r) {
        case 90:
            tx = -x0;
            ty = -y0;
            break;
        case 180:
            tx = -x1;
            ty = -y0;
            break;
        case 270:
            tx = -x1;
            ty = -y1;
            break;
        default:
            tx = -x0;
            ty = -y1;
            break;
        }
        const double cs = r == 0 ? 1 : r == 180 ? -1 : 0;
        const double sn = r == 90 ? 1 : r == 270 ? -1 : 0;
        // translate, then scale (zoom, -zoom), then rotate: row-vector products.
        Matrix m;
        m.a = zoom * cs;
        m.b = zoom * sn;
        m.c = -zoom * -sn;
        m.d = -zoom * cs;
        m.e = tx * m.a + ty * m.c;
        m.f = tx * m.b + ty * m.d;
        // A zero zoom would make the determinant zero; the identity keeps the inverse from
        // dividing by it.
        if (zoom == 0)
            return Matrix {};
        return m;
    }
    static DPoint Apply(const Matrix &m, double x, double y, bool inverse)
    {
        if (!inverse)
            return { x * m.a + y * m.c + m.e, x * m.b + y * m.d + m.f };
        // For each quarter turn this is -zoom * zoom, negative because the y axis is flipped.
        const double det = m.a * m.d - m.b * m.c;
        const double px = x - m.e, py = y - m.f;
        return { (px * m.d - py * m.c) / det, (py * m.a - px * m.b) / det };
    }
    DPoint TransformPoint(int p, double x, double y, int rotation, float zoom, bool inverse) override
    {
        if (!valid(p))
            return { x, y };
        return Apply(PageMatrix(p, rotation, zoom), x, y, inverse);
    }
    // Quarter turns keep the sides parallel to the axes, so two opposite corners are enough. The
    // flip and the turns can swap them, hence the minimum and the absolute size.
    DRect TransformRect(int p, const DRect &r, int rotation, float zoom, bool inverse) override
    {
        const DPoint a = TransformPoint(p, r.x, r.y, rotation, zoom, inverse);
        const DPoint b = TransformPoint(p, r.x + r.width, r.y + r.height, rotation, zoom, inverse);
        return { std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y) };
    }

    // --- rendering -------------------------------------------------------------------------
    RenderedBitmap *RenderBitmap(RenderImageCallback *callback, int p, int rotation, int, void *userData,
        float zoom, const DRect *pageRect, int) override
    {
        // The gate comes before the counter, so a held render is not in renders yet. Failing
        // renders and those of invalid pages are counted.
        if (gate)
            gate->Pass();
        ++renders;
        if (!valid(p) || failRenders)
            return nullptr;
        const DRect area = pageRect ? *pageRect : PageMediabox(p);
        const DRect d = TransformRect(p, area, rotation, zoom, false);
        // Rounds outwards to whole pixels, but forgives 0.001: a right edge at 306.00001 stays 306
        // instead of becoming 307.
        const int w = int(std::ceil(d.x + d.width - 0.001) - std::floor(d.x + 0.001));
        const int h = int(std::ceil(d.y + d.height - 0.001) - std::floor(d.y + 0.001));
        auto *bitmap = new RenderedBitmap;
        bitmap->width = w;
        bitmap->height = h;
        bitmap->owner = callback;
        // One white pixel is handed over whatever w and h say, so a callback used with this engine
        // must not read a full picture from it.
        const unsigned char pixel[4] = { 255, 255, 255, 255 };
        bitmap->handle = callback ? callback->TakeRenderedPixels(pixel, w, h, userData) : nullptr;
        return bitmap;
    }
    bool IsImagePage(int) override { return imagePages; }
    int PreferredLayout() override { return preferredLayout; }
    void RunGC() override { ++gcRuns; }
    void SetCropRect(double x, double y, double w, double h) override { m_crop = { x, y, w, h }; }
    DRect GetCropRect() override { return m_crop; }

    // --- not used by the view layer --------------------------------------------------------
    PdfEngine *Clone() override { return nullptr; }
    const char16_t *FileName() const override { return u"fake.pdf"; }
    unsigned char *GetFileData(size_t *) override { return nullptr; }
    char16_t *ExtractPageText(int, const char16_t *, IRect **boxes, int) override
    {
        if (boxes)
            *boxes = nullptr;
        return nullptr;
    }
    char16_t *GetProperty(const char *) override { return nullptr; }
    bool AllowsPrinting() override { return true; }
    bool AllowsCopying() override { return true; }
    bool LoadPage(int p) override { return valid(p); }
    bool IsPageLoaded(int p) override { return valid(p); }
    // Freed pages go into the same counter as RunGC, so gcRuns is the sum of both calls.
    void FreePage(int) override { ++gcRuns; }
    PageElementList GetPageElements(int) override { return {}; }
    PageElement *GetElementAtPos(int, double, double) override { return nullptr; }
    std::vector<pdf_annot *> GetPageAnnots(int) override { return {}; }
    pdf_obj *GetTrailer() override { return nullptr; }
    int PageNoFromDest(pdf_obj *) override { return 0; }
    pdf_obj *GetNamedDest(const char16_t *) override { return nullptr; }
    bool HasToc() override { return false; }
    PdfTocItem *GetToc() override { return nullptr; }
    void ReleaseTocData() override { }
    int ProcessStream(pdf_obj *, StreamProcessor *) override { return 0; }
    char *GetDecryptionKey() override { return nullptr; }
    void SetRenderAnnot(pdf_annot *) override { }
    PdfBuffer *LoadStream(int, int) override { return nullptr; }
    void DropBuffer(PdfBuffer *) override { }
    const unsigned char *BufferData(PdfBuffer *, size_t *length) override
    {
        if (length)
            *length = 0;
        return nullptr;
    }
    pdf_obj *GetPageObject(int) override { return nullptr; }
    bool Load(const char16_t *, PasswordUI *) override { return true; }

private:
    std::vector<FakePage> m_pages;
    // Fractions of the page, not points; the default is the whole page.
    DRect m_crop { 0, 0, 1, 1 };
};

} // namespace vltest
