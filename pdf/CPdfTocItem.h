// CPdfTocItem: a table-of-contents item with its link (outline go-to link, or the launch record
// of an embedded file; no record when there is none).
#pragma once

#include "pdf/PdfLink.h"
#include "pdf/PdfTocItem.h"

class CPdfTocItem : public PdfTocItem
{
public:
    explicit CPdfTocItem(std::shared_ptr<const PdfLinkRecord> record)
        : m_link(std::move(record), -1)
    {
    }
    PageDestination *GetLink() override { return &m_link; }

private:
    PdfLink m_link;
};
