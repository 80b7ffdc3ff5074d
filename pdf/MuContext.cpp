#include "pdf/MuContext.h"

#include "pdf/PdfFontLoader.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// One mutex per MuPDF lock slot; MuPDF takes them in a fixed order, so plain mutexes suffice.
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

// Damaged and foreign files are expected input, so MuPDF's warnings and errors are not the
// user's business; MULOG (the engine's MuPDF log switch) sends them to stderr for debugging.
void quiet(void *, const char *) { }

void toStderr(void *, const char *message)
{
    std::fprintf(stderr, "mupdf: %s\n", message);
}

fz_context *newBaseContext()
{
    fz_context *ctx = fz_new_context(nullptr, &g_locks, FZ_STORE_DEFAULT);
    if (!ctx)
        return nullptr;
    const bool log = std::getenv("MULOG") != nullptr;
    fz_set_warning_callback(ctx, log ? toStderr : quiet, nullptr);
    fz_set_error_callback(ctx, log ? toStderr : quiet, nullptr);
    fz_register_document_handlers(ctx);
    PdfFontLoader::Install(ctx);
    return ctx;
}

fz_context *baseContext()
{
    // Made once and never dropped: clones of it live in thread-local storage until their threads
    // end, which may be after static destruction has begun.
    static fz_context *const base = newBaseContext();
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
