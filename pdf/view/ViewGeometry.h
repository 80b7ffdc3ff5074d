#pragma once
// Plain size and point values of the view layer (canvas and screen pixels, or points for DSize),
// beside the engine's DPoint, DRect and IRect.

struct ISize
{
    int width = 0;
    int height = 0;
};

struct IPoint
{
    int x = 0;
    int y = 0;
};

struct DSize
{
    double width = 0;
    double height = 0;
};
