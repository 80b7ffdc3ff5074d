/*
 * Pins down how HTML becomes plain text by comparing the exact string, line breaks and spaces
 * included, for a table of small inputs.
 */
#include "platform/xml/HtmlText.h"

#include <gtest/gtest.h>

using xml::HtmlText;

TEST(HtmlText, BreaksLinesAtBreaksParagraphsAndItemsAndCollapsesTheRest)
{
    struct Case
    {
        const char *why;
        QString html;
        QString text;
    };
    // Three kinds of tag differ here: a paragraph, item or br gives a line break, b, span and a
    // give nothing, and div or td gives a space. In the fourth row the space, line feed and tab
    // between a and b shrink to one space, and the spaces around br vanish.
    const Case cases[] = {
        { "paragraphs and a break give lines, none at the start or end", "<p>One</p><p>Two<br></br>Three</p>",
            "One\nTwo\nThree" },
        { "inline tags vanish inside words", "Hel<b>l</b><span>o</span> <a href=x>w</a>orld", "Hello world" },
        { "other tags are one space", "one<div>two</div><td>three</td>", "one two three" },
        { "white space runs collapse, none next to a break", "  a \n\t b  <br>  c  ", "a b\nc" },
        { "list items start lines", "Items:<ul><li>x</li><li>y</li></ul>", "Items:\nx\ny" },
        { "comments are dropped, entities decoded", "a<!-- hidden -->b &amp; &lt;c&gt; &eacute;",
            "ab & <c> é" },
        { "a namespace prefix does not hide the tag", "<x:p>One</x:p><x:p>Two</x:p>", "One\nTwo" },
        { "nothing", "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(HtmlText::plainText(c.html), c.text);
    }
}
