/*
 * Manages the references a link record holds on its two library objects; while MuContext::Get
 * answers null, the setters change nothing.
 */
#include "pdf/PdfLinkRecord.h"

#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"

PdfLinkRecord::~PdfLinkRecord()
{
    setDest(nullptr);
    setDestObject(nullptr);
}

void PdfLinkRecord::setDest(pdf_obj *obj)
{
    fz_context *ctx = MuContext::Get();
    if (!ctx)
        return;
    // Keeping comes before dropping, since setting the object already held could otherwise free
    // it.
    pdf_keep_obj(ctx, obj);
    pdf_drop_obj(ctx, dest);
    dest = obj;
}

void PdfLinkRecord::setDestObject(pdf_obj *obj)
{
    fz_context *ctx = MuContext::Get();
    if (!ctx)
        return;
    pdf_keep_obj(ctx, obj);
    pdf_drop_obj(ctx, destObject);
    destObject = obj;
}
