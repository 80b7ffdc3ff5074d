// The hot-word scan shared by the note record and the hot-word parser: which hashtags a note's
// text gives, and which schemes are never links.
#include "base/HotWordScanner.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

TEST(HotWordScanner, HashtagsInOrderOfFirstAppearance)
{
    struct Case
    {
        const char *why;
        QString text;
        // Expected tags keep their # sign, and a repeated tag counts at its first place.
        QStringList tags;
    };
    const Case cases[] = {
        { "each once, in order", "#b then #a and #b again", { "#b", "#a" } },
        { "markers of the comment text are hashtags", "#vellorance_voice\n\n#vellorance_picture",
            { "#vellorance_voice", "#vellorance_picture" } },
        { "a sign after a word character is none", "mail#x a@b", {} },
        { "handles are not hashtags", "@someone #tag", { "#tag" } },
        { "the run stops at punctuation", "#tag-x", { "#tag" } },
        { "letters of any script", QStringLiteral(u"#日本語 text"), { QStringLiteral(u"#日本語") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // List equality checks the order as well as the content: b comes before a in the first
        // case because it is met first.
        EXPECT_EQ(HotWordScanner::hashtags(c.text), c.tags);
    }
}

TEST(HotWordScanner, SchemesWithoutSlashesAreNeverLinks)
{
    // javascript, mailto and data are on the list on purpose: being listed must not be enough to
    // turn such text into a link.
    const QStringList all { "http", "https", "javascript", "mailto", "data", "file" };
    struct Case
    {
        const char *why;
        QString text;
        int links;
    };
    const Case cases[] = {
        { "javascript: runs script, it is no address", "javascript:alert(document.cookie)", 0 },
        { "upper-case scheme alike", "JavaScript:alert(1)", 0 },
        { "data: is no address", "data:text/html,hello", 0 },
        { "mailto: without slashes", "mailto:someone@example.com", 0 },
        { "a web address still is", "see https://example.com/x", 1 },
        { "a www. address without a scheme still is", "www.example.com/path", 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Just the number of links is compared, so these cases say nothing about the ranges found.
        EXPECT_EQ(HotWordScanner::scanLinks(c.text, all).size(), c.links);
    }
}

// Texts that make the classic link pattern backtrack exponentially (long runs inside nested
// repeated groups) finish at once; a blow-up would hit the test timeout.
TEST(HotWordScanner, CraftedTextsScanQuickly)
{
    const QStringList protocols { "http", "https" };
    // Each text strains a different repetition: a long host, parentheses that stay open, groups
    // closed one level short, a run of dots, and long rows of # and @ signs without a word behind
    // them.
    const QString runs[] = {
        QStringLiteral("http://") + QString(5000, u'a') + QStringLiteral("!"),
        QStringLiteral("http://x/") + QStringLiteral("(a").repeated(3000) + QStringLiteral("!"),
        QStringLiteral("http://x/") + QStringLiteral("((a)").repeated(3000),
        QStringLiteral("www.") + QString(5000, u'.') + QStringLiteral("("),
        QString(20000, u'#') + QStringLiteral("@").repeated(20000),
    };
    for (const QString &text : runs) {
        const auto found = HotWordScanner::scanHotWords(text, protocols);
        // A loose upper bound, since the exact matches do not matter here; it still catches a scan
        // that breaks one long run into many hits.
        EXPECT_LE(found.size(), 2);
    }
}
