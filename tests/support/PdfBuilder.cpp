/*
 * Collects object bodies by number and joins them into the bytes of a PDF file, noting each
 * object's byte offset on the way so that the cross-reference table agrees with the text. The
 * ready-made documents share one order of calls: the page tree's number is reserved first because
 * pages name it as /Parent, its body is set once the list of kids is complete, and the catalog is
 * added last and passed to build() as the root.
 */
#include "support/PdfBuilder.h"

#include <cstdio>
#include <fstream>

namespace vltest {

// Numbers start at 1, because entry 0 of the table is the head of the free list.
int PdfBuilder::reserve()
{
    return ++m_last;
}

int PdfBuilder::add(const std::string &body)
{
    const int number = reserve();
    set(number, body);
    return number;
}

void PdfBuilder::set(int number, const std::string &body)
{
    // Moving the counter up keeps reserve() from handing out this number again: after set(7, ...)
    // on an empty builder the next number is 8, and 1 to 6 are listed as free.
    if (number > m_last)
        m_last = number;
    m_bodies[number] = body;
}

std::string PdfBuilder::ref(int number)
{
    return std::to_string(number) + " 0 R";
}

std::string PdfBuilder::stream(const std::string &dictEntries, const std::string &data)
{
    // /Length counts the data alone; the newline before endstream is not part of it.
    return "<< " + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data
        + "\nendstream";
}

std::string PdfBuilder::build(int root, const std::string &trailerExtra, const std::string &version) const
{
    // The binary comment line marks the file as binary for tools that sniff the first bytes.
    std::string out = "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, size_t> offsets;
    for (const auto &[number, body] : m_bodies) {
        // Taken before the object is appended, so the offset points at the first digit of its
        // number. With version 1.7 the header is 15 bytes long, so the first object's entry reads
        // 0000000015 00000 n.
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    // startxref must give the position of the word xref itself, so this is read before the table
    // is appended.
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(m_last + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= m_last; ++n) {
        // Every entry is exactly 20 bytes, as the format requires.
        char line[32];
        const auto it = offsets.find(n);
        if (it == offsets.end())
            std::snprintf(line, sizeof line, "%010d %05d f \n", 0, 65535);
        else
            std::snprintf(line, sizeof line, "%010zu %05d n \n", it->second, 0);
        out += line;
    }
    // /Size is one more than the highest number, matching the count in the table's heading.
    out += "trailer\n<< /Size " + std::to_string(m_last + 1) + " /Root " + ref(root);
    if (!trailerExtra.empty())
        out += " " + trailerExtra;
    out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

bool PdfBuilder::write(const std::string &path, int root, const std::string &trailerExtra) const
{
    return writeFile(path, build(root, trailerExtra));
}

bool PdfBuilder::writeFile(const std::string &path, const std::string &bytes)
{
    // Binary mode stops newline translation, which would shift the recorded offsets on some
    // platforms.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.close();
    // Asked after close(), so an error in flushing the last buffered bytes counts too, as does a
    // failed open.
    return !file.fail();
}

std::string PdfBuilder::simpleDocument(int count, int w, int h)
{
    PdfBuilder pdf;
    const int pages = pdf.reserve();
    // All pages share this one stream. The halves are integer divisions: 612 x 792 gives a 306 x
    // 396 rectangle.
    const int content = pdf.add(
        stream("", "0 0 0 rg 0 0 " + std::to_string(w / 2) + " " + std::to_string(h / 2) + " re f"));
    std::string kids;
    for (int i = 0; i < count; ++i)
        kids += ref(pdf.add("<< /Type /Page /Parent " + ref(pages) + " /Contents " + ref(content) + " >>"))
            + " ";
    // The pages carry no /MediaBox of their own and inherit this one.
    pdf.set(pages,
        "<< /Type /Pages /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) + "] /Kids [" + kids
            + "] /Count " + std::to_string(count) + " >>");
    // The catalog is added while the argument is evaluated, so it is in the map before build()
    // reads it.
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + ref(pages) + " >>"));
}

std::string PdfBuilder::onePage(const std::string &content, int w, int h)
{
    PdfBuilder pdf;
    const int pages = pdf.reserve();
    // The inner add() runs first, so the content stream becomes object 2 and the page object 3.
    const int page = pdf.add("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " + std::to_string(w)
        + " " + std::to_string(h) + "] /Contents " + ref(pdf.add(stream("", content))) + " >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + ref(pages) + " >>"));
}

std::string PdfBuilder::textDocument(int pages, int linesPerPage)
{
    PdfBuilder pdf;
    const int tree = pdf.reserve();
    const int font
        = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        // TL sets the 13-point step that each T* moves down. With 54 lines the last baseline is at
        // 760 - 53 * 13 = 71, still on the page.
        std::string content = "BT /F1 11 Tf 56 760 Td 13 TL\n";
        for (int line = 0; line < linesPerPage; ++line)
            content += "(Page " + std::to_string(p + 1) + " line " + std::to_string(line + 1)
                + ": the quick brown fox jumps over the lazy dog, again and again.) Tj T*\n";
        content += "ET";
        const int contents = pdf.add(stream("", content));
        kids += ref(pdf.add("<< /Type /Page /Parent " + ref(tree)
                    + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + ref(font) + " >> >> /Contents "
                    + ref(contents) + " >>"))
            + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + ref(tree) + " >>"));
}

std::string PdfBuilder::linkDocument(int pages, int linksPerPage)
{
    PdfBuilder pdf;
    const int tree = pdf.reserve();
    // Every page gets its number before any body is written, since a link may point to a page that
    // comes later.
    std::vector<int> numbers;
    for (int p = 0; p < pages; ++p)
        numbers.push_back(pdf.reserve());
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        std::string annots;
        for (int i = 0; i < linksPerPage; ++i) {
            // Link 23 falls in column 3 of row 2: x = 200, y = 732, so its rectangle is [200 720
            // 256 732]. It fills 56 x 12 of its cell, which keeps neighbours apart.
            const int x = 20 + 60 * (i % 10), y = 760 - 14 * (i / 10);
            const std::string rect = "/Rect [" + std::to_string(x) + " " + std::to_string(y - 12) + " "
                + std::to_string(x + 56) + " " + std::to_string(y) + "]";
            // The remainder wraps the last page's jumps round to the first page; in a one-page
            // document they lead to the page itself.
            const std::string target = i % 2 == 0
                ? "/Dest [" + ref(numbers[std::size_t((p + 1) % pages)]) + " /XYZ 0 792 0]"
                : "/A << /S /URI /URI (https://example.org/" + std::to_string(p + 1) + "/" + std::to_string(i)
                    + ") >>";
            annots += "<< /Type /Annot /Subtype /Link /Border [0 0 0] " + rect + " " + target + " >> ";
        }
        pdf.set(numbers[std::size_t(p)],
            "<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 612 792] /Annots [" + annots + "] >>");
        kids += ref(numbers[std::size_t(p)]) + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + ref(tree) + " >>"));
}

} // namespace vltest
