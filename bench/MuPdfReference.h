#pragma once
// The plain MuPDF context the benchmarks time our engine against. It gets lock callbacks like the
// engine's, as every MuPDF context whose objects are shared between threads must, and the document
// handlers; made once per program and never freed.
#include <mupdf/fitz.h>

#include <mutex>

namespace benchref {

inline fz_context *referenceContext()
{
    static std::mutex locks[FZ_LOCK_MAX];
    static fz_locks_context lockContext = { nullptr, [](void *, int lock) { locks[lock].lock(); },
        [](void *, int lock) { locks[lock].unlock(); } };
    static fz_context *ctx = [] {
        fz_context *c = fz_new_context(nullptr, &lockContext, FZ_STORE_DEFAULT);
        fz_register_document_handlers(c);
        return c;
    }();
    return ctx;
}

} // namespace benchref
