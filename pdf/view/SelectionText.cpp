/*
 * Picks characters out of a page's text by testing each one's box against a shape, and turns such
 * texts into one string for copying. InRect and InPolygon differ only in the test they hand to a
 * shared loop, which frees the engine's buffers and deals with line ends and repeated characters.
 * Joined and Finished work on plain strings and need no engine. None of these steps calls another,
 * so the caller runs them in turn.
 */
#include "pdf/view/SelectionText.h"

#include "pdf/BaseEngine.h"

#include <QChar>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <tuple>

namespace {

constexpr double kCoverage = 0.3;

bool isSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool isSpace(char16_t c)
{
    return QChar(c).isSpace();
}

// Overlap area of a rectangle rounded outward to whole units with a box, over the box's area.
double coverage(const DRect &r, const IRect &box)
{
    // The 0.001 absorbs rounding noise: a left edge at 9.9995 becomes 10, not 9, and a right edge
    // at 20.0004 becomes 20, not 21.
    const double x0 = std::floor(r.x + 0.001), x1 = std::ceil(r.x + r.width - 0.001);
    const double y0 = std::floor(r.y + 0.001), y1 = std::ceil(r.y + r.height - 0.001);
    const double w = std::min(x1, double(box.x + box.width)) - std::max(x0, double(box.x));
    const double h = std::min(y1, double(box.y + box.height)) - std::max(y0, double(box.y));
    // Shapes that lie apart give negative extents, and two negatives would multiply to a positive
    // area.
    if (w <= 0 || h <= 0)
        return 0;
    // An overlap of 3 by 10 on a 10 by 10 box gives 30 / 100 = 0.3, which just passes. The box
    // must have an area, which collect makes sure of.
    return w * h / (double(box.width) * box.height);
}

// Sutherland-Hodgman against one side: keeps the points where inside(p) holds.
std::vector<DPoint> clipSide(
    const std::vector<DPoint> &poly, const std::function<double(const DPoint &)> &side)
{
    // side(p) >= 0 inside; the crossing point lies where side is 0.
    std::vector<DPoint> out;
    for (size_t i = 0; i < poly.size(); ++i) {
        // The modulo pairs the last point with the first, closing the outline.
        const DPoint &a = poly[i], &b = poly[(i + 1) % poly.size()];
        const double sa = side(a), sb = side(b);
        if (sa >= 0)
            out.push_back(a);
        if ((sa >= 0) != (sb >= 0)) {
            // The two signs differ here, so the divisor is not 0. For a left side at x = 10,
            // points at 13 and 9 give sa = 3, sb = -1 and t = 0.75, and 13 - 0.75 * 4 lands on 10.
            const double t = sa / (sa - sb);
            out.push_back({ a.x + t * (b.x - a.x), a.y + t * (b.y - a.y) });
        }
    }
    return out;
}

bool polygonMeetsBox(const std::vector<DPoint> &polygon, const IRect &box)
{
    const double x0 = box.x, x1 = double(box.x) + box.width, y0 = box.y, y1 = double(box.y) + box.height;
    // Clips against the four sides in turn and stops once nothing is left. Points on a side count
    // as inside, so merely touching the box is enough.
    std::vector<DPoint> p = clipSide(polygon, [&](const DPoint &q) { return q.x - x0; });
    if (!p.empty())
        p = clipSide(p, [&](const DPoint &q) { return x1 - q.x; });
    if (!p.empty())
        p = clipSide(p, [&](const DPoint &q) { return q.y - y0; });
    if (!p.empty())
        p = clipSide(p, [&](const DPoint &q) { return y1 - q.y; });
    return !p.empty();
}

// The page text with one box a unit; `takes` decides for each boxed unit.
std::u16string collect(BaseEngine *engine, int pageNo, const std::function<bool(const IRect &)> &takes)
{
    std::u16string out;
    if (!engine || pageNo < 1 || pageNo > engine->PageCount())
        return out;
    IRect *boxes = nullptr;
    char16_t *text = engine->ExtractPageText(pageNo, u"", &boxes, 0);
    // Either buffer may be missing, and free accepts null, so whichever one was returned is still
    // freed.
    if (!text || !boxes) {
        std::free(text);
        std::free(boxes);
        return out;
    }
    // A character drawn again at the same place (fake bold) is taken once.
    std::set<std::tuple<char16_t, int, int, int, int>> taken;
    for (size_t i = 0; text[i]; ++i) {
        const char16_t c = text[i];
        if (c == u'\n' || c == u'\r') {
            // Blank lines collapse: after "\r\n" a further "\r\n" adds nothing. In a single "\r\n"
            // both units stay, since the output then ends in "\r" and not in "\n".
            if (!out.empty() && out.back() != u'\n')
                out.push_back(c);
            continue;
        }
        const IRect &box = boxes[i];
        // Boxes without area are dropped before the test, because coverage divides by the area.
        if (box.isEmptyBox() || box.width <= 0 || box.height <= 0 || !takes(box))
            continue;
        // The key holds the character and its whole box, so the same letter elsewhere on the page
        // is kept.
        if (taken.insert({ c, box.x, box.y, box.width, box.height }).second)
            out.push_back(c);
    }
    std::free(text);
    std::free(boxes);
    return out;
}

// UTF-8 length of a line; 2 bytes a unit when it holds an unpaired surrogate.
size_t utf8Length(const std::u16string &s)
{
    size_t bytes = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00
            && s[i + 1] <= 0xDFFF) {
            // A valid pair is one character of 4 bytes, so its second half is skipped.
            bytes += 4;
            ++i;
        } else if (isSurrogate(c)) {
            // Drops the running sum and measures the whole line at 2 bytes a unit.
            return 2 * s.size();
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

} // namespace

std::u16string SelectionText::InRect(BaseEngine *engine, int pageNo, const DRect &rect)
{
    return collect(engine, pageNo, [&](const IRect &box) { return coverage(rect, box) >= kCoverage; });
}

std::u16string SelectionText::InPolygon(BaseEngine *engine, int pageNo, const std::vector<DPoint> &polygon)
{
    if (polygon.size() < 3)
        return {};
    return collect(engine, pageNo, [&](const IRect &box) { return polygonMeetsBox(polygon, box); });
}

std::u16string SelectionText::Joined(const std::vector<std::u16string> &texts, Join join)
{
    size_t total = 0, count = 0;
    for (const std::u16string &t : texts) {
        if (t.empty())
            continue;
        total += join == Join::Pieces ? t.size() : utf8Length(t);
        ++count;
    }
    if (count == 0)
        return {};
    // Integer division: lengths 4 and 5 average to 4, so no separator is put in anywhere.
    const bool longEnough = total / count >= 5;
    std::u16string out;
    for (const std::u16string &t : texts) {
        if (t.empty())
            continue;
        if (!out.empty() && longEnough) {
            // White space is looked past only to find the full stop and is not trimmed: "End. "
            // keeps its space and gets the line break after it.
            size_t end = out.size();
            while (end > 0 && isSpace(out[end - 1]))
                --end;
            const char16_t lastOther = end > 0 ? out[end - 1] : 0;
            const char16_t last = out.back();
            // "Hello" and "world" become "Hello world", whereas a text ending in a Chinese
            // character is joined to the next directly.
            const bool latin = last < 0x100 || (join == Join::Pieces && last >= 0xFF00);
            if (lastOther == u'.' || lastOther == u'\u3002')
                out += u"\r\n";
            else if (!isSpace(last) && latin)
                out += u' ';
        }
        out += t;
    }
    return out;
}

QString SelectionText::Finished(const std::u16string &text)
{
    if (text.empty())
        return QString();
    QString out;
    out.reserve(qsizetype(text.size()));
    for (char16_t c : text) {
        // Works on single units, so a surrogate pair turns into two spaces and the length stays
        // the same. Full-width letters are mapped by their offset: U+FF23 is 2 past U+FF21 and
        // gives "C".
        if (isSurrogate(c))
            c = u' ';
        else if (c >= 0xFF21 && c <= 0xFF3A)
            c = char16_t(u'A' + (c - 0xFF21));
        else if (c >= 0xFF41 && c <= 0xFF5A)
            c = char16_t(u'a' + (c - 0xFF41));
        out.append(QChar(c));
    }
    return out;
}
