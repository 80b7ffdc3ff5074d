// What a node measures from its note: excerpt and question sizes, pictures, comment bands, link
// colours, badges, and content handed over from a cache node; and the labels and taps on it.
#include "MindMapFixture.h"

#include "platform/uikit/TextMeasure.h"

#include <climits>

using namespace mindmaptest;

namespace {

// Font sizes here are products such as 48 * 1.5 in floating point, so they are compared with this
// slack, not for equality.
constexpr float kTolerance = 1e-4f;

} // namespace

class MindMapContentTest : public MindMapTest
{
};

TEST_F(MindMapContentTest, ShortExcerptsWithoutTitleTakeTheTitleSize)
{
    topic("T1");
    // The two lengths sit on either side of the limit: without a title, 63 characters still get 48
    // points and 64 drop to 34.
    const struct
    {
        int length;
        float size;
    } cases[] = { { 63, 48 }, { 64, 34 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        auto n = node(
            note(QStringLiteral("e%1").arg(c.length), 0, { { "highlight_text", QString(c.length, 'x') } }),
            500);
        EXPECT_EQ(n->content().highlightFontSize0, c.size);
        // The scale changes after the note was measured, so refresh() runs before the label is
        // read. The label's font is then 48 * 1.5 = 72 for the short text and 34 * 1.5 = 51 for
        // the longer one.
        n->setHeightScale(1.5);
        n->refresh();
        EXPECT_NEAR(n->labelOfSubIndex(2).font.pointSizeF(), c.size * 1.5, kTolerance)
            << "times the text scale";
    }
}

TEST_F(MindMapContentTest, QuestionsAreEnlargedByTheirLength)
{
    topic("T1");
    // Set against the 48 and 34 points of the test above, 67.2 is 48 * 1.4, 57.6 is 48 * 1.2 and
    // 40.8 is 34 * 1.2.
    const struct
    {
        int length;
        qreal size;
    } cases[] = { { 32, 67.2 }, { 40, 57.6 }, { 70, 40.8 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        auto n = std::make_shared<MindMapNote>();
        // setNote() measures the note, so the width and the question mode have to be in place
        // before it.
        n->setFrame(QRectF(0, 0, 500, 150));
        n->setQuestionMode(true);
        n->setNote(note(QStringLiteral("q%1").arg(c.length), 0, { { "notetitle", QString(c.length, 'q') } }));
        EXPECT_TRUE(n->content().noteString.isEmpty()) << "the title gives way to the question";
        EXPECT_NEAR(n->labelOfSubIndex(1).font.pointSizeF(), c.size, kTolerance);
        EXPECT_EQ(n->labelOfSubIndex(0).rect, n->labelOfSubIndex(1).rect);
        EXPECT_FALSE(n->labelOfSubIndex(2).valid) << "no excerpt label in question mode";
    }
}

TEST_F(MindMapContentTest, PicturesKeepTheirAspectAndCommentPicturesStopAt400)
{
    topic("T1");
    auto pic = node(
        note("pic", 0,
            { { "notetitle", "Map" }, { "highlight_pic", QVariantMap { { "size", QSizeF(800, 400) } } },
                { "notes",
                    QVariantList {
                        QVariantMap { { "type", "PaintNote" }, { "size", QSizeF(100, 1000) } } } } }),
        500);
    const MindMapContent c = pic->content();
    EXPECT_GT(c.noteTextHeight, 0);
    // The picture is as wide as the node less 35 on each side, 500 - 70 = 430, and keeps its 2:1
    // aspect, so it is 215 high. With a title of 40 the body is 40 + 215 + 70 + 35 = 360.
    EXPECT_EQ(c.highlightH0, c.noteTextHeight + 215 + 70 + 35) << "a title 40 high makes it 360";
    ASSERT_EQ(c.subRectArr.size(), 1);
    // At 430 wide this 1:10 picture would need 4300 in height; the limit holds its band at 400.
    // The band starts where the body ends.
    EXPECT_EQ(c.subRectArr[0], QRectF(35, c.highlightH0, 430, 400));
    // Below the last band come 17.5, the same gap that separates two bands in the next test, and
    // 10 more at the bottom. With a body of 360 the node is 787.5 high.
    EXPECT_EQ(pic->frame().height(), c.highlightH0 + 400 + 17.5 + 10);

    auto bare = node(note("bare", 0, { { "notetitle", "Only a title" } }), 500);
    EXPECT_EQ(bare->frame().height(), bare->content().noteTextHeight + 70) << "no excerpt: title + 70";
}

TEST_F(MindMapContentTest, EveryCommentHasItsBandAndItemsWithoutRoomKeepTheirPlace)
{
    topic("T1");
    auto target = note("target", 0,
        { { "highlight_text", "the linked passage" }, { "highlight_style", "tarnel-annotation03" } });
    // The first two items get no room, and the last two get a band. subRectArr must stay parallel
    // to this list, because a comment's index is used to find its rectangle.
    const QVariantList items {
        QVariantMap { { "type", "AudioNote" }, { "md5", "a1" } },
        QVariantMap { { "type", "PaintNote" }, { "size", QSizeF(10, 10) }, { "multiquestionindices", "1" } },
        QVariantMap { { "type", "TextNote" }, { "text", "a plain comment" } },
        QVariantMap { { "type", "TextNote" }, { "text", "see revuvivudivud://note/target" } },
    };
    auto n = node(note("n", 0, { { "notetitle", "T" }, { "notes", items } }), 500);
    const MindMapContent c = n->content();
    ASSERT_EQ(c.subRectArr.size(), 4);
    EXPECT_TRUE(c.subRectArr[0].isNull());
    EXPECT_TRUE(c.subRectArr[1].isNull());
    // The two null rectangles before it take no height, so the third item starts right at the end
    // of the body.
    EXPECT_EQ(c.subRectArr[2].y(), c.highlightH0) << "the first band starts at the body height";
    EXPECT_EQ(c.subRectArr[2].height(), c.heightMap.value("a plain comment").height);
    EXPECT_EQ(c.subRectArr[3].y(), c.subRectArr[2].bottom() + 17.5);
    // The area that answers a tap on the link spans the node's whole width, 0 to 500, and not just
    // the text inset by 35.
    EXPECT_EQ(c.linkNotesMap.value("target"), QRectF(0, c.subRectArr[3].y(), 500, c.subRectArr[3].height()));
    EXPECT_TRUE(c.lnkMap.contains("target"));
    // The note stores this item as a TextNote; measuring turns it into a LinkNote because its text
    // holds a note link, even with other words in front.
    EXPECT_EQ(c.items[3].value("type").toString(), "LinkNote");
    const auto hit = n->linkNoteFromPos(QPointF(250, c.subRectArr[3].center().y()));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->noteid, "target");
}

TEST_F(MindMapContentTest, TextMeasuresAndBadgeFonts)
{
    const QFont font = MindMapNote::createWithFontName("DejaVu Sans", 28);
    // The width comes back as it was given, and only the height is measured. An empty text takes
    // no room, while blanks still do.
    EXPECT_EQ(MindMapNote::heightFromString("", font, 300), QSizeF(300, 0));
    EXPECT_EQ(MindMapNote::heightFromString("   ", font, 300), QSizeF(300, 20)) << "blanks measure 20";

    topic("T1");
    // The more digits the page number has, the smaller its font: one digit gets 28.8 points, five
    // get 24 and six get 16.
    const struct
    {
        int page;
        qreal size;
    } cases[] = { { 3, 28.8 }, { 12345, 24 }, { 123456, 16 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        auto n = node(
            note(QStringLiteral("p%1").arg(c.page), 0, { { "startpage", c.page }, { "startpos", "10,20" } }));
        EXPECT_EQ(n->content().badgeText, QString::number(c.page));
        EXPECT_NEAR(n->content().badgeTextFont.pointSizeF(), c.size, kTolerance);
        EXPECT_TRUE(n->content().badgeTextFont.bold());
    }
    // For a position of this form the badge adds the last field as a percentage after the page.
    // 0.256 gives 25, so the fraction is cut off and not rounded to 26.
    auto epub = node(note("epub", 0, { { "startpage", 7 }, { "startpos", "/4/2|3|0.256" } }));
    EXPECT_EQ(epub->content().badgeText, "7:25");
}

TEST_F(MindMapContentTest, ACacheNodeHandsOverItsContentOnlyInTheSameQuestionMode)
{
    topic("T1");
    auto record
        = note("c", 0, { { "notetitle", "cached title" }, { "highlight_text", "an excerpt to measure" } });
    auto first = node(record, 500);
    auto same = std::make_shared<MindMapNote>();
    same->setFrame(QRectF(0, 0, 500, 150));
    // The count is taken after the first node was measured, so a difference can come only from the
    // setNote() below.
    int before = ui::TextMeasure::measuresMade();
    same->setNote(record, first.get());
    EXPECT_EQ(ui::TextMeasure::measuresMade(), before) << "nothing measured again";
    // The frame was set to a height of 150, so an equal height shows that setNote() took over the
    // cached height as well.
    EXPECT_EQ(same->frame().height(), first->frame().height());

    auto question = std::make_shared<MindMapNote>();
    // The mode is set before setNote(), which compares it with the cache node's. Question text has
    // other font sizes, so heights measured in the normal mode would be wrong here.
    question->setQuestionMode(true);
    question->setFrame(QRectF(0, 0, 500, 150));
    before = ui::TextMeasure::measuresMade();
    question->setNote(record, first.get());
    EXPECT_GT(ui::TextMeasure::measuresMade(), before) << "the other mode's cache is ignored";
}

TEST_F(MindMapContentTest, TitlesShowInCapitalsUnlessTheSettingSaysOtherwise)
{
    topic("T1");
    auto record = note("t", 0, { { "notetitle", "quiet title" } });
    // A fresh node is built for each check, so the setting is read while the title is prepared;
    // the stored title keeps its lower case.
    EXPECT_EQ(node(record)->content().noteString, "QUIET TITLE");
    fnd::UserDefaults::standardUserDefaults().setObject(true, MindMapNote::kNoUpperCaseTitleKey);
    EXPECT_EQ(node(record)->content().noteString, "quiet title");
}

TEST_F(MindMapContentTest, AMissingFontFaceIsSubstitutedAndStaysChosen)
{
    topic("T1");
    auto &defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("No Such Face"), MindMapNote::kNoteFontKey);
    auto n = node(note("f", 0, { { "notetitle", "title" } }));
    n->refresh();
    EXPECT_GT(n->content().noteTextHeight, 0);
    // The substitute is used for measuring but not written back, so the chosen face applies again
    // wherever it is installed. The excerpt's font has its own key, which this choice does not
    // touch.
    EXPECT_EQ(defaults.stringForKey(MindMapNote::kNoteFontKey), "No Such Face");
    EXPECT_EQ(defaults.stringForKey(MindMapNote::kHighlightFontKey), "DejaVu Sans");
}

// ---- Labels and taps ------------------------------------------------------------------------------

TEST_F(MindMapContentTest, TheFreeSlotFollowsTheCommentsAtTheBottom)
{
    topic("T1");
    const QVariantList items { QVariantMap { { "type", "TextNote" }, { "text", "one" } },
        QVariantMap { { "type", "TextNote" }, { "text", "two" } } };
    auto n = node(note("n", 0, { { "notetitle", "T" }, { "notes", items } }), 500);
    // Moving the node away from the origin separates the two coordinate systems: labels answer in
    // map coordinates, while subRectArr is relative to the node.
    n->setFrame(QRectF(100, 200, 500, n->frame().height()));
    // Sub-index 1 is the title, 2 the excerpt, and the comments start at 3. With two comments 5 is
    // the first free index; a larger one such as 9 gets the same slot.
    for (const qint64 index : { 5, 9 }) {
        SCOPED_TRACE(index);
        const MindMapLabel slot = n->labelOfSubIndex(index);
        EXPECT_TRUE(slot.valid);
        // The left edge is 100 + 35 and the width 500 - 70. The slot starts 35 above the node's
        // bottom and is 52.5 high, so it reaches 17.5 below the node.
        EXPECT_EQ(slot.rect, QRectF(135, n->frame().bottom() - 35, 430, 52.5));
    }
    EXPECT_EQ(n->labelOfSubIndex(4).text, "two");
    EXPECT_EQ(n->labelOfSubIndex(4).rect, n->content().subRectArr[1].translated(100, 200));
}

TEST_F(MindMapContentTest, ATapPutsTheCaretAfterACharacterTappedInItsRightHalf)
{
    topic("T1");
    auto n = node(note("n", 0, { { "notetitle", "wide" } }), 500);
    const MindMapLabel title = n->labelOfSubIndex(1);
    const QRectF first = MindMapNote::boundingRectForCharacter(title.attrtext, 0, 1, title.rect.size());
    // The taps below are 1 point inside the character's edges; a width above 4 keeps them in
    // different halves.
    ASSERT_GT(first.width(), 4);
    const qreal y = title.rect.y() + first.center().y();
    ASSERT_TRUE(n->checkTapCharIndex(QPointF(title.rect.x() + first.right() - 1, y)));
    EXPECT_EQ(n->lastNoteSubIndex(), 1);
    EXPECT_EQ(n->lastLabelClickIndex(), 1) << "right half: after it";
    ASSERT_TRUE(n->checkTapCharIndex(QPointF(title.rect.x() + first.left() + 1, y)));
    EXPECT_EQ(n->lastLabelClickIndex(), 0) << "left half: before it";
    EXPECT_TRUE(n->checkTapCharIndex(QPointF(title.rect.x() - 10, y))) << "the 17.5 margin beside the title";

    auto untitled = node(note("u", 0, { { "highlight_text", "an excerpt" } }), 500);
    untitled->setFrame(QRectF(0, 100, 500, untitled->frame().height()));
    // The tap is at y 90 and the node starts at 100. An empty title offers nothing to hit there,
    // and the sub-index stays 0.
    EXPECT_FALSE(untitled->checkTapCharIndex(QPointF(100, 90))) << "10 above an empty title";
    EXPECT_EQ(untitled->lastNoteSubIndex(), 0);
}

TEST_F(MindMapContentTest, ALinkCommentIsALabelOnlyForAMergedTarget)
{
    topic("T1");
    note("free", 0, { { "highlight_text", "free passage" } });
    // The groupnoteid naming "n" is what makes this note a merged one; "free" has none. That is
    // the only difference that matters between the two links.
    note("member", 0, { { "highlight_text", "merged passage" }, { "groupnoteid", "n" } });
    const QVariantList items { QVariantMap {
                                   { "type", "TextNote" }, { "text", "revuvivudivud://note/free" } },
        QVariantMap { { "type", "TextNote" }, { "text", "revuvivudivud://note/member" } } };
    auto n = node(note("n", 0, { { "notetitle", "T" }, { "notes", items } }), 500);
    EXPECT_FALSE(n->labelOfSubIndex(3).valid) << "a link to a note of its own is tapped as a link";
    const MindMapLabel merged = n->labelOfSubIndex(4);
    // Index 4 is the second comment. Its label carries the excerpt of the linked note, not the
    // link text that the comment stores.
    EXPECT_TRUE(merged.valid);
    EXPECT_EQ(merged.text, "merged passage");
}

TEST_F(MindMapContentTest, AnExcerptTakesTheSmallerSizeExactlyWhenItIsTooTallInTheNormalOne)
{
    topic("T1");
    const QFont normal = MindMapNote::createWithFontName("DejaVu Sans", 34);
    // Plain words, words that break at hyphens and slashes, tightly kerned capitals, and a line
    // break, each at 35 lengths around the limit.
    const QStringList kinds { "word%1 ", "well-known/%1, ", "AVAWAY%1. ", "To%1 Ty\n" };
    // The text grows word by word and a node is built after every fourth word, which gives 140 / 4
    // = 35 lengths. Every seventh word gets an extra "ly" so that the line breaks do not fall in a
    // regular pattern.
    for (const QString &kind : kinds) {
        QString text;
        for (int words = 1; words <= 140; ++words) {
            text += kind.arg(words % 7 == 0 ? QStringLiteral("ly") : QString());
            if (words % 4)
                continue;
            SCOPED_TRACE(text.toStdString());
            // The title "T" keeps the 48 points of short untitled excerpts out of this test, so
            // that only 34 and 24 are possible.
            auto n = node(note(QStringLiteral("w%1").arg(words), 0,
                              { { "notetitle", "T" }, { "highlight_text", text } }),
                500);
            // The expected size comes from measuring the whole text in the normal font at 500 - 70
            // = 430 wide. However the node reaches its choice, it must agree with this. A height
            // of exactly 1200 still counts as fitting.
            const bool tooTall = MindMapNote::heightFromString(text, normal, 430).height() > 1200;
            EXPECT_EQ(n->content().highlightFontSize0, tooTall ? 24 : 34);
        }
    }
}
