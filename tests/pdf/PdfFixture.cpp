/*
 * Assembles small PDF files as text and offers the string, file and shell helpers the tests need
 * around them. makeDocument() lays out objects in a fixed order and passes them to buildPdf(),
 * which has PdfBuilder produce the bytes; writeTemp() then stores them for the engine or mutool to
 * open. References between objects are written as plain numbers, so the order of the object list
 * and the number formulas have to change together.
 */
#include "PdfFixture.h"

#include "support/PdfBuilder.h"
#include "support/TestHome.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pdftest {

// Objects are numbered by the order in which they are added, and the 1 passed to build() is the
// catalog, so objects[0] must be it.
std::string buildPdf(
    const std::vector<std::string> &objects, const std::string &trailerExtra, const std::string &version)
{
    vltest::PdfBuilder pdf;
    for (const std::string &body : objects)
        pdf.add(body);
    return pdf.build(1, trailerExtra, version);
}

// Four shared objects come first and each page takes two numbers: page 0 is object 5 with content
// 6, page 1 is object 7 with content 8.
int pageObject(size_t index)
{
    return int(5 + 2 * index);
}

int firstExtraObject(size_t pageCount)
{
    return int(5 + 2 * pageCount);
}

std::string makeDocument(const std::vector<Page> &pages, const std::string &catalogExtra,
    const std::vector<std::string> &extraObjects, const std::string &infoDict)
{
    // 1 catalog, 2 pages, 3 Helvetica, 4 Courier, then (page, content) pairs, then extras.
    std::vector<std::string> objs;
    // An object's number is its position in this list plus one, so each push has to stay in the
    // order given above.
    objs.push_back("<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>");
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(pageObject(i)) + " 0 R ";
    objs.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size())
        + " /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> >>");
    // The Differences entry gives code 9 a glyph name, so that a tab in F1 text counts as a
    // character. F2 has no such entry.
    objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding "
                   "/WinAnsiEncoding /Differences [9 /uni0009] >> >>");
    objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const Page &p = pages[i];
        objs.push_back("<< /Type /Page /Parent 2 0 R " + p.boxes + " /Contents "
            + std::to_string(pageObject(i) + 1) + " 0 R " + p.extra + " >>");
        // Length covers the content alone; the line break before endstream is not part of it.
        objs.push_back(
            "<< /Length " + std::to_string(p.content.size()) + " >>\nstream\n" + p.content + "\nendstream");
    }
    for (const std::string &o : extraObjects)
        objs.push_back(o);
    std::string trailer;
    if (!infoDict.empty()) {
        // Added last, so the list size is its number and the extra objects keep theirs: with two
        // pages and one extra, the extra is 9 and this is 10.
        objs.push_back(infoDict);
        trailer = "/Info " + std::to_string(objs.size()) + " 0 R";
    }
    return buildPdf(objs, trailer);
}

std::string textLines(
    const std::vector<std::string> &lines, double x, double y, int size, const std::string &font)
{
    std::ostringstream s;
    // The leading is the font size plus 2, so size 12 steps down 14 points per line.
    s << "BT /" << font << " " << size << " Tf " << x << " " << y << " Td " << (size + 2) << " TL\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string escaped;
        for (char c : lines[i]) {
            // These three characters have a meaning inside a PDF string and need a backslash to be
            // shown as text.
            if (c == '(' || c == ')' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        // Td already placed the first line; T* moves down by the leading before each later one.
        s << (i ? "T* " : "") << "(" << escaped << ") Tj\n";
    }
    s << "ET";
    return s.str();
}

std::string writeTemp(const std::string &name, const std::string &bytes)
{
    // Created on the first call and kept for the whole process, so writing the same name again
    // replaces the earlier file.
    static const std::string dir = vltest::makeTempDir("pdf");
    const std::string path = dir + "/" + name;
    // The unnamed stream closes at the end of the statement, so the file is complete before its
    // path reaches another program. Binary mode keeps the bytes, and with them the PDF's offsets,
    // unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::u16string u16(const std::string &s)
{
    std::u16string out;
    // Going through unsigned char avoids sign extension: byte 0xE9 becomes U+00E9 and not U+FFE9.
    // UTF-8 sequences are not decoded.
    for (unsigned char c : s)
        out += char16_t(c);
    return out;
}

// For comparing and printing ASCII text: other units become '?', and null gives an empty string.
std::string u8(const char16_t *s)
{
    std::string out;
    for (; s && *s; ++s)
        out += *s < 128 ? char(*s) : '?';
    return out;
}

bool run(const std::string &command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace pdftest
