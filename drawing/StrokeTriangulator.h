#pragma once
// Turns curve samples into triangles: a core quad per segment between the sample widths, a
// feather of `overdraw` points on either side fading to alpha 0, half-disc caps where a line
// starts and, when finishing, where it ends. Consecutive calls continue one line through the
// saved end vertices while `connectingLine` is set. Positions are drawing coordinates (points).
// Thread contract: main thread only.
#include "drawing/LinePoint.h"

#include <QRectF>
#include <vector>

struct StrokeVertex
{
    float x, y;
    float r, g, b, a;
};

struct StrokeColor
{
    float r = 0, g = 0, b = 0, a = 1;
};

class StrokeTriangulator
{
public:
    // Where the last segment ended: inner (C left, D right) and outer feather (G, I) vertices.
    struct Continuity
    {
        QPointF prevC, prevD, prevG, prevI;
        bool connectingLine = false;
    };

    // Appends the triangles of one list of samples, caps included, to `out`; answers whether the
    // list drew anything. A list whose samples all share one position draws nothing.
    bool drawLines(const std::vector<LinePoint> &samples, const StrokeColor &color, bool finishing,
        std::vector<StrokeVertex> &out);

    // One half disc at `centre` on the side `direction` (a unit vector) points to, as a fan of 31
    // steps with a feather.
    static void addCap(const QPointF &centre, const QPointF &direction, float radius,
        const StrokeColor &color, float overdraw, std::vector<StrokeVertex> &out);

    // The box of a vertex list (empty for none).
    static QRectF bounds(const std::vector<StrokeVertex> &vertices);

    Continuity continuity;
    float overdraw = 1.0f;
};
