/*
 * Turns requests for page tiles into cached bitmaps. A request is merged into a waiting one or
 * added to a short queue, and each addition releases a semaphore that wakes the render thread.
 * ServeOne moves the newest request into m_current under the queue lock, renders it unlocked, then
 * caches or deletes the bitmap depending on the aborted flag. That flag is how other threads reach
 * a render already under way, and m_hasCurrent tells DropDocument how long the model is still in
 * use.
 */
#include "pdf/view/PdfRenderContext.h"

#include "pdf/BaseEngine.h"
#include "pdf/RenderImageCallback.h"
#include "pdf/view/DisplayModel.h"
#include "pdf/view/DisplayModelCallback.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// In C++ the remainder keeps the sign of the dividend, so -90 stays -90 and becomes 270 here,
// while 450 becomes 90. Requests and cache entries are compared by plain equality, which needs a
// single form per angle.
int normalisedRotation(int degrees)
{
    const int r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

uint32_t tickCountMs()
{
    using namespace std::chrono;
    // Cut to 32 bits, so the value wraps after about 49.7 days. The steady clock is not affected
    // by changes to the system time.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Whole device pixels around a device rectangle, with the engine's 0.001 tolerance.
DRect roundOut(const DRect &r)
{
    // The tolerance absorbs rounding noise: edges at 9.9995 and 20.0005 give 10 to 20, ten pixels
    // wide, where plain floor and ceil would give 9 to 21.
    const double x0 = std::floor(r.x + 0.001);
    const double y0 = std::floor(r.y + 0.001);
    const double x1 = std::ceil(r.x + r.width - 0.001);
    const double y1 = std::ceil(r.y + r.height - 0.001);
    return { x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0) };
}

} // namespace

PdfRenderContext::PdfRenderContext(Mode mode)
{
    m_queue.reserve(kQueueMax);
    if (mode == Mode::Threaded) {
        // Set before the thread starts, because ThreadLoop tests it first and would otherwise
        // return at once.
        m_running = true;
        m_thread = std::thread([this] { ThreadLoop(); });
    }
}

PdfRenderContext::~PdfRenderContext()
{
    if (m_thread.joinable()) {
        // The flag is cleared before the semaphore is released, so a thread woken from acquire
        // sees that it must stop. A render in progress is finished first; waiting requests are not
        // served. In Manual mode there is no thread to join.
        m_running = false;
        m_wakeUp.release();
        m_thread.join();
    }
}

void PdfRenderContext::SetServedHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_servedHook = std::move(hook);
}

void PdfRenderContext::SetPriorityPage(int page)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    m_priorityPage = page;
}

int PdfRenderContext::PriorityPage() const
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_priorityPage;
}

std::vector<PageRenderRequest> PdfRenderContext::WaitingRequests() const
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    return m_queue;
}

bool PdfRenderContext::Idle() const
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    // ServeOne moves a request from the queue to current under a single lock, so there is no
    // moment at which a request in transit makes this true.
    return m_queue.empty() && !m_hasCurrent;
}

DRect PdfRenderContext::TileRect(BaseEngine *engine, int page, int rotation, float zoom, const TileId &tile)
{
    DRect r = engine->PageMediabox(page);
    // Level n cuts the page into 2^n by 2^n tiles, and level 0 is the whole page. Rows count from
    // the top while y grows upwards, hence the reversal: on a page 800 high at level 1, row 0
    // starts at y = 400 and row 1 at 0, each plus the page's origin.
    if (tile.level >= 1) {
        const double k = std::ldexp(1.0, tile.level);
        r.width /= k;
        r.height /= k;
        r.x += tile.column * r.width;
        r.y += (k - 1 - tile.row) * r.height;
    }
    const DRect device = roundOut(engine->TransformRect(page, r, rotation, zoom, false));
    return engine->TransformRect(page, device, rotation, zoom, true);
}

bool PdfRenderContext::TileOffScreen(const PageRenderRequest &q) const
{
    DisplayModel *model = q.displayModel;
    // A page without a place on screen has no visible tiles, so its waiting request counts as
    // stale.
    const PageInfo *info = model->PlacedInfoOf(q.page);
    if (!info)
        return true;
    const DRect pageRect = TileRect(model->engine, q.page, q.rotation, q.zoom, q.tile);
    const DRect d = roundOut(model->engine->TransformRect(q.page, pageRect, q.rotation, q.zoom, false));
    const int x = int(d.x) + info->pageOnScreen.x;
    const int y = int(d.y) + info->pageOnScreen.y;
    const int w = int(d.width);
    const int h = int(d.height);
    // The tile is widened by a quarter of its size on each side before it is cut to the viewport.
    // A tile 400 wide at x = -450 spans -550 to 50 and is kept; at x = -500 it ends at 0 and is
    // off screen.
    int left = x - int(w * 0.25);
    int right = left + int(w * 1.5);
    int top = y - int(h * 0.25);
    int bottom = top + int(h * 1.5);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, model->viewport.width);
    bottom = std::min(bottom, model->viewport.height);
    return right <= left || bottom <= top;
}

void PdfRenderContext::RemoveWaitingOf(DisplayModel *model)
{
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                      [model](const PageRenderRequest &q) { return q.displayModel == model; }),
        m_queue.end());
}

void PdfRenderContext::MoveToNewest(size_t index)
{
    // Copied out first, since erase shifts the later requests down over this slot. The others keep
    // their order.
    const PageRenderRequest moved = m_queue[index];
    m_queue.erase(m_queue.begin() + long(index));
    m_queue.push_back(moved);
}

void PdfRenderContext::Enqueue(
    DisplayModel *model, int page, int rotation, const TileId &tile, int smooth, float zoom)
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    EnqueueLocked(model, page, rotation, tile, smooth, zoom);
}

void PdfRenderContext::EnqueueLocked(
    DisplayModel *model, int page, int rotation, const TileId &tile, int smooth, float zoom)
{
    if (!model || model->closing || !model->ValidPage(page))
        return;
    rotation = normalisedRotation(rotation);

    if (m_hasCurrent && m_current.displayModel == model && m_current.page == page && m_current.tile == tile) {
        if (m_current.zoom == zoom && m_current.rotation == rotation)
            return; // already being made
        // This does not interrupt the render. ServeOne reads the flag afterwards and deletes the
        // bitmap, while the new zoom or rotation goes on to be queued below.
        m_current.aborted = true;
    }

    // Stale requests of this page: another tile level, or a tile that is off screen.
    for (size_t i = m_queue.size(); i-- > 0;) {
        const PageRenderRequest &q = m_queue[i];
        if (q.displayModel != model || q.page != page)
            continue;
        // The loop runs from the end, so erasing an element never moves one that is still to be
        // examined.
        if (q.tile.level != tile.level || TileOffScreen(q))
            m_queue.erase(m_queue.begin() + long(i));
    }

    for (size_t i = 0; i < m_queue.size(); ++i) {
        PageRenderRequest &q = m_queue[i];
        if (q.displayModel != model || q.page != page || !(q.tile == tile))
            continue;
        // The waiting request is updated in place, so a tile waits only once and just its latest
        // zoom and rotation get rendered. No semaphore release is needed because the queue does
        // not grow.
        q.zoom = zoom;
        q.rotation = rotation;
        if (page == m_priorityPage) {
            q.smooth = std::min(q.smooth, smooth);
            MoveToNewest(i);
        } else {
            q.smooth = std::max(q.smooth, smooth);
        }
        return;
    }

    // Asks the cache while the queue lock is held, which is the permitted lock order.
    if (m_cache.HasExact(model, page, rotation, tile, zoom, smooth))
        return;

    if (m_queue.size() >= size_t(kQueueMax))
        m_queue.erase(m_queue.begin());
    PageRenderRequest request;
    request.displayModel = model;
    request.page = page;
    request.rotation = rotation;
    request.zoom = zoom;
    request.tile = tile;
    request.aborted = false;
    request.queuedAt = tickCountMs();
    request.smooth = smooth;
    m_queue.push_back(request);

    if (page != m_priorityPage) {
        // The bound leaves out the request just added. With the priority page 3, pages 3 and 1
        // waiting and page 5 added, the order becomes 1, 5, 3, so page 3 is served next.
        for (size_t i = 0; i + 1 < m_queue.size(); ++i) {
            if (m_queue[i].page == m_priorityPage) {
                MoveToNewest(i);
                break;
            }
        }
    }
    // A request pushed out of a full queue leaves its count behind; the surplus only causes an
    // empty turn in ThreadLoop.
    m_wakeUp.release();
}

int PdfRenderContext::AutomaticTileLevel(DisplayModel *model, int page)
{
    BaseEngine *engine = model->engine;
    const DRect device
        = engine->TransformRect(page, engine->PageMediabox(page), model->rotation, model->zoomReal, false);
    // f tells how many times the page exceeds one tile in its worse direction. A page of 3076 x
    // 4100 pixels gives 4 and so level 2; when f is halved it gives 2 and level 1. Up to 1.5 the
    // page stays in one piece, stretching the tile size rather than splitting it.
    double f = std::max(device.width / (kMaxTileWidth + 1), device.height / (kMaxTileHeight + 1));
    const bool percentageZoom = model->zoomVirtual != -1.0f && model->zoomVirtual != -2.0f;
    const bool largerThanView
        = device.width > model->viewport.width && device.height >= model->viewport.height;
    if (!(percentageZoom && largerThanView && !engine->IsImagePage(page)))
        f /= 2;
    return f <= 1.5 ? 0 : int(std::ceil(std::log2(f)));
}

void PdfRenderContext::RequestPage(DisplayModel *model, int page)
{
    if (!model || model->closing || !model->ValidPage(page))
        return;
    const int level = AutomaticTileLevel(model, page);
    const float zoom = model->PageZoom(page);
    std::lock_guard<std::mutex> guard(m_queueLock);
    EnqueueLocked(model, page, model->rotation, TileId { uint16_t(level), 0, 0 }, 0, zoom);
    // Asked for only if there is room, so this second tile never pushes out an older request.
    if (level == 1 && m_queue.size() < size_t(kQueueMax))
        EnqueueLocked(model, page, model->rotation, TileId { 1, 1, 0 }, 0, zoom);
}

CachedBitmap *PdfRenderContext::LookupTile(
    DisplayModel *model, int page, int rotation, const TileId &tile, float zoom)
{
    if (!model || !model->ValidPage(page))
        return nullptr;
    // The angle is normalised just as in EnqueueLocked; otherwise a lookup with -90 would miss a
    // tile stored under 270.
    return m_cache.Lookup(model, page, normalisedRotation(rotation), tile, zoom);
}

void PdfRenderContext::ReleaseEntry(CachedBitmap *entry)
{
    m_cache.Release(entry);
}

void PdfRenderContext::DropDocument(DisplayModel *model)
{
    {
        std::unique_lock<std::mutex> lock(m_queueLock);
        RemoveWaitingOf(model);
        // wait_for gives up the queue lock while it sleeps, so new requests for the model can
        // arrive meanwhile; the second removal below clears them.
        while (m_hasCurrent && m_current.displayModel == model) {
            m_current.aborted = true;
            m_currentDone.wait_for(lock, std::chrono::milliseconds(50));
        }
        RemoveWaitingOf(model);
    }
    // Must come after the wait: ServeOne adds its bitmap before it clears m_hasCurrent, so a tile
    // finished at the last moment is already in the cache and is dropped here.
    m_cache.RemoveDocument(model);
}

bool PdfRenderContext::ServeOne()
{
    PageRenderRequest request;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        if (m_queue.empty())
            return false;
        // The local copy is read without the lock; m_current is the shared one, whose aborted flag
        // other threads may set during the render.
        request = m_queue.back();
        m_queue.pop_back();
        m_current = request;
        m_hasCurrent = true;
    }

    // The model stays alive while it is current (DropDocument waits), so it may be used unlocked.
    DisplayModel *model = request.displayModel;
    // The page may have scrolled away since it was queued. The request is then used up without
    // rendering, and the turn still counts as served.
    if (model->IsPageNearVisible(request.page) && !model->closing) {
        const DRect rect
            = TileRect(model->engine, request.page, request.rotation, request.zoom, request.tile);
        RenderedBitmap *bitmap = model->engine->RenderBitmap(model->renderCallback, request.page,
            request.rotation, request.smooth, nullptr, request.zoom, &rect, 0);
        bool aborted;
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            aborted = m_current.aborted;
        }
        if (aborted) {
            delete bitmap; // gives the handle back; the newer request renders the tile again
        } else {
            m_cache.Add(request, bitmap);
            m_cache.DropNotNearVisible();
            if (model->callback)
                model->callback->Repaint();
        }
    }

    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(m_queueLock);
        // Comes after the last use of model, since DropDocument may return as soon as this is
        // false. The hook is copied here and called after unlocking, so it can call methods that
        // take the queue lock.
        m_hasCurrent = false;
        hook = m_servedHook;
    }
    m_currentDone.notify_all();
    if (hook)
        hook();
    return true;
}

void PdfRenderContext::ThreadLoop()
{
    while (m_running) {
        // Serves until the queue is empty and only then waits. Counts from requests already served
        // make acquire return at once, so three of them cost three empty turns before the thread
        // sleeps.
        if (ServeOne())
            continue;
        m_wakeUp.acquire();
    }
}
