// Which hashtag is being typed before the caret, and which stored tags are offered for it.
#include "notes/HashtagSuggestion.h"

#include <gtest/gtest.h>

namespace {

TEST(HashtagSuggestion, TheWordBeforeTheCaretMustStartWithAHash)
{
    // U+20000 lies outside the basic plane, so QString holds it as two UTF-16 units. With the hash
    // in front the text is three units long, which is why that row's caret is 3.
    const QString cjkLetter = QString::fromUcs4(U"\U00020000");
    struct Case
    {
        const char *why;
        QString text;
        int caret;
        // Index of the hash in the text, or -1 when the caret is not inside a hashtag.
        int flag;
    };
    const Case cases[] = {
        { "a tag at the start", "#abc", 4, 0 },
        { "a tag after a space", "x #ab", 5, 2 },
        { "a hash right after a letter", "a#b", 3, 1 },
        { "a space after the tag ends it", "#ab ", 4, -1 },
        { "punctuation is no word character", "#a-b", 4, -1 },
        { "an underscore is", "#a_b", 4, 0 },
        { "a letter outside the basic plane is one letter", "#" + cjkLetter, 3, 0 },
        { "no hash before the start", "abc", 3, -1 },
        { "only the part before the caret counts", "#ab cd", 2, 0 },
        { "a bare hash", "#", 1, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(HashtagSuggestion::hashFlagPosition(c.text, c.caret), c.flag);
    }
}

TEST(HashtagSuggestion, OffersContainTheTypedPartIgnoringCaseInTheLocaleOrder)
{
    // Without case, "alpha", "alpine" and "alps" sort by their fourth letter, h, i, s. A plain
    // comparison of code units would put "#ALPINE" before "#Alpha".
    const QStringList stored { "#zebra", "#Alpha", "#alps", "#beta", "#ALPINE" };
    EXPECT_EQ(HashtagSuggestion::matches(stored, "#al"), QStringList({ "#Alpha", "#ALPINE", "#alps" }));
    EXPECT_EQ(HashtagSuggestion::matches(stored, "ta"), QStringList { "#beta" }) << "anywhere in the tag";
    EXPECT_TRUE(HashtagSuggestion::matches(stored, "#x").isEmpty());
}

} // namespace
