// PdfDrawDevice: the device a render draws through into an RGBA pixmap.
// Thread contract: one render on one thread.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

class PdfDrawDevice
{
public:
    // A new device over pix clipped to clip (device pixels); null on failure. smooth selects
    // image interpolation. Closed and dropped by the play that consumes it.
    static fz_device *Create(fz_context *ctx, fz_pixmap *pix, const fz_irect &clip, int smooth);
};
