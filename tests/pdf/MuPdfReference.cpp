/*
 * Runs the mutool program on a PDF and turns its output into the characters and rectangles that
 * tests take as expected values. Characters come from a structured text file that is scanned with
 * a regular expression; search hits come from a small generated script whose printed lines are
 * read through a pipe. Both ways use fixed names in the shared temporary directory, so a call
 * replaces the files of the one before and calls must not overlap. Paths enter the shell command
 * unquoted and must therefore contain no spaces or shell characters.
 */
#include "MuPdfReference.h"

#include "PdfFixture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <sstream>

namespace pdftest {

namespace {

// &amp; has to come last: "&amp;lt;" stands for the text "&lt;" and would otherwise end up as "<".
// Searching on from at + 1 keeps a freshly written "&" from being read as the start of another
// entity.
std::string unescapeXml(std::string s)
{
    static const std::pair<const char *, const char *> kEntities[]
        = { { "&quot;", "\"" }, { "&apos;", "'" }, { "&lt;", "<" }, { "&gt;", ">" }, { "&amp;", "&" } };
    for (const auto &[entity, plain] : kEntities) {
        for (size_t at = s.find(entity); at != std::string::npos; at = s.find(entity, at + 1))
            s.replace(at, std::char_traits<char>::length(entity), plain);
    }
    return s;
}

// A JavaScript string literal of ASCII text; every other byte is escaped.
std::string jsString(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == ' ') {
            out += char(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        }
    }
    return out + "\"";
}

// Standard output of a shell command; false when it cannot run or exits with an error.
bool capture(const std::string &command, std::string *out)
{
    FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out->append(buffer, n);
    // pclose() returns the command's exit status, so a program that started but failed counts as a
    // failure as well. Output read until then stays in out.
    return pclose(pipe) == 0;
}

} // namespace

std::vector<RefChar> mutoolChars(const std::string &path, int page)
{
    // Writing an empty file is just the way to get a path in the temporary directory; mutool then
    // fills it.
    const std::string out = writeTemp("stext.xml", "");
    if (!run("mutool draw -q -F stext -o " + out + " " + path + " " + std::to_string(page)))
        return {};
    const std::string xml = readFile(out);
    std::vector<RefChar> chars;
    // Matches either the start of a line element or a whole char element. Only the second sets
    // group 1, which is how the loop tells them apart.
    static const std::regex itemRe("<line |<char quad=\"([^\"]*)\"[^>]* c=\"([^\"]*)\"/>");
    // The first line element raises this to 0 before any of its characters are read.
    int line = -1;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), itemRe); it != std::sregex_iterator(); ++it) {
        if (!(*it)[1].matched) {
            ++line;
            continue;
        }
        RefChar rc {};
        std::istringstream q((*it)[1].str());
        for (double &d : rc.quad)
            q >> d;
        const double *v = rc.quad;
        rc.c = unescapeXml((*it)[2].str());
        // Even entries are x and odd ones y. Taking the extremes of all four corners gives correct
        // bounds for turned text too.
        rc.x0 = std::min({ v[0], v[2], v[4], v[6] });
        rc.x1 = std::max({ v[0], v[2], v[4], v[6] });
        rc.y0 = std::min({ v[1], v[3], v[5], v[7] });
        rc.y1 = std::max({ v[1], v[3], v[5], v[7] });
        rc.line = line;
        chars.push_back(rc);
    }
    return chars;
}

// Passes the 1-based page as page - 1 because loadPage() counts from 0, and rebuilds the grouping
// of hits from the order of the printed lines.
std::vector<std::vector<RefRect>> mutoolSearch(
    const std::string &path, int page, const std::string &term, bool *ok)
{
    // One "hit" line per hit, then one "quad x0 y0 x1 y1" line per quad (its bounds).
    const std::string script = writeTemp("search.js",
        "var page = new Document(scriptArgs[0]).loadPage(" + std::to_string(page - 1)
            + ");\n"
              "var hits = page.search("
            + jsString(term)
            + ", 1000);\n"
              "for (var i = 0; i < hits.length; ++i) {\n"
              "  print('hit');\n"
              "  for (var k = 0; k < hits[i].length; ++k) {\n"
              "    var q = hits[i][k];\n"
              "    print('quad ' + Math.min(q[0], q[2], q[4], q[6]) + ' ' + Math.min(q[1], q[3], q[5], q[7]) "
              "+ ' '\n"
              "      + Math.max(q[0], q[2], q[4], q[6]) + ' ' + Math.max(q[1], q[3], q[5], q[7]));\n"
              "  }\n"
              "}\n");
    std::string out;
    const bool ran = capture("mutool run " + script + " " + path, &out);
    if (ok)
        *ok = ran;
    std::vector<std::vector<RefRect>> hits;
    std::istringstream lines(out);
    std::string word;
    while (lines >> word) {
        if (word == "hit") {
            // Opens a new list that the following quads join: hit, quad, quad, hit, quad gives two
            // hits with two rectangles and one.
            hits.emplace_back();
        } else if (word == "quad" && !hits.empty()) {
            RefRect r;
            lines >> r.x0 >> r.y0 >> r.x1 >> r.y1;
            hits.back().push_back(r);
        }
    }
    return hits;
}

} // namespace pdftest
