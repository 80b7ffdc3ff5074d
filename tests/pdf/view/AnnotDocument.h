#pragma once
// A document with annotations for the bridge's tests, and a reader table that keeps the pixels
// of every picture rendered for it.

#include "pdf/PdfFixture.h"
#include "pdf/view/PdfViewCallbacks.h"

#include <string>
#include <vector>

namespace vltest {

// Page 1: a black page with two annotations drawing a red square inside their rectangles; the
// first refers to its page and to itself and has UTF-16 strings. 30 pages, so that page 1 can be
// unloaded. Object numbers: see annotsDocument().
struct AnnotDoc
{
    std::string path;
    int first = 0; // first annotation object
};

inline AnnotDoc annotsDocument()
{
    const size_t pages = 30;
    const int e = pdftest::firstExtraObject(pages);
    auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
    const std::vector<std::string> extra = {
        // e: the appearance, a red square in the middle quarter of its box
        "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 23 >>\nstream\n1 0 0 rg 5 5 10 10 re "
        "f\nendstream",
        // e + 1: a note with UTF-16 strings, a reference to its page and one to itself
        "<< /Type /Annot /Subtype /Text /Name /Comment /Rect [140 640 100 600] /Contents <FEFF00DC006E0069> "
        "/T <FEFF00C4> /NM (plain) /F 4 /Open true /C [1 0.5 0] /P "
            + ref(pdftest::pageObject(0)) + " /Me " + ref(e + 1) + " /AP << /N " + ref(e) + " >> >>",
        // e + 2: a square without contents or name
        "<< /Type /Annot /Subtype /Square /Rect [300 300 340 340] /AP << /N " + ref(e) + " >> >>",
    };
    std::vector<pdftest::Page> list(pages, pdftest::Page { "" });
    list[0].content = "0 g 0 0 612 792 re f";
    list[0].extra = "/Annots [" + ref(e + 1) + " " + ref(e + 2) + "]";
    return { pdftest::writeTemp("annots.pdf", pdftest::makeDocument(list, "", extra)), e + 1 };
}

// Pixels of each picture the engine renders, kept per handle.
struct PixelBitmap
{
    int width;
    int height;
    std::vector<unsigned char> rgba;
    const unsigned char *at(int x, int y) const { return &rgba[size_t(4 * (y * width + x))]; }
};

inline PdfViewCallbacks pixelTable()
{
    PdfViewCallbacks t;
    t.takeRenderedPixels = [](void *, const unsigned char *samples, int w, int h, void *) -> void * {
        return new PixelBitmap { w, h, std::vector<unsigned char>(samples, samples + size_t(4 * w * h)) };
    };
    t.releasePixels = [](void *, void *bitmap) { delete static_cast<PixelBitmap *>(bitmap); };
    return t;
}

} // namespace vltest
