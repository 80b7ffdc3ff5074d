#pragma once
// Margins and gaps of the page layout in canvas pixels; not scaled by the zoom.

struct PageSpacing
{
    int top;
    int left;
    int bottom;
    int right;
    int columnGap;
    int rowGap;

    static const PageSpacing &standard()
    {
        static const PageSpacing spacing { 5, 5, 7, 7, 28, 28 };
        return spacing;
    }
};
