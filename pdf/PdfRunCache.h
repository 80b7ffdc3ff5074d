// PdfRunCache: the display lists of the three most recently used pages of one engine, so that
// tiles and repeated renders replay a list instead of interpreting the page again.
// Slots are ordered least recently used first and fill from the first; an entry holds one
// reference for the cache and one per user, so an entry evicted while in use is freed at its
// user's release. Slots and counts change only under the engine's page lock; lists are built,
// replayed and freed only under its document lock (page lock first).
#pragma once

#include <vector>

struct fz_page;
struct fz_display_list;
class CPdfEngine;

class PdfRunCache
{
public:
    struct PageRun
    {
        int pageNo = 0;
        // The page the list was played from; not kept, so it may be unloaded meanwhile: only
        // for identification, never to be dereferenced. The list needs no page to replay.
        fz_page *page = nullptr;
        fz_display_list *list = nullptr;
        int refs = 0;
    };

    explicit PdfRunCache(CPdfEngine *engine)
        : m_engine(engine)
    {
    }
    ~PdfRunCache();

    // The page's run with one reference for the caller, or null when it is not cached and
    // build is not set (or the page cannot be interpreted).
    PageRun *Get(int pageNo, fz_page *page, bool build);
    void Release(PageRun *run, bool evict);
    // Evicts every entry.
    void Clear();
    // The cached pages, least recently used first.
    std::vector<int> Pages();

private:
    static constexpr int kSlots = 3;
    void removeFromSlots(PageRun *run);

    CPdfEngine *m_engine;
    PageRun *m_slots[kSlots] = { nullptr, nullptr, nullptr };
};
