// The book search operation, as the reader starts it on the pane's search queue: page thumbnails
// and their sizes, bookmarked pages, text hits with their strips, the order of what reaches the
// pane (no record of a cancelled or no longer active search), passwords, and bad input.
#include "model/ModelTestSupport.h"
#include "pdf/view/BridgeFixture.h"
#include "reader/PageFixtures.h"
#include "reader/ReaderDocument.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include "model/CvBook.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/store/Record.h"
#include "platform/uikit/ProgressView.h"
#include "reader/ActiveReader.h"
#include "reader/BookSearch.h"
#include "reader/BookViewController.h"
#include "reader/PDFSearchQueryOperation.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIView.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vltest;

namespace {

// The four notifications the fixture records. A search posts Init first and Over last, with its
// Append and Progress posts in between.
const QString kInit = QStringLiteral("InitSearchResult");
const QString kAppend = QStringLiteral("AppendSearchResult");
const QString kProgress = QStringLiteral("SearchProgress");
const QString kOver = QStringLiteral("SearchOver");
// The topicid that marks a BookNote row as a page bookmark; the mark test inserts its rows under
// it.
const QString kBookmarks = QStringLiteral("B8A3326A-A857-4C43-9C5D-FF49131DAE4A");

// One recorded notification. The sender is the search operation's address, kept only to compare
// identities: it is never dereferenced, since the operation may be gone by the time a test looks
// at it.
struct Posted
{
    QString name;
    const void *sender;
    QVariantMap info;
};

// Gives a null image when the record has no picture or its bytes are not a PNG, so a size check
// also proves that the decoding worked.
QImage imageOf(const QVariantMap &record)
{
    return QImage::fromData(record.value(QStringLiteral("image")).toByteArray(), "PNG");
}

// One pixel with any alpha makes this false. A null image has no pixels and so counts as
// transparent; only its size tells the two apart.
bool allTransparent(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 0)
                return false;
    return true;
}

// Share of the area's pixels that are yellow (red and green high, blue low, opaque).
double yellowShare(const QImage &image, const QRect &area)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int yellow = 0, all = 0;
    // QRect's bottom() and right() are the last row and column inside the area, hence <=. QRect(0,
    // 0, 60, 20) therefore counts 1200 pixels. The area must lie within the image, as pixel() has
    // no valid answer outside it.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x, ++all) {
            const QRgb p = argb.pixel(x, y);
            yellow += qAlpha(p) == 255 && qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 60;
        }
    // An empty area answers 0 instead of dividing by zero.
    return all ? double(yellow) / all : 0;
}

// Drives real searches through a pane and records what they post. open() builds an engine document
// and makes its reader active, search() starts a query and waits for its end, and named() and
// names() read the record. A test that sets onPost can act in the middle of a search, from inside
// the notification itself.
class SearchOperationTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        pane = std::make_shared<CvUIDetailViewController>();
        // The handler sorts out the four search notifications by name itself. It captures this, so
        // TearDown has to remove it before the fixture goes away.
        m_observer = fnd::NotificationCenter::defaultCenter().addHandler(
            {}, nullptr, [this](const fnd::Notification &n) {
                if (n.name() == kInit || n.name() == kAppend || n.name() == kProgress || n.name() == kOver) {
                    posted.push_back({ n.name(), n.sender(), n.userInfo() });
                    // The callback gets a reference into the vector, which a further post may
                    // reallocate. A callback must therefore read what it needs from its argument
                    // before it starts or switches anything.
                    if (onPost)
                        onPost(posted.back());
                }
            });
    }
    void TearDown() override
    {
        // The observer goes first, so nothing posted while the rest is torn down reaches the
        // record. Readers hold handles that belong to the bridges and are released before them.
        // The fakes behind the bridges' callbacks stay until the fixture itself is destroyed.
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_observer);
        pane.reset();
        readers.clear();
        bridges.clear();
        modeltest::StoreTest::TearDown();
    }

    // A reader over `path` (opened in the engine with `password` when given), made active.
    std::shared_ptr<BookViewController> open(const QString &path, const std::string &password = {})
    {
        auto fake = std::make_unique<FakeReader>();
        // Has to be set before the Bridge is built from this fake's callbacks, because an
        // encrypted file is opened there.
        fake->password = password;
        const PdfViewCallbacks table = fake->table();
        bridges.push_back(std::make_unique<Bridge>(path.toStdString(), &table));
        fakes.push_back(std::move(fake));
        auto reader = std::make_shared<BookViewController>();
        reader->document().setUrl(QUrl::fromLocalFile(path));
        reader->document().setHandle(bridges.back()->handle);
        // Handing the reader to the pane is what makes it the active one, so its url and handle
        // are set beforehand. A second open() replaces the active reader, but the earlier one
        // stays alive in the readers list.
        pane->setBookViewController(reader);
        readers.push_back(reader);
        return reader;
    }
    QString writeDoc(const std::string &name, const std::string &bytes)
    {
        const QString path
            = QString::fromStdString(makeTempDir("search")) + "/" + QString::fromStdString(name);
        EXPECT_TRUE(PdfBuilder::writeFile(path.toStdString(), bytes));
        return path;
    }
    // Starts a search on the reader and waits until every search queued so far has ended.
    void search(BookViewController &reader, const QString &text)
    {
        reader.search().searchText(text);
        // A failed ASSERT in there returns from that function only; the calling test carries on
        // with whatever was recorded.
        waitForSearches();
    }
    void waitForSearches()
    {
        pane->queue_search().waitUntilAllOperationsAreFinished();
        // An empty queue is not enough, since the last notifications may still be on their way.
        // Every Init needs its Over, so two searches need two of each, and overs > 0 keeps the
        // wait from passing before anything has arrived. For the counts to match, posted may be
        // cleared only between finished searches, never during one.
        ASSERT_TRUE(waitUntil(
            [&] {
                int inits = 0, overs = 0;
                for (const Posted &p : posted) {
                    inits += p.name == kInit;
                    overs += p.name == kOver;
                }
                return overs > 0 && overs == inits && pane->queue_search().operationCount() == 0;
            },
            20000));
    }
    // A null sender matches the posts of every search; otherwise only those of the given operation
    // are returned, in the order they arrived.
    QList<Posted> named(const QString &name, const void *sender = nullptr) const
    {
        QList<Posted> out;
        for (const Posted &p : posted)
            if (p.name == name && (!sender || p.sender == sender))
                out << p;
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const Posted &p : posted)
            out << p.name;
        return out;
    }

    FakeAppServices services;
    std::shared_ptr<CvUIDetailViewController> pane;
    // Declared before the bridges, so that the fakes are destroyed after them.
    std::vector<std::unique_ptr<FakeReader>> fakes;
    std::vector<std::unique_ptr<Bridge>> bridges;
    std::vector<std::shared_ptr<BookViewController>> readers;
    std::vector<Posted> posted;
    std::function<void(const Posted &)> onPost;

private:
    fnd::NotificationCenter::ObserverId m_observer = 0;
};

} // namespace

TEST_F(SearchOperationTest, SkimGivesAThumbnailPerPageWithProgress)
{
    auto reader = open(writeDoc("three.pdf", PdfBuilder::simpleDocument(3, 600, 800)));
    search(*reader, PDFSearchQueryOperation::kSkimQuery);

    // The exact order matters: each page's record comes before the progress step that counts it,
    // and Over follows the last step.
    EXPECT_EQ(
        names(), QStringList({ kInit, kAppend, kProgress, kAppend, kProgress, kAppend, kProgress, kOver }));
    const QList<Posted> records = named(kAppend);
    ASSERT_EQ(records.size(), 3);
    // Progress is the page number over the page count, so the third of three pages gives exactly
    // 1.
    const QList<double> expected { 1.0 / 3, 2.0 / 3, 1.0 };
    const QList<Posted> steps = named(kProgress);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].info.value("page").toInt(), i + 1);
        EXPECT_FALSE(records[i].info.contains("rect")) << "page records carry no hit";
        EXPECT_EQ(imageOf(records[i].info).size(), QSize(192, 256)) << "portrait: 256 high";
        EXPECT_NEAR(steps[i].info.value("progress").toDouble(), expected[i], 1e-9);
        EXPECT_EQ(records[i].sender, reader->search().currentSearchOpt().get());
    }
    EXPECT_EQ(pane->fSkUIView()->fSearchResult().size(), 3) << "the pane's list got every record";
    EXPECT_FLOAT_EQ(pane->fSkUIView()->fProgress()->progress(), 1);
    EXPECT_TRUE(pane->fSkUIView()->fProgress()->isHidden()) << "hidden when the search is over";
}

TEST_F(SearchOperationTest, ThumbnailsFollowTheDisplayedShape)
{
    struct Case
    {
        const char *why;
        int w, h, rotate;
        QSize thumbnail;
    };
    // The longer displayed side becomes 256 and the other keeps the proportion: 256 / 800 = 0.32
    // and 600 x 0.32 = 192. A quarter turn swaps the sides before this is worked out, which is why
    // the last two rows have the opposite shape to their boxes.
    const Case cases[] = {
        { "portrait: 256 high", 600, 800, 0, { 192, 256 } },
        { "landscape: 256 wide", 800, 600, 0, { 256, 192 } },
        { "portrait turned 90 shows landscape", 600, 800, 90, { 256, 192 } },
        { "landscape turned 270 shows portrait", 800, 600, 270, { 192, 256 } },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        posted.clear();
        auto reader = open(writeTextPage("shape" + std::to_string(++n) + ".pdf", c.w, c.h, c.rotate));
        search(*reader, PDFSearchQueryOperation::kSkimQuery);
        const QList<Posted> records = named(kAppend);
        ASSERT_EQ(records.size(), 1);
        const QImage image = imageOf(records[0].info);
        EXPECT_EQ(image.size(), c.thumbnail);
        // The black bar near the page's lower-left corner, wherever the rotation puts it.
        int dark = 0;
        // The whole image is searched because the bar moves with the rotation. The alpha test is
        // needed since a fully transparent pixel can also have a gray value of 0 and would pass as
        // dark.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 60 && qAlpha(image.pixel(x, y)) == 255;
        EXPECT_GT(dark, 50) << "the page is drawn";
    }
}

TEST_F(SearchOperationTest, MarkListsOnlyBookmarkedPagesInOrder)
{
    auto reader = open(writeDoc("five.pdf", PdfBuilder::simpleDocument(5, 600, 800)));
    search(*reader, PDFSearchQueryOperation::kMarkQuery);
    EXPECT_EQ(names(), QStringList({ kInit, kOver })) << "no bookmarks: no record and no progress";
    EXPECT_TRUE(pane->fSkUIView()->fProgress()->isHidden());

    const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
    auto book = store::recordCast<CvBook>(insert(QStringLiteral("Book"), { { "md5", md5 } }));
    reader->setCurrBook(book);
    int id = 0;
    // Page 4 is inserted before page 2, so a list in insertion order would fail. The third row has
    // the same topic but another book's md5.
    for (const auto &[bookmd5, page] : { std::pair { md5, 4 }, { md5, 2 }, { QStringLiteral("other"), 3 } })
        insert(QStringLiteral("BookNote"),
            { { "noteid", QString("M%1").arg(++id) }, { "topicid", kBookmarks }, { "bookmd5", bookmd5 },
                { "startpage", page } });
    ASSERT_TRUE(tool()->savedb()) << "the search reads the store on its own thread";

    posted.clear();
    search(*reader, PDFSearchQueryOperation::kMarkQuery);
    const QList<Posted> records = named(kAppend);
    ASSERT_EQ(records.size(), 2) << "another book's bookmark is not listed";
    EXPECT_EQ(records[0].info.value("page").toInt(), 2) << "page order, not bookmark order";
    EXPECT_EQ(records[1].info.value("page").toInt(), 4);
    const QList<Posted> steps = named(kProgress);
    ASSERT_EQ(steps.size(), 2);
    // Progress is measured in pages of the book, not in bookmarks: the second record is page 4 of
    // 5, so the last step is 0.8 and not 1.
    EXPECT_NEAR(steps[1].info.value("progress").toDouble(), 4.0 / 5, 1e-9);
}

TEST_F(SearchOperationTest, TextHitsGetStripsWithTheHitMarked)
{
    auto reader = open(writeDoc("text.pdf", PdfBuilder::textDocument(2, 3)));
    search(*reader, QStringLiteral("lazy"));
    const QList<Posted> records = named(kAppend);
    ASSERT_EQ(records.size(), 6) << "three lines on each of two pages";
    for (const Posted &record : records) {
        const QImage strip = imageOf(record.info);
        // 700 x 154 is the ratio 200 : 44 that the strip rectangle has on an upright page.
        ASSERT_EQ(strip.size(), QSize(700, 154));
        const QRectF hit = record.info.value("rect").toRectF();
        ASSERT_FALSE(hit.isEmpty());
        // The hit is centred; its width in the strip is hit width x 700 / (page width / 2).
        const double scale = 700 / (612 / 2.0);
        // (350, 77) is the middle of the 700 x 154 strip. The strip shows half the page's width,
        // 306 points, so one point takes about 2.29 pixels and a hit 20 points wide would cover
        // about 46.
        const QRectF inStrip(350 - hit.width() * scale / 2, 77 - hit.height() * scale / 2,
            hit.width() * scale, hit.height() * scale);
        // The area is drawn in by two pixels to leave out the mark's blended edges. The share only
        // has to pass 0.3, because the ink of the letters lies in the same area and is not yellow.
        EXPECT_GT(yellowShare(strip, inStrip.adjusted(2, 2, -2, -2).toRect()), 0.3) << "the hit is marked";
        EXPECT_EQ(yellowShare(strip, QRect(0, 0, 60, 20)), 0) << "nothing else is";
        EXPECT_EQ(qAlpha(strip.pixel(10, 77)), 255) << "the paper beside the hit is opaque";
    }
    EXPECT_EQ(records.first().info.value("page").toInt(), 1);
    EXPECT_EQ(records.last().info.value("page").toInt(), 2);
    const QList<Posted> steps = named(kProgress);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_NEAR(steps.last().info.value("progress").toDouble(), 1.0, 1e-9);
}

TEST_F(SearchOperationTest, StripOfAHitAtTheLeftEdgeIsTransparentOutsideThePage)
{
    const QString path = writeDoc("edge.pdf",
        PdfBuilder::onePage("BT /F1 14 Tf 1 400 Td (Edge) Tj ET 0 0 0 rg 300 0 10 10 re f", 600, 800));
    auto reader = open(path);
    search(*reader, QStringLiteral("Edge"));
    const QList<Posted> records = named(kAppend);
    ASSERT_EQ(records.size(), 1);
    const QImage strip = imageOf(records[0].info);
    ASSERT_EQ(strip.size(), QSize(700, 154));
    const QRectF hit = records[0].info.value("rect").toRectF();
    // The strip shows 300 points around the hit's centre: x < 0 of the page lies left of this.
    const double scale = 700 / 300.0;
    // The strip's left edge lies 150 points left of the hit's centre. With a centre at x = 15 that
    // is x = -135, so the page would begin at pixel 135 x 700 / 300 = 315.
    const int pageLeft = int((0 - (hit.center().x() - 150)) * scale);
    // Leaves enough room for the probe at half this distance to be clearly outside the page.
    ASSERT_GT(pageLeft, 20);
    EXPECT_EQ(qAlpha(strip.pixel(pageLeft / 2, 77)), 0) << "outside the page";
    EXPECT_EQ(qAlpha(strip.pixel(pageLeft + 5, 10)), 255) << "inside the page";
    // A 20 x 14 area around the strip's centre (350, 77), where the hit is placed even when part
    // of the strip is off the page.
    EXPECT_GT(yellowShare(strip, QRect(340, 70, 20, 14)), 0.2) << "the hit is marked";
}

TEST_F(SearchOperationTest, StripRectangleFollowsTheRotation)
{
    struct Case
    {
        const char *why;
        int rotation;
        QRectF expected;
    };
    const QRectF box(0, 0, 600, 800);
    const QRectF hit(100, 400, 20, 10);
    // The hit's centre is (110, 405) and the width is half the box, 300. Upright, the height is
    // 300 x 44 / 200 = 66; after a quarter turn the ratio is inverted and it becomes 300 x 200 /
    // 44, about 1363.6. The rectangle is not clipped to the box: x starts at -40 here.
    const Case cases[] = {
        { "upright: 200 : 44 around the hit", 0, { 110 - 150, 405 - 33, 300, 66 } },
        { "turned a quarter: 44 : 200", 90,
            { 110 - 150, 405 - 300 * 200 / 44.0 / 2, 300, 300 * 200 / 44.0 } },
        { "upside down: as upright", 180, { 110 - 150, 405 - 33, 300, 66 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QRectF r = PDFSearchQueryOperation::stripRect(hit, box, c.rotation);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
}

TEST_F(SearchOperationTest, NewSearchPostsNothingOfTheOldAfterItsInit)
{
    // Thirty pages make the search long enough to be cancelled while it still has pages to do.
    auto reader = open(writeDoc("many.pdf", PdfBuilder::simpleDocument(30, 600, 800)));
    const void *first = nullptr;
    bool restarted = false;
    onPost = [&](const Posted &p) {
        // The flag lets only the first record restart the search. Without it each record of the
        // new search would start yet another one.
        if (p.name == kAppend && !restarted) {
            restarted = true;
            first = p.sender;
            reader->search().searchText(PDFSearchQueryOperation::kSkimQuery); // cancels the running search
        }
    };
    reader->search().searchText(PDFSearchQueryOperation::kSkimQuery);
    // Waits for the restart first, so that the wait below covers both searches.
    ASSERT_TRUE(waitUntil([&] { return restarted; }, 20000));
    waitForSearches();

    const void *second = reader->search().currentSearchOpt().get();
    ASSERT_NE(first, second);
    qsizetype secondInit = -1;
    for (qsizetype i = 0; i < qsizetype(posted.size()); ++i) {
        if (posted[i].name == kInit && posted[i].sender == second)
            secondInit = i;
        // Posts before the second Init are allowed to come from the old search; only from that
        // point on must its sender be absent. The ASSERT_GE after the loop makes sure the Init was
        // found and the check really ran.
        if (secondInit >= 0) {
            EXPECT_NE(posted[i].sender, first) << qPrintable(posted[i].name) << " of the old search at " << i;
        }
    }
    ASSERT_GE(secondInit, 0);
    EXPECT_EQ(named(kAppend, first).size(), 1) << "nothing of the old search after it was cancelled";
    EXPECT_EQ(named(kAppend, second).size(), 30);
}

TEST_F(SearchOperationTest, SwitchingTheActiveDocumentStopsTheSearch)
{
    auto reader = open(writeDoc("many.pdf", PdfBuilder::simpleDocument(30, 600, 800)));
    const QString otherPath = writeDoc("other.pdf", PdfBuilder::simpleDocument(2, 600, 800));
    bool switched = false;
    // Switches once, at the first record. The old reader stays alive, so the search has to end
    // because its document is no longer active, not because its reader is gone.
    onPost = [&](const Posted &p) {
        if (p.name == kAppend && !switched) {
            switched = true;
            open(otherPath); // the user makes another document active
        }
    };
    reader->search().searchText(PDFSearchQueryOperation::kSkimQuery);
    waitForSearches();
    EXPECT_EQ(named(kAppend).size(), 1) << "no record after the switch, even one already queued";
    EXPECT_EQ(names().last(), kOver) << "the bar is hidden";
    EXPECT_TRUE(pane->fSkUIView()->fProgress()->isHidden());
}

TEST_F(SearchOperationTest, PicturesOfAnEncryptedBookUseThePasswordMap)
{
    const QString plain = writeTextPage("plain.pdf", 600, 800, 0);
    const QString locked = encryptedCopy(plain, "locked.pdf");
    ASSERT_FALSE(locked.isEmpty()) << "qpdf";
    // This password opens the document in the engine only. The pictures are drawn from the file by
    // way of the application's password map, which is still empty, so the search runs and posts
    // its record but the picture stays blank.
    auto reader = open(locked, "user");

    search(*reader, PDFSearchQueryOperation::kSkimQuery);
    ASSERT_EQ(named(kAppend).size(), 1);
    EXPECT_TRUE(allTransparent(imageOf(named(kAppend)[0].info))) << "no password known: nothing drawn";

    services.setPasswordForFile(locked, QStringLiteral("user"));
    posted.clear();
    search(*reader, PDFSearchQueryOperation::kSkimQuery);
    ASSERT_EQ(named(kAppend).size(), 1);
    const QImage thumbnail = imageOf(named(kAppend)[0].info);
    EXPECT_EQ(thumbnail.size(), QSize(192, 256));
    EXPECT_FALSE(allTransparent(thumbnail)) << "unlocked with the application's password";
}

TEST_F(SearchOperationTest, BadInput)
{
    const QString path = writeDoc("gone.pdf", PdfBuilder::simpleDocument(2, 600, 800));
    auto reader = open(path);

    search(*reader, QString());
    EXPECT_EQ(names(), QStringList({ kInit, kOver })) << "an empty text ends with no record";

    // The engine holds the document; the file the pictures are drawn from is gone.
    ASSERT_TRUE(QFile::remove(path));
    posted.clear();
    // The page count and the thumbnail size still come out right, 2 records of 192 x 256, because
    // they do not depend on the removed file; only the drawing does.
    search(*reader, PDFSearchQueryOperation::kSkimQuery);
    const QList<Posted> records = named(kAppend);
    ASSERT_EQ(records.size(), 2) << "records are posted without pictures of the page";
    for (const Posted &record : records) {
        const QImage image = imageOf(record.info);
        EXPECT_EQ(image.size(), QSize(192, 256));
        EXPECT_TRUE(allTransparent(image));
    }
}
