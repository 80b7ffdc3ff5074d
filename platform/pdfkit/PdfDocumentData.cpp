#include "platform/pdfkit/PdfDocumentData.h"

#include "platform/pdfkit/MuContext.h"

#include <mupdf/pdf.h>

namespace pdfkit {

PdfDocumentData::PdfDocumentData(pdf_document *document)
    : doc(document)
{
}

PdfDocumentData::~PdfDocumentData()
{
    // pdf_drop_document does not throw; the last holder may be on any thread, hence its clone.
    pdf_drop_document(MuContext::current(), doc);
}

} // namespace pdfkit
