/*
 * Answers a link's rectangle, value and destination from the shared record; without a record they
 * are an empty rectangle or null.
 */
#include "pdf/PdfLink.h"

#include "pdf/PdfLinkRecord.h"
#include "pdf/WideText.h"

#include <algorithm>

PdfLink::PdfLink(std::shared_ptr<const PdfLinkRecord> record, int pageNo)
    : m_record(std::move(record))
    , m_pageNo(pageNo)
{
}

DRect PdfLink::GetRect() const
{
    if (!m_record)
        return {};
    const float *r = m_record->rect;
    // Sorting the corners keeps the sizes from going negative: 10, 50, 30, 20 gives x 10, y 20,
    // width 20, height 30.
    const double x0 = std::min(r[0], r[2]), x1 = std::max(r[0], r[2]);
    const double y0 = std::min(r[1], r[3]), y1 = std::max(r[1], r[3]);
    return { x0, y0, x1 - x0, y1 - y0 };
}

char16_t *PdfLink::GetValue() const
{
    if (!m_record || !m_record->hasValue)
        return nullptr;
    return WideText::DupN(m_record->value.data(), m_record->value.size());
}

const char *PdfLink::GetDestType() const
{
    if (!m_record || m_record->destType.empty())
        return nullptr;
    // The pointer leads into the record's own string and must not be used after the record is
    // gone.
    return m_record->destType.c_str();
}

pdf_obj *PdfLink::GetDestObject() const
{
    return m_record ? m_record->destObject : nullptr;
}
