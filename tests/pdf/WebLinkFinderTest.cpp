// Web addresses written in page text become links.
#include "pdf/WebLinkFinder.h"

#include <gtest/gtest.h>

namespace {

// Feeds invented page text to WebLinkFinder::Find and checks which links come back, with which
// address and rectangle. A test describes its text as Line values, find() turns them into one
// string plus a parallel box array, and the expectations read the returned links. Coordinates are
// in page space with y growing upwards, so a line further down the page has a smaller y. The tests
// share no state, and the tables name each case through SCOPED_TRACE, so a failure shows the rule
// that broke.
struct Line
{
    std::u16string text;
    int x = 0;
    int y = 500;
};

// Lines joined by "\n" with 10-unit boxes; separators get zero boxes.
std::vector<WebLinkFinder::Link> find(
    const std::vector<Line> &lines, const std::vector<std::array<float, 4>> &existing = {})
{
    std::u16string text;
    std::vector<IRect> boxes;
    for (const Line &l : lines) {
        // The position in the string fixes the geometry: unit i covers x + 10 * i to x + 10 * i +
        // 10, which lets the tests work out rectangles by counting characters.
        for (size_t i = 0; i < l.text.size(); ++i) {
            text += l.text[i];
            boxes.push_back({ l.x + int(i) * 10, l.y, 10, 12 });
        }
        text += u'\n';
        // The separator needs its own box although it is empty. Find receives a bare box pointer
        // with only the text length, so a missing entry would shift the boxes of later lines and
        // let it read past the end.
        boxes.push_back({});
    }
    return WebLinkFinder::Find(text.c_str(), int(text.size()), boxes.data(), existing);
}

} // namespace

TEST(WebLinkFinder, AddressesInOneLine)
{
    const struct
    {
        std::u16string text;
        const char *uri; // null: no link
        const char *why;
    } cases[] = {
        { u"see www.example.com.", "http://www.example.com", "final period dropped, scheme added" },
        { u"(http://a.b/x)", "http://a.b/x", "closing parenthesis dropped" },
        { u"http://a.b/f(x)", "http://a.b/f(x)", "parenthesis inside the address kept" },
        { u"xhttp://a.b", nullptr, "glued to a letter" },
        { u"/www.a.com", nullptr, "glued to a slash" },
        { u"www.abc", nullptr, "www. address without a further dot" },
        { u"http://localhost", "http://localhost", "http needs no dot" },
        { u"HTTPS://Example.org,", "HTTPS://Example.org", "scheme letters folded, final comma dropped" },
        { u"javascript:alert(1)", nullptr, "other schemes are never links" },
        { u"href=\"http://a.b/x\">", "http://a.b/x", "closing quote and angle bracket dropped" },
        { u"<http://a.b/x>", "http://a.b/x", "angle brackets around the address" },
        { u"'http://a.b/x';", "http://a.b/x", "single quote and semicolon dropped" },
        { u"open(\"http://a.b/x\");", "http://a.b/x", "quote, bracket and semicolon in any order" },
        { u"\u201Chttp://a.b/x\u201D", "http://a.b/x", "typographic closing quote dropped" },
        { u"[http://a.b/x]", "http://a.b/x", "unbalanced closing square bracket dropped" },
        { u"http://a.b/f(x))", "http://a.b/f(x)", "only the unbalanced one of two brackets dropped" },
        { u"(see http://a.b/[x]).", "http://a.b/[x]",
            "a bracket opened inside the address keeps its partner" },
        { u"http://a.b/x...", "http://a.b/x", "every trailing period dropped" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto links = find({ { c.text } });
        // This must be an ASSERT, because links[0] below would index an empty vector if the link
        // was not found.
        ASSERT_EQ(links.size(), c.uri ? 1u : 0u);
        if (c.uri) {
            EXPECT_EQ(*links[0].uri, c.uri);
        }
    }
}

TEST(WebLinkFinder, LinkBoxSpansTheAddress)
{
    const auto links = find({ { u"go www.ab.cd now" } });
    ASSERT_EQ(links.size(), 1u);
    // The rectangle holds left, bottom, right and top. The address starts at character 3 and is 9
    // long, giving x from 30 to 120, and the 12-unit box height gives y from 500 to 512.
    EXPECT_EQ(links[0].rect, (std::array<float, 4> { 30, 500, 120, 512 }));
}

TEST(WebLinkFinder, ExistingLinksCoveringTheAddress)
{
    const struct
    {
        // Same order as a link's rect. The address covers 90 x 12 = 1080 units, far below a
        // quarter of the 400 x 200 = 80000 units of the large link, so that one does not suppress
        // it.
        std::array<float, 4> existing;
        size_t links;
        const char *why;
    } cases[] = {
        { { 30, 500, 120, 512 }, 0, "document link of the same area" },
        { { 0, 400, 400, 600 }, 1, "large link: the address covers less than a quarter of it" },
        { { 200, 0, 300, 10 }, 1, "link elsewhere" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(find({ { u"go www.ab.cd now" } }, { c.existing }).size(), c.links);
    }
}

TEST(WebLinkFinder, AddressBrokenOverLines)
{
    const auto links = find({ { u"go http://example.com/", 0, 500 }, { u"path/x more", 0, 490 } });
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(*links[0].uri, "http://example.com/path/x");
    EXPECT_EQ(links[0].uri, links[1].uri) << "pieces share one destination";
    // Only the 6 characters of "path/x" belong to the second piece, hence 0 to 60; the word after
    // the space stays outside.
    EXPECT_EQ(links[1].rect, (std::array<float, 4> { 0, 490, 60, 502 }));

    const struct
    {
        std::vector<Line> lines;
        const char *why;
    } apart[] = {
        { { { u"go http://example.com/", 0, 500 }, { u"path", 0, 300 } }, "next line far below" },
        { { { u"go http://example.com/", 0, 500 }, { u"path", 300, 490 } },
            "next line starts right of the end" },
        { { { u"go http://example.com/a", 0, 500 }, { u"path", 0, 490 } }, "line ends in a letter" },
        { { { u"go http://example.com/", 0, 500 }, { u"http://b.c", 0, 490 } },
            "next line is an address of its own" },
        { { { u"go \"http://example.com/\"", 0, 500 }, { u"path", 0, 490 } },
            "the address closed its quotes at the line end" },
    };
    for (const auto &c : apart) {
        SCOPED_TRACE(c.why);
        const auto found = find(c.lines);
        ASSERT_GE(found.size(), 1u);
        EXPECT_NE(*found[0].uri, "http://example.com/path");
        EXPECT_TRUE(found.size() == 1 || found[0].uri != found[1].uri);
    }
}
