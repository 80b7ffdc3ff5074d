// MuPDF's own answers for a generated PDF, read from the mutool program: its structured text and
// its page search. Tests compare the engine with them on the same file. Coordinates are MuPDF's
// page space: origin at the displayed top-left, y down, the page's /Rotate applied.
#pragma once

#include <string>
#include <vector>

namespace pdftest {

struct RefChar
{
    std::string c; // UTF-8
    double x0, y0, x1, y1; // bounds of the quad
    double quad[8]; // upper-left, upper-right, lower-left, lower-right corners (x, y each)
    int line; // 0-based line number on the page, in MuPDF's order
};

struct RefRect
{
    double x0, y0, x1, y1;
};

// The characters of a 1-based page in MuPDF's order; empty when mutool fails.
std::vector<RefChar> mutoolChars(const std::string &path, int page);

// MuPDF's search of a 1-based page (`page.search()`): one list of rectangles (one per line a hit
// spans) per hit. Empty when mutool fails or nothing is found; ok tells which.
std::vector<std::vector<RefRect>> mutoolSearch(
    const std::string &path, int page, const std::string &term, bool *ok = nullptr);

} // namespace pdftest
