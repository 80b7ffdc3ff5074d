// Hashtags of notes and notebooks: adding, removing and renaming tags in text and rich comments,
// tags matched as written, new names inserted as written, and the notebook queries by tag.
#include "QueryFixture.h"

#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/rtf/RtfReader.h"

#include <QTextCursor>
#include <QTextDocument>

using fnd::Clock;

namespace {

using modeltest::richComment;
using modeltest::textComment;

// Adds notes with ready-made comments to the query fixture. Their date starts in the past, so a
// test can tell an edit, which sets Clock::now(), from a call that changed nothing.
class Hashtags : public modeltest::QueryFixture
{
protected:
    // A note with these comments and its derived fields computed.
    std::shared_ptr<CvBookNote> commented(
        const QString &id, const QVariantList &items, const QString &topicId = "T1")
    {
        // updateMediaList fills in the derived text that hashtags() reads. The old date is set
        // last, so the building steps leave no newer date behind.
        auto n = note(id, topicId, { { "notes", items } });
        n->updateMediaList();
        n->setNote_date(kOld);
        return n;
    }
    // Gives one entry for each comment; an item without a text, such as a link, gives an empty
    // string, so the indexes match those of notes().
    static QStringList texts(const std::shared_ptr<CvBookNote> &n)
    {
        QStringList out;
        for (const QVariant &v : n->notes())
            out.append(v.toMap().value("text").toString());
        return out;
    }
    const QDateTime kOld = QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
};

} // namespace

TEST_F(Hashtags, NoteHashtagsComeFromTheDerivedText)
{
    // #x stands in two comments but is expected once. The audio item has no text of its own and
    // adds its marker through the derived text.
    const auto n = commented("n",
        { textComment("#x and #y"), textComment("#x again"),
            QVariantMap { { "type", "AudioNote" }, { "audio", "a" } } });
    EXPECT_EQ(n->hashtags(), (QStringList { "#x", "#y", "#vellorance_voice" }))
        << "distinct, first appearance first, the voice marker included";
}

TEST_F(Hashtags, AddHashtag)
{
    // Each case lists the comments before the call and the expected texts after adding #b. A
    // comment qualifies only if its very first character starts a hashtag.
    struct Case
    {
        const char *why;
        QVariantList before;
        QStringList after;
    };
    const Case cases[] = {
        { "hashtag comment gains one space and the tag", { textComment("#a note") }, { "#a note #b" } },
        { "no second space after a trailing one", { textComment("#a "), textComment("x") },
            { "#a #b", "x" } },
        { "plain comment: the tag becomes a new last comment", { textComment("plain #a") },
            { "plain #a", "#b" } },
        { "a handle first is no hashtag comment", { textComment("@me #a") }, { "@me #a", "#b" } },
        { "a hashtag not at the start does not qualify", { textComment(" #a") }, { " #a", "#b" } },
        { "the first qualifying comment takes it", { textComment("x"), textComment("#c"), textComment("#d") },
            { "x", "#c #b", "#d" } },
        { "no comments at all", {}, { "#b" } },
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case gets its own id, so no case sees the comments left by another.
        const auto n = commented(QString("n%1").arg(i++), c.before);
        ASSERT_TRUE(n->addHashtag("#b"));
        EXPECT_EQ(texts(n), c.after);
        EXPECT_EQ(n->note_date(), Clock::now());
        EXPECT_TRUE(n->hashtags().contains("#b")) << "derived text recomputed";
    }
    EXPECT_TRUE(tool()->getTopicFromId("T1")->hashtags().split(' ').contains("#b"))
        << "the notebook learns the tag";

    // The text of this rich comment is "see #a now". It starts with a word and not with the tag,
    // so #b goes into a comment of its own.
    const auto plainRich = commented("r", { richComment("#a") });
    ASSERT_TRUE(plainRich->addHashtag("#b"));
    EXPECT_EQ(texts(plainRich), (QStringList { "see #a now", "#b" }))
        << "a rich comment not starting with a tag";

    // Only the text field is replaced, while rtf and html still say "see #a now". The comment now
    // qualifies, which shows that the decision is taken on the text field; #b is added to that
    // field alone.
    auto tagged = richComment("#a");
    tagged.insert("text", "#a");
    const auto h = commented("h", { tagged });
    ASSERT_TRUE(h->addHashtag("#b"));
    EXPECT_EQ(texts(h), QStringList { "#a #b" });
    EXPECT_EQ(h->notes().first().toMap().value("rtf"), tagged.value("rtf")) << "a rich comment keeps its rtf";
    EXPECT_EQ(h->notes().first().toMap().value("html"), tagged.value("html")) << "and its html";

    // The tag is already there, though not at the start of the comment, so the call returns false
    // and leaves the date alone.
    const auto has = commented("has", { textComment("x #b") });
    EXPECT_FALSE(has->addHashtag("#b"));
    EXPECT_EQ(texts(has), QStringList { "x #b" });
    EXPECT_EQ(has->note_date(), kOld) << "nothing changed";
}

TEST_F(Hashtags, RemoveHashtag)
{
    // The cases cover what counts as an occurrence, tags holding characters special to regular
    // expressions, and what becomes of a comment once its tag is gone.
    struct Case
    {
        const char *why;
        QString tag;
        QVariantList before;
        QStringList after;
    };
    // Only the tag itself is cut out and the spaces around it stay: "#Tag x #TAG #tags" becomes "
    // x  #tags" with two spaces in the middle. #tags survives because a letter follows the
    // searched tag.
    const Case cases[] = {
        { "any letter case goes, a longer tag stays", "#tag", { textComment("#Tag x #TAG #tags") },
            { " x  #tags" } },
        { "a comment left blank is dropped", "#tag", { textComment(" #tag\n"), textComment("keep") },
            { "keep" } },
        { "a tag right after another character goes too", "#tag", { textComment("x#tag.") }, { "x." } },
        { "'.' is no wildcard", "#a.c", { textComment("#abc #a.c") }, { "#abc " } },
        { "'+' is no repetition", "#a+b", { textComment("#aab #a+b") }, { "#aab " } },
        { "'()' is no group", "#(x)y", { textComment("#xy #(x)y") }, { "#xy " } },
        { "'|' is no alternative", "#x|#y", { textComment("#xa #x|#y") }, { "#xa " } },
        { "'\\d' is no digit class", "#a\\d", { textComment("#a1 #a\\d") }, { "#a1 " } },
        { "rich comment loses the tag, keeps the rest", "#idea", { richComment("#idea") }, { "see  now" } },
        { "rich comment holding only the tag is dropped", "#t",
            { QVariantMap {
                  { "type", "HtmlNote" }, { "rtf", QByteArray("{\\rtf1 {\\b #t}}") }, { "text", "#t" } },
                textComment("k") },
            { "k" } },
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto n = commented(QString("n%1").arg(i++), c.before);
        ASSERT_TRUE(n->removeHashtag(c.tag));
        EXPECT_EQ(texts(n), c.after);
        EXPECT_EQ(n->note_date(), Clock::now());
    }

    // A rich comment without the tag stays byte for byte while another comment loses it.
    const QVariantMap other = richComment("#other");
    const auto mixed = commented("mixed", { textComment("#tag x"), other });
    ASSERT_TRUE(mixed->removeHashtag("#tag"));
    EXPECT_EQ(mixed->notes().value(1).toMap(), other);
    EXPECT_FALSE(mixed->hashtags().contains("#tag"));

    // Both texts contain the characters #tag, but each time a letter follows, so there is no
    // occurrence and nothing may be written.
    const auto none = commented("none", { textComment("#tags"), richComment("#tagged") });
    const QVariantList items = none->notes();
    EXPECT_FALSE(none->removeHashtag("#tag"));
    EXPECT_FALSE(none->removeHashtag("")) << "an empty tag occurs nowhere";
    EXPECT_EQ(none->notes(), items);
    EXPECT_EQ(none->note_date(), kOld);
}

TEST_F(Hashtags, TagEditsKeepMergedNotes)
{
    // Each edit stores the whole list; a merged note stays merged as long as its link item does.
    const QVariantMap linkToMember { { "type", "LinkNote" }, { "noteid", "m" } };
    // The leader holds a text and the link item that keeps m merged, so each edit has to write the
    // link back along with the changed text.
    const auto leader = commented("leader", { textComment("#tag x"), linkToMember });
    const auto member = note("m", "T1", { { "groupnoteid", "leader" }, { "startpage", 1 } });
    // The text starts with a hashtag and takes the new one: "#tag x" becomes "#tag x #new", the
    // removal leaves " x #new", and the rename gives " x #plan".
    ASSERT_TRUE(leader->addHashtag("#new"));
    ASSERT_TRUE(leader->removeHashtag("#tag"));
    ASSERT_EQ(tool()->replaceHashtag("#new", "#plan"), 1);
    // The second, empty entry is the link item, which has no text.
    EXPECT_EQ(texts(leader), (QStringList { " x #plan", "" }));
    EXPECT_EQ(leader->notes().value(1).toMap(), linkToMember);
    ASSERT_NE(tool()->getNoteFromId("m"), nullptr) << "the merged note is not deleted";
    EXPECT_EQ(member->groupnoteid(), "leader") << "nor released";
}

TEST_F(Hashtags, RenameChangesWordBoundedTagsInEveryNote)
{
    // observe returns a pointer to a counter, read after the calls to see how often the notice was
    // posted.
    int *updates = observe(notif::kUpdateHashtags);
    int *dirty = observe(notif::kTopicSetDirty);
    const QVariantMap untouched = richComment("#other");
    // Two spellings of the tag in one comment are both renamed whatever their case, while #ideas
    // stays because an s follows the tag.
    const auto a = commented("a", { textComment("#Idea. and #IDEA, not #ideas"), untouched });
    const auto b = commented("b", { textComment("x#idea") }, "T2");
    const auto c = commented("c", { textComment("#ideas only") });
    tool()->getTopicFromId("T1")->setHashtags("#idea #ideas #other");

    // The result counts changed notes, not occurrences: a holds the tag twice but adds one, and b
    // adds the other.
    EXPECT_EQ(tool()->replaceHashtag("#idea", "#plan"), 2);
    EXPECT_EQ(texts(a), (QStringList { "#plan. and #plan, not #ideas", "see #other now" }));
    EXPECT_EQ(a->notes().value(1).toMap(), untouched) << "a rich comment without the tag stays byte for byte";
    EXPECT_EQ(texts(b), QStringList { "x#plan" });
    // c contains only the longer #ideas, so it must not be touched and keeps its old date.
    EXPECT_EQ(c->note_date(), kOld);
    EXPECT_EQ(a->note_date(), Clock::now());
    EXPECT_EQ(tool()->getTopicFromId("T1")->hashtags(), "#ideas #other #plan")
        << "old tag gone, new one added";
    EXPECT_EQ(*updates, 1);
    EXPECT_EQ(*dirty, 2) << "both notebooks";

    // After the first rename only #ideas is left, so a second run finds nothing and must not post
    // a notice either.
    EXPECT_EQ(tool()->replaceHashtag("#idea", "#plan"), 0) << "#ideas contains the text but not the tag";
    EXPECT_EQ(tool()->replaceHashtag("", "#plan"), 0) << "an empty tag occurs nowhere";
    EXPECT_EQ(*updates, 1) << "nothing posted without a change";
}

TEST_F(Hashtags, RenameInsertsTheNewNameAsWrittenAndMatchesTheOldOneAsWritten)
{
    // The same before and after texts serve a plain comment and a rich one, so both ways of
    // replacing are held to the same rule.
    struct Case
    {
        const char *why;
        QString oldTag, newTag;
        QString before, after;
    };
    // The first group puts characters into the new name that a replacement template or format
    // string would interpret; the last two put pattern characters into the old tag. In "#a*b" the
    // tag #a* ends where the letter b begins, so that boundary is enough and the result is "#zb".
    const Case cases[] = {
        { "$1 is no back-reference", "#idea", "#$1", "see #idea now", "see #$1 now" },
        { "\\1 is no back-reference", "#idea", "#\\1", "see #idea now", "see #\\1 now" },
        { "$0 is not the match", "#idea", "#$0", "see #idea now", "see #$0 now" },
        { "& is not the match", "#idea", "#&x", "see #idea now", "see #&x now" },
        { "a lone backslash survives", "#idea", "#\\", "see #idea now", "see #\\ now" },
        { "%@ is no format", "#idea", "#%@", "see #idea now", "see #%@ now" },
        { "braces are kept", "#idea", "#{x}", "see #idea now", "see #{x} now" },
        { "'.' in the old tag is no wildcard", "#a.c", "#z", "#abc #a.c", "#abc #z" },
        { "'*' in the old tag is no repetition", "#a*", "#z", "#aaa #a*b", "#aaa #zb" },
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto n = commented(QString("n%1").arg(i++), { textComment(c.before), richComment(c.before) });
        // Both comments belong to one note, so the count is 1. Notes of earlier cases are still
        // stored, but their old tag has been replaced and they add nothing.
        EXPECT_EQ(tool()->replaceHashtag(c.oldTag, c.newTag), 1);
        // richComment puts "see " before its argument and " now" after it, so the expected rich
        // text wraps the case's result in those words.
        const QString richText = "see " + c.after + " now";
        EXPECT_EQ(texts(n), (QStringList { c.after, richText }));
        QTextDocument doc;
        // The rtf field is parsed again, because a correct text field alone would not show that
        // the stored RTF was rewritten too.
        ASSERT_TRUE(rtf::RtfReader::read(n->notes().value(1).toMap().value("rtf").toByteArray(), &doc));
        EXPECT_EQ(doc.toPlainText(), richText) << "the RTF form carries the same text";
    }
}

TEST_F(Hashtags, RenameInRichTextKeepsTheFormatting)
{
    // The text is "see #idea now", with the tag bold and red and the words after it italic. The
    // new name is longer, so the text behind it has to move without taking over the tag's format.
    const auto n = commented("n", { richComment("#idea") });
    ASSERT_EQ(tool()->replaceHashtag("#idea", "#longer_plan"), 1);
    const QVariantMap item = n->notes().first().toMap();
    QTextDocument doc;
    ASSERT_TRUE(rtf::RtfReader::read(item.value("rtf").toByteArray(), &doc));
    ASSERT_EQ(doc.toPlainText(), "see #longer_plan now");
    // charFormat() describes the character before the cursor, so the cursor goes one place past
    // the character being asked about.
    const auto formatAt = [&doc](int position) {
        QTextCursor cursor(&doc);
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    };
    struct Case
    {
        const char *why;
        int position;
        bool bold, italic, red;
    };
    // In "see #longer_plan now" the tag has 12 characters and covers positions 4 to 15. Position 1
    // lies in "see" and position 18 in "now".
    const Case cases[] = {
        { "text before stays plain", 1, false, false, false },
        { "first character of the new name takes the tag's format", 4, true, false, true },
        { "last character of the longer name too", 15, true, false, true },
        { "text after stays italic", 18, false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QTextCharFormat f = formatAt(c.position);
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, c.bold);
        EXPECT_EQ(f.fontItalic(), c.italic);
        EXPECT_EQ(f.foreground().color() == QColor(255, 0, 0), c.red);
    }
    EXPECT_TRUE(item.value("html").toString().contains("#longer_plan"));
    EXPECT_EQ(item.value("text").toString(), "see #longer_plan now");
}

TEST_F(Hashtags, RenameInRichTextAfterCodePageBytesAndSurrogatePairs)
{
    const QVariantMap item { { "type", "HtmlNote" },
        { "rtf", QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\u-10179?\\u-8704? {\\b #idea} end}") },
        { "text", QString::fromUtf8("caf\u00e9 \U0001F600 #idea end") } };
    const auto n = commented("n", { item });
    ASSERT_EQ(tool()->replaceHashtag("#idea", "#plan"), 1);
    QTextDocument doc;
    ASSERT_TRUE(rtf::RtfReader::read(n->notes().first().toMap().value("rtf").toByteArray(), &doc));
    const QString expected = QString::fromUtf8("caf\u00e9 \U0001F600 #plan end");
    EXPECT_EQ(doc.toPlainText(), expected);
    QTextCursor cursor(&doc);
    // QString and QTextCursor both count UTF-16 units, so the emoji takes two places and '#' is at
    // index 8. The added 1 makes charFormat() describe the '#' itself.
    cursor.setPosition(int(expected.indexOf('#')) + 1);
    EXPECT_GE(cursor.charFormat().fontWeight(), QFont::Bold) << "the format is found at the right place";
    // The word after the tag must not be bold, which shows that the tag's format ends with the new
    // name.
    cursor.setPosition(int(expected.indexOf("end")) + 1);
    EXPECT_LT(cursor.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(Hashtags, UnreadableRichTextIsLeftAlone)
{
    // One comment has rtf that cannot be parsed and the other has none. Both still show the tag in
    // html and text, but without readable RTF neither field is edited, so the forms of a comment
    // do not drift apart.
    const QVariantMap broken { { "type", "HtmlNote" }, { "rtf", QByteArray("not rtf #idea") },
        { "html", "<p>#idea</p>" }, { "text", "#idea" } };
    const QVariantMap noRtf { { "type", "HtmlNote" }, { "html", "<p>#idea</p>" }, { "text", "#idea" } };
    const auto n = commented("n", { broken, noRtf });
    EXPECT_EQ(tool()->replaceHashtag("#idea", "#plan"), 0);
    EXPECT_FALSE(n->removeHashtag("#idea"));
    // Compares whole items, so a change to any single field would be noticed.
    EXPECT_EQ(n->notes(), (QVariantList { broken, noRtf }));
}

TEST_F(Hashtags, SearchTopicsByHashtagIsASubstringTestOverVisibleNotebooks)
{
    // T1 and T2 both hold #important, and T2 even has #imp exactly. T2 is the hidden notebook
    // here, so only T1 may be found.
    tool()->getTopicFromId("T1")->setHashtags("#important #50%off");
    tool()->getTopicFromId("T2")->setHashtags("#imp #important");
    // This list contains a single and a double quote, so searches for them have a real match to
    // find.
    topic("T3", kBookB, {}, { { "hashtags", "#it's \"quoted\"" } });
    struct Case
    {
        const char *why;
        QString tag;
        QStringList found;
    };
    // Read as LIKE patterns, #5%off and #50_off would both match the #50%off of T1. Taken
    // literally they occur nowhere, so the expected lists are empty.
    const Case cases[] = {
        { "a substring finds the longer tag; hidden notebooks never", "#imp", { "T1" } },
        { "letter case ignored", "#IMPORTANT", { "T1" } },
        { "'%' matches itself", "#50%", { "T1" } },
        { "'%' is no wildcard", "#5%off", {} },
        { "'_' is no wildcard", "#50_off", {} },
        { "a quote neither breaks nor widens", "#it's", { "T3" } },
        { "a double quote too", "\"quoted\"", { "T3" } },
        { "quote injection finds nothing", "x' or 'a'='a", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        QStringList ids;
        for (const auto &t : tool()->searchTopicsByHashtag(c.tag))
            ids.append(t->string("topicid"));
        // The whole list is compared, so a notebook found in excess fails the case just as a
        // missing one does.
        EXPECT_EQ(ids, c.found);
    }
}

TEST_F(Hashtags, UpgradedCommentsAreTheOnesWithThePictureMarker)
{
    // Written straight into notes_text with a capital V, this is no match and must leave the
    // answer false before the second note is added.
    note("n1", "T1", { { "notes_text", "#Vellorance_picture" } });
    EXPECT_FALSE(tool()->hasUpgradedComments()) << "the marker is matched with its case";
    // No marker is written here: commented() computes the derived text from the picture item, and
    // the marker comes from there.
    commented("n2", { QVariantMap { { "type", "PaintNote" }, { "paint", "p" } } });
    EXPECT_TRUE(tool()->hasUpgradedComments());
}
