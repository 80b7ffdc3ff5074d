// Text search: ASCII folding, white-space runs, whole words, CJK anchors and skipped pages.
#include "FakeTextEngine.h"

#include "pdf/TextSearch.h"
#include "pdf/TextSearchTracker.h"

#include <gtest/gtest.h>

namespace {

// The selected text of the current hit.
std::u16string hitText(TextSearch &search, const std::u16string &pageText)
{
    // Start is inclusive and end exclusive, both counted in units of the page text. The text
    // passed in must be that of the page the hit is on.
    return pageText.substr(size_t(search.startGlyph), size_t(search.endGlyph - search.startGlyph));
}

} // namespace

// Each case runs on a one-page document and compares the part of the text that was hit, which can
// differ from the term in case and in white space.
TEST(TextSearch, MatchingRules)
{
    const struct
    {
        const char16_t *text;
        const char16_t *term;
        // Written as it stands in the text: the term "end, start" has a space where this has a
        // line break.
        const char16_t *hit; // null: no hit
        const char *why;
    } cases[] = {
        { u"say HELLO there", u"hello", u"HELLO", "ASCII letters fold" },
        { u"say hello there", u"HeLLo", u"hello", "mixed-case term" },
        { u"caf\u00E9 CAF\u00C9", u"CAF\u00C9", u"CAF\u00C9", "accented capital finds itself" },
        { u"caf\u00E9 only", u"CAF\u00C9", nullptr, "accented letters do not fold" },
        { u"bobcat cats cat.", u"cat ", u"cat", "one trailing space: whole word only" },
        { u"bobcat cats", u"cat ", nullptr, "whole word inside longer words" },
        { u"bobcat x", u"cat  ", u"cat ", "two trailing spaces: literal, inside a word too" },
        { u"the end,\nstart here", u"end, start", u"end,\nstart", "comma and space match a line break" },
        { u"\u4E2D\n\u6587\u5B57", u"\u4E2D\u6587", u"\u4E2D\n\u6587", "CJK matches across a line break" },
        { u"x\u6587\u5B57", u"\u6587\u5B57", u"\u6587\u5B57", "CJK anchor is its first character" },
        { u"abc", u"   abc", u"abc", "leading white space is dropped" },
        { u"abc", u"abcd", nullptr, "text ends before the term" },
        { u"one [\n[ two [[", u"[[", u"[[", "white space after punctuation only where the term has it" },
        { u"[\n[[", u"[[", u"[[", "a wrong hit does not take the first bracket of the real one" },
        { u"many more\nare here", u"more are", u"more\nare", "a space matches a line break" },
        { u"of \t the", u"of the", u"of \t the", "a space matches a run of white space" },
        { u"ofthe", u"of the", nullptr, "a space after a letter needs white space in the text" },
        { u"end,start", u"end, start", u"end,start", "after punctuation the text may lack the space" },
        { u"see e.g., \nnext", u"e.g.,", u"e.g.,", "the hit ends with the term's last character" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // A new engine and search per case, so nothing remembered from an earlier term has an
        // effect.
        FakeTextEngine engine({ { c.text } });
        TextSearch search(&engine, nullptr);
        TextSearch *found = search.FindFirst(1, c.term);
        // Does not end the test on a mismatch, so the remaining cases still run; the check below
        // therefore tests both pointers again.
        EXPECT_EQ(found != nullptr, c.hit != nullptr);
        if (found && c.hit) {
            // The hit's position is read from the search itself; the returned pointer only tells
            // whether there is one.
            EXPECT_EQ(hitText(search, c.text), c.hit);
        }
    }
}

// Three hits on pages 1, 1 and 3, with an empty page between them that the search has to pass
// over.
TEST(TextSearch, FindNextWalksHitsThenStops)
{
    FakeTextEngine engine({ { u"one two one" }, { u"" }, { u"one" } });
    TextSearch search(&engine, nullptr);
    ASSERT_NE(search.FindFirst(1, u"one"), nullptr);
    EXPECT_EQ(search.startGlyph, 0);
    ASSERT_NE(search.FindNext(), nullptr);
    // The second "one" starts at index 8, after "one two ".
    EXPECT_EQ(search.startGlyph, 8);
    ASSERT_NE(search.FindNext(), nullptr);
    EXPECT_EQ(search.currentPage(), 3);
    // The result holds the current hit alone; pages of earlier hits do not pile up in it.
    EXPECT_EQ(search.resultPages, (std::vector<int> { 3 }));
    EXPECT_EQ(search.FindNext(), nullptr);
    EXPECT_EQ(search.currentPage(), 4) << "no hit remains: past the last page";
    // Asking again after the end must stay without a hit and not wrap round to page 1.
    EXPECT_EQ(search.FindNext(), nullptr);
    ASSERT_NE(search.FindFirst(1, u"one"), nullptr) << "same term again starts over";
    EXPECT_EQ(search.currentPage(), 1);
    EXPECT_EQ(search.startGlyph, 0);
}

// Counts how often the engine is asked for each page's text, to show that pages known to lack the
// term are left out when the same search starts over.
TEST(TextSearch, PagesWithoutHitsAreSkippedUntilTheTermChanges)
{
    FakeTextEngine engine({ { u"nothing" }, { u"" }, { u"needle" } });
    TextSearch search(&engine, nullptr);
    ASSERT_NE(search.FindFirst(1, u"needle"), nullptr);
    // The counters are indexed by page number. Finding the hit on page 3 took one extraction each
    // of pages 1 and 2.
    EXPECT_EQ(engine.extractCalls[1], 1);
    EXPECT_EQ(engine.extractCalls[2], 1);
    // Uses up the only hit, so the next call has to start again from page 1.
    EXPECT_EQ(search.FindNext(), nullptr);
    ASSERT_NE(search.FindFirst(1, u"needle"), nullptr);
    EXPECT_EQ(engine.extractCalls[1], 1) << "marked pages are not extracted again";
    EXPECT_EQ(engine.extractCalls[2], 1);
    EXPECT_EQ(search.FindFirst(1, u"absent"), nullptr);
    // What was learnt for "needle" says nothing about "absent", so the count for page 1 goes from
    // 1 to 2.
    EXPECT_EQ(engine.extractCalls[1], 2) << "a new term searches every page again";
}

TEST(TextSearch, TrackerCanStopTheSearch)
{
    struct StopAtTwo : TextSearchTracker
    {
        // Answers true for page 1 and false for page 2, so the search ends before it can report
        // the hit there.
        bool ContinueSearch(int page, int) override { return page < 2; }
    } tracker;
    FakeTextEngine engine({ { u"a" }, { u"target" } });
    // The search gets only a pointer, so the tracker is declared first and outlives it.
    TextSearch search(&engine, &tracker);
    EXPECT_EQ(search.FindFirst(1, u"target"), nullptr);
}
