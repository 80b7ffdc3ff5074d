/*
 * Walks the samples once, laying one core quad and two feather strips between neighbouring kept
 * points, then adds the half-disc caps gathered on the way. Output is a plain triangle list, 18
 * vertices per segment and 279 per cap, appended without clearing. The end vertices of each
 * segment go into `continuity`, and the next segment starts from them, whether it comes from the
 * same call or the following one. Calls for one line must therefore arrive in drawing order, and
 * `connectingLine` must be false before a new line begins.
 */
#include "drawing/StrokeTriangulator.h"

#include <cmath>
#include <limits>

namespace {

// Compared per axis, in points: a sample counts as a repeat only when both x and y lie within this
// distance.
constexpr double kSame = 0.0001;
constexpr int kCapSteps = 31;

// A zero vector comes back as zero instead of being divided by its length, so no NaN reaches the
// vertices.
QPointF unit(const QPointF &v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF();
}

// An outer vertex keeps the colour and drops only alpha to 0, so interpolation across the feather
// fades opacity without shifting the hue.
void put(std::vector<StrokeVertex> &out, const QPointF &p, const StrokeColor &c, bool outer)
{
    out.push_back({ float(p.x()), float(p.y()), c.r, c.g, c.b, outer ? 0.0f : c.a });
}

} // namespace

bool StrokeTriangulator::drawLines(const std::vector<LinePoint> &samples, const StrokeColor &color,
    bool finishing, std::vector<StrokeVertex> &out)
{
    if (samples.empty())
        return false;
    struct CapPair
    {
        QPointF from, to;
        float width;
    };
    std::vector<CapPair> caps;
    QPointF q = samples.front().pos();
    float wq = samples.front().width();
    bool emitted = false;
    QPointF lastFrom, lastTo;
    float lastWidth = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        const QPointF p = samples[i].pos();
        const float wp = samples[i].width();
        // Measured against the last kept point, not the previous sample, so tiny steps add up: at
        // x = 0, 0.00006 and 0.00012 the second is skipped and the third is drawn. The skip also
        // guarantees a usable normal below.
        if (std::abs(p.x() - q.x()) <= kSame && std::abs(p.y() - q.y()) <= kSame)
            continue;
        // The segment's direction turned a quarter, its left normal. From (0,0) to (10,0) it is
        // (0,1); with width 4 and overdraw 1, a1 is (10,2), b1 (10,-2), and the outer pair (10,3)
        // and (10,-3).
        const QPointF n = unit(QPointF(-(p.y() - q.y()), p.x() - q.x()));
        const QPointF a1 = p + n * (wp / 2), b1 = p - n * (wp / 2);
        QPointF a0, b0, a0o, b0o;
        // Reusing the saved vertices makes neighbouring quads share an edge, so a bend leaves no
        // gap. The quad then begins at the previous segment's normal and width, and wq matters
        // only for the first segment of a line.
        if (emitted || continuity.connectingLine) {
            a0 = continuity.prevC;
            b0 = continuity.prevD;
            a0o = continuity.prevG;
            b0o = continuity.prevI;
        } else {
            a0 = q + n * (wq / 2);
            b0 = q - n * (wq / 2);
            a0o = a0 + n * overdraw;
            b0o = b0 - n * overdraw;
            // The start cap faces backwards, from this sample to the one before it.
            caps.push_back({ p, samples[i - 1].pos(), samples[i - 1].width() });
        }
        const QPointF a1o = a1 + n * overdraw, b1o = b1 - n * overdraw;
        put(out, a0, color, false), put(out, b0, color, false), put(out, a1, color, false);
        put(out, b0, color, false), put(out, a1, color, false), put(out, b1, color, false);
        put(out, a0o, color, true), put(out, a0, color, false), put(out, a1o, color, true);
        put(out, a0, color, false), put(out, a1o, color, true), put(out, a1, color, false);
        put(out, b0, color, false), put(out, b0o, color, true), put(out, b1, color, false);
        put(out, b0o, color, true), put(out, b1, color, false), put(out, b1o, color, true);
        continuity.prevC = a1;
        continuity.prevD = b1;
        continuity.prevG = a1o;
        continuity.prevI = b1o;
        lastFrom = q;
        lastTo = p;
        lastWidth = wp;
        q = p;
        wq = wp;
        emitted = true;
    }
    if (finishing && emitted)
        caps.push_back({ lastFrom, lastTo, lastWidth });
    for (const CapPair &cap : caps)
        addCap(cap.to, unit(cap.to - cap.from), cap.width / 2, color, overdraw, out);
    // Set only once something was drawn: a list of repeats leaves it unchanged, so the next list
    // of a new line still computes its own start edge and gets the start cap.
    if (emitted)
        continuity.connectingLine = true;
    return emitted;
}

void StrokeTriangulator::addCap(const QPointF &centre, const QPointF &direction, float radius,
    const StrokeColor &color, float overdraw, std::vector<StrokeVertex> &out)
{
    // The rim starts at the left normal (-d.y, d.x), passes centre + r d halfway and ends at the
    // right normal, meeting the A and B ends of the adjacent segment.
    const double a0 = std::atan2(-direction.y(), direction.x());
    // Sine and cosine are swapped against the usual circle so that k = 0 gives the left normal
    // directly. For direction (1,0), a0 is 0 and the rim runs from (0,1) through (1,0) to (0,-1).
    const auto outward = [a0](int k) {
        const double a = a0 + k * M_PI / kCapSteps;
        return QPointF(std::sin(a), std::cos(a));
    };
    QPointF uPrev = outward(0);
    QPointF rimPrev = centre + uPrev * radius;
    for (int k = 1; k <= kCapSteps; ++k) {
        const QPointF u = outward(k);
        const QPointF rim = centre + u * radius;
        // Each step adds one fan triangle for the core, then two triangles for the feather strip
        // outside the same rim piece.
        put(out, centre, color, false), put(out, rimPrev, color, false), put(out, rim, color, false);
        put(out, rimPrev + uPrev * overdraw, color, true), put(out, rimPrev, color, false);
        put(out, rim + u * overdraw, color, true);
        put(out, rimPrev, color, false), put(out, rim, color, false),
            put(out, rim + u * overdraw, color, true);
        uPrev = u;
        rimPrev = rim;
    }
}

QRectF StrokeTriangulator::bounds(const std::vector<StrokeVertex> &vertices)
{
    if (vertices.empty())
        return {};
    float minX = std::numeric_limits<float>::max(), minY = minX;
    // lowest() is the most negative float; min() would be the smallest positive one and give a
    // wrong maximum for all-negative coordinates.
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (const StrokeVertex &v : vertices) {
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}
