#pragma once
// PDF documents for the link tests: three 600 x 800 pages, whose first page carries the
// annotations a test writes, with whatever catalog entries and extra objects it needs. Page
// dictionaries are objects 2, 3 and 4 (pageRef(n)), so annotation text can point at them.
#include "support/PdfBuilder.h"

#include <string>
#include <vector>

namespace vltest {

class LinkPdf
{
public:
    explicit LinkPdf(int pages = 3)
    {
        m_tree = m_pdf.reserve();
        for (int i = 0; i < pages; ++i)
            m_pages.push_back(m_pdf.reserve());
    }
    static std::string pageRef(int page) { return PdfBuilder::ref(page + 1); }
    int add(const std::string &body) { return m_pdf.add(body); }
    int reserve() { return m_pdf.reserve(); }
    void set(int number, const std::string &body) { m_pdf.set(number, body); }

    // The file: page 1 with `annots` as its "Annots" array's elements, `catalogExtra` in the
    // catalog.
    std::string build(const std::string &annots, const std::string &catalogExtra = {})
    {
        std::string kids;
        for (std::size_t i = 0; i < m_pages.size(); ++i) {
            m_pdf.set(m_pages[i],
                "<< /Type /Page /Parent " + PdfBuilder::ref(m_tree) + " /MediaBox [0 0 600 800]"
                    + (i == 0 ? " /Annots [" + annots + "]" : std::string()) + " >>");
            kids += PdfBuilder::ref(m_pages[i]) + " ";
        }
        m_pdf.set(
            m_tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(m_pages.size()) + " >>");
        return m_pdf.build(
            m_pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(m_tree) + " " + catalogExtra + " >>"));
    }

    // A link annotation over `rect` ("x1 y1 x2 y2") with `target` ("/Dest [...]", "/A << ... >>").
    static std::string link(const std::string &target, const std::string &rect = "10 10 110 30")
    {
        return "<< /Type /Annot /Subtype /Link /Rect [" + rect + "] " + target + " >>";
    }

private:
    PdfBuilder m_pdf;
    int m_tree = 0;
    std::vector<int> m_pages;
};

} // namespace vltest
