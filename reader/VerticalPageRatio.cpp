/*
 * Reads the boxes and rotations of the first pages from the handle and reduces them to one
 * height-over-width ratio; a failed page count gives an empty list, which ends in the default
 * ratio.
 */
#include "reader/VerticalPageRatio.h"

#include "pdf/view/PdfView.h"

#include <algorithm>
#include <cmath>

double VerticalPageRatio::of(const QList<Page> &pages)
{
    QList<double> ratios;
    for (const Page &page : pages.mid(0, kMaxPages)) {
        const bool turned = page.rotation == 90 || page.rotation == 270;
        const double w = turned ? page.height : page.width;
        const double h = turned ? page.width : page.height;
        // Written as negated comparisons so that NaN is rejected too.
        if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
            continue;
        ratios.append(std::min(h / w, kMaxRatio));
    }
    if (ratios.isEmpty())
        return kDefaultRatio;
    std::sort(ratios.begin(), ratios.end());
    // Sorted ratios 1.0, 1.3, 1.4, 2.0 give index 2, so 1.4.
    return ratios.at(ratios.size() / 2);
}

QList<VerticalPageRatio::Page> VerticalPageRatio::firstPages(PdfModel *handle)
{
    QList<Page> pages;
    int count = 0;
    if (!handle || PdfViewGetPageCount(handle, &count) != 0)
        return pages;
    // Page numbers start at 1.
    for (int number = 1; number <= std::min(count, kMaxPages); ++number) {
        Page page;
        double x = 0, y = 0;
        PdfViewGetPageMediabox2(handle, number, &x, &y, &page.width, &page.height);
        page.rotation = PdfViewGetPageRotation(handle, number);
        pages.append(page);
    }
    return pages;
}
