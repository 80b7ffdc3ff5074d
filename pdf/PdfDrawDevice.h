// PdfDrawDevice: the device a render draws through into an RGBA pixmap.
//
// MuPDF's draw device does the drawing, except that path fills, images and image masks that
// land directly in the render pixmap are painted by Qt's raster painter (standing in for Core
// Graphics) for its anti-aliasing and image interpolation. MuPDF 1.21 does not expose the draw
// device's clip and group stack, so while a clip that MuPDF draws through a mask (any clip but a
// rectangular path), a soft mask, a transparency group or a tile is open the current destination
// may be one of its private buffers: then every operation stays with MuPDF. A path clip that
// MuPDF treats as a plain rectangle keeps the destination, so it only narrows the painter's clip
// and the painter goes on drawing under it. Strokes, text, shadings, groups, masks and tiles are
// always MuPDF's; every clip is also given to MuPDF for what MuPDF draws.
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
