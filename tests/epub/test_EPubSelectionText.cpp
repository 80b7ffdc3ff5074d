// Text selected in a book page comes out with the page's layout lines; what becomes a note's
// excerpt, a title or a search is the text joined again.
#include "epub/EPubWebView.h"

#include <gtest/gtest.h>

// The rows work in pairs: Latin lines join with a space where Chinese ones take none, and a
// sentence end keeps its break between long lines but not between short ones. A change to one rule
// should be checked against its partner row.
TEST(EPubSelectionText, LayoutLinesJoinAgainAndSentenceEndsOfProseStay)
{
    struct Case
    {
        // Each \n stands for one layout line of the page, so a run of them means empty lines
        // between.
        QString text;
        QString cleaned;
        const char *why;
    };
    const Case cases[] = {
        { "Hello\nworld", "Hello world", "layout lines join with a space" },
        { QString::fromUtf8("\u4e2d\u6587\n\u6587\u5b57"), QString::fromUtf8("\u4e2d\u6587\u6587\u5b57"),
            "no space between Chinese lines" },
        { "End.\nNext line here", "End.\nNext line here", "a sentence end of long lines stays a line break" },
        { QString::fromUtf8("\u4e00\u53e5\u8bdd\u3002\n\u53e6\u4e00\u53e5\u8bdd\u5728\u8fd9\u91cc"),
            QString::fromUtf8("\u4e00\u53e5\u8bdd\u3002\n\u53e6\u4e00\u53e5\u8bdd\u5728\u8fd9\u91cc"),
            "the ideographic full stop ends a sentence too" },
        { "a.\nb", "a.b", "short lines (average 2) join with nothing at a sentence end" },
        { "  one line  \t", "one line", "a single line is trimmed at both ends" },
        { "  first  \n   second line   ", "first second line", "each line is trimmed before it joins" },
        { "caf\u00e9\nbar", "caf\u00e9 bar", "a Latin-1 letter still takes the joining space" },
        { "", "", "nothing stays nothing" },
        { "word\n\n\nnext", "word next", "empty layout lines add no spaces" },
    };
    for (const Case &c : cases) {
        // The row's reason is added to a failure's message, and EXPECT_EQ lets the remaining rows
        // run after one fails.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(EPubWebView::correctSelectionText(c.text), c.cleaned);
    }
}
