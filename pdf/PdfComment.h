// PdfComment: a "Text" annotation with contents, as a page element. The annotation record stays
// the engine's; the rectangle and contents are read when the element is made.
#pragma once

#include "pdf/PageElement.h"

#include <string>

struct pdf_annot;

class PdfComment : public PageElement
{
public:
    PdfComment(pdf_annot *annot, int pageNo, const DRect &rect, std::u16string contents);

    DRect GetRect() const override { return m_rect; }
    char16_t *GetValue() const override;
    int GetPageNo() const override { return m_pageNo; }
    pdf_annot *annot() const { return m_annot; }

private:
    pdf_annot *m_annot;
    int m_pageNo;
    DRect m_rect;
    std::u16string m_contents;
};
