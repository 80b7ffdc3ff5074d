// Link cards: a web link's text or address, a foot note's text cut to 150 characters or its
// reference, and a page link's thumbnail of the top of its target page, rendered at the screen
// scale with a turned page's sides swapped; a page outside the document renders nothing. A tap
// follows the link.
#include "NoteLineFixture.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvUILabel.h"
#include "base/views/FlatUIKit.h"
#include "notes/FootNoteTextView.h"
#include "platform/uikit/ImageView.h"
#include "support/FakeAppServices.h"

using vltest::NoteLineTest;

namespace {

// The type is left at its default, unlike in the two helpers below, which set theirs.
NoteLineLink webLink(const QString &url, const QString &text)
{
    NoteLineLink link;
    link.url = url;
    link.text = text;
    return link;
}

// Page numbers count from 1: with three pages in the document, 0 and 4 are both outside it.
NoteLineLink pageLink(int pageNo)
{
    NoteLineLink link;
    link.type = NoteLineLink::Type::ScrollTo;
    link.pageNo = pageNo;
    return link;
}

// The contents have three states: no value while they are still to come, an empty string when they
// came but hold nothing, and a text. The first leaves the card loading; the second makes it fall
// back to the text or the reference.
NoteLineLink footNote(const QString &text, const QString &ref, bool hasFragment,
    std::optional<QString> contents, QString key = {})
{
    NoteLineLink link;
    link.type = NoteLineLink::Type::FootNote;
    link.key = key;
    link.text = text;
    link.ref = ref;
    link.hasFragment = hasFragment;
    link.contents = std::move(contents);
    return link;
}

// The cards are made from a link instead of a stored note, and no entry is passed through the note
// line, so each test builds just the link it needs.
class FootNoteViewLinkTest : public NoteLineTest
{
protected:
    std::shared_ptr<FootNoteView> linkCard(const NoteLineLink &link, qreal width = 300)
    {
        auto c = std::make_shared<FootNoteView>(link, QRectF(0, 100, width, 1));
        c->setNoteLine(line);
        line->notelineView()->addSubview(c);
        return c;
    }
};

// A foot note shows the first of these that is not empty: its contents, its text, its reference.
// With contents of 400 characters the text "1" is passed over; with empty contents and text,
// "[12]" is shown.
TEST_F(FootNoteViewLinkTest, WebLinksAndFootNotesShowTheirTexts)
{
    const QString longText = QString("a").repeated(400);
    struct Case
    {
        const char *why;
        NoteLineLink link;
        QString shown;
        // False only while a fragment's contents are missing; a card that shows its fallback text
        // for good counts as loaded.
        bool loadingOver;
    };
    const Case cases[] = {
        { "400 characters of contents show 150 and an ellipsis", footNote("1", "r", false, longText),
            longText.left(150) + "...", true },
        { "empty contents and text show the reference", footNote("", "[12]", false, ""), "[12]", true },
        { "a fragment whose contents are still to come", footNote("3", "", true, std::nullopt), "3", false },
        { "a fragment with its contents", footNote("", "", true, "Said so."), "Said so.", true },
        { "a web link shows its text", webLink("https://example.org", "The site"), "The site", true },
        { "a web link without text shows its address", webLink("https://example.org", ""),
            "https://example.org", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto card = linkCard(c.link);
        const float measured = card->originHeight();
        card->fillResource();
        EXPECT_EQ(card->originHeight(), measured) << "filled as measured";
        EXPECT_EQ(card->loadingOver(), c.loadingOver);
        // The two kinds put their text in different views: a web link in the title label with the
        // tint colour, a foot note in a single comment view.
        if (c.link.type == NoteLineLink::Type::LaunchURL) {
            ASSERT_NE(card->titleLabel(), nullptr);
            EXPECT_EQ(card->titleLabel()->text(), c.shown);
            EXPECT_EQ(card->titleLabel()->textColor(), toQColor(InterfaceTheme::defaultTintColor()));
        } else {
            ASSERT_EQ(card->commentViews().size(), 1u);
            auto *text = dynamic_cast<FootNoteTextView *>(card->commentViews().front().get());
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text(), c.shown);
            EXPECT_EQ(text->frame().x(), 10);
            EXPECT_LE(text->frame().height(), 120);
        }
        EXPECT_FALSE(card->checkDragging({})) << "a link card takes no drop";
        card->removeFromSuperview();
    }
}

// The tap is run directly on the frame view of a card that was never filled, so following a link
// must not depend on its views having been made.
TEST_F(FootNoteViewLinkTest, ATappedLinkCardFollowsItsLink)
{
    struct Case
    {
        const char *why;
        NoteLineLink link;
        QStringList posted;
        QList<int> openedPages;
    };
    // Web and page links lead away and so close the editor and the popup, while a foot note opens
    // a popup and posts neither cancel. Its key contains a bar and a slash and must arrive whole.
    const Case cases[] = {
        { "a web link opens its address and closes the editor and the popup",
            webLink("https://example.org/a", "The site"),
            { "WebDownload url=https://example.org/a", "CancelEditNote", "CancelPopupLink" }, {} },
        { "a page link goes to its page", pageLink(7), { "CancelEditNote", "CancelPopupLink" }, { 7 } },
        { "a foot note opens its popup under its key",
            footNote("3", "", false, "Said so.", "ch1.xhtml#n3|/p[2]"),
            { "PopupLink linkKey=ch1.xhtml#n3|/p[2]" }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The host is shared by all cases, so pages opened by an earlier one are dropped first.
        host->openedPages.clear();
        const auto card = linkCard(c.link);
        vltest::PostRecorder posts({ "WebDownload", "CancelEditNote", "CancelPopupLink", "PopupLink" });
        card->noteFrameView()->doTap();
        EXPECT_EQ(posts.take(), c.posted);
        EXPECT_EQ(host->openedPages, c.openedPages);
        card->removeFromSuperview();
    }
}

// The thumbnail is 265 points wide, so at scale 2 the page is asked for at 530 pixels. Its height
// follows the page: 530 * 800 / 600 is about 706.7, and for the page turned by 90 degrees 530 *
// 600 / 800 = 397.5.
TEST_F(FootNoteViewLinkTest, APageLinkShowsTheTopOfItsTargetPageAtTheScreenScale)
{
    vltest::FakeAppServices services;
    services.margin = 300;
    services.scale = 2;
    AppServices::setCurrent(&services);
    host->pages = { { QSizeF(600, 800), 0 }, { QSizeF(600, 800), 90 }, { QSizeF(600, 800), 360 } };
    // The single red pixel marks the top left corner. A cut from the middle or the bottom of the
    // page would have white there instead.
    host->render = [](int, const QSizeF &pixels) {
        QImage page(pixels.toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        page.setPixelColor(0, 0, Qt::red); // the page's top left corner
        return page;
    };
    struct Case
    {
        int pageNo;
        // The size is in pixels, while the frame checked below is in points.
        QSizeF pixels; // asked of the reader; empty: nothing rendered
    };
    const Case cases[] = {
        { 1, QSizeF(530, 530 * 800 / 600.0) },
        { 2, QSizeF(530, 530 * 600 / 800.0) }, // turned by 90: the crop box's sides swapped
        { 3, QSizeF(530, 530 * 800 / 600.0) }, // 360 counts as 0
        { 0, {} },
        { 4, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pageNo);
        host->renders.clear();
        const auto card = linkCard(pageLink(c.pageNo));
        card->fillResource();
        ui::ImageView *thumb = card->thumbnail();
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->frame(), QRectF(10, 10, 265, 140))
            << "the frame view's width less 35 by half of it less 10";
        EXPECT_EQ(thumb->backgroundColor(), toQColor(InterfaceTheme::defaultBookPageColor()));
        if (c.pixels.isEmpty()) {
            EXPECT_TRUE(host->renders.isEmpty()) << "a page outside the document renders nothing";
            EXPECT_TRUE(thumb->image().isNull()) << "the thumbnail keeps its page colour";
        } else {
            ASSERT_EQ(host->renders.size(), 1);
            EXPECT_EQ(host->renders.first().second, c.pixels);
            const QImage shown = thumb->image().qimage();
            EXPECT_EQ(shown.width(), 530);
            // 530 * 140 / 265 = 280 rows are kept. Both page heights are larger than that, so
            // there is always enough to cut from.
            EXPECT_EQ(shown.height(), qRound(530 * 140 / 265.0))
                << "cut to the top, in the thumbnail's proportions";
            EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red)) << "from the page's top";
        }
        card->removeFromSuperview();
    }
    AppServices::setCurrent(nullptr);
}

} // namespace
