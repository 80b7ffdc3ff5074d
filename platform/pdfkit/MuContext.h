#pragma once
// The MuPDF context of the calling thread. One base context exists per process (with the
// locking MuPDF needs to share its store and glyph cache); every thread that touches MuPDF through
// this folder works on its own clone, made at first use and dropped when the thread ends.
// Thread contract: current() may be called from any thread; the pointer it returns must not be
// handed to another thread.
// MuPDF headers stay out of this header: callers outside platform/pdfkit see only the name.

struct fz_context;

namespace pdfkit {

class MuContext
{
public:
    // The calling thread's clone; null only when MuPDF could not make its base context.
    static fz_context *current();

private:
    MuContext() = delete;
};

} // namespace pdfkit
