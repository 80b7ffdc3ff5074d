// The platform PDF document: opening, passwords, pages, boxes, dictionaries, drawing through a
// caller-set transform, bitmap blending and PNG output.
#include "platform/pdfkit/BitmapContext.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"

#include "support/PdfBuilder.h"
#include "support/TestHome.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <thread>

using namespace pdfkit;
using vltest::PdfBuilder;

namespace {

// Page 1: 200 x 100, black left half, two link annotations; page 2: Rotate 90 with a CropBox;
// page 3: inherits its MediaBox. A name tree and a Dests dictionary name page 2.
std::string writeSample()
{
    PdfBuilder pdf;
    // Numbers are reserved before any body is written because the references run in circles: each
    // page names the tree as /Parent, the tree lists the pages as /Kids, and a link on page 1
    // points to page 2.
    const int pages = pdf.reserve();
    const int p1 = pdf.reserve();
    const int p2 = pdf.reserve();
    const int p3 = pdf.reserve();
    const int content = pdf.add(PdfBuilder::stream("", "0 0 0 rg 0 0 100 100 re f"));
    // The corners of /Rect are given upper right first, so a reader has to order them: [50 50 10
    // 10] must come back as x 10, y 10, width 40, height 40.
    const int uri = pdf.add(
        "<< /Type /Annot /Subtype /Link /Rect [50 50 10 10] /A << /S /URI /URI (http://a.example/) >> >>");
    const int dest = pdf.add("<< /Type /Annot /Subtype /Link /Rect [60 60 90 90] /Dest ["
        + PdfBuilder::ref(p2) + " /XYZ 0 0 0] >>");
    pdf.set(p1,
        "<< /Type /Page /Parent " + PdfBuilder::ref(pages) + " /MediaBox [0 0 200 100] /Contents "
            + PdfBuilder::ref(content) + " /Annots [" + PdfBuilder::ref(uri) + " " + PdfBuilder::ref(dest)
            + "] >>");
    // With the crop box [10 10 110 60], which is 100 x 50, this 50 x 25 fill at (10, 10) covers
    // exactly its lower-left quarter.
    const int quarter = pdf.add(PdfBuilder::stream("", "0 0 0 rg 10 10 50 25 re f"));
    pdf.set(p2,
        "<< /Type /Page /Parent " + PdfBuilder::ref(pages)
            + " /MediaBox [0 0 300 200] /CropBox [10 10 110 60] /Rotate 90 /Contents "
            + PdfBuilder::ref(quarter) + " >>");
    // No /MediaBox here, so the size can only come from the /Pages node, 612 x 792. There are no
    // /Contents either.
    pdf.set(p3, "<< /Type /Page /Parent " + PdfBuilder::ref(pages) + " >>");
    pdf.set(pages,
        "<< /Type /Pages /MediaBox [0 0 612 792] /Kids [" + PdfBuilder::ref(p1) + " " + PdfBuilder::ref(p2)
            + " " + PdfBuilder::ref(p3) + "] /Count 3 >>");
    // A name tree leaf lists keys and values by turns in /Names, so "chap1" sits at index 0 and
    // its destination array at index 1.
    const int tree
        = pdf.add("<< /Names [(chap1) [" + PdfBuilder::ref(p2) + " /Fit]] /Limits [(chap1) (chap1)] >>");
    const int root = pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(pages) + " /Names << /Dests "
        + PdfBuilder::ref(tree) + " >> /Dests << /intro [" + PdfBuilder::ref(p1) + " /Fit] >> >>");
    // The escape puts the single byte E9 in the string, which is not valid UTF-8 on its own. A
    // reader that decoded the text would not return the same bytes.
    const int info = pdf.add("<< /Author (Ann \xE9) >>");
    const std::string path = vltest::makeTempDir("pdfkit") + "/sample.pdf";
    EXPECT_TRUE(pdf.write(path, root, "/Info " + PdfBuilder::ref(info)));
    return path;
}

QImage drawPage(const PdfPage &page, QSize size, bool *drew = nullptr)
{
    // No ground colour is passed, so the context starts transparent and whatever the page leaves
    // unpainted keeps alpha 0.
    BitmapContext context(size);
    const QRectF box = page.cropBox();
    // Page coordinates have y upwards: flip, then move the box's origin to the corner.
    context.painter().translate(0, size.height());
    // A point goes through the last call first. For page 2 at 100 x 50, the crop corner (10, 10)
    // moves to (0, 0), the flip leaves it there, and the first translation puts it at (0, 50), the
    // bottom left of the image.
    context.painter().scale(size.width() / box.width(), -size.height() / box.height());
    context.painter().translate(-box.x(), -box.y());
    const bool ok = page.draw(context.painter());
    if (drew)
        *drew = ok;
    return context.makeImage();
}

TEST(PdfDocument, OpensOnlyPdfFiles)
{
    EXPECT_EQ(PdfDocument::open("/nonexistent/file.pdf"), nullptr);
    // The name ends in .pdf, so only the content can make the file be refused.
    const QString text = QString::fromStdString(vltest::makeTempDir("pdfkit") + "/notes.pdf");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some words, no objects at all");
    f.close();
    EXPECT_EQ(PdfDocument::open(text), nullptr);
}

TEST(PdfDocument, PagesBoxesAndRotation)
{
    auto doc = PdfDocument::open(QString::fromStdString(writeSample()));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->isLocked());
    EXPECT_EQ(doc->pageCount(), 3);
    // Page numbers start at 1, so 0 and 4 are the nearest numbers outside a three-page document;
    // both give null.
    EXPECT_EQ(doc->page(0), nullptr);
    EXPECT_EQ(doc->page(4), nullptr);
    struct Case
    {
        const char *why;
        int page;
        int rotation;
        // QRectF takes a corner and a size while a PDF box holds two corners, so [10 10 110 60] is
        // expected as { 10, 10, 100, 50 }.
        QRectF media;
        QRectF crop;
    } cases[] = {
        { "plain page: crop box is the media box", 1, 0, { 0, 0, 200, 100 }, { 0, 0, 200, 100 } },
        { "rotated page with its own crop box", 2, 90, { 0, 0, 300, 200 }, { 10, 10, 100, 50 } },
        { "boxes inherited from the page tree", 3, 0, { 0, 0, 612, 792 }, { 0, 0, 612, 792 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto page = doc->page(c.page);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->rotationAngle(), c.rotation);
        EXPECT_EQ(page->mediaBox(), c.media);
        EXPECT_EQ(page->cropBox(), c.crop);
    }
}

TEST(PdfDocument, AnnotationsNameTreesAndInfo)
{
    auto doc = PdfDocument::open(QString::fromStdString(writeSample()));
    ASSERT_NE(doc, nullptr);
    // The array holds references, yet at(0) below can be asked for its keys at once: the lookup
    // follows references by itself.
    const PdfObject annots = doc->page(1)->dictionary().value("Annots");
    ASSERT_TRUE(annots.isArray());
    ASSERT_EQ(annots.count(), 2);
    const PdfObject link = annots.at(0);
    EXPECT_EQ(link.value("Subtype").name(), "Link");
    EXPECT_EQ(link.value("Rect").toRect(), QRectF(10, 10, 40, 40)) << "corners are ordered";
    EXPECT_EQ(link.value("A").value("S").name(), "URI");
    EXPECT_EQ(link.value("A").value("URI").bytes(), "http://a.example/");

    const PdfObject dest = annots.at(1).value("Dest");
    // An explicit destination array starts with a reference to its page, followed by the view.
    // pageNumberOf turns that reference into a page number from 1, or 0 when the object is no
    // page.
    EXPECT_EQ(doc->pageNumberOf(dest.at(0)), 2);
    EXPECT_EQ(doc->pageNumberOf(dest.at(1)), 0) << "a name is no page";
    EXPECT_TRUE(dest.at(0).isSameObject(doc->page(2)->dictionary()));

    const PdfObject names = doc->catalog().value("Names").value("Dests");
    EXPECT_EQ(names.value("Limits").at(0).bytes(), "chap1");
    // Three steps: the leaf's /Names array, its entry 1 (the destination stored under "chap1"),
    // and that array's first item, the page.
    EXPECT_EQ(doc->pageNumberOf(names.value("Names").at(1).at(0)), 2);
    const PdfObject dests = doc->catalog().value("Dests");
    ASSERT_EQ(dests.count(), 1);
    // Keys come back without the slash they have in the file.
    EXPECT_EQ(dests.keyAt(0), "intro");
    EXPECT_EQ(doc->pageNumberOf(dests.valueAt(0).at(0)), 1);

    EXPECT_EQ(doc->info().value("Author").bytes(), QByteArray("Ann \xE9")) << "raw bytes, not decoded";
    // A missing key gives a null object, not an error, so lookups can be checked after the fact.
    EXPECT_TRUE(doc->info().value("Missing").isNull());
}

TEST(PdfPage, DrawsThroughTheCallersTransform)
{
    auto doc = PdfDocument::open(QString::fromStdString(writeSample()));
    ASSERT_NE(doc, nullptr);
    bool drew = false;
    const QImage image = drawPage(*doc->page(1), QSize(200, 100), &drew);
    ASSERT_TRUE(drew);
    // Image rows run downwards: pixel (25, 75) shows page point (25, 25), inside the black area x
    // 0..100, while (150, 50) lies to its right.
    EXPECT_EQ(QColor(image.pixel(25, 75)), QColor(Qt::black)) << "the black half at the page's left";
    EXPECT_EQ(qAlpha(image.pixel(150, 50)), 0) << "the page leaves its background to the caller";

    const QImage half = drawPage(*doc->page(1), QSize(100, 50));
    // At half size one pixel spans two points, so (10, 40) shows page point (20, 20), which is
    // black, and (90, 10) shows (180, 80), which is not painted.
    EXPECT_EQ(QColor(half.pixel(10, 40)), QColor(Qt::black)) << "scaled by the transform";
    EXPECT_EQ(qAlpha(half.pixel(90, 10)), 0);

    // Page 2 has Rotate 90 and a crop box: drawing stays in unrotated page coordinates, the
    // rotation being the caller's to apply.
    const QImage rotated = drawPage(*doc->page(2), QSize(100, 50));
    // The image starts at the crop corner (10, 10), so pixel (10, 40) is page point (20, 20),
    // inside the fill. Pixel (80, 10) is page point (90, 50), outside it.
    EXPECT_EQ(QColor(rotated.pixel(10, 40)), QColor(Qt::black)) << "lower-left quarter of the crop box";
    EXPECT_EQ(qAlpha(rotated.pixel(80, 10)), 0);
}

TEST(PdfDocument, PasswordUnlocksDrawing)
{
    const QString plain = QString::fromStdString(writeSample());
    const QString locked = QString::fromStdString(vltest::makeTempDir("pdfkit") + "/locked.pdf");
    const int rc = QProcess::execute(
        "mutool", { "clean", "-E", "aes-128", "-U", "user", "-O", "owner", plain, locked });
    // QProcess::execute returns a negative code when the program cannot start, so a missing tool
    // and a failed encryption both end here.
    if (rc != 0)
        GTEST_SKIP() << "mutool is not available";
    auto doc = PdfDocument::open(locked);
    // A locked file still opens and hands out its pages; the lock shows in isLocked() and in
    // draw() returning false.
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->isLocked());
    // Starts as true so that the false checked below must come from draw() itself.
    bool drew = true;
    drawPage(*doc->page(1), QSize(200, 100), &drew);
    EXPECT_FALSE(drew) << "a locked document draws nothing";
    EXPECT_FALSE(doc->unlock("wrong"));
    EXPECT_TRUE(doc->isLocked());
    EXPECT_TRUE(doc->unlock("user"));
    EXPECT_FALSE(doc->isLocked());
    EXPECT_TRUE(doc->unlock("wrong")) << "once unlocked it stays unlocked";
    const QImage image = drawPage(*doc->page(1), QSize(200, 100), &drew);
    EXPECT_TRUE(drew);
    EXPECT_EQ(QColor(image.pixel(25, 75)), QColor(Qt::black));
    EXPECT_EQ(doc->info().value("Author").bytes(), QByteArray("Ann \xE9")) << "strings are decrypted";
}

TEST(PdfDocument, TwoDocumentsOfOneFileDrawOnTwoThreads)
{
    const QString path = QString::fromStdString(writeSample());
    QImage images[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        // Each thread opens its own document and writes only its own element of images, so no lock
        // is needed. The index is captured by value because the loop goes on changing i while the
        // thread runs.
        threads[i] = std::thread([&, i] {
            auto doc = PdfDocument::open(path);
            if (doc)
                images[i] = drawPage(*doc->page(1), QSize(200, 100));
        });
    }
    // Both threads must be joined before the images are read; destroying a std::thread that was
    // not joined would end the program.
    for (auto &t : threads)
        t.join();
    // Checked first because two null images, left by two failed opens, would compare equal.
    ASSERT_FALSE(images[0].isNull());
    EXPECT_EQ(images[0], images[1]);
}

TEST(BitmapContext, BlendModes)
{
    struct Case
    {
        const char *why;
        BitmapContext::BlendMode mode;
        QColor top;
        // Over the ground (255, 200, 100), multiply gives top x ground / 255 per channel, so red
        // is 128 x 255 / 255 = 128. Difference gives the distance between the two, so green is 255
        // - 200 = 55.
        QColor expected;
    } cases[] = {
        { "normal paints over", BitmapContext::BlendMode::Normal, QColor(0, 0, 255), QColor(0, 0, 255) },
        { "multiply darkens like a highlighter", BitmapContext::BlendMode::Multiply, QColor(128, 255, 255),
            QColor(128, 200, 100) },
        { "difference inverts under white", BitmapContext::BlendMode::Difference, QColor(255, 255, 255),
            QColor(0, 55, 155) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        BitmapContext context(QSize(4, 4));
        ASSERT_FALSE(context.isNull());
        // The ground goes down before the blend mode is set, otherwise it would be blended with
        // the empty bitmap.
        context.painter().fillRect(QRect(0, 0, 4, 4), QColor(255, 200, 100));
        context.setBlendMode(c.mode);
        context.painter().fillRect(QRect(0, 0, 4, 4), c.top);
        const QColor got(context.makeImage().pixel(1, 1));
        // One step of tolerance covers rounding in the 8-bit blend.
        EXPECT_NEAR(got.red(), c.expected.red(), 1);
        EXPECT_NEAR(got.green(), c.expected.green(), 1);
        EXPECT_NEAR(got.blue(), c.expected.blue(), 1);
    }
}

TEST(BitmapContext, StartsOnTheGroundItIsGiven)
{
    // Transparent unless told: a lasso picture stays clear outside its polygon.
    EXPECT_EQ(BitmapContext(QSize(3, 3)).makeImage().pixelColor(1, 1).alpha(), 0);
    // A page picture names its white ground once; what is painted afterwards lies over it.
    BitmapContext page(QSize(3, 3), Qt::white);
    ASSERT_FALSE(page.isNull());
    // Blackens only column 0, so the white of column 2 can only be the ground given to the
    // constructor.
    page.painter().fillRect(QRect(0, 0, 1, 3), Qt::black);
    const QImage image = page.takeImage();
    EXPECT_EQ(image.pixelColor(2, 1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(Qt::black));
}

TEST(BitmapContext, WritesPngThatReadsBackTheSame)
{
    BitmapContext context(QSize(8, 6));
    context.setInterpolation(BitmapContext::Interpolation::None);
    // Half the picture is opaque and the other half stays transparent, so the file has to carry
    // alpha as well as colour.
    context.painter().fillRect(QRect(0, 0, 4, 6), QColor(10, 20, 30));
    const QImage image = context.makeImage();
    const QString path = QString::fromStdString(vltest::makeTempDir("pdfkit") + "/piece.png");
    ASSERT_TRUE(BitmapContext::writePng(image, path));
    QImage back(path);
    // The PNG reader may choose another pixel format, and QImage does not compare equal across
    // formats; hence the conversion before the comparison.
    EXPECT_EQ(back.convertToFormat(image.format()), image);
    EXPECT_FALSE(BitmapContext::writePng(QImage(), path)) << "an empty image is not written";
    // A size with one side of zero gives a null context, which isNull() reports.
    EXPECT_TRUE(BitmapContext(QSize(0, 5)).isNull());
}

} // namespace
