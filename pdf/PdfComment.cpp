/*
 * Takes over the contents string once at construction and answers each GetValue call with a newly
 * made duplicate.
 */
#include "pdf/PdfComment.h"

#include "pdf/WideText.h"

PdfComment::PdfComment(pdf_annot *annot, int pageNo, const DRect &rect, std::u16string contents)
    : m_annot(annot)
    , m_pageNo(pageNo)
    , m_rect(rect)
    , m_contents(std::move(contents))
{
}

char16_t *PdfComment::GetValue() const
{
    return WideText::DupN(m_contents.data(), m_contents.size());
}
