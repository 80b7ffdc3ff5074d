#pragma once
// The page shape the vertical layout lays every page out with: height over width of the first
// pages, measured once per open and per crop change so that a long book is never walked whole.
// Rule: at most the first kMaxPages pages; a page turned by 90 or 270 degrees counts with width and
// height swapped; each value is capped at kMaxRatio; a page whose box has no area is skipped (its
// 0/0 would break the ordering); the answer is the value at position count/2 of the sorted values
// (the upper median of an even count), or kDefaultRatio when no page counts.
// Thread contract: measure() on the thread that drives the handle; of() anywhere.
#include <QList>

class PdfModel;

class VerticalPageRatio
{
public:
    static constexpr int kMaxPages = 10;
    static constexpr double kMaxRatio = 2.0;
    static constexpr double kDefaultRatio = 4.0 / 3.0;

    struct Page
    {
        double width = 0;
        double height = 0;
        int rotation = 0; // degrees
    };

    static double of(const QList<Page> &pages);
    // The first pages of the handle after its crop (none for a handle that holds no document).
    static QList<Page> firstPages(PdfModel *handle);
    static double measure(PdfModel *handle) { return of(firstPages(handle)); }
};
