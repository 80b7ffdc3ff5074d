/*
 * Turns page points into displayed-page points and back using only shifts, mirrorings and swaps of
 * the axes. Nothing is scaled, so lengths stay in points and no box size is ever divided by. The
 * turn is chosen once at construction, and the point conversions and the size accessors all follow
 * it.
 */
#include "pdf/view/PageWorkingSpace.h"

#include "pdf/view/PdfView.h"

#include <algorithm>
#include <cmath>

namespace {

// Mirroring can make the second corner the smaller one, so the order is worked out anew and the
// size is never negative.
DRect spanned(const DPoint &a, const DPoint &b)
{
    return { std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y) };
}

} // namespace

PageWorkingSpace::PageWorkingSpace(const DRect &pageBox, int rotation)
    : m_box(pageBox)
    , m_turn(rotation == 0      ? Turn::None
              : rotation == 90  ? Turn::Quarter
              : rotation == 180 ? Turn::Half
                                : Turn::ThreeQuarters)
{
}

PageWorkingSpace PageWorkingSpace::Of(PdfModel *handle, int pageNo)
{
    DRect box;
    PdfViewGetPageMediabox(handle, pageNo, &box.x, &box.y, &box.width, &box.height);
    return PageWorkingSpace(box, PdfViewGetPageRotation(handle, pageNo));
}

// With a box of 600 x 800 at the origin, the page point (100, 700) maps to (100, 100) unturned,
// (700, 100) at a quarter turn and (100, 500) at three quarters.
DPoint PageWorkingSpace::toSpace(const DPoint &p) const
{
    const double bx = m_box.x, by = m_box.y, bw = m_box.width, bh = m_box.height;
    switch (m_turn) {
    case Turn::None:
        return { p.x - bx, by + bh - p.y };
    case Turn::Quarter:
        return { p.y - by, p.x - bx };
    case Turn::Half:
        return { bx + bw - p.x, p.y - by };
    case Turn::ThreeQuarters:
        break;
    }
    return { by + bh - p.y, bx + bw - p.x };
}

// Exact inverse of toSpace, case by case: at a quarter turn (700, 100) comes back as (100, 700).
DPoint PageWorkingSpace::toPage(const DPoint &s) const
{
    const double bx = m_box.x, by = m_box.y, bw = m_box.width, bh = m_box.height;
    switch (m_turn) {
    case Turn::None:
        return { s.x + bx, by + bh - s.y };
    case Turn::Quarter:
        return { s.y + bx, s.x + by };
    case Turn::Half:
        return { bx + bw - s.x, s.y + by };
    case Turn::ThreeQuarters:
        break;
    }
    return { bx + bw - s.y, by + bh - s.x };
}

DRect PageWorkingSpace::toSpace(const DRect &r) const
{
    return spanned(toSpace(DPoint { r.x, r.y }), toSpace(DPoint { r.x + r.width, r.y + r.height }));
}

DRect PageWorkingSpace::toPage(const DRect &r) const
{
    return spanned(toPage(DPoint { r.x, r.y }), toPage(DPoint { r.x + r.width, r.y + r.height }));
}

double PageWorkingSpace::width() const
{
    // An odd number of quarter turns lays the box on its side.
    return m_turn == Turn::Quarter || m_turn == Turn::ThreeQuarters ? m_box.height : m_box.width;
}

double PageWorkingSpace::height() const
{
    return m_turn == Turn::Quarter || m_turn == Turn::ThreeQuarters ? m_box.width : m_box.height;
}
