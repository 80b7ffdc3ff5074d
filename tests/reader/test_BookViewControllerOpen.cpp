// Opening and closing books in the reader: suffix dispatch, the page ratio, the crop in screen
// orientation and where it is kept, the zoom steps, the stored page and the contents, odd stored
// positions and the slider. Books live in the library's documents folder of the test's private
// home; the store is the test's own.
#include "model/ModelTestSupport.h"
#include "pdf/view/ViewNotifications.h"
#include "reader/PageFixtures.h"
#include "reader/PageSlider.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderOpenFixture.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "pdf/PdfEngine.h"
#include "pdf/view/PdfModel.h"
#include "pdf/view/PdfObjCAPI.h"
#include "pdf/view/PdfView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/store/Record.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookContents.h"
#include "reader/BookViewController.h"
#include "reader/PDFPageScrollView.h"
#include "reader/VerticalPageRatio.h"

#include <QCoreApplication>

namespace {

using vltest::PdfBuilder;

// The sizes go straight into a page's /MediaBox and the turn into its /Rotate. The turn comes last
// with a default of 0, so a list such as { 400, 600 } describes an unturned page.
struct PageSpec
{
    int w;
    int h;
    int rotate = 0;
};

// A document of these pages, each with a black bar, and an outline of two top entries, the
// first with one child.
std::string documentOf(const QList<PageSpec> &specs, bool withOutline = false)
{
    PdfBuilder pdf;
    // The page tree gets its object number before its content is known: each page names the tree
    // as /Parent, while the tree's /Kids can only be written once all pages have theirs.
    const int tree = pdf.reserve();
    std::string kids;
    QList<int> pageNumbers;
    for (const PageSpec &spec : specs) {
        const int contents = pdf.add(PdfBuilder::stream("", "0 0 0 rg 10 10 50 50 re f"));
        const int page = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 "
            + std::to_string(spec.w) + " " + std::to_string(spec.h) + "] /Rotate "
            + std::to_string(spec.rotate) + " /Contents " + PdfBuilder::ref(contents) + " >>");
        pageNumbers.append(page);
        kids += PdfBuilder::ref(page) + " ";
    }
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(specs.size()) + " >>");
    std::string outline;
    // The second destination reads pageNumbers[1], so a document of fewer than two pages gets no
    // outline even when one is asked for.
    if (withOutline && pageNumbers.size() >= 2) {
        // All four numbers are reserved up front because the entries point at each other in both
        // directions: One names Two as /Next, Two names One as /Prev, and the child and its parent
        // refer to each other.
        const int outlines = pdf.reserve();
        const int first = pdf.reserve();
        const int child = pdf.reserve();
        const int second = pdf.reserve();
        const std::string dest1 = "/Dest [" + PdfBuilder::ref(pageNumbers[0]) + " /Fit]";
        const std::string dest2 = "/Dest [" + PdfBuilder::ref(pageNumbers[1]) + " /Fit]";
        // One has a single child, so /First and /Last are the same object. The positive /Count
        // marks the entry as open, which is why the outline root below counts three visible
        // entries and not two.
        pdf.set(first,
            "<< /Title (One) /Parent " + PdfBuilder::ref(outlines) + " /Next " + PdfBuilder::ref(second)
                + " /First " + PdfBuilder::ref(child) + " /Last " + PdfBuilder::ref(child) + " /Count 1 "
                + dest1 + " >>");
        pdf.set(child, "<< /Title (One.A) /Parent " + PdfBuilder::ref(first) + " " + dest2 + " >>");
        pdf.set(second,
            "<< /Title (Two) /Parent " + PdfBuilder::ref(outlines) + " /Prev " + PdfBuilder::ref(first) + " "
                + dest2 + " >>");
        pdf.set(outlines,
            "<< /Type /Outlines /First " + PdfBuilder::ref(first) + " /Last " + PdfBuilder::ref(second)
                + " /Count 3 >>");
        // Without an outline this text stays empty and the catalog is written with no /Outlines
        // key at all.
        outline = " /Outlines " + PdfBuilder::ref(outlines);
    }
    // The catalog is added last, when the numbers of the tree and the outline are settled, and its
    // own number is handed to build.
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + outline + " >>"));
}

// Adds books made by documentOf and opens them in notebook T1. An empty noteid means that no
// particular note is asked for.
class BookOpenTest : public vltest::ReaderOpenFixture
{
protected:
    std::shared_ptr<CvBook> addPdf(const QString &file, const QList<PageSpec> &pages = { { 400, 600 } })
    {
        return addBook(file, documentOf(pages));
    }
    bool open(const std::shared_ptr<CvBook> &book, const QString &noteid = {})
    {
        return reader->openBook(book, QStringLiteral("T1"), noteid, std::nullopt);
    }
    int pageCount() const { return reader->imageCount(); }

    // A member, so each test has its own: gtest constructs it before SetUp and destroys it after
    // TearDown has run.
    vltest::FakeAppServices services;
};

// Every case writes the same valid one-page PDF and changes nothing but the file name, so a
// refusal can only come from the suffix. The last case shows the other side: the .epub suffix
// leads away from the PDF engine although the bytes are a PDF.
TEST_F(BookOpenTest, BookFileSuffixChoosesTheKindOfOpen)
{
    struct Case
    {
        const char *why;
        const char *file;
        // Drives all three checks, since a refused book must leave neither an engine nor a book
        // location behind.
        bool opens;
    };
    const Case cases[] = {
        { "the suffix is compared ignoring case", "x.PDF", true },
        { "only the last suffix counts", "x.epub.pdf", true },
        { "a longer suffix is not .pdf", "x.pdfx", false },
        { "a name shorter than the suffix matches nothing", "df", false },
        { "a PDF named as an EPUB is no EPUB package", "x.epub", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto book = addPdf(QString::fromLatin1(c.file));
        EXPECT_EQ(open(book), c.opens);
        EXPECT_EQ(reader->pdfHandle() != nullptr, c.opens) << "a book that is not a PDF gets no engine";
        EXPECT_EQ(reader->currBookLocation().has_value(), c.opens);
        // Leaves no engine for the next case, so that a null handle there speaks of that case's
        // own open.
        reader->closeBook();
    }
}

TEST_F(BookOpenTest, NoBookAnswersNoButStillMarksTheNotebookVisited)
{
    // The notebook must start without a visit time, otherwise the value checked after the refused
    // open could be an older one.
    EXPECT_FALSE(topic->value(attr::kLastvisit).isValid());
    EXPECT_FALSE(open(nullptr));
    // The comparison is exact, so it relies on the clock standing still between the open and this
    // read.
    EXPECT_EQ(topic->value(attr::kLastvisit).toDateTime(), fnd::Clock::now());
    EXPECT_EQ(reader->currTopicId(), QStringLiteral("T1"));
    EXPECT_EQ(reader->pdfHandle(), nullptr);
}

// Closing clears the book identity, as the end of this test shows, and an open closes whatever is
// open first. The identity the pane set beforehand therefore has to be carried across that inner
// close.
TEST_F(BookOpenTest, OpeningAgainClosesFirstAndKeepsTheBookIdentityThePaneSet)
{
    const auto book = addPdf(QStringLiteral("again.pdf"));
    // Set before the first open, as a pane would do it, so the later check covers an identity that
    // did not come from the open itself.
    reader->setCurrentBook(book->md5real(), QStringLiteral("T1"));
    ASSERT_TRUE(open(book));
    PdfModel *first = reader->pdfHandle();
    ASSERT_TRUE(open(book));
    EXPECT_NE(reader->pdfHandle(), nullptr);
    EXPECT_EQ(reader->currentBookMd5(), book->md5real()) << "survives the close inside the open";
    EXPECT_EQ(book->value(attr::kLastvisit).toDateTime(), fnd::Clock::now());
    EXPECT_EQ(topic->value(attr::kLastvisit).toDateTime(), fnd::Clock::now());
    (void)first;
    // Unlike the close inside an open, a close asked for directly drops the engine, the identity,
    // the document and the book.
    reader->closeBook();
    EXPECT_EQ(reader->pdfHandle(), nullptr);
    EXPECT_TRUE(reader->currentBookMd5().isEmpty());
    EXPECT_EQ(reader->document().document(), nullptr);
    EXPECT_EQ(reader->currBook(), nullptr);
}

// Use counts read from the engine's handle: the test holds one of its own so it can read them
// after the reader is gone.
TEST_F(BookOpenTest, AReaderGoingWithABookOpenGivesBackOnlyTheHandleItOpened)
{
    ASSERT_TRUE(open(addPdf(QStringLiteral("teardown.pdf"), { { 400, 600 }, { 400, 600 } })));
    PdfModel *handle = reader->pdfHandle();
    PdfViewRetain(handle);
    // A pane may keep the reader's view, and a container may be held elsewhere.
    const std::shared_ptr<ui::View> paneKeeps = reader->sharedView();
    // Guards the next line, as first() on an empty list is not allowed.
    ASSERT_FALSE(reader->layout().visiblePages().isEmpty());
    std::shared_ptr<PDFPageScrollView> held = reader->layout().visiblePages().first();
    // The window and the active reader let go before the reset, so that neither keeps the reader
    // alive or refers to it afterwards.
    window->setRootViewController(nullptr);
    ActiveReader::setReader(nullptr);
    reader.reset();
    EXPECT_EQ(held->superview(), nullptr) << "the containers left the view the pane keeps";
    // The pane's view outlives the reader here, so the reader has to take its page containers out
    // itself; they would otherwise stay on as subviews.
    for (const auto &child : paneKeeps->subviews())
        EXPECT_EQ(dynamic_cast<PDFPageScrollView *>(child.get()), nullptr);
    EXPECT_EQ(handle->UseCount(), 2) << "the test's count and the held container's page view";
    // Dropping the last container destroys its page view, which gives back its count: 2 becomes 1,
    // the test's own.
    held.reset();
    EXPECT_EQ(handle->UseCount(), 1) << "nothing of the reader's is left";

    // A handle handed in from outside stays with its owner.
    auto other = std::make_shared<BookViewController>();
    // Taking a handle this way and going away must leave the count at 1. A release on the way out
    // would make it 0 and destroy an engine its owner still uses; a count kept too long would make
    // it 2.
    other->document().setHandle(handle);
    other.reset();
    EXPECT_EQ(handle->UseCount(), 1);
    // Gives back the count taken by PdfViewRetain above. It is the last one, so the handle must
    // not be used after this line.
    PdfViewRelease(handle);
    reader = std::make_shared<BookViewController>(); // for the fixture's teardown
}

// The ratio is height over width. The values are sorted and the one at index n/2 is taken, which
// for an even number of pages is the upper of the two in the middle.
TEST_F(BookOpenTest, VerticalPageRatioIsTheUpperMedianOfTheFirstTenPages)
{
    using Page = VerticalPageRatio::Page;
    QList<Page> fiveAndFive;
    // Even indexes give 1.0 and odd ones 1.5, five of each. Sorted, index 5 holds the first 1.5;
    // the lower middle would be 1.0 and the mean of the two 1.25, so the expected 1.5 tells these
    // rules apart.
    for (int i = 0; i < 10; ++i)
        fiveAndFive.append(i % 2 ? Page { 100, 150, 0 } : Page { 100, 100, 0 });
    QList<Page> withEleventh = fiveAndFive;
    // If this page were measured there would be six values of 1.0 and five of 1.5, and the middle
    // one, at index 5, would be 1.0.
    withEleventh.append(Page { 100, 100, 0 });
    struct Case
    {
        const char *why;
        QList<Page> pages;
        double ratio;
    };
    const Case cases[] = {
        { "3.0 is capped at 2.0 and the upper middle of four is taken",
            { { 100, 120, 0 }, { 100, 140, 0 }, { 100, 140, 0 }, { 100, 300, 0 } }, 1.4 },
        { "one page gives its own ratio", { { 200, 300, 0 } }, 1.5 },
        { "a page turned by 90 counts width over height", { { 100, 200, 90 } }, 0.5 },
        { "a page turned by 270 counts width over height", { { 100, 200, 270 } }, 0.5 },
        { "ten pages are measured", fiveAndFive, 1.5 },
        { "the eleventh page is not measured", withEleventh, 1.5 },
        { "no pages give 4/3", {}, 4.0 / 3.0 },
        { "a page without area is skipped, not a NaN in the sort", { { 0, 0, 0 }, { 100, 150, 0 } }, 1.5 },
        { "only pages without area give 4/3", { { 0, 0, 0 }, { 100, 0, 0 } }, 4.0 / 3.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_DOUBLE_EQ(VerticalPageRatio::of(c.pages), c.ratio);
    }
}

// Runs the first page list of the test above through a real file, which shows that the open reads
// the page sizes and passes them on: 1.2, 1.4, 1.4 and the capped 2.0 give 1.4.
TEST_F(BookOpenTest, OpenMeasuresThePageRatioOfTheDocument)
{
    const auto book
        = addPdf(QStringLiteral("ratio.pdf"), { { 100, 120 }, { 100, 140 }, { 100, 140 }, { 100, 300 } });
    ASSERT_TRUE(open(book));
    EXPECT_NEAR(reader->verticalPageRatio(), 1.4, 1e-6);
    EXPECT_EQ(pageCount(), 4);
}

// The stored form measures y from the bottom of the unturned page, the screen form from the top of
// the page as shown. With the stored values, no turn gives y = 1 - 0.2 - 0.7 = 0.1, and a turn by
// 270 gives x = 1 - 0.2 - 0.7 = 0.1 and y = 1 - 0.1 - 0.8 = 0.1 with width and height exchanged.
TEST_F(BookOpenTest, CropTurnsBetweenStoredFormAndScreenOrientation)
{
    const QRectF stored(0.1, 0.2, 0.8, 0.7);
    struct Case
    {
        const char *why;
        int rotation;
        QRectF shown;
    };
    const Case cases[] = {
        { "unturned: y measured from the top", 0, { 0.1, 0.1, 0.8, 0.7 } },
        { "turned by 90: axes swap", 90, { 0.2, 0.1, 0.7, 0.8 } },
        { "turned by 180: x measured from the right", 180, { 0.1, 0.2, 0.8, 0.7 } },
        { "turned by 270: both axes swap and flip", 270, { 0.1, 0.1, 0.7, 0.8 } },
        { "any other angle leaves the rectangle", 45, stored },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QRectF shown = ReaderDocument::cropRectForRotation(stored, c.rotation);
        // Compared field by field with a tolerance, because a difference such as 1 - 0.2 - 0.7 is
        // not exactly 0.1 in binary.
        EXPECT_NEAR(shown.x(), c.shown.x(), 1e-9);
        EXPECT_NEAR(shown.y(), c.shown.y(), 1e-9);
        EXPECT_NEAR(shown.width(), c.shown.width(), 1e-9);
        EXPECT_NEAR(shown.height(), c.shown.height(), 1e-9);
        // The same function serves both directions, so no separate conversion back is needed. For
        // 270, x becomes 1 - y - height, and doing this twice returns the first x.
        const QRectF back = ReaderDocument::cropRectForRotation(shown, c.rotation);
        EXPECT_NEAR(back.x(), stored.x(), 1e-9) << "each turn is its own inverse";
        EXPECT_NEAR(back.y(), stored.y(), 1e-9);
        EXPECT_NEAR(back.width(), stored.width(), 1e-9);
        EXPECT_NEAR(back.height(), stored.height(), 1e-9);
    }
}

TEST_F(BookOpenTest, CropIsKeptUnderTheBookIdentityAndAppliedOnTheNextOpen)
{
    const auto book = addPdf(QStringLiteral("crop.pdf"), { { 400, 600, 270 } });
    ASSERT_TRUE(open(book));
    EXPECT_EQ(reader->document().cropRect(), QRectF(0, 0, 1, 1));
    double x = 0, y = 0, fullW = 0, fullH = 0;
    // The uncropped size of page 1 is the yardstick for the two later checks that the engine
    // crops.
    PdfViewGetPageMediabox2(reader->pdfHandle(), 1, &x, &y, &fullW, &fullH);

    // The crop screen answers in screen orientation; the page is turned by 270.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshCropBox, nullptr, { { QStringLiteral("cropRect"), QRectF(0.1, 0.1, 0.7, 0.8) } });
    // The posted (0.1, 0.1, 0.7, 0.8) in stored form: x = 1 - 0.1 - 0.8 = 0.1, y = 1 - 0.1 - 0.7 =
    // 0.2, and the sides change places.
    const QRectF expected(0.1, 0.2, 0.8, 0.7);
    // The crops of all books share one map in the settings, keyed by the book's md5, so writing
    // one must leave the other entries alone.
    const QRectF kept
        = tool()->getSetting()->uistatus().value("cropmaps").toMap().value(book->md5real()).toRectF();
    EXPECT_NEAR(kept.y(), expected.y(), 1e-9);
    EXPECT_NEAR(kept.width(), expected.width(), 1e-9);
    double w = 0, h = 0;
    PdfViewGetPageMediabox2(reader->pdfHandle(), 1, &x, &y, &w, &h);
    EXPECT_LT(w, fullW) << "the engine crops at once";

    // A reader that is not the active one ignores the crop screen.
    ActiveReader::setReader(nullptr);
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshCropBox, nullptr, { { QStringLiteral("cropRect"), QRectF(0, 0, 0.5, 0.5) } });
    // Still the 0.8 of the first crop; had the reader taken the second post, the width would be
    // 0.5.
    EXPECT_NEAR(reader->document().cropRect().width(), 0.8, 1e-9);
    ActiveReader::setReader(reader);

    ASSERT_TRUE(open(addPdf(QStringLiteral("other.pdf"))));
    EXPECT_EQ(reader->document().cropRect(), QRectF(0, 0, 1, 1)) << "the crop belongs to its book";
    // Another book was open in between with the full page as its crop, so the values found now
    // must come from the settings and not from what the reader still held.
    ASSERT_TRUE(open(book));
    EXPECT_NEAR(reader->document().cropRect().x(), expected.x(), 1e-9);
    EXPECT_NEAR(reader->document().cropRect().height(), expected.height(), 1e-9);
    PdfViewGetPageMediabox2(reader->pdfHandle(), 1, &x, &y, &w, &h);
    EXPECT_LT(w, fullW) << "the reopened engine has the stored crop";
}

TEST_F(BookOpenTest, AZoomIsStoredWithTheBookAndComesBackOnReopen)
{
    const auto book = addPdf(QStringLiteral("zoom.pdf"));
    ASSERT_TRUE(open(book));
    EXPECT_FLOAT_EQ(reader->pdfZoomScale(), 1.0f) << "no stored zoom opens at 1";
    // One step up from 1 and one step down again, so a zoom that only ever grows would be noticed.
    for (float zoom : { 1.5f, 1.2f }) {
        reader->setPdfZoomScale(zoom);
        EXPECT_FLOAT_EQ(reader->pdfZoomScale(), zoom);
        // zoom is widened to double here, so the stored value must be the float's own: 1.2f reads
        // back as about 1.20000005, and a stored 1.2 would fail.
        EXPECT_DOUBLE_EQ(reader->currBookCfg()->doubleValue(attr::kFontScale), zoom);
    }

    // Differs from the opening default of 1 and from both zooms of the loop, so finding it after
    // the reopen proves that it was stored last.
    reader->setPdfZoomScale(2.0f);
    reader->closeBook();
    ASSERT_TRUE(open(book));
    EXPECT_FLOAT_EQ(reader->pdfZoomScale(), 2.0f) << "the stored zoom comes back";
}

TEST_F(BookOpenTest, OpenGoesToTheStoredPageAndFlattensTheContents)
{
    const auto book
        = addBook(QStringLiteral("toc.pdf"), documentOf({ { 400, 600 }, { 400, 600 }, { 400, 600 } }, true));
    // Written before the book was ever opened. The outline points at pages 1 and 2, so arriving on
    // page 3 can only be due to this value.
    tool()->getBookConfigFromMd5(book->md5real())->setValue(attr::kCurrpage, 3);
    ASSERT_TRUE(open(book));
    EXPECT_EQ(reader->currPage(), 3);
    const QVariantList all = reader->contents().tocAll();
    // An ASSERT, since the loop below indexes three entries.
    ASSERT_EQ(all.size(), 3);
    const char *titles[] = { "One", "One.A", "Two" };
    const int levels[] = { 0, 1, 0 };
    // Counts direct children. The flat list runs parent first, then its children, then the next
    // sibling, so the count and the level are what remains of the tree.
    const int children[] = { 1, 0, 0 };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(titles[i]);
        const QVariantMap entry = all[i].toMap();
        EXPECT_EQ(entry.value("title").toString(), QString::fromLatin1(titles[i]));
        EXPECT_EQ(entry.value("level").toInt(), levels[i]);
        EXPECT_EQ(entry.value("childCount").toInt(), children[i]);
        // The nested list must be gone from each entry, because its children already stand in the
        // flat list.
        EXPECT_FALSE(entry.contains("childrenContents"));
    }
    EXPECT_EQ(reader->contents().toc().size(), 3) << "levels 0 and 1 are shown";
}

TEST_F(BookOpenTest, OddStoredPositionsOpenWithoutACrash)
{
    const auto book = addPdf(QStringLiteral("odd.pdf"), { { 400, 600 }, { 400, 600 } });
    tool()->getBookConfigFromMd5(book->md5real())->setValue(attr::kCurrpage, 99);
    EXPECT_TRUE(open(book)) << "a stored page beyond the last";

    // The start position has no comma and the end position has one with nothing on either side, so
    // both ways of failing to read two numbers are met.
    auto note = insert(entity::kBookNote,
        { { attr::kNoteid, QStringLiteral("N1") }, { attr::kTopicid, QStringLiteral("T1") },
            { attr::kBookmd5, book->md5real() }, { attr::kStartpage, 2 }, { attr::kEndpage, 2 },
            { attr::kStartpos, QStringLiteral("not a point") }, { attr::kEndpos, QStringLiteral(",") } });
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(open(book, QStringLiteral("N1"))) << "a note whose start is not \"x,y\"";
    EXPECT_EQ(reader->currPage(), 2) << "the note's page";

    // Set back to page 1, because the previous open ended on page 2; the fallback can then be told
    // from a page that was merely left over.
    tool()->getBookConfigFromMd5(book->md5real())->setValue(attr::kCurrpage, 1);
    EXPECT_TRUE(open(book, QStringLiteral("no such note")));
    EXPECT_EQ(reader->currPage(), 1) << "a missing note falls back to the stored page";
}

TEST_F(BookOpenTest, SliderRunsOverThePagesAndHidesWithoutABook)
{
    auto slider = std::make_shared<ui::Slider>();
    auto label = std::make_shared<ui::Label>();
    auto progress = std::make_shared<ui::ProgressView>();
    auto caption = std::make_shared<ui::Label>();
    // Handed over before the open, which sets the slider's range and swaps the progress for the
    // slider.
    reader->setToolBarControls(slider, label, progress, caption);
    ASSERT_TRUE(open(addPdf(QStringLiteral("slider.pdf"), { { 400, 600 }, { 400, 600 }, { 400, 600 } })));
    // Pages count from 1, so three pages run from 1 to 3 and not from 0 to 2.
    EXPECT_EQ(slider->minimumValue(), 1);
    EXPECT_EQ(slider->maximumValue(), 3);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(label->alpha(), 1);
    EXPECT_TRUE(progress->isHidden()) << "the progress gives way to the slider";
    EXPECT_TRUE(caption->isHidden());
    // Hiding works through alpha, so the slider has to be disabled as well to stop taking input.
    reader->pageSlider().showSlider(false);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->alpha(), 0);
    EXPECT_EQ(label->alpha(), 0);
}

} // namespace
