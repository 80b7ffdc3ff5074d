// Plain geometry values exchanged with the PDF engine and its view layer. Page coordinates are
// the PDF user space of a page (unrotated, y upwards, points); canvas coordinates have their
// origin at the top-left of the page as displayed, y downwards, scaled by the zoom and turned by
// the rotation; screen values are pixels of the view.
#pragma once

// One point and one size shape for every unit: doubles for page points and zoomed canvas
// positions, ints for pixels.
template <typename T> struct BasicPoint
{
    T x = 0;
    T y = 0;
};

template <typename T> struct BasicSize
{
    T width = 0;
    T height = 0;
};

using DPoint = BasicPoint<double>;
using IPoint = BasicPoint<int>;
using DSize = BasicSize<double>;
using ISize = BasicSize<int>;

// x, y, width, height; width and height >= 0 in every engine answer.
struct DRect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct IRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    // A box with x = 0 and width = 0 stands for "no box" (line separators, unplaced characters).
    bool isEmptyBox() const { return x == 0 && width == 0; }
};

inline bool operator==(const DRect &a, const DRect &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator==(const IRect &a, const IRect &b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
