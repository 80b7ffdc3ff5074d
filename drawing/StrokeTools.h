#pragma once
// The tools in force for the next stroke: what the drawing screens set on the stroke engine and
// what every draw action records at its touch-down. `overdraw` (the feathered edge, points)
// follows `invarWidth` through setInvarWidth().
// Thread contract: main thread only.
#include <QColor>

struct StrokeTools
{
    double lineWidth = 0;
    double eraserWidth = 0;
    bool eraserMode = false;
    bool invarWidth = false;
    bool straightMode = false;
    QColor brushColor = Qt::black;
    QColor backColor = Qt::white;
    float overdraw = 1.0f;

    // A constant-width stroke (the brush) gets a wider feather.
    void setInvarWidth(bool invar)
    {
        invarWidth = invar;
        overdraw = invar ? 3.0f : 1.0f;
    }
    // Alpha below 1 outside eraser mode: drawn in a layer of its own and merged at touch-up.
    bool isTranslucent() const { return !eraserMode && brushColor.alphaF() < 1; }
};
