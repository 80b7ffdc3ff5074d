// Process-wide MuPDF base context and the per-thread clones made from it.
#include "platform/pdfkit/MuContext.h"

#include <mupdf/fitz.h>

#include <mutex>

namespace pdfkit {
namespace {

// One mutex per MuPDF lock slot; MuPDF takes them in a fixed order, so plain mutexes suffice.
std::mutex g_muLocks[FZ_LOCK_MAX];

void lockSlot(void *, int lock)
{
    g_muLocks[lock].lock();
}
void unlockSlot(void *, int lock)
{
    g_muLocks[lock].unlock();
}

// Made once and never dropped: clones of it live in thread-local storage until their threads
// end, which may be after static destruction has begun.
fz_context *baseContext()
{
    static fz_context *base = [] {
        static fz_locks_context locks = { nullptr, lockSlot, unlockSlot };
        fz_context *ctx = fz_new_context(nullptr, &locks, FZ_STORE_DEFAULT);
        // Damaged and foreign files are expected input; their complaints are not the user's.
        if (ctx) {
            fz_set_warning_callback(
                ctx, [](void *, const char *) {}, nullptr);
            fz_set_error_callback(
                ctx, [](void *, const char *) {}, nullptr);
        }
        return ctx;
    }();
    return base;
}

struct ThreadClone
{
    fz_context *ctx = nullptr;
    ~ThreadClone()
    {
        if (ctx)
            fz_drop_context(ctx);
    }
};

} // namespace

fz_context *MuContext::current()
{
    thread_local ThreadClone clone;
    if (!clone.ctx) {
        fz_context *base = baseContext();
        if (base)
            clone.ctx = fz_clone_context(base);
    }
    return clone.ctx;
}

} // namespace pdfkit
