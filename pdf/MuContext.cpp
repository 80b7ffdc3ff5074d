#include "pdf/MuContext.h"

#include "pdf/PdfFontLoader.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <mutex>

namespace {

std::mutex g_muLocks[FZ_LOCK_MAX];

void lockMu(void *, int lock)
{
    g_muLocks[lock].lock();
}

void unlockMu(void *, int lock)
{
    g_muLocks[lock].unlock();
}

fz_locks_context g_locks = { nullptr, lockMu, unlockMu };

fz_context *baseContext()
{
    // Made once and kept for the life of the process: clones of it may live on any thread.
    static fz_context *base = [] {
        fz_context *ctx = fz_new_context(nullptr, &g_locks, FZ_STORE_DEFAULT);
        if (ctx) {
            fz_register_document_handlers(ctx);
            PdfFontLoader::Install(ctx);
        }
        return ctx;
    }();
    return base;
}

struct ThreadContext
{
    fz_context *ctx = nullptr;
    ~ThreadContext()
    {
        if (ctx)
            fz_drop_context(ctx);
    }
};

} // namespace

fz_context *MuContext::Get()
{
    thread_local ThreadContext local;
    if (!local.ctx) {
        fz_context *base = baseContext();
        if (base)
            local.ctx = fz_clone_context(base);
    }
    return local.ctx;
}
