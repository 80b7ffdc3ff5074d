// TextSelection: the character-level selection of one open document. Loads a page's text and
// character boxes on first need, finds the caret nearest a point, keeps a selection from
// (startPage, startGlyph) to (endPage, endGlyph), snaps it to words on request and turns it into
// result rectangles in page coordinates.
// Thread contract: not locked; one thread at a time (the engine calls it makes lock themselves).
#pragma once

#include "pdf/PdfGeometry.h"
#include "pdf/TextSelectionRect.h"

#include <functional>
#include <string>
#include <vector>

class BaseEngine;

class TextSelection
{
public:
    explicit TextSelection(BaseEngine *engine);
    virtual ~TextSelection();
    TextSelection(const TextSelection &) = delete;
    TextSelection &operator=(const TextSelection &) = delete;

    // A negative glyph counts from the end of the page text: glyph + 1 + length.
    void StartAt(int pageNo, int glyph);
    // Sets the end and recomputes the result; nothing unless a selection was started.
    void SelectUpTo(int pageNo, int glyph, bool wholeWord);
    // The caret position (0..length) nearest to a page point; 0 on a page without boxes.
    int FindClosestGlyph(int pageNo, double x, double y);
    // Clears the result only; start and end stay.
    void Reset();
    // One piece per result rectangle, from the last result to the first.
    std::vector<TextSelectionRect> GetSelectionList() const;
    // The text of each run of selected glyphs that gives a result rectangle (the units from
    // its first to its last glyph), in reading order of the selection; empty without one.
    std::vector<std::u16string> SelectedLines();

    // Page data on demand (loaded with the separator "\n"); null/0 for a page out of range.
    const char16_t *PageText(int pageNo, int *length);
    const IRect *GlyphBoxes(int pageNo);
    int PageCount() const { return m_pageCount; }

    int resultCount = 0;
    std::vector<int> resultPages;
    std::vector<IRect> resultRects;
    int startPage = -1;
    int endPage = -1;
    int startGlyph = -1;
    int endGlyph = -1;

protected:
    struct WordRange
    {
        int start;
        int length;
    };
    struct PageData
    {
        bool loaded = false;
        char16_t *text = nullptr; // malloc'd by the engine
        IRect *boxes = nullptr; // malloc'd by the engine
        int length = 0;
        bool wordsBuilt = false;
        std::vector<WordRange> words;
    };

    bool validPage(int pageNo) const { return pageNo >= 1 && pageNo <= m_pageCount; }
    PageData &loadPage(int pageNo);
    // Drops a page's text, boxes and words (search drops pages it found nothing on).
    void forgetPage(int pageNo);
    void clearResult();
    // Appends the result rectangles of glyphs from..to-1 of a page.
    void addResultRects(int pageNo, int from, int to);
    // Each run of consecutive boxed glyphs in from..to-1 of a page whose rectangle (the union
    // of its first and last box, clipped to the page box and cut where the next glyph starts)
    // is not empty: runEnd is one past its last glyph.
    void forEachRun(
        int pageNo, int from, int to, const std::function<void(int runStart, int runEnd, const IRect &)> &fn);
    // True when the start comes before the end (or is the end).
    bool startsFirst() const;
    // The selected range: first and last page and the glyphs there (start and end ordered).
    void selectedRange(int *firstPage, int *fromGlyph, int *lastPage, int *toGlyph) const;
    const std::vector<WordRange> &wordsOf(int pageNo);

    BaseEngine *m_engine;
    int m_pageCount;
    std::vector<PageData> m_pages;
};
