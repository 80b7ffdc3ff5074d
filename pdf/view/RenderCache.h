#pragma once
// RenderCache: the 64 most recent rendered tiles of all open documents, oldest first.
// Eviction prefers the oldest tile of an off-screen page of the same document.
// Thread contract: any thread; every operation takes the cache lock. Entries handed out by Lookup
// stay valid (even after removal from the cache) until Release.
// Invariant: a display model with entries here is alive; DisplayModel's destruction removes them
// (RemoveDocument) before its page infos go.

#include "pdf/view/CachedBitmap.h"

#include <mutex>
#include <vector>

class RenderCache
{
public:
    static constexpr int kCapacity = 64;

    RenderCache() = default;
    ~RenderCache();
    RenderCache(const RenderCache &) = delete;
    RenderCache &operator=(const RenderCache &) = delete;

    // Exact match of document, page, rotation, zoom and tile; else, as a stand-in, the same page
    // and tile at any zoom at the document's current rotation. The entry's useCount is raised.
    CachedBitmap *Lookup(DisplayModel *model, int page, int rotation, const TileId &tile, float zoom);
    // True when an exact match with smooth >= `smooth` is cached.
    bool HasExact(DisplayModel *model, int page, int rotation, const TileId &tile, float zoom, int smooth);
    void Release(CachedBitmap *entry);

    // Takes ownership of `bitmap` (may be null). Replaces the same tile at any zoom and rotation,
    // evicts when full, then ages the document engine's object store.
    void Add(const PageRenderRequest &request, RenderedBitmap *bitmap);
    // Drops entries of pages no longer near visible in their documents.
    void DropNotNearVisible();
    void RemoveDocument(DisplayModel *model);

    int Count() const;
    // Copies of the entries' addresses, oldest first (for tests and diagnostics).
    std::vector<CachedBitmap> Snapshot() const;

private:
    void RemoveAt(size_t index); // lock held
    static void Unref(CachedBitmap *entry); // lock held

    mutable std::recursive_mutex m_lock;
    std::vector<CachedBitmap *> m_entries; // oldest first, at most kCapacity
};
