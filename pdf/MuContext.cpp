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
    // Made once and never dropped, so it outlives every document and every clone, whatever the
    // order in which threads end and statics are destroyed.
    static fz_context *const base = newBaseContext();
    return base;
}

// This thread's clone. A plain pointer has no destructor, so it stays readable for the thread's
// whole life: static destructors run on the main thread after its thread_local objects are gone,
// and an engine held by a static still needs a context to close its document then.
thread_local fz_context *t_clone = nullptr;
// Set once the thread's objects have been destroyed: a clone made after that is never released
// (the thread is ending; for the main thread, the process is).
thread_local bool t_cloneReleased = false;

// Drops the thread's clone when the thread ends; from then on the pointer reads null.
struct CloneRelease
{
    ~CloneRelease()
    {
        if (t_clone)
            fz_drop_context(t_clone);
        t_clone = nullptr;
        t_cloneReleased = true;
    }
};

} // namespace

fz_context *MuContext::Get()
{
    if (t_clone)
        return t_clone;
    fz_context *base = baseContext();
    if (!base)
        return nullptr;
    t_clone = fz_clone_context(base);
    if (!t_cloneReleased) {
        // Constructed on the first call of this thread only; its destructor releases the clone.
        thread_local CloneRelease release;
        (void)release;
    }
    return t_clone;
}
