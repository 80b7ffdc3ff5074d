// The PDF output file as independent readers see it: placed pages where their transform puts them,
// z order and multiply blending (mutool draw), decrypted sources (qpdf, pdftotext), links (mutool
// show), fonts copied once (pdffonts) and failures that leave no file.
#include "platform/pdfkit/PdfOutput.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfOutputComposer.h"
#include "platform/pdfkit/PdfPage.h"

#include "support/PdfBuilder.h"
#include "support/PopplerTools.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <unistd.h>

using namespace pdfkit;
using vltest::PdfBuilder;

namespace {

// In points. Pages are rendered at 72 dpi below, where one point is one pixel, so the picture is
// 400 x 300 and painter coordinates can be used as pixel positions.
const QSizeF kPage(400, 300);

QString tempFile(const char *name)
{
    return QString::fromStdString(vltest::makeTempDir("pdfout")) + "/" + name;
}

bool hasTool(const char *tool)
{
    // Searches PATH and gives an empty string when nothing is found, which lets a test skip
    // instead of failing on a machine without the tool.
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

QString run(const char *tool, const QStringList &args)
{
    return vltest::runPopplerTool(QString::fromLatin1(tool), args);
}

// Page 1 of `path` rendered at 72 dpi by mutool.
QImage mutoolDraw(const QString &path, int page = 1)
{
    // The picture goes next to the PDF, so the same path rendered twice overwrites the first
    // picture.
    const QString png = path + ".png";
    run("mutool", { "draw", "-r", "72", "-o", png, path, QString::number(page) });
    // RGB32 has no alpha, so the colour checks compare opaque pixels only. If the tool wrote no
    // picture the image is null, which tests comparing the size notice.
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// A point of a drawn page and the colour expected there (each channel within 40).
struct PixelCase
{
    const char *why;
    QPoint at;
    QColor colour;
};

// The tolerance of 40 leaves room for colour conversion in the renderer. The colours the tests use
// differ from each other by 255 in at least one channel, so it cannot confuse two of them.
void expectPixels(const QImage &image, std::initializer_list<PixelCase> cases)
{
    for (const PixelCase &c : cases) {
        SCOPED_TRACE(c.why);
        const QColor got(image.pixel(c.at));
        EXPECT_NEAR(got.red(), c.colour.red(), 40);
        EXPECT_NEAR(got.green(), c.colour.green(), 40);
        EXPECT_NEAR(got.blue(), c.colour.blue(), 40);
    }
}
// One page, MediaBox 300 x 200 with Rotate 90 and a CropBox [10 10 110 60], black everywhere:
// only the crop box may show.
QString writeRotatedCropped()
{
    const QString path = tempFile("rotated.pdf");
    PdfBuilder pdf;
    const int pages = pdf.reserve();
    // The black fill covers the whole media box, so any part of the page drawn beyond the crop box
    // would show up as black on the output.
    const int content = pdf.add(PdfBuilder::stream("", "0 0 0 rg 0 0 300 200 re f"));
    const int page = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(pages)
        + " /MediaBox [0 0 300 200] /CropBox [10 10 110 60] /Rotate 90 /Contents " + PdfBuilder::ref(content)
        + " >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 1 >>");
    const int root = pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(pages) + " >>");
    EXPECT_TRUE(pdf.write(path.toStdString(), root));
    return path;
}

} // namespace

TEST(PdfOutput, PlacedPageLandsWhereTheTransformSaysInZOrder)
{
    if (!hasTool("mutool"))
        GTEST_SKIP() << "mutool is not installed";
    auto doc = PdfDocument::open(writeRotatedCropped());
    ASSERT_NE(doc, nullptr);
    const QString out = tempFile("placed.pdf");
    PdfOutput output(out, kPage);
    QPainter *p = output.beginPage();
    ASSERT_NE(p, nullptr);
    // A red ground makes uncovered places visible: black means the placed page, red means nothing
    // lies there.
    p->fillRect(QRectF(0, 0, 400, 300), Qt::red);
    // The page's crop box (100 x 50) turned a quarter clockwise as the page's rotation asks, at
    // (200, 40): page (x, y) goes to (190 + y, 30 + x), covering x 200..250, y 40..140.
    p->save();
    // QTransform takes m11, m12, m21, m22, dx, dy, so x' = y + 190 and y' = x + 30. The crop
    // corner (10, 10) goes to (200, 40) and (110, 60) to (250, 140). The save and restore around
    // it keep the fills that follow in plain page coordinates.
    p->setTransform(QTransform(0, 1, 1, 0, 190, 30));
    EXPECT_TRUE(doc->page(1)->draw(*p)) << "drawing on an output painter places the page";
    p->restore();
    p->fillRect(QRectF(240, 120, 40, 40), Qt::green); // over the page's corner
    output.setBlendMode(PdfOutput::BlendMode::Multiply);
    // Covers x 190..220, of which the page takes everything from 200. Yellow times red leaves red,
    // since only the red channel is non-zero in both, and yellow times black leaves black.
    p->fillRect(QRectF(190, 60, 30, 20), Qt::yellow); // half on the page, half on red
    output.endPage();
    ASSERT_TRUE(output.close()) << output.errorString().toStdString();

    const QImage image = mutoolDraw(out);
    ASSERT_EQ(image.size(), QSize(400, 300));
    expectPixels(image,
        {
            { "inside the placed crop box", { 225, 50 }, Qt::black },
            { "the rotated box is 100 high", { 210, 135 }, Qt::black },
            { "multiply over red beside the page: red, not yellow", { 195, 70 }, Qt::red },
            { "right of the page: the page shows nothing beyond its crop box", { 255, 90 }, Qt::red },
            { "below the page: cropped away", { 225, 145 }, Qt::red },
            { "drawing after the page lies over it", { 245, 130 }, Qt::green },
            { "multiply over the page keeps it dark", { 210, 70 }, Qt::black },
        });
    // pdfimages prints two header lines and then one line for each image, so a third line would
    // mean the page had been turned into a picture.
    EXPECT_EQ(run("pdfimages", { "-list", out }).count('\n'), 2) << "no picture: only the header lines";
}

TEST(PdfOutput, PlacedContentDrawsTheSameHoweverItIsStored)
{
    if (!hasTool("mutool") || !hasTool("qpdf"))
        GTEST_SKIP() << "mutool or qpdf is not installed";
    // Each source: one 300 x 200 page painted black all over, its content stored differently.
    auto onePage = [](const QString &path, const std::vector<std::string> &streams) {
        PdfBuilder pdf;
        const int pages = pdf.reserve();
        std::string refs;
        // Each string becomes a content stream object of its own. /Contents is a plain reference
        // for one stream and an array for several, so both forms of the entry get tested.
        for (const std::string &data : streams)
            refs += PdfBuilder::ref(pdf.add(PdfBuilder::stream("", data))) + " ";
        const int page = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(pages)
            + " /MediaBox [0 0 300 200] /Contents " + (streams.size() > 1 ? "[" + refs + "]" : refs) + " >>");
        pdf.set(pages, "<< /Type /Pages /Kids [" + PdfBuilder::ref(page) + "] /Count 1 >>");
        const int root = pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(pages) + " >>");
        return pdf.write(path.toStdString(), root);
    };
    const QString plain = tempFile("plain-one.pdf");
    ASSERT_TRUE(onePage(plain, { "0 0 0 rg 0 0 300 200 re f" }));
    const QString flate = tempFile("flate-one.pdf");
    // The same page rewritten with a compressed content stream. Object streams are turned off, so
    // the objects themselves stay written out singly as in the plain file.
    ASSERT_EQ(
        QProcess::execute("qpdf", { "--compress-streams=y", "--object-streams=disable", plain, flate }), 0);
    const QString split = tempFile("split.pdf");
    // Neither stream is complete alone: the first ends after two of the four operands of "re".
    // Joining them also needs white space between, or "0" and "300" would run together into one
    // number and leave three operands.
    ASSERT_TRUE(onePage(split, { "0 0 0 rg 0 0", "300 200 re f" }));
    struct Case
    {
        const char *why;
        QString source;
    } cases[] = {
        { "one plain stream", plain },
        { "one compressed stream: its bytes go over with their filter", flate },
        { "an array of streams split inside an operation: joined before use", split },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto doc = PdfDocument::open(c.source);
        ASSERT_NE(doc, nullptr);
        const QString out = tempFile("stored.pdf");
        PdfOutput output(out, kPage);
        QPainter *p = output.beginPage();
        ASSERT_NE(p, nullptr);
        p->fillRect(QRectF(0, 0, 400, 300), Qt::red);
        // Maps (x, y) to (50 + x, 250 - y), so the 300 x 200 page covers x 50..350 and y 50..250.
        // The point (200, 150) lies inside and (200, 20) above it.
        output.placePage(*doc->page(1), QTransform(1, 0, 0, -1, 50, 250)); // y 50..250
        output.endPage();
        ASSERT_TRUE(output.close()) << output.errorString().toStdString();
        const QImage image = mutoolDraw(out);
        EXPECT_EQ(QColor(image.pixel(200, 150)), QColor(Qt::black)) << "the page's own drawing";
        EXPECT_EQ(QColor(image.pixel(200, 20)), QColor(Qt::red)) << "above the page";
    }
}

TEST(PdfOutput, SegmentsThatPaintNothingAddNoForm)
{
    if (!hasTool("mutool"))
        GTEST_SKIP() << "mutool is not installed";
    auto doc = PdfDocument::open(writeRotatedCropped());
    ASSERT_NE(doc, nullptr);
    struct Case
    {
        const char *why;
        // Runs between a save and a restore, so state set by one drawing does not reach the blank
        // segment that follows it.
        std::function<void(QPainter &)> draw; // between the placed page and a blend change
        // The placed page always counts as one, so 1 means that the drawing was dropped and 2 that
        // it was kept as a form of its own.
        int forms; // XObjects of the output page: the placed page and the segments kept
    } cases[] = {
        { "nothing drawn", [](QPainter &) {}, 1 },
        { "state changes only",
            [](QPainter &p) {
                p.setPen(QPen(Qt::blue, 3));
                p.translate(10, 10);
                p.setClipRect(QRectF(0, 0, 50, 50));
            },
            1 },
        { "a fill", [](QPainter &p) { p.fillRect(QRectF(10, 10, 5, 5), Qt::green); }, 2 },
        { "text", [](QPainter &p) { p.drawText(QPointF(20, 20), QStringLiteral("x")); }, 2 },
        { "a line", [](QPainter &p) { p.drawLine(QPointF(0, 0), QPointF(30, 30)); }, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString out = tempFile("segments.pdf");
        PdfOutput output(out, kPage);
        QPainter *p = output.beginPage();
        ASSERT_NE(p, nullptr);
        // Nothing was painted before this call, so the segment it closes must not become a form.
        output.placePage(*doc->page(1), QTransform(1, 0, 0, -1, 0, 300)); // the first segment is blank
        p->save();
        c.draw(*p);
        p->restore();
        // A change of blend mode cuts the overlay just as a placed page does. Nothing is painted
        // after it, which leaves a blank segment at the end of the page.
        output.setBlendMode(PdfOutput::BlendMode::Multiply); // the last segment is blank
        output.endPage();
        ASSERT_TRUE(output.close()) << output.errorString().toStdString();
        const QString forms = run("mutool", { "show", out, "pages/1/Resources/XObject" });
        // The resource names are a P or an S with a number, followed by an object reference. Each
        // match is one form used by the output page.
        EXPECT_EQ(int(forms.count(QRegularExpression("/[PS]\\d+ \\d+ 0 R"))), c.forms) << forms.toStdString();
    }
}

TEST(PdfOutput, ThePaintersStateRunsOnAcrossSegments)
{
    if (!hasTool("mutool"))
        GTEST_SKIP() << "mutool is not installed";
    auto doc = PdfDocument::open(writeRotatedCropped());
    ASSERT_NE(doc, nullptr);
    const QString out = tempFile("state.pdf");
    PdfOutput output(out, kPage);
    QPainter *p = output.beginPage();
    ASSERT_NE(p, nullptr);
    // The clip is set before the translation, so it stays at x 0..100 of the page while later
    // drawing shifts by 10.
    p->setClipRect(QRectF(0, 0, 100, 100));
    p->translate(10, 0);
    // The page lands far to the right of the points sampled below. It is there to cut the overlay,
    // not to be looked at.
    output.placePage(*doc->page(1), QTransform(0, 1, 1, 0, 180, 30)); // its own segment boundary
    output.setBlendMode(PdfOutput::BlendMode::Multiply);
    // Starts at -10 to cancel the translation, so it would fill the whole page if the clip were
    // lost. Multiplied with the blank page, yellow stays yellow.
    p->fillRect(QRectF(-10, 0, 400, 300), Qt::yellow);
    output.setBlendMode(PdfOutput::BlendMode::Normal);
    // With the translation this covers x 10..40, so pixel (20, 20) is green while (5, 20) still
    // shows the yellow below.
    p->fillRect(QRectF(0, 0, 30, 30), Qt::green);
    output.endPage();
    ASSERT_TRUE(output.close()) << output.errorString().toStdString();

    const QImage image = mutoolDraw(out);
    expectPixels(image,
        {
            { "the clip set in the first segment holds in the third", { 50, 50 }, Qt::yellow },
            { "outside the clip nothing shows", { 150, 150 }, Qt::white },
            { "the translation runs on: green starts 10 points in", { 20, 20 }, Qt::green },
            { "left of the translated green, the yellow under it", { 5, 20 }, Qt::yellow },
        });
}

TEST(PdfOutput, PiecesDrawnAtOnceLieInTheirOrderBetweenWhatThePageDrewBeforeAndAfter)
{
    // A missing tool fails this test; it is not skipped as in the others.
    ASSERT_TRUE(hasTool("mutool") && hasTool("qpdf") && hasTool("pdftotext"));
    const QString out = tempFile("pieces.pdf");
    PdfOutput output(out, kPage);
    QPainter *p = output.beginPage();
    ASSERT_NE(p, nullptr);
    p->fillRect(QRectF(0, 0, 400, 300), Qt::blue);
    // Set before the translation, so the clip ends at page x 390. Piece 2 would reach x 410, which
    // makes pixel (395, 70) tell whether the pieces keep the clip.
    p->setClipRect(QRectF(0, 0, 390, 300));
    p->translate(10, 0);
    const QColor colours[] = { Qt::red, Qt::green, Qt::magenta };
    // Piece i covers x 10 + 100i to 210 + 100i once translated, so neighbours share a strip 100
    // wide: pixel (130, 70) lies in pieces 0 and 1 and must show the later one. The callback only
    // reads shared data and paints on the painter it is handed, which lets pieces be drawn at the
    // same time.
    ASSERT_TRUE(output.drawPieces(3, [&](QPainter &piece, int i) {
        piece.fillRect(QRectF(100 * i, 50, 200, 100), colours[i]);
        piece.setPen(Qt::black);
        // One word per piece, placed below the coloured rectangles, for the text search further
        // down.
        piece.drawText(QPointF(100 * i + 5, 200), QStringLiteral("Piece%1").arg(QChar(u'A' + i)));
    }));
    // Covers x 210..310 and y 100..120 after the translation, across pieces 1 and 2, so it shows
    // only if it is drawn after both.
    p->fillRect(QRectF(200, 100, 100, 20), Qt::black);
    output.endPage();
    ASSERT_TRUE(output.close()) << output.errorString().toStdString();

    run("qpdf", { "--check", out });
    // The argument "-" sends the text to standard output. Finding every word shows that each piece
    // kept its text as text, with a font the reader can map back to characters.
    const QString text = run("pdftotext", { out, "-" });
    for (const char *word : { "PieceA", "PieceB", "PieceC" })
        EXPECT_TRUE(text.contains(word)) << word << " in " << text.toStdString();
    const QImage image = mutoolDraw(out);
    expectPixels(image,
        {
            { "what the page drew before lies under the pieces", { 5, 20 }, Qt::blue },
            { "piece 0, moved by the page's translation", { 60, 70 }, Qt::red },
            { "piece 1 above piece 0 where they meet", { 130, 70 }, Qt::green },
            { "piece 2 above piece 1", { 230, 70 }, Qt::magenta },
            { "what the page draws afterwards lies above the pieces", { 250, 110 }, Qt::black },
            { "the page's clip holds in the pieces", { 395, 70 }, Qt::blue },
        });
}

TEST(PdfOutput, EveryKindOfDrawingKeepsItsPlaceBelowAPlacedPage)
{
    if (!hasTool("mutool"))
        GTEST_SKIP() << "mutool is not installed";
    auto doc = PdfDocument::open(writeRotatedCropped());
    ASSERT_NE(doc, nullptr);
    QImage picture(8, 8, QImage::Format_ARGB32);
    // Alpha 128 makes the picture half transparent, so its transparency has to be stored along
    // with its colours.
    picture.fill(QColor(0, 0, 255, 128));
    QLinearGradient gradient(0, 0, 100, 0);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    struct Case
    {
        const char *why;
        // Each entry makes the painter write different operators or resources, all of which the
        // cut must be able to follow to keep the drawing below the page.
        std::function<void(QPainter &)> draw;
    } cases[] = {
        { "a gradient", [&](QPainter &p) { p.fillRect(QRectF(0, 0, 100, 50), gradient); } },
        { "a picture with alpha", [&](QPainter &p) { p.drawImage(QRectF(0, 0, 40, 40), picture); } },
        { "a picture brush", [&](QPainter &p) { p.fillRect(QRectF(0, 0, 40, 40), QBrush(picture)); } },
        { "a dashed curve",
            [](QPainter &p) {
                p.setPen(QPen(Qt::blue, 2, Qt::DashLine));
                p.drawEllipse(QRectF(10, 10, 50, 30));
            } },
        { "text under a half opacity",
            [](QPainter &p) {
                p.setOpacity(0.5);
                // The text includes brackets, angle signs and a percent sign, which delimit
                // strings and comments in PDF syntax.
                p.drawText(QPointF(20, 20), QStringLiteral("Card (1) <x> %"));
            } },
        { "a clip path",
            [](QPainter &p) {
                QPainterPath ellipse;
                ellipse.addEllipse(QRectF(0, 0, 60, 60));
                // Unlike the rectangular clips of the other tests, an ellipse needs curves in the
                // clip path.
                p.setClipPath(ellipse);
                p.fillRect(QRectF(0, 0, 100, 100), Qt::green);
            } },
        { "points and polylines",
            [](QPainter &p) {
                const QPointF points[] = { { 1, 1 }, { 20, 5 }, { 30, 40 } };
                p.drawPoints(points, 3);
                p.drawPolyline(points, 3);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString out = tempFile("kinds.pdf");
        PdfOutput output(out, kPage);
        QPainter *p = output.beginPage();
        ASSERT_NE(p, nullptr);
        p->save();
        c.draw(*p);
        p->restore();
        output.placePage(*doc->page(1), QTransform(1, 0, 0, -1, 0, 300));
        // Something has to be painted after the page as well, or the last segment would be blank
        // and add no form.
        p->fillRect(QRectF(300, 250, 10, 10), Qt::green);
        output.endPage();
        ASSERT_TRUE(output.close()) << output.errorString().toStdString();
        // Cut as drawn: the drawing, the page, the green square. A drawing the cut could not follow
        // would all have gone above the page, in one form.
        const QString forms = run("mutool", { "show", out, "pages/1/Resources/XObject" });
        // S0 is the segment from before the placed page; its presence shows that the drawing was
        // kept apart from what follows.
        EXPECT_TRUE(forms.contains(QRegularExpression("/S0 \\d+ 0 R"))) << forms.toStdString();
        EXPECT_EQ(int(forms.count(QRegularExpression("/[PS]\\d+ \\d+ 0 R"))), 3) << forms.toStdString();
    }
}

TEST(PdfOutput, AnOverlayPageThatCannotBeCutAllGoesAbove)
{
    if (!hasTool("mutool"))
        GTEST_SKIP() << "mutool is not installed";
    // An overlay page whose second segment holds marked content, which the cut does not follow.
    const QRectF marker(-25000, -24000, 5, 7);
    const QString overlay = tempFile("overlay.pdf");
    // The overlay is written by hand: a red page, a fill of exactly the marker's rectangle, then a
    // green square inside BMC and EMC. The numbers must match the marker above, since that is what
    // the composer is told to look for.
    ASSERT_TRUE(PdfBuilder::writeFile(overlay.toStdString(),
        PdfBuilder::onePage(
            "1 0 0 rg 0 0 400 300 re f -25000 -24000 5 7 re f /X BMC 0 1 0 rg 0 0 20 20 re f EMC", 400,
            300)));
    auto doc = PdfDocument::open(writeRotatedCropped());
    ASSERT_NE(doc, nullptr);
    const auto page = doc->page(1);
    // The items are listed from bottom to top: the overlay before its marker, the source page, and
    // the overlay after the marker.
    PdfOutputPage out { kPage, {}, {} };
    out.items.resize(3);
    out.items[0].overlayPage = 0;
    out.items[1].source = page->document();
    out.items[1].pageNumber = 1;
    out.items[1].cropBox = page->cropBox();
    // Flips the page into place: its crop box, x 10..110 and y 10..60, lands at y 240..290 counted
    // from the top.
    out.items[1].toDevice = QTransform(1, 0, 0, -1, 0, 300);
    out.items[2].overlayPage = 0;
    // Segments count from 0, so 1 is the part after the first marker.
    out.items[2].overlaySegment = 1;
    const QString path = tempFile("uncut.pdf");
    QString error;
    ASSERT_TRUE(PdfOutputComposer::write(overlay, marker, { out }, path, &error)) << error.toStdString();

    const QImage image = mutoolDraw(path);
    // Pixel (50, 280) lies inside the placed page, which is black. It would stay black if the
    // overlay had been cut, so red proves that the whole overlay went on top.
    EXPECT_EQ(QColor(image.pixel(50, 280)), QColor(Qt::red)) << "the red under the page now lies above it";
    EXPECT_EQ(QColor(image.pixel(5, 295)), QColor(Qt::green)) << "and the rest of the overlay shows";
    const QString forms = run("mutool", { "show", path, "pages/1/Resources/XObject" });
    // Two overlay items but a single S form: the uncut overlay is added once, not once for each
    // segment asked for.
    EXPECT_EQ(int(forms.count(QRegularExpression("/S\\d+ \\d+ 0 R"))), 1) << forms.toStdString();
}

TEST(PdfOutput, UnlockedEncryptedSourceComesOutPlainAndReadable)
{
    if (!hasTool("qpdf") || !vltest::hasPopplerTools())
        GTEST_SKIP() << "qpdf or poppler-utils is not installed";
    const QString plain = tempFile("plain.pdf");
    ASSERT_TRUE(PdfBuilder::writeFile(plain.toStdString(), PdfBuilder::textDocument(2, 3)));
    const QString locked = tempFile("locked.pdf");
    // The user password, the owner password and the key length in bits, in the order qpdf expects
    // them. The "--" ends the encryption options.
    ASSERT_EQ(QProcess::execute("qpdf", { "--encrypt", "user", "owner", "256", "--", plain, locked }), 0);
    auto doc = PdfDocument::open(locked);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->isLocked());

    const QString out = tempFile("plainout.pdf");
    PdfOutput output(out, QSizeF(612, 792));
    QPainter *p = output.beginPage();
    ASSERT_NE(p, nullptr);
    // Placed while the source is still locked, so this call must add nothing; the text comparison
    // at the end would find the page's words twice otherwise.
    output.placePage(*doc->page(2), QTransform(1, 0, 0, -1, 0, 792));
    EXPECT_EQ(output.pageCount(), 1);
    ASSERT_TRUE(doc->unlock("user"));
    // The same page once more, now that its content can be decrypted. The output page and its
    // painter are still open from before.
    output.placePage(*doc->page(2), QTransform(1, 0, 0, -1, 0, 792));
    output.endPage();
    ASSERT_TRUE(output.close()) << output.errorString().toStdString();

    EXPECT_FALSE(run("qpdf", { "--check", out }).startsWith("FAILED")) << "qpdf finds no fault";
    EXPECT_EQ(QProcess::execute("qpdf", { "--is-encrypted", out }), 2) << "2: not encrypted";
    const QString text = run("pdftotext", { out, "-" });
    EXPECT_TRUE(text.contains("2")) << text.toStdString();
    // Reads page 2 alone from the encrypted source, with the user password, as the text to compare
    // with.
    const QString source = run("pdftotext", { "-upw", "user", "-f", "2", "-l", "2", locked, "-" });
    // simplified() folds runs of white space, so differences in line layout between the two
    // extractions do not matter.
    EXPECT_EQ(text.simplified(), source.simplified()) << "the placed page's text, once, readable";
}

TEST(PdfOutput, LinksAreUriAnnotationsOverTheirRectangle)
{
    if (!hasTool("mutool"))
        GTEST_SKIP() << "mutool is not installed";
    const QString out = tempFile("links.pdf");
    PdfOutput output(out, kPage);
    QPainter *p = output.beginPage();
    ASSERT_NE(p, nullptr);
    // The link rectangle follows the painter's transform, so (0, 0, 100, 30) must end up at (10,
    // 20) on the page.
    p->translate(10, 20);
    output.addLink(QRectF(0, 0, 100, 30), "revuvivudivud://note/N-42");
    output.endPage();
    ASSERT_TRUE(output.close()) << output.errorString().toStdString();

    // mutool counts pages and array entries from 1, so this is the first annotation of the first
    // page.
    const QString annots = run("mutool", { "show", out, "pages/1/Annots/1" });
    EXPECT_TRUE(annots.contains("/Link")) << annots.toStdString();
    EXPECT_TRUE(annots.contains("/URI (revuvivudivud://note/N-42)")) << annots.toStdString();
    // Painter (10, 20)-(110, 50), y down on a 300-point page: PDF y 250..280.
    const QRegularExpressionMatch rect
        = QRegularExpression(R"(/Rect\s*\[\s*([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s*\])")
              .match(annots);
    ASSERT_TRUE(rect.hasMatch()) << annots.toStdString();
    EXPECT_NEAR(rect.captured(1).toDouble(), 10, 0.01);
    // PDF counts y from the bottom edge, so the painter's lower edge at 50 becomes 300 - 50 = 250
    // and its upper edge at 20 becomes 280.
    EXPECT_NEAR(rect.captured(2).toDouble(), 250, 0.01);
    EXPECT_NEAR(rect.captured(3).toDouble(), 110, 0.01);
    EXPECT_NEAR(rect.captured(4).toDouble(), 280, 0.01);
}

TEST(PdfOutput, FiftyPagesOfOneBookHoldItsFontsOnce)
{
    if (!vltest::hasPopplerTools())
        GTEST_SKIP() << "poppler-utils is not installed";
    const QString book = tempFile("book.pdf");
    ASSERT_TRUE(PdfBuilder::writeFile(book.toStdString(), PdfBuilder::textDocument(50, 5)));
    // Page views each open their own document of the file.
    auto first = PdfDocument::open(book);
    // A second document object of the same file. Fonts have to be recognised as the same by their
    // file, because the two objects share nothing the test has set up.
    auto second = PdfDocument::open(book);
    ASSERT_TRUE(first && second);
    const QString out = tempFile("fifty.pdf");
    PdfOutput output(out, QSizeF(612, 792));
    for (int n = 1; n <= 50; ++n) {
        QPainter *p = output.beginPage();
        ASSERT_NE(p, nullptr);
        // Together with the scale this maps (x, y) to (x, 792 - y), turning page coordinates with
        // y upwards into the painter's with y downwards.
        p->translate(0, 792);
        p->scale(1, -1);
        // Odd pages come from one document and even pages from the other, so both feed the same
        // output in turn.
        ASSERT_TRUE((n % 2 ? first : second)->page(n)->draw(*p));
        // Without the reset the page number would be drawn upside down near the top edge.
        p->resetTransform();
        p->drawText(QPointF(500, 780), QString::number(n)); // an overlay font as well
        output.endPage();
    }
    ASSERT_TRUE(output.close()) << output.errorString().toStdString();
    EXPECT_EQ(run("pdfinfo", { out }).contains(QRegularExpression("Pages:\\s+50\\b")), true);
    const QString fonts = run("pdffonts", { out });
    EXPECT_EQ(fonts.count("Times-Roman"), 1) << fonts.toStdString();
    // pdffonts prints two header lines and then one line per font, so two fonts give four lines.
    EXPECT_EQ(fonts.count('\n'), 2 + 2) << "the book's font and the overlay's, once each\n"
                                        << fonts.toStdString();
    // Page 37 alone, where the overlay wrote its own number.
    const QString text = run("pdftotext", { "-f", "37", "-l", "37", out, "-" });
    EXPECT_TRUE(text.contains("37")) << text.toStdString();
}

TEST(PdfOutput, CloseIntoAnUnwritablePlaceFailsAndLeavesNoFile)
{
    const QString regular = tempFile("regular.txt");
    // A regular file stands where the path needs a folder, so creating the output fails for every
    // user, root included.
    ASSERT_TRUE(PdfBuilder::writeFile(regular.toStdString(), "not a folder"));
    const QString readOnly = QString::fromStdString(vltest::makeTempDir("readonly"));
    struct Case
    {
        const char *why;
        QString path;
        bool needsNonRoot;
    } cases[] = {
        { "a path under a regular file", regular + "/out.pdf", false },
        { "a folder without write permission", readOnly + "/out.pdf", true },
    };
    // Takes away write permission while leaving the folder readable and open to enter, so it can
    // still be listed at the end.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Root may write regardless of the permission bits, so under root this case could not fail
        // as expected.
        if (c.needsNonRoot && geteuid() == 0)
            continue;
        PdfOutput output(c.path, kPage);
        QPainter *p = output.beginPage();
        ASSERT_NE(p, nullptr);
        p->fillRect(QRectF(0, 0, 10, 10), Qt::blue);
        output.endPage();
        // Painting and ending the page succeed even here; the failure is reported by close(), with
        // its reason in errorString().
        EXPECT_FALSE(output.close());
        EXPECT_FALSE(output.errorString().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
    // Hidden entries are listed too, so a temporary file left behind under a dotted name would be
    // found.
    EXPECT_TRUE(QDir(readOnly).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // Gives write permission back so that the folder can be removed afterwards.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(PdfOutput, ReplacesAnExistingFileOnlyWhenWritten)
{
    const QString out = tempFile("again.pdf");
    ASSERT_TRUE(PdfBuilder::writeFile(out.toStdString(), "old bytes"));
    {
        // The inner block destroys this output with its page still open and close() never called;
        // the old file must survive that.
        PdfOutput unclosed(out, kPage);
        unclosed.beginPage();
    }
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old bytes")) << "an output never closed writes nothing";
    old.close();
    PdfOutput output(out, kPage);
    ASSERT_NE(output.beginPage(), nullptr);
    // The refused call must leave the open page as it was: the endPage() and close() that follow
    // still produce a document of exactly one page.
    EXPECT_EQ(output.beginPage(), nullptr) << "no page inside a page";
    output.endPage();
    ASSERT_TRUE(output.close());
    auto doc = PdfDocument::open(out);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->pageCount(), 1);
    // Nothing was painted, yet the page is there with its full size: 400 x 300 from the origin.
    EXPECT_EQ(doc->page(1)->mediaBox(), QRectF(QPointF(0, 0), kPage));
}
