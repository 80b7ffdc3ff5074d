// A note card's content and size: measured without views and filled with them to one height, its
// title band, comment views, link rows and audio button, in the 300-point column and with the
// margin switched off; missing or broken data never stops a fill.
#include "NoteLineFixture.h"

#include "base/views/CvUILabel.h"
#include "base/views/CvUIScrollImageView.h"
#include "model/CvBook.h"
#include "notes/FootNoteTextView.h"
#include "platform/foundation/Operation.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/ImageView.h"
#include "support/FakeAppServices.h"
#include "support/PngBytes.h"

#include <QBuffer>
#include <QImage>

using vltest::NoteLineTest;

namespace {

// Cards here are built directly rather than through UpdateNoteline, so each test decides itself
// when a card goes from measured to filled. The sums in the tests follow from the 300-point width:
// comments are 280 wide, 10 in from either side, and titles and renders 265 wide.
class FootNoteViewTest : public NoteLineTest
{
protected:
    // One test switches links off in the defaults. Removing the key here, before the base fixture
    // goes, undoes that even when a failed assertion ends the test early.
    void TearDown() override
    {
        defaults().removeObjectForKey(NoteLineViewController::kHideLinksKey);
        NoteLineTest::TearDown();
    }
    // A card of the 300-point column for `n`, measured only, held by the note line.
    std::shared_ptr<FootNoteView> cardFor(const std::shared_ptr<CvBookNote> &n)
    {
        // The height of 1 is only a starting value; the tests read the real height from
        // originHeight().
        auto c = std::make_shared<FootNoteView>(n, QRectF(0, 100, 300, 1));
        c->setNoteLine(line);
        line->notelineView()->addSubview(c);
        return c;
    }
    // The views of the card's content: the frame view's subviews and the card's own besides the
    // frame view.
    static int views(const FootNoteView &c)
    {
        // The one taken off is the frame view, which is itself among the card's subviews. A card
        // with nothing in it gives 0 + 1 - 1 = 0.
        return int(c.noteFrameView()->subviews().size() + c.subviews().size()) - 1;
    }
    // Notes made here share one topic and one book md5 unless a test changes them, which decides
    // whether a linked note counts as being in the same book.
    std::shared_ptr<CvBookNote> stored(
        const QString &id, const QString &title, const QVariantList &items = {})
    {
        auto n = note(id, title);
        n->setTopicid(QStringLiteral("T1"));
        n->setBookmd5(QString(32, QLatin1Char('a')));
        n->setNotes(items);
        return n;
    }
    // No media is stored under this name, so the layout has only the recorded size to go by and
    // the image stays null.
    static QVariantMap picture(qreal w, qreal h)
    {
        return { { "type", "PaintNote" }, { "paint", "nomedia" }, { "size", QSizeF(w, h) } };
    }
};

// The height is read before fillResource() and again after it. The two must match, because a card
// is given its room from the measured height before any of its views exist.
TEST_F(FootNoteViewTest, MeasuredAndFilledCardsAgreeOnTheirHeight)
{
    struct Case
    {
        const char *why;
        QVariantList items;
        float originHeight; // 0: whatever the text measures, the same both ways
    };
    const QVariantMap audio { { "type", "AudioNote" }, { "audio", "sound" } };
    // Pictures are fitted to 280 points of width and then to 80 of height: 400 x 100 scales by 0.7
    // to 280 x 70, while 100 x 400 would be 1120 high and is held to 80. A render is scaled to 265
    // points of width, so 530 x 100 is halved.
    const Case cases[] = {
        { "no title and no comments: a 21-point band area raised to 36, + 10", {}, 46 },
        { "a 400 x 100 picture: 18 + 70 + 7 + 10", { picture(400, 100) }, 105 },
        { "a 100 x 400 picture: 18 + 80 + 7 + 10", { picture(100, 400) }, 115 },
        { "a rendered comment of 530 x 100 shows 265 x 50: 18 + 50 + 7 + 10",
            { QVariantMap {
                { "type", "HtmlNote" }, { "html", "<p>x</p>" }, { "htmlSize", QSizeF(530, 100) } } },
            85 },
        { "a rendered comment without a size shows 120: 18 + 120 + 7 + 10",
            { QVariantMap { { "type", "HtmlNote" }, { "html", "<p>x</p>" } } }, 155 },
        { "a recording: the content raised to 36, the audio row 39, + 10", { audio }, 85 },
        { "a text comment",
            { QVariantMap { { "type", "TextNote" }, { "text", "Light turns into sugar #bio" } } }, 0 },
        { "an empty text takes no room", { QVariantMap { { "type", "TextNote" }, { "text", "" } } }, 46 },
        { "unreadable rich text: an empty view",
            { QVariantMap { { "type", "HtmlNote" }, { "text", "x" }, { "rtf", QByteArray("not rtf") } } },
            46 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto card = cardFor(stored("N", "", c.items));
        const float measured = card->originHeight();
        EXPECT_FALSE(card->hasResource());
        EXPECT_EQ(views(*card), 0) << "a measured card makes no view";
        // Text heights depend on the font, so a case with 0 here is checked only for agreement
        // between measuring and filling.
        if (c.originHeight > 0)
            EXPECT_EQ(measured, c.originHeight);
        card->fillResource();
        EXPECT_TRUE(card->hasResource());
        EXPECT_EQ(card->originHeight(), measured) << "filled as measured";
        EXPECT_EQ(card->noteFrameView()->frame().height() + 10, measured);
        EXPECT_EQ(card->titleBand()->frame(), QRectF(0, 0, 300, 12)) << "an untitled note's band";
        // Each case starts without the previous card beside it in the note line's view.
        card->removeFromSuperview();
    }
}

// Each comment starts 7 points below the one before it: 18 + 70 + 7 = 95, 95 + 80 + 7 = 182 and
// 182 + 50 + 7 = 239. A changed height or gap therefore moves every later expectation.
TEST_F(FootNoteViewTest, CommentViewsTakeTheirPlacesAndPicturesKeepTheirProportions)
{
    const auto card = cardFor(stored("N", "",
        { picture(400, 100), picture(100, 400),
            QVariantMap { { "type", "HtmlNote" }, { "html", "<p>x</p>" }, { "htmlSize", QSizeF(530, 100) } },
            QVariantMap { { "type", "TextNote" }, { "text", "Light #bio" } } }));
    card->fillResource();
    const auto &v = card->commentViews();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0]->frame(), QRectF(10, 18, 280, 70)) << "400 x 100 in 280 points";
    // The width follows from the height limit: 100 * 80 / 400 = 20.
    EXPECT_EQ(v[1]->frame(), QRectF(10, 95, 20, 80)) << "100 x 400 at most 80 high";
    EXPECT_TRUE(static_cast<ui::ImageView *>(v[1].get())->image().isNull())
        << "missing media: an empty picture";
    auto *html = dynamic_cast<CvUIScrollImageView *>(v[2].get());
    ASSERT_NE(html, nullptr);
    // The view spans the full 280 points of a comment, while the render inside it is only 265
    // wide, so the two sizes are checked separately.
    EXPECT_EQ(html->frame(), QRectF(10, 182, 280, 50));
    EXPECT_EQ(html->size(), QSizeF(265, 50)) << "the render's full size at the title width";
    EXPECT_EQ(host->linkOperations.size(), 1u) << "the render waits on the link queue";
    auto *text = dynamic_cast<FootNoteTextView *>(v[3].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->frame().topLeft(), QPointF(10, 239));
    EXPECT_EQ(text->text(), QStringLiteral("Light #bio"));
}

// Sixty repeats make 900 characters, far more than 200 points of height can show at this width.
// The band is the 12 points of an untitled note plus the title's 200.
TEST_F(FootNoteViewTest, TheTitleIsUpperCasedAndCutWithAnEllipsisAt200Points)
{
    const auto card = cardFor(stored("N", QString("photosynthesis ").repeated(60)));
    card->fillResource();
    CvUILabel *title = card->titleLabel();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->frame(), QRectF(10, 7, 265, 200)) << "the title width is the card's less 35";
    EXPECT_TRUE(title->text().startsWith("PHOTOSYNTHESIS"));
    EXPECT_TRUE(title->isTruncated(title->bounds().size())) << "the last line ends in an ellipsis";
    EXPECT_EQ(card->titleBand()->frame().height(), 212);
    EXPECT_TRUE(title->font().bold());
}

// The margin is set to 0 before the card is made, so measuring and filling both see it. The note
// has a title, a picture and a recording, to show which of them survive.
TEST_F(FootNoteViewTest, WithTheMarginOffACardShowsABlankTitleAndOnlyItsAudioButton)
{
    vltest::FakeAppServices services;
    services.margin = 0;
    AppServices::setCurrent(&services);
    const auto card = cardFor(stored("N", "A title",
        { picture(400, 100), QVariantMap { { "type", "AudioNote" }, { "audio", "sound" } } }));
    card->fillResource();
    // The services object is local to this test, so the pointer to it is withdrawn before the
    // first assertion that could end the test early.
    AppServices::setCurrent(nullptr);
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral(" "));
    EXPECT_TRUE(card->commentViews().empty());
    EXPECT_TRUE(card->linkRows().empty());
    ASSERT_NE(card->audio(), nullptr);
    EXPECT_EQ(card->audio()->frame().topLeft().x(), 5);
    EXPECT_LE(card->audio()->frame().bottom(), card->noteFrameView()->bounds().height())
        << "the audio button inside its card, not over the next one";
    EXPECT_EQ(card->append(), nullptr) << "no edit button on a collapsed card";
}

// Rows come from two sources, the note's mindlinks and a note link in a text comment, and the
// mindlinks come first. The child lies in another book and gets that book's cover beside its
// button; the linked note shares the parent's book and gets a plain row.
TEST_F(FootNoteViewTest, LinkedAndChildNotesBecomeRows)
{
    const QString otherBook(32, QLatin1Char('b'));
    const QByteArray png = vltest::solidPng(QSize(52, 78), Qt::darkGreen);
    // The cover is found by the book's md5. At 52 x 78 it is scaled to 26 points of height, so its
    // width becomes 52 * 26 / 78, about 17.3.
    insert(QStringLiteral("Book"), { { "md5", otherBook }, { "thumbnail", png } });
    auto child = stored("CHILD", "In another book");
    child->setBookmd5(otherBook);
    child->setStartpage(3);
    auto linked = stored("LINKED", "Same book");
    auto parent = stored("P", "Parent",
        { QVariantMap { { "type", "TextNote" }, { "text", "see revuvivudivud://note/LINKED" } } });
    // Ids are separated by a bar. No note is stored under GONE, so it must drop out without
    // disturbing the row before it or the one after.
    parent->setMindlinks(QStringLiteral("CHILD|GONE"));

    const auto card = cardFor(parent);
    card->fillResource();
    ASSERT_EQ(card->linkRows().size(), 2u)
        << "a vanished note gives no row; the text's link is a row, not a text";
    EXPECT_TRUE(card->commentViews().empty());
    const auto &other = card->linkRows()[0];
    ASSERT_NE(other.thumbnail, nullptr);
    EXPECT_EQ(other.thumbnail->frame().size(), QSizeF(52 * 26 / 78.0, 26));
    EXPECT_EQ(other.button->frame().x(), 33);
    EXPECT_EQ(other.button->frame().height(), 36);
    EXPECT_EQ(other.button->titleForState(ui::ControlStateNormal), QStringLiteral("In another book"));
    const auto &same = card->linkRows()[1];
    EXPECT_EQ(same.button->frame().x(), 15);
    EXPECT_EQ(same.button->frame().height(), 22);
    EXPECT_EQ(card->btnMap().value(same.button.get()), linked);
    const float withRows = card->originHeight();

    // The same card is filled again without being cleared first, so the second fill has to drop
    // the old rows itself and take up the changed setting.
    defaults().setBool(true, NoteLineViewController::kHideLinksKey);
    card->fillResource();
    EXPECT_TRUE(card->linkRows().empty()) << "links hidden: no rows";
    EXPECT_TRUE(card->commentViews().empty()) << "and the link's text shows nothing either";
    EXPECT_LT(card->originHeight(), withRows);
}

// The note has a picture, a text, a recording and one child, so each round makes and removes a
// comment view, a link row and an audio button. A view left behind would show in the count, and a
// drift in the layout would show in the height.
TEST_F(FootNoteViewTest, FillAndClearAlternatedLeaveNoViewAndTheSameHeight)
{
    auto child = stored("CHILD", "Child");
    auto n = stored("N", "Title",
        { picture(400, 100), QVariantMap { { "type", "TextNote" }, { "text", "text" } },
            QVariantMap { { "type", "AudioNote" }, { "audio", "sound" } } });
    n->setMindlinks(QStringLiteral("CHILD"));
    const auto card = cardFor(n);
    card->fillResource();
    const float height = card->originHeight();
    for (int i = 0; i < 100; ++i) {
        card->clearResource();
        ASSERT_EQ(views(*card), 0) << "only the frame view, empty, stays";
        ASSERT_TRUE(card->btnMap().isEmpty());
        card->fillResource();
        ASSERT_EQ(card->originHeight(), height);
        // The one child gives one button; a larger map would mean entries kept from an earlier
        // round.
        ASSERT_EQ(card->btnMap().size(), 1);
    }
}

} // namespace
