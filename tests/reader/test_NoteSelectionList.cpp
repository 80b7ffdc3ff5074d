// The selection list of a note: text or area from the positions and the engine's text probes,
// lasso polygons, cleaned excerpt text, composed pictures of area notes stored once under the MD5
// of their PNG, picture sizes and their limits, and malformed positions.
#include "reader/NoteFixture.h"
#include "reader/NoteSelectionList.h"

#include "model/StoreQuery.h"
#include "support/PngBytes.h"
#include "support/QtPrinters.h"

#include <QCryptographicHash>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vltest;

namespace {

const QString kSelLst = QStringLiteral("selLst");
const QString kTexSelMode = QStringLiteral("texSelMode");

// Gives an empty list both when the key is missing and when an empty list is stored. Tests that
// must tell the two apart also check whether the key is there.
QVariantList selLstOf(const CvBookNote &note)
{
    return note.userData().value(kSelLst).toList();
}

// Takes fractions of the width and height from the top-left corner, so a check doesn't depend on
// the picture's size. Scaling by the size less one keeps a fraction of 1 on the last pixel.
QColor pixel(const QImage &image, double fx, double fy)
{
    return image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

// Leaves a little room in the colour channels for rendering, but demands full opacity, so a
// transparent pixel can't pass.
bool isRed(const QColor &c)
{
    return c.alpha() == 255 && c.red() > 240 && c.green() < 15 && c.blue() < 15;
}

class NoteSelectionListTest : public NoteStoreTest
{
protected:
    OpenDocument doc { notePagesDocument(6) };
};

TEST_F(NoteSelectionListTest, SelectionListsOfNotes)
{
    // NoList means that neither key is written to the user data, which is different from a list
    // stored empty.
    enum class Expect { NoList, Text, Area };
    struct Case
    {
        const char *why;
        int startPage;
        const char *startpos;
        int endPage;
        const char *endpos;
        const char *givenText; // highlight_text before the list is made
        Expect expect;
        int pathPoints; // points of the "path" of the first piece; 0: no path
    };
    // The excerpt text is weighed before the engine's probes, but a lasso comes before both: the
    // same text "given" makes a text note of a plain rectangle and leaves a lasso an area note.
    // Without either, both ends must be over text for a text note.
    const Case cases[] = {
        { "a point note covers nothing", 1, "150,150", 1, "150,150", "", Expect::NoList, 0 },
        { "an excerpt of text alone means text, without asking the engine (the square has no text)", 1,
            "120,280", 1, "280,120", "given", Expect::Text, 0 },
        { "both ends over text: a text note", 1, "80,744", 1, "150,708", "", Expect::Text, 0 },
        { "the end misses text: an area note with a picture", 1, "80,744", 1, "250,150", "", Expect::Area,
            0 },
        { "neither end over text: an area note", 1, "120,280", 1, "280,120", "", Expect::Area, 0 },
        { "a lasso puts its polygon on the piece of its page", 3, "10,20,3,4,1,1,5,1,5,5,1,5", 3, "300,300",
            "", Expect::Area, 4 },
        { "a lasso with an excerpt of text still asks the engine", 3, "10,20,3,4,1,1,5,1,5,5,1,5", 3,
            "300,300", "given", Expect::Area, 4 },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Called through this because the local variable of the same name already hides the method
        // in its own initialiser.
        auto note = this->note(QString::number(++n), c.startPage, QString::fromLatin1(c.startpos), c.endPage,
            QString::fromLatin1(c.endpos));
        // Must be set before the list is made, because an excerpt already present can decide the
        // mode.
        note->setHighlight_text(QString::fromLatin1(c.givenText));
        NoteSelectionList::calcSelList(*note, doc.context());

        if (c.expect == Expect::NoList) {
            EXPECT_FALSE(note->userData().contains(kSelLst));
            EXPECT_FALSE(note->userData().contains(kTexSelMode));
            // There is no list to examine, and the checks below would stop the test.
            continue;
        }
        const QVariantList list = selLstOf(*note);
        ASSERT_FALSE(list.isEmpty());
        EXPECT_EQ(note->userData().value(kTexSelMode).toBool(), c.expect == Expect::Text);
        const QVariantMap first = list.first().toMap();
        EXPECT_EQ(first.value("pageNo").toInt(), c.startPage);
        EXPECT_EQ(first.value("path").toList().size(), c.pathPoints);
        if (c.pathPoints == 4) {
            // In the start position 10,20 is the point itself, 3 the page and 4 the number of
            // points. The eight numbers after them are the polygon's corners as x,y pairs.
            const QVariantList expected { QPointF(1, 1), QPointF(5, 1), QPointF(5, 5), QPointF(1, 5) };
            EXPECT_EQ(first.value("path").toList(), expected);
        }
        // The modes exclude each other here: an area note gets a picture and a text note gets
        // none.
        EXPECT_EQ(note->highlight_pic().isEmpty(), c.expect == Expect::Text);
        // Text that was there before is kept and not replaced by what the engine reads between the
        // two positions.
        if (c.expect == Expect::Text && *c.givenText)
            EXPECT_EQ(note->highlight_text(), QString::fromLatin1(c.givenText));
        if (c.expect == Expect::Text && !*c.givenText)
            EXPECT_TRUE(note->highlight_text().startsWith("Line 1 of page 1"))
                << qPrintable(note->highlight_text());
    }
}

TEST_F(NoteSelectionListTest, TextProbesReachTwoPointsAroundThePoint)
{
    // The engine finds the first line's text from x 72 and below y 758 at this fixture's fonts.
    struct Case
    {
        const char *why;
        int page;
        QPointF point;
        bool engineAlone;
        bool probed;
    };
    // The probes reach 2 points. From x 70.5 the right one lands at 72.5, past the text's edge at
    // 72, while from 69.5 it stops at 71.5. From y 759 the lower one lands at 757, under the limit
    // of 758, while from 760.5 it stops at 758.5.
    const Case cases[] = {
        { "over a glyph", 1, { 100, 744 }, true, true },
        { "1.5 left of the first glyph: the probe to the right reaches it", 1, { 70.5, 744 }, false, true },
        { "2.5 left of it is too far", 1, { 69.5, 744 }, false, false },
        { "1 above the line: the probe below reaches it", 1, { 100, 759 }, false, true },
        { "2.5 above is too far", 1, { 100, 760.5 }, false, false },
        { "a page the document does not have", 9, { 100, 744 }, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Asks the engine directly first. Where this is false and the next check is true, only the
        // surrounding probes can have found the text.
        EXPECT_EQ(doc.bridge->isOverText(c.page, c.point.x(), c.point.y()), c.engineAlone);
        EXPECT_EQ(NoteSelectionList::isOverText(*doc.bridge.api, c.page, c.point.x(), c.point.y()), c.probed);
    }
}

TEST_F(NoteSelectionListTest, AStoredModeIsTakenAndTheListIsMadeOnce)
{
    auto n = note("1", 1, "80,744", 1, "150,708");
    // These positions have text at both ends, so the probes would choose text. The stored false
    // must keep them from deciding.
    n->setUserData({ { kTexSelMode, false } });
    NoteSelectionList::calcSelList(*n, doc.context());
    EXPECT_FALSE(n->userData().value(kTexSelMode).toBool()) << "the reader's mode wins over the probes";
    EXPECT_FALSE(n->highlight_pic().isEmpty());

    // A second call leaves everything as it is, even with other positions.
    const QVariantMap before = n->userData();
    // With this end a list made again would differ, so equal user data shows that the second call
    // returned early.
    n->setEndpos("500,500");
    NoteSelectionList::calcSelList(*n, doc.context());
    EXPECT_EQ(n->userData(), before);
}

TEST_F(NoteSelectionListTest, TextIsCleaned)
{
    struct Case
    {
        const char *why;
        QString text;
        QString cleaned;
    };
    // Only runs of two or more line breaks shrink; a single CR LF keeps both characters. In the
    // fifth row the two CR LF become one LF, which joins the LF after them, and that pair then
    // becomes one.
    const Case cases[] = {
        { "three CR LF pairs become one LF", "a\r\n\r\n\r\nb", "a\nb" },
        { "a single CR LF stays", "a\r\nb", "a\r\nb" },
        { "two LF become one", "b\n\nc", "b\nc" },
        { "both in one text", "a\r\n\r\n\r\nb\n\nc\r\nd", "a\nb\nc\r\nd" },
        { "CR LF runs first, then the LF runs they leave", "a\r\n\r\n\nb", "a\nb" },
        { "U+FFFF becomes a space", QStringLiteral("x") + QChar(0xFFFF) + QStringLiteral("y"), "x y" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NoteSelectionList::cleanText(c.text), c.cleaned);
    }
}

TEST_F(NoteSelectionListTest, LassoPolygonsAreReadFromTheStartPosition)
{
    struct Case
    {
        const char *why;
        const char *startpos;
        QHash<int, QPolygonF> polygons;
    };
    const QPolygonF square { { 1, 1 }, { 5, 1 }, { 5, 5 }, { 1, 5 } };
    // After the first two numbers come groups of a page, a count and that many x,y pairs. In the
    // second row the count is 9 but five numbers remain, which gives two points and drops the last
    // number. A count of -1 uses up no pairs, so page 3 gets an empty polygon and reading goes on
    // at page 4.
    const Case cases[] = {
        { "the documented example: page 3, four points", "10,20,3,4,1,1,5,1,5,5,1,5", { { 3, square } } },
        { "a count larger than the numbers present reads what is there", "10,20,3,9,1,1,5,1,5",
            { { 3, QPolygonF { { 1, 1 }, { 5, 1 } } } } },
        { "a lone number after the last pair is no point", "10,20,3,9,1,1,5",
            { { 3, QPolygonF { { 1, 1 } } } } },
        { "two pages", "10,20,3,1,1,1,4,2,7,7,8,8",
            { { 3, QPolygonF { { 1, 1 } } }, { 4, QPolygonF { { 7, 7 }, { 8, 8 } } } } },
        { "a later group of a page replaces the earlier", "10,20,3,1,1,1,3,1,9,9",
            { { 3, QPolygonF { { 9, 9 } } } } },
        { "a negative count reads no points, the rest is the next group", "10,20,3,-1,4,1,7,7",
            { { 3, QPolygonF() }, { 4, QPolygonF { { 7, 7 } } } } },
        { "four numbers are no lasso", "10,20,3,4", {} },
        { "a plain point", "10,20", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(NoteSelectionList::lassoPolygons(QString::fromLatin1(c.startpos)), c.polygons);
    }
}

TEST_F(NoteSelectionListTest, PrintedPicturesKeepTheirLimits)
{
    OpenDocument turned(notePagesDocument(1, 600, 800, "/Rotate 90"));
    struct Case
    {
        const char *why;
        OpenDocument *document;
        QRectF rect;
        QSizeF size;
    };
    // A picture is 1120 wide unless a limit lowers the scale. The 100 x 400 piece would be 4480
    // high, so its scale drops to 2048 / 400 = 5.12 and its width to 512. The 10 x 10 piece is
    // held to 3072 / 600 = 5.12 per point, which gives 51.2. The turned piece shows 800 wide, so
    // the scale is 1.4 and 560 becomes 784.
    const Case cases[] = {
        { "1120 wide", &doc, { 20, 0, 560, 800 }, { 1120, 1600 } },
        { "a tall piece is held to 2048 high", &doc, { 0, 0, 100, 400 }, { 512, 2048 } },
        { "a small piece is held to 3072 points per page width", &doc, { 0, 0, 10, 10 }, { 51.2, 51.2 } },
        { "a turned page swaps the displayed sides", &turned, { 0, 0, 560, 800 }, { 1120, 784 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto picture = NoteSelectionList::printPDFToImage(
            c.document->document.get(), 1, c.rect, {}, c.document->bridge.handle);
        EXPECT_NEAR(picture.size.width(), c.size.width(), 1e-9);
        EXPECT_NEAR(picture.size.height(), c.size.height(), 1e-9);
        // The size keeps its fraction while the image needs whole pixels and is rounded up: 51.2
        // is drawn on 52.
        EXPECT_EQ(picture.image.size(), QSize(std::ceil(c.size.width()), std::ceil(c.size.height())));
    }
    // Page 7 of a document of six: the result is a null picture, and so it is for the rectangle of
    // no width below.
    EXPECT_TRUE(
        NoteSelectionList::printPDFToImage(doc.document.get(), 7, { 0, 0, 10, 10 }, {}, doc.bridge.handle)
            .isNull())
        << "a page the document does not have";
    EXPECT_TRUE(
        NoteSelectionList::printPDFToImage(doc.document.get(), 1, { 0, 0, 0, 10 }, {}, doc.bridge.handle)
            .isNull())
        << "an area without width";
}

TEST_F(NoteSelectionListTest, PrintedPicturesShowTheAreaAndOnlyTheLassoInside)
{
    // The red square seen whole; then a triangle of it, its lower left half.
    const QRectF square(100, 100, 200, 200);
    const auto whole
        = NoteSelectionList::printPDFToImage(doc.document.get(), 1, square, {}, doc.bridge.handle);
    EXPECT_TRUE(isRed(pixel(whole.image, 0.5, 0.5)));
    // Near the top-left corner and still red, so the square fills the whole picture when no lasso
    // cuts it.
    EXPECT_TRUE(isRed(pixel(whole.image, 0.05, 0.05)));

    const QPolygonF triangle { { 100, 100 }, { 300, 100 }, { 100, 300 } };
    const auto lasso
        = NoteSelectionList::printPDFToImage(doc.document.get(), 1, square, triangle, doc.bridge.handle);
    // Image rows run downwards while page y runs upwards, so the fraction 0.9 is near the bottom,
    // where the triangle is wide.
    EXPECT_TRUE(isRed(pixel(lasso.image, 0.1, 0.9))) << "inside the polygon";
    // Checks alpha and not colour: what the lasso leaves out is not painted at all, not even
    // white.
    EXPECT_EQ(pixel(lasso.image, 0.9, 0.1).alpha(), 0) << "outside it stays transparent";

    // A page turned by 90 shows its bottom-left corner top-left: the square lies at displayed
    // x and y 50..250 of the area (50, 50, 400, 750), whose displayed width 750 becomes 1120.
    OpenDocument turned(notePagesDocument(1, 600, 800, "/Rotate 90"));
    const auto shown = NoteSelectionList::printPDFToImage(
        turned.document.get(), 1, { 50, 50, 400, 750 }, {}, turned.bridge.handle);
    ASSERT_EQ(shown.image.size(), QSize(1120, 598));
    // The scale is 1120 / 750, about 1.49, so pixel 224 is point 150, the middle of the square's
    // 50 to 250. The area's other side, 400 points, comes to 597.3 and is drawn on 598 pixels.
    EXPECT_TRUE(isRed(shown.image.pixelColor(224, 224)));
    // Pixel 500 is about point 335, beyond the square's edge at 250 but still on the page.
    EXPECT_EQ(shown.image.pixelColor(224, 500), QColor(Qt::white)) << "below the square";
    EXPECT_EQ(shown.image.pixelColor(600, 224), QColor(Qt::white)) << "right of it";

    // Beside the square the page is white, inside a lasso as without one.
    const QRectF beside(320, 100, 100, 100);
    // The polygon follows the rectangle's own edges, so it cuts nothing away and both passes must
    // show the same white.
    const QPolygonF all { { 320, 100 }, { 420, 100 }, { 420, 200 }, { 320, 200 } };
    for (const QPolygonF &path : { QPolygonF(), all }) {
        const auto white
            = NoteSelectionList::printPDFToImage(doc.document.get(), 1, beside, path, doc.bridge.handle);
        EXPECT_EQ(pixel(white.image, 0.5, 0.5), QColor(Qt::white));
    }
}

TEST_F(NoteSelectionListTest, CompositionStopsBeforeEightThousandPoints)
{
    // A page 168 points wide: the engine draws 1680 pixels per page width, 10 per point, so a
    // piece 300 points high is a picture 3000 high.
    OpenDocument narrow(notePagesDocument(1, 168, 400));
    // Each piece adds 3000 to the height: two make 6000, and a third would make 9000, over the
    // limit of 8000.
    const SelectionPieces pieces { typedPiece(1, { 0, 50, 16.8, 300 }), typedPiece(1, { 0, 50, 16.8, 300 }),
        typedPiece(1, { 0, 50, 16.8, 300 }) };
    SelectionPieces drawn;
    // Without a document the engine's own picture is used, which gives the 10 pixels per point
    // this test counts on. The pieces that were really drawn come back in the fourth argument.
    const auto picture = NoteSelectionList::copyPDFImage(
        pieces, *narrow.bridge.api, {}, drawn, narrow.bridge.handle, nullptr);
    // Stops here on a wrong count, since both elements are read by index below.
    ASSERT_EQ(drawn.size(), 2) << "the third would reach 9000";
    // The picture rectangle is optional; a missing one becomes an empty rectangle and fails the
    // height check without reading an absent value.
    const QRectF first = drawn[0].imgRect.value_or(QRectF());
    const QRectF second = drawn[1].imgRect.value_or(QRectF());
    // Allows one pixel for rounding. The checks after it use the measured height instead of 3000,
    // so they stay exact.
    EXPECT_NEAR(first.height(), 3000, 1);
    EXPECT_EQ(first.topLeft(), QPointF(0, 0));
    // Pieces are stacked from the top without a gap: the second starts where the first ends.
    EXPECT_EQ(second.topLeft(), QPointF(0, first.height()));
    EXPECT_EQ(picture.size, QSizeF(first.width(), first.height() + second.height()));
    EXPECT_EQ(drawn[0].rect, pieces[0].rect) << "pieces are kept as given";
}

TEST_F(NoteSelectionListTest, TheEnginePictureIsUsedWithoutADocument)
{
    SelectionPieces drawn;
    // The piece lies well inside the red square. At 1680 / 600 = 2.8 pixels per point its 160
    // points become 448.
    const auto picture = NoteSelectionList::copyPDFImage(
        { typedPiece(1, { 120, 120, 160, 160 }) }, *doc.bridge.api, {}, drawn, doc.bridge.handle, nullptr);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.image.size(), QSize(448, 448)) << "1680 pixels per 600 points";
    EXPECT_TRUE(isRed(pixel(picture.image, 0.5, 0.5)));
}

TEST_F(NoteSelectionListTest, DrawingsArePlacedOverTheirPiece)
{
    // A blue drawing over the middle quarter of the square's piece; a second one whose picture is
    // missing from the store.
    const QByteArray png = vltest::solidPng(QSize(20, 20), Qt::blue, QImage::Format_ARGB32);
    // Pictures are looked up by the MD5 of their PNG bytes in hex, so the key is computed from the
    // same bytes that are stored.
    const QString key = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Md5).toHex());
    tool()->setMedia(png, key);
    const QVariantMap drawing { { "paint", key }, { "size", QSizeF(20, 20) }, { "pdf_page", 1 },
        { "pdf_rect", QRectF(150, 150, 50, 50) } };
    // The key has the usual 32 characters, but this test stores no picture under it.
    const QVariantMap missing { { "paint", QString(32, QLatin1Char('0')) }, { "size", QSizeF(20, 20) },
        { "pdf_page", 1 }, { "pdf_rect", QRectF(220, 220, 50, 50) } };
    // Uses the picture that is in the store, so only its page number can keep it from being drawn.
    const QVariantMap otherPage { { "paint", key }, { "size", QSizeF(20, 20) }, { "pdf_page", 2 },
        { "pdf_rect", QRectF(220, 220, 50, 50) } };
    const SelectionPieces pieces { typedPiece(1, { 100, 100, 200, 200 }) };

    SelectionPieces drawn;
    // The picture without drawings, as a reference for the last check. The list of drawn pieces is
    // reused by all three calls because only the pictures are compared.
    const auto plain = NoteSelectionList::copyPDFImage(
        pieces, *doc.bridge.api, {}, drawn, doc.bridge.handle, doc.document.get());
    const auto withDrawing = NoteSelectionList::copyPDFImage(
        pieces, *doc.bridge.api, { drawing }, drawn, doc.bridge.handle, doc.document.get());
    const auto withMissing = NoteSelectionList::copyPDFImage(
        pieces, *doc.bridge.api, { missing, otherPage }, drawn, doc.bridge.handle, doc.document.get());

    // 200 points at 1024 pixels: the drawing covers x 256..512 and, from the bottom, 256..512.
    ASSERT_EQ(withDrawing.image.size(), QSize(1024, 1024));
    // The scale is 1024 / 200 = 5.12, and the drawing starts 50 points in, at 256. Rows 256 to 512
    // from the bottom are rows 512 to 768 from the top, so (384, 640) is its centre.
    EXPECT_EQ(withDrawing.image.pixelColor(384, 640), QColor(Qt::blue));
    EXPECT_TRUE(isRed(withDrawing.image.pixelColor(384, 400))) << "above the drawing";
    EXPECT_TRUE(isRed(withDrawing.image.pixelColor(600, 640))) << "right of it";
    // Compares the whole image, so a mark left anywhere by a skipped drawing would show.
    EXPECT_EQ(withMissing.image, plain.image) << "a missing picture and another page draw nothing";
}

TEST_F(NoteSelectionListTest, AreaPicturesAreStoredOnceUnderTheMd5OfTheirPng)
{
    // Two notes over the same area, so that both pictures come out as the same PNG.
    auto a = note("a", 1, "120,280", 1, "280,120");
    auto b = note("b", 1, "120,280", 1, "280,120");
    NoteSelectionList::calcSelList(*a, doc.context());
    NoteSelectionList::calcSelList(*b, doc.context());

    const QVariantMap pic = a->highlight_pic();
    const QString key = pic.value("paint").toString();
    // An MD5 in hex has 32 digits. An empty key must stop the test here, because the look-ups
    // below would say nothing about the picture.
    ASSERT_EQ(key.size(), 32);
    EXPECT_EQ(b->highlight_pic().value("paint").toString(), key) << "the same area, the same picture";
    const QByteArray stored = tool()->getMediaFromHash(key);
    // Hashes the stored bytes again, so the key is tied to what is really in the store.
    EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(stored, QCryptographicHash::Md5).toHex()), key);
    // Both notes have a picture by now, yet one record serves them: the second call must find the
    // first one's record and not insert another.
    EXPECT_EQ(StoreQuery(main(), "Media", "md5 = %@", { key }).count(), 1);
    EXPECT_TRUE(a->media_list().contains(key)) << "the media list was brought up to date";

    const QImage image = QImage::fromData(stored, "PNG");
    // 160 points held to 3072 per 600 points of page width: 819.2, drawn on 820 pixels.
    EXPECT_EQ(pic.value("size").toSizeF(), QSizeF(819.2, 819.2));
    EXPECT_EQ(image.size(), QSize(820, 820));
    EXPECT_TRUE(isRed(pixel(image, 0.5, 0.5)));
    const QVariantList drawn = pic.value("selLst").toList();
    ASSERT_EQ(drawn.size(), 1);
    // With a single piece its rectangle covers the whole picture. It uses the exact 819.2, not the
    // 820 pixels of the image.
    EXPECT_EQ(
        drawn[0].toMap().value("imgRect").toRectF(), QRectF(QPointF(0, 0), pic.value("size").toSizeF()));
    EXPECT_TRUE(a->highlight_text().isEmpty()) << "no text under the square";
}

TEST_F(NoteSelectionListTest, BadInput)
{
    struct Case
    {
        const char *why;
        int page;
        const char *startpos;
        const char *endpos;
        bool listStored;
    };
    const Case cases[] = {
        { "a start with one number", 1, "5", "250,150", false },
        { "an end with one number", 1, "120,280", "7", false },
        { "empty positions on two pages", 1, "", "", false },
        { "a selection the engine cannot make (no such page) stores an empty list", 9, "120,280", "280,120",
            true },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The malformed rows end on the following page. On a single page the two empty positions
        // would be equal, as a point note's are, and the row would test that case instead. The
        // last row stays on page 9, which the document doesn't have.
        auto note = this->note(QString::number(++n), c.page, QString::fromLatin1(c.startpos),
            c.page + (c.listStored ? 0 : 1), QString::fromLatin1(c.endpos));
        NoteSelectionList::calcSelList(*note, doc.context());
        // This tells the outcomes apart: malformed positions leave no key at all, while a
        // selection the engine can't make leaves an empty list.
        EXPECT_EQ(note->userData().contains(kSelLst), c.listStored);
        EXPECT_TRUE(selLstOf(*note).isEmpty());
        EXPECT_TRUE(note->highlight_pic().isEmpty()) << "nothing to picture";
        // Counts all media, not just the note's own, so a picture stored without being attached to
        // the note would be noticed too.
        EXPECT_EQ(StoreQuery(main(), "Media").count(), 0);
    }
}

} // namespace
