#pragma once
// PdfRenderContext: renders page tiles of every open PDF on one background thread and keeps the
// results in a RenderCache shared by all documents. One context serves the whole process.
//
// Queue: at most 8 waiting requests, oldest first; the newest is served first and the priority
// page jumps the queue. A request moves waiting -> current -> done; the current one is aborted by
// a request for the same tile at another zoom or rotation, or by dropping its document.
//
// Thread contract: requests, lookups and drops come from any thread (the reader's main thread in
// practice); the render thread renders with no lock held. The queue lock may be taken before the
// cache lock, never the other way round.
// Invariant: while a request of a display model is current, DropDocument for that model waits, so
// the render thread never touches a destroyed model. Never drop a document from inside a callback
// that the render thread is running (it would wait for itself).

#include "pdf/PdfGeometry.h"
#include "pdf/view/PageRenderRequest.h"
#include "pdf/view/RenderCache.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

class BaseEngine;

class PdfRenderContext
{
public:
    static constexpr int kQueueMax = 8;
    static constexpr int kMaxTileWidth = 768;
    static constexpr int kMaxTileHeight = 1024;

    enum class Mode {
        Threaded, // the render thread serves the queue
        Manual, // nothing runs until ServeOne() is called (tests drive the loop step by step)
    };

    explicit PdfRenderContext(Mode mode = Mode::Threaded);
    // Stops and joins the render thread. The process's own context is never destroyed.
    ~PdfRenderContext();
    PdfRenderContext(const PdfRenderContext &) = delete;
    PdfRenderContext &operator=(const PdfRenderContext &) = delete;

    // A tile asked for by a page view (smooth 1) or by an automatic request (smooth 0).
    void Enqueue(DisplayModel *model, int page, int rotation, const TileId &tile, int smooth, float zoom);
    // A page asked for by the display model when it scrolls: the whole page at a tile level that
    // keeps tiles near 768 x 1024 pixels.
    void RequestPage(DisplayModel *model, int page);
    // The tile level RequestPage uses for a page at the model's current zoom and rotation.
    static int AutomaticTileLevel(DisplayModel *model, int page);

    CachedBitmap *LookupTile(DisplayModel *model, int page, int rotation, const TileId &tile, float zoom);
    void ReleaseEntry(CachedBitmap *entry);

    // Forgets the model's waiting requests, waits (in 50 ms steps) while one of its tiles renders,
    // then drops its cached bitmaps.
    void DropDocument(DisplayModel *model);
    void SetPriorityPage(int page);
    int PriorityPage() const;

    // One turn of the render loop without waiting: takes the newest request and renders it.
    // False when nothing was waiting.
    bool ServeOne();

    // The tile's rectangle in page coordinates, widened to whole device pixels at zoom and rotation.
    static DRect TileRect(BaseEngine *engine, int page, int rotation, float zoom, const TileId &tile);

    // Copies of the waiting requests, oldest first (tests and diagnostics).
    std::vector<PageRenderRequest> WaitingRequests() const;
    // Nothing waiting and nothing being rendered.
    bool Idle() const;
    RenderCache &Cache() { return m_cache; }

    // Called on the render thread after each turn of its loop (tests wait on it); may be empty.
    void SetServedHook(std::function<void()> hook);

private:
    void ThreadLoop();
    bool TileOffScreen(const PageRenderRequest &request) const; // queue lock held
    void RemoveWaitingOf(DisplayModel *model); // queue lock held
    void MoveToNewest(size_t index); // queue lock held
    void EnqueueLocked(
        DisplayModel *model, int page, int rotation, const TileId &tile, int smooth, float zoom);

    RenderCache m_cache;

    mutable std::mutex m_queueLock; // guards everything below up to m_priorityPage
    std::condition_variable m_currentDone;
    std::vector<PageRenderRequest> m_queue; // oldest first
    PageRenderRequest m_current;
    bool m_hasCurrent = false;
    int m_priorityPage = 1;
    std::function<void()> m_servedHook;

    std::counting_semaphore<1 << 20> m_wakeUp { 0 }; // counts queued requests
    std::atomic<bool> m_running { false };
    std::thread m_thread;
};
