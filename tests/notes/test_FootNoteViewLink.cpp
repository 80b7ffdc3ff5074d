// Link cards: a web link's text or address, a foot note's text cut to 150 characters or its
// reference, and a page link's thumbnail of the top of its target page, rendered at the screen
// scale with a turned page's sides swapped; a page outside the document renders nothing.
#include "NoteLineFixture.h"

#include "base/InterfaceTheme.h"
#include "base/views/CvUILabel.h"
#include "base/views/FlatUIKit.h"
#include "notes/FootNoteTextView.h"
#include "platform/uikit/ImageView.h"
#include "support/FakeAppServices.h"

using vltest::NoteLineTest;

namespace {

class FootNoteViewLinkTest : public NoteLineTest
{
protected:
    std::shared_ptr<FootNoteView> linkCard(const QVariantMap &link, qreal width = 300)
    {
        auto c = std::make_shared<FootNoteView>(link, QRectF(0, 100, width, 1));
        c->setNoteLine(line);
        line->notelineView()->addSubview(c);
        return c;
    }
};

TEST_F(FootNoteViewLinkTest, WebLinksAndFootNotesShowTheirTexts)
{
    const QString longText = QString("a").repeated(400);
    struct Case
    {
        const char *why;
        QVariantMap link;
        QString shown;
        bool loadingOver;
    };
    const Case cases[] = {
        { "400 characters of contents show 150 and an ellipsis",
            { { "type", "FootNote" }, { "contents", longText }, { "text", "1" }, { "ref", "r" } },
            longText.left(150) + "...", true },
        { "empty contents and text show the reference",
            { { "type", "FootNote" }, { "contents", "" }, { "ref", "[12]" } }, "[12]", true },
        { "a fragment whose contents are still to come",
            { { "type", "FootNote" }, { "hasFragment", true }, { "text", "3" } }, "3", false },
        { "a fragment with its contents",
            { { "type", "FootNote" }, { "hasFragment", true }, { "contents", "Said so." } }, "Said so.",
            true },
        { "a web link shows its text",
            { { "type", "LaunchURL" }, { "text", "The site" }, { "URL", "https://example.org" } }, "The site",
            true },
        { "a web link without text shows its address",
            { { "type", "LaunchURL" }, { "text", "" }, { "URL", "https://example.org" } },
            "https://example.org", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto card = linkCard(c.link);
        const float measured = card->originHeight();
        card->fillResource();
        EXPECT_EQ(card->originHeight(), measured) << "filled as measured";
        EXPECT_EQ(card->loadingOver(), c.loadingOver);
        if (c.link.value("type") == "LaunchURL") {
            ASSERT_NE(card->titleLabel(), nullptr);
            EXPECT_EQ(card->titleLabel()->text(), c.shown);
            EXPECT_EQ(
                card->titleLabel()->textColor(), FlatUIKit::toQColor(InterfaceTheme::defaultTintColor()));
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

TEST_F(FootNoteViewLinkTest, APageLinkShowsTheTopOfItsTargetPageAtTheScreenScale)
{
    vltest::FakeAppServices services;
    services.margin = 300;
    services.scale = 2;
    AppServices::setCurrent(&services);
    host->pages = { { QSizeF(600, 800), 0 }, { QSizeF(600, 800), 90 }, { QSizeF(600, 800), 360 } };
    host->render = [](int, const QSizeF &pixels) {
        QImage page(pixels.toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        page.setPixelColor(0, 0, Qt::red); // the page's top left corner
        return page;
    };
    struct Case
    {
        int pageNo;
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
        const auto card = linkCard({ { "type", "ScrollTo" }, { "pageNo", c.pageNo } });
        card->fillResource();
        ui::ImageView *thumb = card->thumbnail();
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->frame(), QRectF(10, 10, 265, 140))
            << "the frame view's width less 35 by half of it less 10";
        EXPECT_EQ(thumb->backgroundColor(), FlatUIKit::toQColor(InterfaceTheme::defaultBookPageColor()));
        if (c.pixels.isEmpty()) {
            EXPECT_TRUE(host->renders.isEmpty()) << "a page outside the document renders nothing";
            EXPECT_TRUE(thumb->image().isNull()) << "the thumbnail keeps its page colour";
        } else {
            ASSERT_EQ(host->renders.size(), 1);
            EXPECT_EQ(host->renders.first().second, c.pixels);
            const QImage shown = thumb->image().qimage();
            EXPECT_EQ(shown.width(), 530);
            EXPECT_EQ(shown.height(), qRound(530 * 140 / 265.0))
                << "cut to the top, in the thumbnail's proportions";
            EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red)) << "from the page's top";
        }
        card->removeFromSuperview();
    }
    AppServices::setCurrent(nullptr);
}

} // namespace
