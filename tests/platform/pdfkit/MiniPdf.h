#pragma once
// Builds small PDF files in tests: numbered objects, a correct cross-reference table and trailer.
// Object bodies are written as given, so a test states exactly the dictionaries it reads back.

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace vltest {

class MiniPdf
{
public:
    // A number for an object whose body comes later (forward references).
    int reserve() { return ++m_last; }
    int add(const std::string &body)
    {
        const int n = reserve();
        set(n, body);
        return n;
    }
    void set(int number, const std::string &body) { m_bodies[number] = body; }

    static std::string ref(int number) { return std::to_string(number) + " 0 R"; }
    static std::string stream(const std::string &dictEntries, const std::string &data)
    {
        return "<< " + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data
            + "\nendstream";
    }

    std::string build(int root, int info = 0) const
    {
        std::ostringstream out;
        out << "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        std::map<int, std::streamoff> offsets;
        for (const auto &[number, body] : m_bodies) {
            offsets[number] = out.tellp();
            out << number << " 0 obj\n" << body << "\nendobj\n";
        }
        const std::streamoff xref = out.tellp();
        out << "xref\n0 " << (m_last + 1) << "\n0000000000 65535 f \n";
        for (int n = 1; n <= m_last; ++n) {
            char line[32];
            const auto it = offsets.find(n);
            std::snprintf(line, sizeof line, "%010lld %05d %c \n",
                it == offsets.end() ? 0LL : (long long)it->second, it == offsets.end() ? 65535 : 0,
                it == offsets.end() ? 'f' : 'n');
            out << line;
        }
        out << "trailer\n<< /Size " << (m_last + 1) << " /Root " << ref(root);
        if (info)
            out << " /Info " << ref(info);
        out << " >>\nstartxref\n" << xref << "\n%%EOF\n";
        return out.str();
    }

    bool write(const std::string &path, int root, int info = 0) const
    {
        std::ofstream file(path, std::ios::binary);
        file << build(root, info);
        return bool(file);
    }

    // A document of `count` pages of w x h points, each drawing a filled square in its lower-left
    // quarter; handy for end-to-end tests and benchmarks.
    static bool writeSimple(const std::string &path, int count, int w = 612, int h = 792)
    {
        MiniPdf pdf;
        const int pages = pdf.reserve();
        const int content = pdf.add(
            stream("", "0 0 0 rg 0 0 " + std::to_string(w / 2) + " " + std::to_string(h / 2) + " re f"));
        std::string kids;
        for (int i = 0; i < count; ++i) {
            const int page
                = pdf.add("<< /Type /Page /Parent " + ref(pages) + " /Contents " + ref(content) + " >>");
            kids += ref(page) + " ";
        }
        pdf.set(pages,
            "<< /Type /Pages /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) + "] /Kids ["
                + kids + "] /Count " + std::to_string(count) + " >>");
        const int root = pdf.add("<< /Type /Catalog /Pages " + ref(pages) + " >>");
        return pdf.write(path, root);
    }

private:
    int m_last = 0;
    std::map<int, std::string> m_bodies;
};

} // namespace vltest
