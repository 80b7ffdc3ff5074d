// A rich note's document turned into one self-contained block: the head sheet's declarations in
// the style attribute of every element they select, classes gone, the body's elements as XML in
// one div; the selectors a note's sheet uses are matched as a browser would.
#include "platform/xml/StyleInliner.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *html;
    // Starts with a line feed, which is part of the result and is compared too.
    const char *block;
    const char *why;
};

// A sheet match replaces an element's own style instead of merging with it: font-size:9px gives
// way to color:red; in the second row, while without a sheet x:1 is left as written. In the
// combinator row, the b around x is a direct child of the div and turns red, the b around y has p
// as its parent and stays plain, and the i around z needs just some div above it. With two rules
// for p, red then blue, one color declaration remains, the later one.
const Case kCases[] = {
    { "<html><body><p class='a' style='x:1'>t</p></body></html>", "\n<div><p style=\"x:1\">t</p></div>",
        "no head: classes go, own styles stay" },
    { "<html><head><style>p { color: red }</style></head><body><p style='font-size:9px'>t</p></body></html>",
        "\n<div><p style=\"color:red;\">t</p></div>", "a selected element's style becomes the sheet's" },
    { "<html><head><style>p{color:red}</style></head><body>loose<p>in</p></body></html>",
        "\n<div><p style=\"color:red;\">in</p></div>", "text directly in the body is left out" },
    { "<html><body><p>a<!-- note -->b</p></body></html>", "\n<div><p>ab</p></div>", "comments are dropped" },
    { "<html><body></body></html>", "\n<div/>", "an empty body: one empty div" },
    { "<html><body><p>a &lt; b &amp; c</p></body></html>", "\n<div><p>a &lt; b &amp; c</p></div>",
        "markup characters stay escaped" },
    { "<html><head><style>.k { color: red } #i { margin: 0 }</style></head><body><p class='k'>a</p>"
      "<p id='i'>b</p></body></html>",
        "\n<div><p style=\"color:red;\">a</p><p id=\"i\" style=\"margin:0;\">b</p></div>",
        "class and id selectors" },
    { "<html><head><style>div > b { color: red } div i { color: blue }</style></head><body><div><b>x</b>"
      "<p><b>y</b><i>z</i></p></div></body></html>",
        "\n<div><div><b style=\"color:red;\">x</b><p><b>y</b><i style=\"color:blue;\">z</i></p></div></div>",
        "child against descendant combinators" },
    { "<html><head><style>h1, h2 { color: red } p { color: red } p { color: blue }</style></head><body>"
      "<h2>a</h2><p>b</p></body></html>",
        "\n<div><h2 style=\"color:red;\">a</h2><p style=\"color:blue;\">b</p></div>",
        "groups, and a later rule wins a property" },
    { "<html><head><style>p:hover { color: red } a[href] { color: red "
      "}</style></head><body><p>a</p></body></html>",
        "\n<div><p>a</p></div>", "selectors outside the supported set match nothing" },
    { "<html><body><p */ class='a' x=1>one</p><p>two</p></body></html>",
        "\n<div><p x=\"1\">one</p><p>two</p></div>",
        "an attribute name XML cannot hold is left out, and the rest of the note stays" },
};

TEST(StyleInliner, SheetDeclarationsMoveIntoTheElementsTheySelect)
{
    // A failed row does not stop the ones after it, since EXPECT_EQ lets the test go on.
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // As a std::string the result is compared with the C string by content, in UTF-8, not by
        // pointer.
        EXPECT_EQ(xml::StyleInliner::stringByReplaceStyles(QString::fromUtf8(c.html)).toStdString(), c.block);
    }
}

} // namespace
