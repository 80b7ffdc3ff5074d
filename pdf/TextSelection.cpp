/*
 * Turns a span of text between two caret positions into rectangles and strings. Page text and
 * glyph boxes are extracted on first use and cached per page; one index addresses the same unit in
 * the text, the boxes and the word ranges. StartAt sets one end and SelectUpTo the other, in that
 * order, since SelectUpTo does nothing without a start; it then rebuilds the result lists.
 * Rectangles and lines both come from forEachRun, so they split the text at the same empty boxes.
 */
#include "pdf/TextSelection.h"

#include "pdf/BaseEngine.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <cmath>
#include <cstdlib>

namespace {

// Tokens this long or longer are runs without word boundaries (CJK lines, long numbers): each of
// their units counts as a word of its own.
constexpr int kLongToken = 32;
// Two runs on one line closer than this join into one rectangle.
constexpr int kJoinDistance = 21;

IRect unite(const IRect &a, const IRect &b)
{
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return { x0, y0, x1 - x0, y1 - y0 };
}

} // namespace

// Pages count from 1, so there is one slot more than pages; slot 0 stands in for invalid page
// numbers.
TextSelection::TextSelection(BaseEngine *engine)
    : m_engine(engine)
    , m_pageCount(engine ? engine->PageCount() : 0)
    , m_pages(size_t(m_pageCount) + 1)
{
}

TextSelection::~TextSelection()
{
    for (PageData &data : m_pages) {
        std::free(data.text);
        std::free(data.boxes);
    }
}

TextSelection::PageData &TextSelection::loadPage(int pageNo)
{
    PageData &data = m_pages[size_t(validPage(pageNo) ? pageNo : 0)];
    if (data.loaded || !validPage(pageNo))
        return data;
    // Set before extracting, so a page without text is not extracted again on each call until
    // forgetPage resets it.
    data.loaded = true;
    data.text = m_engine->ExtractPageText(pageNo, u"\n", &data.boxes, 0);
    if (!data.text) {
        std::free(data.boxes);
        data.boxes = nullptr;
        data.length = 0;
        return data;
    }
    data.length = int(std::char_traits<char16_t>::length(data.text));
    // Narrow boxes (thin glyphs) are widened, or made less tall, so that they can be hit.
    for (int i = 0; i < data.length && data.boxes; ++i) {
        IRect &b = data.boxes[i];
        if (b.isEmptyBox())
            continue;
        // Boxes narrower than three quarters of their height change: 6 by 20 becomes 15 by 20,
        // while 12 by 20 becomes 12 by 16.
        const int t = 3 * b.height / 4;
        if (b.width < t) {
            if (b.width < 10)
                b.width = t;
            else
                b.height = b.width * 4 / 3;
        }
    }
    return data;
}

// Frees what PageText and GlyphBoxes handed out for this page, so those pointers must not be used
// afterwards; the next request extracts the page again.
void TextSelection::forgetPage(int pageNo)
{
    if (!validPage(pageNo))
        return;
    PageData &data = m_pages[size_t(pageNo)];
    std::free(data.text);
    std::free(data.boxes);
    data = PageData();
}

const char16_t *TextSelection::PageText(int pageNo, int *length)
{
    PageData &data = loadPage(pageNo);
    if (length)
        *length = data.length;
    return validPage(pageNo) ? data.text : nullptr;
}

const IRect *TextSelection::GlyphBoxes(int pageNo)
{
    return validPage(pageNo) ? loadPage(pageNo).boxes : nullptr;
}

const std::vector<TextSelection::WordRange> &TextSelection::wordsOf(int pageNo)
{
    PageData &data = loadPage(pageNo);
    if (data.wordsBuilt)
        return data.words;
    data.wordsBuilt = true;
    if (data.length > 0) {
        const QString text = QString::fromUtf16(data.text, data.length);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
        int start = 0;
        for (int end = int(finder.toNextBoundary()); end > 0; end = int(finder.toNextBoundary())) {
            const int length = end - start;
            if (length < kLongToken) {
                data.words.push_back({ start, length });
            } else {
                // A token of 40 units gives 40 ranges of one unit, so snapping to words inside it
                // does not take the whole line.
                for (int i = start; i < end; ++i)
                    data.words.push_back({ i, 1 });
            }
            start = end;
        }
    }
    // The closing entry covers no text; SelectUpTo passes over it by its negative start.
    data.words.push_back({ -1, 0 });
    return data.words;
}

// Answers a caret position from 0 to the page's length, not a glyph index: the nearest box centre
// picks the glyph, then the point's side of that centre picks before or after. 0 when no box is
// usable.
int TextSelection::FindClosestGlyph(int pageNo, double x, double y)
{
    PageData &data = loadPage(pageNo);
    if (!data.boxes || data.length == 0)
        return 0;
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < data.length; ++i) {
        const IRect &b = data.boxes[i];
        if (b.isEmptyBox())
            continue;
        const double dx = b.x + b.width / 2.0 - x, dy = b.y + b.height / 2.0 - y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    if (best < 0)
        return 0;
    // The caret goes before the glyph when the point lies before its centre along the line's
    // reading direction, after it otherwise, also after the last glyph of a line so that a drag
    // past the line's end selects through it. The direction comes from the glyph's neighbour on
    // its line, in page coordinates, so the test holds on pages turned by /Rotate and for text
    // set at an angle; a glyph alone on its line reads along the page's x axis.
    const IRect &b = data.boxes[best];
    double dirX = 1, dirY = 0;
    const int neighbour = best + 1 < data.length && !data.boxes[best + 1].isEmptyBox() ? best + 1
        : best > 0 && !data.boxes[best - 1].isEmptyBox()                               ? best - 1
                                                                                       : -1;
    if (neighbour >= 0) {
        const IRect &n = data.boxes[neighbour];
        // Seen from the previous glyph the difference would point backwards, so the sign turns it
        // to reading order.
        const double sign = neighbour > best ? 1 : -1;
        const double dx = sign * ((n.x + n.width / 2.0) - (b.x + b.width / 2.0));
        const double dy = sign * ((n.y + n.height / 2.0) - (b.y + b.height / 2.0));
        if (dx != 0 || dy != 0) {
            dirX = dx;
            dirY = dy;
        }
    }
    // A dot product, positive past the centre: centre 105, next centre 117 and a point at 108 on a
    // level line give 3 * 12 = 36, so the caret goes after the glyph.
    const double along = (x - (b.x + b.width / 2.0)) * dirX + (y - (b.y + b.height / 2.0)) * dirY;
    return along <= 0 ? best : best + 1;
}

void TextSelection::StartAt(int pageNo, int glyph)
{
    startPage = pageNo;
    // Negative positions count from the page's end: on a page of 50 units, -1 is 50 and -2 is 49.
    startGlyph = glyph < 0 ? glyph + 1 + loadPage(pageNo).length : glyph;
}

void TextSelection::clearResult()
{
    resultCount = 0;
    resultPages.clear();
    resultRects.clear();
}

void TextSelection::Reset()
{
    clearResult();
}

void TextSelection::SelectUpTo(int pageNo, int glyph, bool wholeWord)
{
    if (startPage < 0 || startGlyph < 0)
        return;
    endPage = pageNo;
    endGlyph = glyph < 0 ? glyph + 1 + loadPage(pageNo).length : glyph;
    clearResult();

    // The selection runs from (firstPage, *fromGlyph) to (lastPage, *toGlyph).
    const bool startFirst = startsFirst();
    const int firstPage = startFirst ? startPage : endPage;
    const int lastPage = startFirst ? endPage : startPage;
    // These point at the members, so snapping to words also moves the stored ends that
    // SelectedLines reads later.
    int *fromGlyph = startFirst ? &startGlyph : &endGlyph;
    int *toGlyph = startFirst ? &endGlyph : &startGlyph;

    if (wholeWord) {
        for (const WordRange &w : wordsOf(firstPage)) {
            if (w.start >= 0 && w.start <= *fromGlyph && *fromGlyph < w.start + w.length) {
                *fromGlyph = w.start;
                break;
            }
        }
        // The end is a caret, so the word to complete holds the unit before it. With a word on
        // units 4 to 8, carets 6 and 7 become 4 and 9, while an end caret at 4 does not pull that
        // word in.
        const int before = *toGlyph - 1;
        for (const WordRange &w : wordsOf(lastPage)) {
            if (w.start >= 0 && w.start <= before && before < w.start + w.length) {
                *toGlyph = w.start + w.length;
                break;
            }
        }
    }

    for (int page = firstPage; page <= lastPage; ++page) {
        if (!validPage(page))
            continue;
        const int length = loadPage(page).length;
        const int from = page == firstPage ? *fromGlyph : 0;
        const int to = page == lastPage ? std::min(*toGlyph, length) : length;
        if (to > from)
            addResultRects(page, from, to);
    }
}

// Splits the range at empty boxes and calls fn for each run with its units and its rectangle
// clipped to the page. A run wholly outside the page is not reported, so it gives neither a
// rectangle nor a line.
void TextSelection::forEachRun(
    int pageNo, int from, int to, const std::function<void(int runStart, int runEnd, const IRect &)> &fn)
{
    PageData &data = loadPage(pageNo);
    if (!data.boxes)
        return;
    from = std::max(from, 0);
    to = std::min(to, data.length);
    const DRect mb = m_engine->PageMediabox(pageNo);
    // The 0.001 keeps rounding noise from adding a unit: a right edge of 612.0004 gives 612, not
    // 613.
    const int px0 = int(std::floor(mb.x + 0.001)), py0 = int(std::floor(mb.y + 0.001));
    const int px1 = int(std::ceil(mb.x + mb.width - 0.001)), py1 = int(std::ceil(mb.y + mb.height - 0.001));

    int i = from;
    while (i < to) {
        if (data.boxes[i].isEmptyBox()) {
            ++i;
            continue;
        }
        const int runStart = i;
        while (i < to && !data.boxes[i].isEmptyBox())
            ++i;
        // Only the first and last boxes count, so a taller glyph between them does not raise the
        // rectangle.
        const IRect u = unite(data.boxes[runStart], data.boxes[i - 1]);
        const int x0 = std::max(u.x, px0), y0 = std::max(u.y, py0);
        int x1 = std::min(u.x + u.width, px1);
        const int y1 = std::min(u.y + u.height, py1);
        if (x1 <= x0 || y1 <= y0)
            continue;
        // A box here means the range ended inside a run. Stopping at the next glyph's left edge
        // keeps a widened last box off it: 100 to 115 with the next glyph at 107 ends at 107.
        if (i < data.length && !data.boxes[i].isEmptyBox()) {
            const int nextX = data.boxes[i].x;
            if (nextX > x0 && nextX < x1)
                x1 = nextX;
        }
        fn(runStart, i, IRect { x0, y0, x1 - x0, y1 - y0 });
    }
}

void TextSelection::addResultRects(int pageNo, int from, int to)
{
    forEachRun(pageNo, from, to, [&](int, int, const IRect &rect) {
        // After a rectangle ending at 200, one with the same top starting at 215 joins it (gap
        // 15), one starting at 221 does not (gap 21).
        if (resultCount > 0 && resultPages.back() == pageNo && resultRects.back().y == rect.y
            && rect.x - (resultRects.back().x + resultRects.back().width) < kJoinDistance) {
            resultRects.back() = unite(resultRects.back(), rect);
            return;
        }
        resultPages.push_back(pageNo);
        resultRects.push_back(rect);
        ++resultCount;
    });
}

bool TextSelection::startsFirst() const
{
    return startPage < endPage || (startPage == endPage && startGlyph <= endGlyph);
}

void TextSelection::selectedRange(int *firstPage, int *fromGlyph, int *lastPage, int *toGlyph) const
{
    const bool startFirst = startsFirst();
    *firstPage = startFirst ? startPage : endPage;
    *lastPage = startFirst ? endPage : startPage;
    *fromGlyph = startFirst ? startGlyph : endGlyph;
    *toGlyph = startFirst ? endGlyph : startGlyph;
}

std::vector<std::u16string> TextSelection::SelectedLines()
{
    std::vector<std::u16string> lines;
    if (startPage < 0 || endPage < 0 || startGlyph < 0 || endGlyph < 0)
        return lines;
    int firstPage, fromGlyph, lastPage, toGlyph;
    selectedRange(&firstPage, &fromGlyph, &lastPage, &toGlyph);
    for (int page = firstPage; page <= lastPage; ++page) {
        if (!validPage(page))
            continue;
        const PageData &data = loadPage(page);
        const int from = page == firstPage ? fromGlyph : 0;
        const int to = page == lastPage ? std::min(toGlyph, data.length) : data.length;
        if (to <= from)
            continue;
        // Each run becomes its own string, even where addResultRects joined the rectangles, so
        // there can be more lines than rectangles.
        forEachRun(page, from, to, [&](int runStart, int runEnd, const IRect &) {
            lines.emplace_back(data.text + runStart, size_t(runEnd - runStart));
        });
    }
    return lines;
}

std::vector<TextSelectionRect> TextSelection::GetSelectionList() const
{
    std::vector<TextSelectionRect> pieces;
    // Walks backwards, so the rectangle added last comes first in the list.
    for (int i = resultCount; i-- > 0;) {
        const IRect &r = resultRects[size_t(i)];
        pieces.push_back(
            { resultPages[size_t(i)], { double(r.x), double(r.y), double(r.width), double(r.height) } });
    }
    return pieces;
}
