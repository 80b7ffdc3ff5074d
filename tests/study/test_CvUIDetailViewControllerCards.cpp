// What the reader pane answers the note line's cards: the pages of the open PDF (a turned page
// with its sides as stored), and a page link card's thumbnail rendered on the link queue, which
// shows the top of the target page as MuPDF's own tool draws it.
#include "model/ModelTestSupport.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "notes/FootNoteView.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Record.h"
#include "platform/uikit/ImageView.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vltest::PdfBuilder;

namespace {

// Two pages: a 400 x 600 page, and a 400 x 200 page stored turned by 90 whose left half is black
// with a black bar along its top edge.
std::string turnedDocument()
{
    // The pages name the tree as their parent and the tree names the pages as its kids. Reserving
    // the tree's number first breaks the circle; its content is set once both pages exist.
    PdfBuilder pdf;
    const int tree = pdf.reserve();
    const int plain = pdf.add(PdfBuilder::stream("", "0 0 0 rg 10 10 50 50 re f"));
    // The first rectangle spans x 0 to 200 at full height, the second y 180 to 200 at full width.
    // A turn of 90 clockwise brings the left edge to the top, so the shown page is black in its
    // upper half with a bar down its right side; a wrong turn or a mirrored page would look
    // different.
    const int marked = pdf.add(PdfBuilder::stream("", "0 0 0 rg 0 0 200 200 re f 0 180 400 20 re f"));
    const int first = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree)
        + " /MediaBox [0 0 400 600] /Contents " + PdfBuilder::ref(plain) + " >>");
    const int second = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree)
        + " /MediaBox [0 0 400 200] /Rotate 90 /Contents " + PdfBuilder::ref(marked) + " >>");
    pdf.set(tree,
        "<< /Type /Pages /Kids [" + PdfBuilder::ref(first) + " " + PdfBuilder::ref(second) + "] /Count 2 >>");
    // The catalog is added last, and its object number goes to build as the document's root.
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + " >>"));
}

// Mean difference per channel, from 0 for equal pictures to 255 for black against white; one such
// pixel among a hundred equal ones gives 2.55. The loop runs over the first picture's size, so
// that one must not be empty and the second must be at least as large. The caller checks both
// sizes beforehand.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QColor p = x.pixelColor(col, row), q = y.pixelColor(col, row);
            sum += (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green())
                       + std::abs(p.blue() - q.blue()))
                / 3.0;
        }
    }
    return sum / (x.width() * x.height());
}

// Fixture that opens the two-page document in the pane. The fatal assertions in SetUp keep a test
// body from running without an open reader.
class ReaderPaneCardsTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        pane = std::make_shared<CvUIDetailViewController>();
        pane->view()->setFrame(QRectF(0, 0, 800, 1000));
        path = fnd::StandardFolders::documentsFolder() + QStringLiteral("/turned.pdf");
        ASSERT_TRUE(PdfBuilder::writeFile(path.toStdString(), turnedDocument()));
        const auto book = store::recordCast<CvBook>(insert(entity::kBook,
            { { attr::kMd5, QString(32, QLatin1Char('c')) },
                { attr::kFile, QStringLiteral("turned.pdf") } }));
        pane->goToItem(book->md5real(), QStringLiteral("T1"), {});
        ASSERT_NE(pane->fBookViewController(), nullptr);
    }
    void TearDown() override
    {
        if (const auto reader = pane->fBookViewController())
            reader->closeBook();
        pane.reset();
        ActiveReader::setReader(nullptr);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }

    vltest::FakeAppServices services;
    std::shared_ptr<CvUIDetailViewController> pane;
    // Kept for the test that hands the same file to mutool.
    QString path;
};

// Pages count from 1, so 0 and 3 are the nearest numbers outside this document. The turned page is
// answered as 400 x 200 with its rotation beside it, and not as the 200 x 400 it shows.
TEST_F(ReaderPaneCardsTest, ThePagesOfTheOpenPdfAreAnsweredAsStoredAndNoneOutsideIt)
{
    const auto first = pane->noteLinePdfPage(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cropSize, QSizeF(400, 600));
    EXPECT_EQ(first->rotation, 0);
    const auto turned = pane->noteLinePdfPage(2);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->cropSize, QSizeF(400, 200));
    EXPECT_EQ(turned->rotation, 90);
    EXPECT_FALSE(pane->noteLinePdfPage(0));
    EXPECT_FALSE(pane->noteLinePdfPage(3));
}

// Follows a page link card from fillResource through the link queue to its finished picture, then
// compares that with what mutool draws from the same page.
TEST_F(ReaderPaneCardsTest, APageLinksThumbnailShowsTheTopOfTheTurnedPageAsMuPdfDrawsIt)
{
    const std::shared_ptr<NoteLineViewController> line = pane->fNoteLineController;
    ASSERT_NE(line, nullptr);
    NoteLineLink pageLink;
    pageLink.type = NoteLineLink::Type::ScrollTo;
    pageLink.pageNo = 2;
    auto card = std::make_shared<FootNoteView>(pageLink, QRectF(0, 100, 300, 1));
    card->setNoteLine(line);
    // Starts the thumbnail. The image view is there right away, while its picture arrives after
    // the render.
    card->fillResource();
    ui::ImageView *thumb = card->thumbnail();
    ASSERT_NE(thumb, nullptr);
    // The order matters: the render has to finish before its result is waiting for the main
    // thread, and processing events earlier could find nothing to deliver.
    pane->queue_link().waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents(); // the result comes back on the main thread
    const QImage shown = thumb->image().qimage();
    ASSERT_FALSE(shown.isNull()) << "the render came back";
    // Turned by 90 the page shows 200 wide and 400 high: 265 points wide it is 530 high, and the
    // thumbnail keeps its top 140.
    EXPECT_EQ(shown.size(), QSize(265, 140));

    QTemporaryDir dir;
    const QString png = dir.filePath("page2.png");
    QProcess mutool;
    // The width alone is given and the height follows the turned page's shape: 400 * 265 / 200 =
    // 530.
    mutool.start("mutool", { "draw", "-w", "265", "-o", png, path, "2" });
    // False as well when mutool cannot be started, so the test needs the tool on the machine that
    // runs it.
    ASSERT_TRUE(mutool.waitForFinished(30000)) << "mutool runs";
    ASSERT_EQ(mutool.exitCode(), 0) << mutool.readAllStandardError().toStdString();
    const QImage reference = QImage(png);
    ASSERT_EQ(reference.size(), QSize(265, 530));
    // The black half fills the upper 265 of the 530 rows, so the top 140 are black throughout. A
    // strip taken from the bottom would be mostly white and differ by more than 200, far beyond
    // the 6 allowed for small drawing differences.
    EXPECT_LT(meanDifference(shown, reference.copy(0, 0, 265, 140)), 6.0);
    // A pixel in the middle column near the top, where the lower half of the page would be white.
    // This checks the turn without relying on the reference picture.
    EXPECT_LT(shown.pixelColor(132, 2).lightness(), 60) << "the turned page's black half lies on top";
}

} // namespace
