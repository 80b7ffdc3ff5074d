#pragma once
// PageWorkingSpace: a page as displayed, turned by its own rotation, with the origin at the
// top-left corner of its box and y downwards, in points. Rectangle selections across pages are
// built here as one horizontal band, and selections are measured here back into two corners.
// With the page box (bx, by, bw, bh), a page point (x, y) maps to (u, v):
//   rotation 0: (x - bx, by + bh - y)      90: (y - by, x - bx)
//   180: (bx + bw - x, y - by)             270 and any other value: (by + bh - y, bx + bw - x)
// A plain value; any thread.

#include "pdf/PdfGeometry.h"

class PdfModel;

class PageWorkingSpace
{
public:
    PageWorkingSpace(const DRect &pageBox, int rotation);
    // The space of a page of a view handle (its page box and rotation as the handle answers).
    static PageWorkingSpace Of(PdfModel *handle, int pageNo);

    DPoint toSpace(const DPoint &page) const;
    DPoint toPage(const DPoint &space) const;
    // Rectangles map through their two corners and come out with the smaller corner first.
    DRect toSpace(const DRect &page) const;
    DRect toPage(const DRect &space) const;

    // The size of the turned page box.
    double width() const;
    double height() const;
    const DRect &pageBox() const { return m_box; }

private:
    enum class Turn { None, Quarter, Half, ThreeQuarters };
    DRect m_box;
    Turn m_turn;
};
