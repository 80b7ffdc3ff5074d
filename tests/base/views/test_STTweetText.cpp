// The hot-word scan: hashtags, handles and links of a plain text, and the rich text built on them.
#include "base/views/STTweetText.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

// One expected hot word in short form: its kind, its start and length in the text, and the link's
// protocol, which stays empty for hashtags and handles.
struct Want
{
    int kind;
    int location, length;
    QString protocol;
};

// Turns the short form into the scanner's own records, in the same order, so whole lists can be
// compared. Order therefore counts in the tests that use it.
QList<HotWordRecord> records(const std::vector<Want> &w)
{
    QList<HotWordRecord> out;
    for (const Want &x : w)
        out.append({ x.kind, x.location, x.length, x.protocol });
    return out;
}

} // namespace

// Readable failure messages: gtest finds this next to the record type.
void PrintTo(const HotWordRecord &r, std::ostream *os)
{
    *os << "{" << r.hotWord << ", " << r.location << ", " << r.length << ", " << r.protocol.toStdString()
        << "}";
}

// Locations and lengths count QString's UTF-16 units and include the leading sign: #tag has length
// 4. For a link they cover the whole address, scheme included when there is one.
TEST(STTweetText, HotWordTable)
{
    struct Case
    {
        const char *why;
        QString text;
        // Hashtags come before links in the list even when they start later. In the #part case the
        // hashtag at 25 precedes the link at 4, so the list is not sorted by location.
        std::vector<Want> want;
    };
    // The closing slash matters. A sign starts a hashtag only if no word character precedes it, so
    // "#part" after "a/" is listed on its own, while after "a" it is merely part of the link. The
    // link is 21 long, which puts the hashtag at 4 + 21 = 25 and makes the whole link 26.
    const QString link = QStringLiteral("http://example.com/a/");
    const std::vector<Case> cases = {
        { "a hashtag is the sign and its word", "#tag", { { HotWordHashtag, 0, 4, {} } } },
        { "the run stops at a hyphen", "#tag_1 and #tag-x",
            { { HotWordHashtag, 0, 6, {} }, { HotWordHashtag, 11, 4, {} } } },
        { "a sign after a word character starts nothing", "a#tag", {} },
        { "a mail address has no handle and no link", "name@word.com", {} },
        { "a lone sign is nothing", "#", {} },
        { "a sign and a blank is nothing", "# tag", {} },
        { "a sign and punctuation is nothing", "#!", {} },
        { "of two signs only the second starts a word", "##tag", { { HotWordHashtag, 1, 4, {} } } },
        { "a sign right after a word ends nothing new", "#ab#cd", { { HotWordHashtag, 0, 3, {} } } },
        { "letters of any script are word characters", QStringLiteral(u"#日本語"),
            { { HotWordHashtag, 0, 4, {} } } },
        { "an emoji is no word character", QStringLiteral(u"#\U0001F600"), {} },
        { "a word ends at an emoji", QStringLiteral(u"#a\U0001F600"), { { HotWordHashtag, 0, 2, {} } } },
        { "a handle keeps its sign", "@_x1", { { HotWordHandle, 0, 4, {} } } },
        { "a hashtag after a slash in a link is listed, then the link", "see " + link + "#part",
            { { HotWordHashtag, 4 + int(link.size()), 5, {} },
                { HotWordLink, 4, int(link.size()) + 5, "http" } } },
        { "a # after a letter of a link is only the link", "see http://example.com/a#part",
            { { HotWordLink, 4, 25, "http" } } },
        { "www and a path is a link with protocol http", "go www.example.com/path now",
            { { HotWordLink, 3, 20, "http" } } },
        { "a capital scheme is accepted and kept", "HTTPS://EXAMPLE.COM/x",
            { { HotWordLink, 0, 21, "HTTPS" } } },
        { "ftp is no link by default", "ftp://example.com/file", {} },
        { "a trailing full stop is not part of the link", "at http://example.com/x.",
            { { HotWordLink, 3, 20, "http" } } },
        { "a closing quote is not part of the link", "\"http://example.com/x\"",
            { { HotWordLink, 1, 20, "http" } } },
        { "balanced parentheses stay in the link", "http://example.com/a_(b)",
            { { HotWordLink, 0, 24, "http" } } },
        { "a scheme without :// is not shown as a link", "javascript:alert(1)", {} },
        { "mailto without :// is not shown as a link either", "mailto:someone", {} },
        { "a clock time is no link", "time 12:30", {} },
        { "an empty text has no hot words", "", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new scanner for each case, because a scanner keeps its last result and settings
        // between texts.
        STTweetText t;
        t.setText(c.text);
        EXPECT_EQ(t.hotWordsList(), records(c.want));
    }
}

TEST(STTweetText, ValidProtocolsDecideWhichSchemesAreLinks)
{
    STTweetText t;
    t.setText("get ftp://example.com/file");
    EXPECT_TRUE(t.hotWordsList().isEmpty());
    // Changing the protocols scans the stored text again; setText is not called a second time. The
    // link starts after "get " at 4 and is 6 + 11 + 5 = 22 long.
    t.setValidProtocols({ "http", "https", "ftp" });
    EXPECT_EQ(t.hotWordsList(), records({ { HotWordLink, 4, 22, "ftp" } }));
}

// QString tells null from empty, and the scanner relies on it: null means no text was given and
// leaves the list alone, while "" is a real text with no hot words. Replacing an isNull test by
// isEmpty would break this.
TEST(STTweetText, NullTextKeepsTheListEmptyTextClearsIt)
{
    STTweetText t;
    t.setText("#a");
    ASSERT_EQ(t.hotWordsList().size(), 1);
    t.setText(QString());
    EXPECT_EQ(t.hotWordsList().size(), 1) << "a missing text leaves the last result";
    t.setText(QStringLiteral(""));
    EXPECT_TRUE(t.hotWordsList().isEmpty());
}

TEST(STTweetText, AttributedStringGivesLinksTheLastWord)
{
    STTweetText t;
    ui::TextAttributes link, tag;
    link.foregroundColor = QColor(Qt::blue);
    tag.foregroundColor = QColor(Qt::green);
    t.setAttributes(link, HotWordLink);
    t.setAttributes(tag, HotWordHashtag);
    EXPECT_TRUE(t.attributesLink().font.has_value()) << "a dictionary with only a colour gets the font";
    // 3 is no kind of hot word, so the call is ignored and nothing can be read back for it.
    t.setAttributes(tag, 3);
    EXPECT_FALSE(t.attributesForHotWord(3).has_value());
    // The plain x is at 0, the first hashtag starts at 2, and the link runs from 5 to the end.
    // Index 19 is the z of "#z", which is both hashtag and link, so the link's blue must cover the
    // hashtag's green.
    t.setText("x #y http://a.com/#z");
    const ui::AttributedString s = t.getAttributedString();
    EXPECT_EQ(s.attributesAt(0).foregroundColor, QColor(Qt::black));
    EXPECT_EQ(s.attributesAt(2).foregroundColor, QColor(Qt::green));
    EXPECT_EQ(s.attributesAt(19).foregroundColor, QColor(Qt::blue))
        << "a hashtag inside a link shows as link";
}

TEST(STTweetText, CraftedTextsScanInBoundedTime)
{
    // Inputs that make a pattern with nested repetition backtrack exponentially. The scan must
    // finish (the test has no timing assertion; a blow-up would hang it) and still find links.
    const QString runs[] = {
        "http://" + QString(40, u'!') + "(",
        "http://a" + QString(2000, u'(') + QString(2000, u')'),
        "www." + QString(5000, u'a') + "!",
        QString(3000, u'#') + "x",
    };
    for (const QString &text : runs) {
        // Only the first 20 characters name the case, since some texts are thousands of characters
        // long.
        SCOPED_TRACE(text.left(20).toStdString());
        STTweetText t;
        t.setText(text);
        // No particular hot words are demanded of these texts, only that whatever is listed has a
        // positive length and stays within bounds.
        for (const HotWordRecord &w : t.hotWordsList()) {
            EXPECT_GE(w.location, 0);
            EXPECT_GT(w.length, 0);
            EXPECT_LE(w.location + w.length, text.size()) << "every hot word lies inside the text";
        }
    }
    STTweetText t;
    t.setText("http://example.com/" + QString(200, u'!') + " #ok");
    ASSERT_FALSE(t.hotWordsList().isEmpty());
    // The hashtag comes after the address in the text, yet it is first in the list because
    // hashtags are listed before links.
    EXPECT_EQ(t.hotWordsList().front().hotWord, HotWordHashtag);
}
