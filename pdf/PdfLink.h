// PdfLink: a link element of a page (pageNo >= 1) or of the outline (pageNo -1). Reads the
// shared link record, which outlives the engine if the caller keeps the element.
#pragma once

#include "pdf/PageDestination.h"

#include <memory>

struct PdfLinkRecord;

class PdfLink : public PageDestination
{
public:
    PdfLink(std::shared_ptr<const PdfLinkRecord> record, int pageNo);

    DRect GetRect() const override;
    char16_t *GetValue() const override;
    int GetPageNo() const override { return m_pageNo; }
    PageDestination *AsLink() override { return this; }
    const char *GetDestType() const override;
    pdf_obj *GetDestObject() const override;

private:
    std::shared_ptr<const PdfLinkRecord> m_record;
    int m_pageNo;
};
