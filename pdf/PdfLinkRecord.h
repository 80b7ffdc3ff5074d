// PdfLinkRecord: one link of a page or of the outline, resolved once under the document lock so
// that the PdfLink elements handed out read plain data. The library objects are kept (their
// reference counts raised) and dropped with the record.
#pragma once

#include <string>

struct pdf_obj;

struct PdfLinkRecord
{
    enum Kind { None = -1, GoTo = 0, Uri = 1, Launch = 2, Named = 3, GoToR = 4 };

    PdfLinkRecord() = default;
    PdfLinkRecord(const PdfLinkRecord &) = delete;
    PdfLinkRecord &operator=(const PdfLinkRecord &) = delete;
    ~PdfLinkRecord();

    // Keeps obj (may be null) as the destination, dropping the one held before.
    void setDest(pdf_obj *obj);
    void setDestObject(pdf_obj *obj);

    int kind = None;
    float rect[4] = { 0, 0, 0, 0 }; // x0, y0, x1, y1 in page coordinates, ordered
    pdf_obj *dest = nullptr;
    pdf_obj *destObject = nullptr; // what GetDestObject answers
    bool hasValue = false;
    std::u16string value;
    std::string destType; // empty: none
};
