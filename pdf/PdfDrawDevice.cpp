#include "pdf/PdfDrawDevice.h"

#include "pdf/MuCalls.h"

fz_device *PdfDrawDevice::Create(fz_context *ctx, fz_pixmap *pix, const fz_irect &clip, int)
{
    return mu::newDrawDevice(ctx, pix, &clip);
}
