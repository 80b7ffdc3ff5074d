// The page render operation: the page area that fills the image (missing boxes, rotation, crop
// fractions), the theme's tint, passwords from the application, delivery on the main thread, the
// match with MuPDF's own picture, and bad input that still delivers a blank page.
#include "reader/PDFRenderOperation.h"
#include "reader/PageFixtures.h"
#include "support/FakeAppServices.h"

#include "base/InterfaceTheme.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "support/PdfBuilder.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vltest;

namespace {

using RenderOperationTest = ThemedPageTest;

// Filled by the closure that recordInto makes. The count lets a test tell a missing delivery from
// a repeated one, which the result alone would not show.
struct Delivery
{
    int calls = 0;
    QVariantMap result;
    // Means something only once calls is above 0, because false is also the starting value.
    bool onMainThread = false;
};

// The closure keeps a reference to the Delivery, not a copy, so that object must outlive every
// operation that may still run the target.
PDFRenderOperation::Target recordInto(Delivery &delivery)
{
    return [&delivery](const QVariantMap &result) {
        ++delivery.calls;
        delivery.result = result;
        delivery.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    };
}

// Renders synchronously on the main thread and answers the image (null when none came).
QImage renderSync(const QString &path, qint64 pageNo, QSizeF size, QRectF crop = QRectF(0, 0, 1, 1))
{
    // Declared before the operation so that it is destroyed after it, as the target inside the
    // operation refers to it.
    Delivery delivery;
    PDFRenderOperation op(QUrl::fromLocalFile(path), pageNo, size, crop, recordInto(delivery));
    op.syncLoad();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_EQ(delivery.calls, 1) << "delivered before syncLoad returns";
    // A missing "image" key gives an invalid QVariant, which converts to a null QImage, so callers
    // check isNull() or the size before they look at pixels.
    return delivery.result.value("image").value<QImage>();
}

// A w x h page whose left half is black (x < w / 2) and right half white.
QString leftHalfBlack(const std::string &name, int w, int h, const std::string &extra = {})
{
    // The half is an integer division: for 400 x 200 the content is "0 0 0 rg 0 0 200 200 re f" in
    // the box [0 0 400 200]. An odd width would put the edge half a point left of the middle. The
    // extra text carries page entries such as /Rotate or /CropBox.
    return writePage(name, "0 0 0 rg 0 0 " + std::to_string(w / 2) + " " + std::to_string(h) + " re f",
        "[0 0 " + std::to_string(w) + " " + std::to_string(h) + "]", extra);
}

} // namespace

TEST_F(RenderOperationTest, PageAreaFillsTheImage)
{
    // A 400 x 200 page, black left half. Each row: the page (rotation, boxes), the crop, the image
    // size, and a probe of points (in image pixels) that must be black or white.
    const QString plain = leftHalfBlack("plain.pdf", 400, 200);
    // The empty box string leaves the page without a MediaBox. The black rectangle is half of 612
    // by half of 792, so it covers one quarter only if the default page size is used.
    const QString noBox = writePage("nobox.pdf", "0 0 0 rg 0 0 306 396 re f", "");
    struct Probe
    {
        // Image rows count downwards while PDF y counts upwards: (100, 700) in a 792 high image is
        // 92 points above the page's bottom and so lies in the lower-left quarter.
        QPoint at;
        bool black;
    };
    struct Case
    {
        const char *why;
        QString path;
        QRectF crop;
        QSizeF size;
        QRectF mediaRect;
        std::vector<Probe> probes;
    };
    // The crop fractions scale the page: 0.4 x 400 = 160 and 0.2 x 400 = 80 give the strip 160 to
    // 240. Drawn 400 wide it is enlarged five times, so pixel 150 shows x = 190 (black) and pixel
    // 250 shows x = 210 (white). In the rotated rows the image swaps its sides, while mediaRect
    // stays in the unturned page's 400 x 200.
    const Case cases[] = {
        { "no MediaBox: a 612 x 792 page (the black quarter is the lower-left one)", noBox, { 0, 0, 1, 1 },
            { 612, 792 }, { 0, 0, 612, 792 },
            { { { 100, 700 }, true }, { { 400, 700 }, false }, { { 100, 100 }, false } } },
        { "Rotate 90 turns clockwise: the left half lands on top",
            leftHalfBlack("r90.pdf", 400, 200, "/Rotate 90"), { 0, 0, 1, 1 }, { 200, 400 },
            { 0, 0, 400, 200 }, { { { 100, 100 }, true }, { { 100, 300 }, false } } },
        { "Rotate 270: the left half lands at the bottom", leftHalfBlack("r270.pdf", 400, 200, "/Rotate 270"),
            { 0, 0, 1, 1 }, { 200, 400 }, { 0, 0, 400, 200 },
            { { { 100, 100 }, false }, { { 100, 300 }, true } } },
        { "Rotate 360 renders as 0", leftHalfBlack("r360.pdf", 400, 200, "/Rotate 360"), { 0, 0, 1, 1 },
            { 400, 200 }, { 0, 0, 400, 200 }, { { { 100, 100 }, true }, { { 300, 100 }, false } } },
        { "Rotate 180: the left half lands on the right", leftHalfBlack("r180.pdf", 400, 200, "/Rotate 180"),
            { 0, 0, 1, 1 }, { 400, 200 }, { 0, 0, 400, 200 },
            { { { 100, 100 }, false }, { { 300, 100 }, true } } },
        { "crop (0.4, 0, 0.2, 1) stretches the middle strip: half black, half white", plain,
            { 0.4, 0, 0.2, 1 }, { 400, 200 }, { 160, 0, 80, 200 },
            { { { 150, 100 }, true }, { { 250, 100 }, false } } },
        { "crop (-0.25, 0, 1.5, 1) adds white margins of a quarter page each side", plain,
            { -0.25, 0, 1.5, 1 }, { 600, 200 }, { -100, 0, 600, 200 },
            { { { 50, 100 }, false }, { { 150, 100 }, true }, { { 290, 100 }, true }, { { 350, 100 }, false },
                { { 550, 100 }, false } } },
        { "CropBox cuts the media box: only the black half is shown",
            leftHalfBlack("cropbox.pdf", 400, 200, "/CropBox [0 0 200 200]"), { 0, 0, 1, 1 }, { 200, 200 },
            { 0, 0, 200, 200 }, { { { 10, 10 }, true }, { { 190, 190 }, true } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto document = std::shared_ptr<pdfkit::PdfDocument>(pdfkit::PdfDocument::open(c.path));
        ASSERT_NE(document, nullptr);
        std::shared_ptr<const pdfkit::PdfPage> page = document->page(1);
        // This operation is only asked for its mediaRect and is never run, so a target that does
        // nothing is enough. The picture comes from a second operation, built from the path in
        // renderSync.
        PDFRenderOperation op(document, page, c.size, c.crop, [](const QVariantMap &) {});
        EXPECT_EQ(op.mediaRect(), c.mediaRect);
        const QImage image = renderSync(c.path, 1, c.size, c.crop);
        // Stops here on a wrong size, since the probes below would otherwise read outside the
        // image.
        ASSERT_EQ(image.size(), c.size.toSize());
        for (const Probe &p : c.probes) {
            SCOPED_TRACE(QStringLiteral("at %1, %2").arg(p.at.x()).arg(p.at.y()).toStdString());
            EXPECT_TRUE(allNear(image, QRect(p.at, QSize(1, 1)), p.black ? Qt::black : Qt::white));
        }
    }
}

TEST_F(RenderOperationTest, ThemeTintsThePicture)
{
    const QString path = leftHalfBlack("theme.pdf", 400, 200);
    const QColor grayText = QColor::fromRgbF(170 / 255.0, 170 / 255.0, 170 / 255.0);
    struct Case
    {
        const char *why;
        const char *theme;
        QColor ink, paper;
    };
    const Case cases[] = {
        { "Default's page colour is white: nothing changes", "Default", Qt::black, Qt::white },
        { "White changes nothing either", "White", Qt::black, Qt::white },
        { "Sepia multiplies: paper takes the page colour, ink stays black", "Sepia", Qt::black, kSepiaPage },
        { "Gray inverts: black text turns the text colour on a black page", "Gray", grayText, Qt::black },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        useTheme(c.theme);
        const QImage image = renderSync(path, 1, { 400, 200 });
        ASSERT_FALSE(image.isNull());
        // Both areas keep clear of the edge at x = 200: the first ends at column 169 and the
        // second starts at 220, so blended pixels along the edge cannot disturb the colours.
        EXPECT_TRUE(allNear(image, QRect(20, 20, 150, 160), c.ink));
        EXPECT_TRUE(allNear(image, QRect(220, 20, 150, 160), c.paper));
    }
}

TEST_F(RenderOperationTest, MatchesMuPdfsOwnPictureAtEveryRotation)
{
    for (const int rotate : { 0, 90, 180, 270 }) {
        SCOPED_TRACE(rotate);
        const QString path = writeTextPage("text" + std::to_string(rotate) + ".pdf", 420, 300, rotate);
        const QImage reference = mutoolDraw(path, 1);
        if (reference.isNull())
            FAIL() << "mutool is not available";
        // Drawn at the reference's own size, so the two pictures can be compared pixel by pixel,
        // also at 90 and 270 where width and height change places.
        const QImage image = renderSync(path, 1, reference.size());
        EXPECT_LT(differingShare(image, reference), 0.002);
        EXPECT_LT(meanDifference(image, reference), 1.0);
    }
}

TEST_F(RenderOperationTest, EncryptedFileRendersOnlyWithItsPasswordMapEntry)
{
    const QString plain = leftHalfBlack("secret-plain.pdf", 400, 200);
    const QString locked = encryptedCopy(plain, "secret.pdf");
    if (locked.isEmpty())
        FAIL() << "qpdf could not encrypt";
    // With Sepia a blank page has a colour of its own, so it cannot be mistaken for an untinted
    // white image.
    useTheme("Sepia");
    const QImage without = renderSync(locked, 1, { 400, 200 });
    EXPECT_TRUE(allNear(without, QRect(0, 0, 400, 200), kSepiaPage)) << "blank, tinted";

    services.setPasswordForFile(locked, "wrong");
    EXPECT_TRUE(allNear(renderSync(locked, 1, { 400, 200 }), QRect(0, 0, 400, 200), kSepiaPage));

    // The same path now renders, because renderSync builds a new operation on each call and the
    // failures before leave nothing behind that blocks it.
    services.setPasswordForFile(locked, "user");
    const QImage with = renderSync(locked, 1, { 400, 200 });
    EXPECT_TRUE(allNear(with, QRect(20, 20, 150, 160), Qt::black));
    EXPECT_TRUE(allNear(with, QRect(220, 20, 150, 160), kSepiaPage));
}

TEST_F(RenderOperationTest, BadInputStillDeliversABlankTintedPage)
{
    useTheme("Sepia");
    const QString good = leftHalfBlack("good.pdf", 400, 200);
    const QString damaged = QString::fromStdString(makeTempDir("damaged") + "/damaged.pdf");
    // The bytes stop after the page tree node: object 3, the cross-reference table and the trailer
    // are all absent, so there is no page to load.
    PdfBuilder::writeFile(damaged.toStdString(),
        "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >>\n"
        "2 0 obj << /Kids [3 0 R] /Count 1 >> garbage");
    struct Case
    {
        const char *why;
        QString path;
        qint64 pageNo;
    };
    const Case cases[] = {
        { "page 0 is outside the document", good, 0 },
        { "page 2 of a one-page document", good, 2 },
        { "a negative page number", good, -5 },
        { "a file that does not exist", "/nonexistent/none.pdf", 1 },
        { "a damaged file", damaged, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QImage image = renderSync(c.path, c.pageNo, { 120, 80 });
        // The size must come from the request, as two of the rows have no document that could
        // supply one.
        ASSERT_EQ(image.size(), QSize(120, 80));
        EXPECT_TRUE(allNear(image, image.rect(), kSepiaPage));
    }
}

TEST_F(RenderOperationTest, ResultHoldsTheImageAndTheParamGiven)
{
    const QString path = leftHalfBlack("param.pdf", 400, 200);
    struct Case
    {
        const char *why;
        QSizeF size;
        QVariant param;
        QStringList keys;
    };
    // The expected keys are written in sorted order, to match the sort below. Without an image the
    // param is left out too, but the target is still called once.
    const Case cases[] = {
        { "image and param", { 40, 20 }, QStringLiteral("view"), { "image", "param" } },
        { "no param given: the image alone", { 40, 20 }, QVariant(), { "image" } },
        { "an empty size makes no image: an empty result", { 0, 20 }, QStringLiteral("view"), {} },
        { "a size that is not a number makes no image", { qQNaN(), 20 }, QStringLiteral("view"), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Delivery delivery;
        PDFRenderOperation op(
            QUrl::fromLocalFile(path), 1, c.size, { 0, 0, 1, 1 }, recordInto(delivery), c.param);
        op.syncLoad();
        ASSERT_EQ(delivery.calls, 1);
        QStringList keys = delivery.result.keys();
        keys.sort();
        EXPECT_EQ(keys, c.keys);
        if (c.param.isValid() && !c.keys.isEmpty()) {
            EXPECT_EQ(delivery.result.value("param"), c.param);
        }
    }
}

TEST_F(RenderOperationTest, OnAWorkerQueueTheTargetRunsLaterOnTheMainThread)
{
    const QString path = leftHalfBlack("queued.pdf", 400, 200);
    // Declared before the queue, so the queue and the operation it holds are destroyed first,
    // while the target's reference is still valid.
    Delivery delivery;
    fnd::OperationQueue queue(QStringLiteral("reader"));
    queue.setMaxConcurrentOperationCount(1);
    queue.addOperation(std::make_shared<PDFRenderOperation>(
        QUrl::fromLocalFile(path), 1, QSizeF(40, 20), QRectF(0, 0, 1, 1), recordInto(delivery)));
    // This blocks the main thread without running its event loop, so the finished operation's
    // delivery can only be waiting when the count is read.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(delivery.calls, 0) << "the call waits for the main thread's event loop";
    // Dispatches the events already posted to this thread at once, so the test needs no running
    // event loop.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(delivery.calls, 1);
    EXPECT_TRUE(delivery.onMainThread);
    EXPECT_EQ(delivery.result.value("image").value<QImage>().size(), QSize(40, 20));
}
