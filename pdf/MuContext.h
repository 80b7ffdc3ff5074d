// MuContext: the process's MuPDF context and one clone of it per thread.
// MuPDF's error stack and scratch state are per context, so a context must never be used by two
// threads at once; cloning gives each thread its own while the object store, the glyph cache and
// the font context stay shared under the lock callbacks installed here.
// Thread contract: Get() may be called from any thread; the answer is valid on that thread only.
#pragma once

struct fz_context;

class MuContext
{
public:
    // This thread's context, made on first use and dropped when the thread ends; null when
    // MuPDF could not be initialised (out of memory).
    static fz_context *Get();
};
