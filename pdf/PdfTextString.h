// PdfTextString: a PDF text string object (PDFDocEncoding or UTF-16 with a byte order mark) as
// UTF-16, the form outline titles, link targets and file names take in the engine.
// Thread contract: the caller's context, on its thread, under the owning document's lock.
#pragma once

#include <string>

struct fz_context;
struct pdf_obj;

class PdfTextString
{
public:
    // Empty for a non-string object and when MuPDF fails to convert it.
    static std::u16string Read(fz_context *ctx, pdf_obj *obj);
};
