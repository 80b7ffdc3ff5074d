// MuContext: the process's one MuPDF base context and one clone of it per thread, for the engine
// (pdf/) and the platform documents (platform/pdfkit) alike.
// The base holds what MuPDF shares between clones: one object store with one budget, one lock
// table, the glyph cache, the font context with the font loader hook, and the warning policy. All
// of it is set up once, before the first clone is made, and never changed afterwards.
// MuPDF's error stack and scratch state are per context, so a context must never be used by two
// threads at once; each thread works on its own clone, made at first use and dropped when the
// thread ends.
// Thread contract: Get() may be called from any thread; the answer is valid on that thread only.
#pragma once

struct fz_context;

class MuContext
{
public:
    // This thread's context; null when MuPDF could not be initialised (out of memory).
    static fz_context *Get();
};
