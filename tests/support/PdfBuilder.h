#pragma once
// Builds small PDF files for tests and benchmarks: numbered objects whose bodies are written as
// given, then a correct cross-reference table and trailer. A test states exactly the dictionaries
// it reads back; numbers never given a body are listed as free objects.
// No dependency on GoogleTest or Qt, so benchmarks link it too.
#include <map>
#include <string>
#include <vector>

namespace vltest {

class PdfBuilder
{
public:
    // A number for an object whose body comes later (forward references).
    int reserve();
    // A new object with this body; answers its number.
    int add(const std::string &body);
    // Gives (or replaces) the body of a reserved number.
    void set(int number, const std::string &body);

    static std::string ref(int number);
    // A stream object body: dictEntries go into its dictionary beside /Length.
    static std::string stream(const std::string &dictEntries, const std::string &data);

    // The file's bytes. trailerExtra joins the trailer dictionary ("/Info 7 0 R", "/ID [...]").
    std::string build(
        int root, const std::string &trailerExtra = {}, const std::string &version = "1.7") const;
    // Writes build()'s bytes; false when the file cannot be written completely.
    bool write(const std::string &path, int root, const std::string &trailerExtra = {}) const;

    // Ready-made documents.
    // `count` pages of w x h points, each drawing a black square over its lower-left quarter.
    static std::string simpleDocument(int count, int w = 612, int h = 792);
    // One page of w x h points whose content stream is `content` (no resources).
    static std::string onePage(const std::string &content, int w, int h);
    // `pages` US-letter pages of `linesPerPage` lines of Times-Roman 11 text each, every line
    // naming its page and line number (text and rendering workloads).
    static std::string textDocument(int pages, int linesPerPage = 54);
    // `pages` US-letter pages, each with `linksPerPage` link annotations in a grid of 60 x 14
    // point cells from the top-left (ten a row): even ones jump to the next page (/Dest
    // [page /XYZ 0 792 0]), odd ones open "https://example.org/<page>/<link>" (URI actions).
    static std::string linkDocument(int pages, int linksPerPage);

    // Writes bytes to path; false when the file cannot be written completely.
    static bool writeFile(const std::string &path, const std::string &bytes);

private:
    int m_last = 0;
    std::map<int, std::string> m_bodies;
};

} // namespace vltest
