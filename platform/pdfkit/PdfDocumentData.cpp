#include "platform/pdfkit/PdfDocumentData.h"

#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"

namespace pdfkit {

PdfDocumentData::PdfDocumentData(pdf_document *document)
    : doc(document)
{
}

PdfDocumentData::~PdfDocumentData()
{
    // pdf_drop_document does not throw; the last holder may be on any thread, hence its clone.
    pdf_drop_document(MuContext::Get(), doc);
}

bool PdfDocumentData::isLocked()
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    return locked;
}

} // namespace pdfkit
