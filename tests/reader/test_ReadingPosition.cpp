// Where the reader is in its book: the current page and the engine following it, the engine's
// object store collected at most once every 5 s on the way, and the opened location following the
// page until the book closes.
#include "reader/ReadingPosition.h"

#include "reader/PageFixtures.h"
#include "reader/ReaderDocument.h"

#include "model/ModelTestSupport.h"

#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

using namespace vltest;

namespace {

class ReadingPositionTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // The collection interval is measured on this clock, so it is set by hand before the
        // position exists.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        document = std::make_unique<ReaderDocument>([] {});
        // The position is built on a reference to the document, so the document must outlive it.
        // TearDown() therefore resets the position first.
        position = std::make_unique<ReadingPosition>(*document);
    }
    // Opens a real one-page PDF of 300 by 400, because the engine's store is collected only while
    // a PDF is open. The engine callbacks do nothing.
    void open()
    {
        const QString path = writeTextPage("reading-position.pdf", 300, 400, 0);
        ReaderDocument::EngineCalls calls { [] {}, [](int) {}, [](const QString &) { return QByteArray(); } };
        ASSERT_TRUE(document->openHandle(path, std::move(calls), 300, 400));
        ASSERT_TRUE(document->isOpen());
    }
    void TearDown() override
    {
        position.reset();
        document.reset();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }

    FakeAppServices services;
    std::unique_ptr<ReaderDocument> document;
    std::unique_ptr<ReadingPosition> position;
};

} // namespace

TEST_F(ReadingPositionTest, GoingToPagesCollectsTheEnginesStoreAtMostOnceInFiveSeconds)
{
    open();
    const qint64 interval = ReadingPosition::kEngineCollectionIntervalMs;
    position->bookOpening();
    // The counter is not tied to this test's document, so the test compares differences from here,
    // not absolute counts.
    const quint64 before = PdfObjCAPI::gcRunCount();
    position->gotoPage(2);
    EXPECT_EQ(PdfObjCAPI::gcRunCount(), before) << "the opening started the interval";
    // Counted from bookOpening(), page 3 comes at 5 s and collects, page 4 at 6 s does not, and
    // page 5 at 10 s does. Exactly one interval is enough.
    fnd::Clock::advance(interval);
    position->gotoPage(3);
    fnd::Clock::advance(1000);
    position->gotoPage(4);
    EXPECT_EQ(PdfObjCAPI::gcRunCount(), before + 1) << "two pages within 5 s collect once";
    EXPECT_EQ(position->currPage(), 4);
    fnd::Clock::advance(interval - 1000);
    position->gotoPage(5);
    EXPECT_EQ(PdfObjCAPI::gcRunCount(), before + 2) << "5 s after the last collection";

    document->close();
    // A full interval passes again, so the missing collection comes from the closed document and
    // not from the time limit.
    fnd::Clock::advance(interval);
    position->gotoPage(6);
    EXPECT_EQ(PdfObjCAPI::gcRunCount(), before + 2) << "without a PDF there is no engine to collect";
    EXPECT_EQ(position->currPage(), 6);
    position->pdfGotoPage(2); // nothing open: nothing to move
}

TEST_F(ReadingPositionTest, TheOpenedLocationFollowsThePageUntilTheBookCloses)
{
    position->setCurrPage(7);
    // setCurrPage() moves the page; this call brings the opened location up to it.
    position->readingPositionChanged();
    ASSERT_TRUE(position->currBookLocation()) << "a position nobody opened at is made";
    EXPECT_EQ(position->currBookLocation()->currpage, 7);

    BookLocation opened;
    opened.currpage = 3;
    // A value other than the default, so that a location rebuilt from scratch instead of updated
    // would show.
    opened.currpagepercent = 0.5;
    position->setCurrBookLocation(opened);
    position->setCurrPage(9);
    position->readingPositionChanged();
    EXPECT_EQ(position->currBookLocation()->currpage, 9);
    EXPECT_EQ(position->currBookLocation()->currpagepercent, 0.5) << "the rest of the location stays";

    position->bookClosed();
    EXPECT_FALSE(position->currBookLocation());
}

TEST_F(ReadingPositionTest, AnEpubLinkMovesToThePageAndThePercentInsideIt)
{
    // No document is opened here: the page and the percent are kept by the position itself.
    position->openLinkWithEpubPageNo(4, 0.25);
    EXPECT_EQ(position->currPage(), 4);
    EXPECT_DOUBLE_EQ(position->currPagePercent(), 0.25);
}
