/*
 * Goes through a UTF-8 copy made with the caller's context, which must be freed with it after
 * converting.
 */
#include "pdf/PdfTextString.h"

#include "pdf/MuCalls.h"
#include "pdf/WideText.h"

#include <cstring>

std::u16string PdfTextString::Read(fz_context *ctx, pdf_obj *obj)
{
    char *utf8 = mu::textStringUtf8(ctx, obj);
    if (!utf8)
        return {};
    std::u16string s = WideText::FromUtf8String(utf8, std::strlen(utf8));
    fz_free(ctx, utf8);
    return s;
}
