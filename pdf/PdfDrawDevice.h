// PdfDrawDevice: the device a render draws through into an RGBA pixmap.
//
// MuPDF's draw device does the drawing, except that path fills, images and image masks that
// land directly in the render pixmap are painted by Qt's raster painter (standing in for Core
// Graphics) for its anti-aliasing and image interpolation. MuPDF 1.21 does not expose the draw
// device's clip and group stack, so while any clip, soft mask, transparency group or tile is open
// the current destination may be one of its private buffers: then every operation stays with
// MuPDF. Strokes, text, shadings, clips (also rectangular ones), groups, masks and tiles are
// always MuPDF's.
// Thread contract: one render on one thread.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

class PdfDrawDevice
{
public:
    // A new device over pix (RGB with alpha) clipped to clip (device pixels); null on failure.
    // smooth selects image interpolation. Closed and dropped by the play that consumes it.
    static fz_device *Create(fz_context *ctx, fz_pixmap *pix, const fz_irect &clip, int smooth);

    // How many operations the raster painter has drawn in this process (tests check which side
    // drew what).
    static long long QtPaintCount();
};
