// WebLinkFinder: finds web addresses written in a page's text ("http://", "https://", "www.") and
// answers one link per address piece, so that plain-text addresses can be followed. An address
// broken over lines gives one link per line piece, all sharing the joined address.
// Thread contract: pure function of its inputs.
#pragma once

#include "pdf/PdfGeometry.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class WebLinkFinder
{
public:
    struct Link
    {
        std::array<float, 4> rect; // x0, y0, x1, y1 in page coordinates
        std::shared_ptr<std::string> uri; // UTF-8, "http://" put in front of "www." addresses
    };

    // text/boxes: the page text with the separator "\n" and one box per unit. existing: the
    // page's document links (x0, y0, x1, y1); an address mostly covered by one is skipped.
    static std::vector<Link> Find(const char16_t *text, int length, const IRect *boxes,
        const std::vector<std::array<float, 4>> &existing);
};
