// Small PDF files written by the tests: objects are given as text, the writer adds the header,
// the cross-reference table and the trailer. Object 1 is the catalog.
#pragma once

#include "pdf/PdfGeometry.h"

#include <string>
#include <vector>

namespace pdftest {

struct Page
{
    std::string content; // content stream ("" for a blank page)
    std::string boxes = "/MediaBox [0 0 612 792]";
    std::string extra = {}; // more page dictionary entries (/Rotate 90, /Annots [...])
};

// A document with the given pages; fonts F1 (Helvetica) and F2 (Courier) are available.
// catalogExtra goes into the catalog, extraObjects are numbered after the pages' objects
// (firstExtraObject() tells the first number).
std::string makeDocument(const std::vector<Page> &pages, const std::string &catalogExtra = "",
    const std::vector<std::string> &extraObjects = {}, const std::string &infoDict = "");
int firstExtraObject(size_t pageCount);
// Object number of page i (0-based) in makeDocument's layout.
int pageObject(size_t index);

// A document from raw object bodies (object i + 1 = objects[i]); trailerExtra joins the trailer.
std::string buildPdf(const std::vector<std::string> &objects, const std::string &trailerExtra = "",
    const std::string &version = "1.4");

// A content stream that writes lines of text in Helvetica 12 at (x, y) going down 14 points.
std::string textLines(const std::vector<std::string> &lines, double x = 72, double y = 720, int size = 12,
    const std::string &font = "F1");

std::string writeTemp(const std::string &name, const std::string &bytes);
std::u16string u16(const std::string &s);
std::string u8(const char16_t *s);
// Runs a shell command; true when it exits with 0.
bool run(const std::string &command);
std::string readFile(const std::string &path);

} // namespace pdftest
