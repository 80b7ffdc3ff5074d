// A search and a skim of a whole book the tests write: pictures of the hits and of every screen
// page, posted with the file's stored page and the screen page in the book, the owner's progress
// bar moving by one file's share, and nothing posted by a pass once it is stopped or replaced.
#include "epub/EPubWebView.h"
#include "epub/EpubSearch.h"
#include "epub/EpubSearchOwner.h"
#include "epub/EpubSearchPictures.h"
#include "epub/PassBook.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/WaitUntil.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kHeron = QStringLiteral(
    "A grey heron stands in the shallows, still as a post, and watches the water for the silver flash of "
    "a fish.");
// Holds "river" once and no "heron", so a chapter built from it answers a river search and stays
// empty for a heron search.
const QString kPlain = QStringLiteral(
    "The river runs past the old mill and the town beyond it, under the bridge and on to the sea.");

// Reading order: 0 "long" (spine 1, five screen pages at 1000 x 700), 1 "plain" (spine 2), 2 "quoted" (spine
// 4), 3 the cover (spine 0, no page scripts), 4 "notes" (spine 3, non-linear).
std::vector<passbook::Chapter> searchedChapters()
{
    // Entries stand in spine order after the cover, so "notes" keeps spine 3 though the pass reads
    // it last. The results' "page" is the spine index plus one: long 2, plain 3, notes 4, quoted
    // 5. Moving an entry changes the numbers the tests expect.
    return {
        { QStringLiteral("long.xhtml"), kPlain, 50 },
        { QStringLiteral("plain.xhtml"), kPlain, 2 },
        { QStringLiteral("notes.xhtml"), QStringLiteral("A note on the heron."), 1, false },
        { QStringLiteral("quoted.xhtml"), QStringLiteral("She said \"stop\" \\ and the heron flew."), 1 },
    };
}

// Plays the search's owner: it hands out the text to look for and records what the progress bar is
// told.
class SearchReader : public EpubSearchOwner
{
public:
    QString searchText() const override { return text; }
    void searchProgress(bool shown, double value) override
    {
        this->shown = shown;
        // A call that hides the bar adds no value, so after a pass the list still holds just the
        // steps that were shown.
        if (shown)
            values.push_back(value);
    }
    QString text;
    bool shown = false;
    std::vector<double> values;
};

// Collects what one search posts. The handlers are registered under this object's address and
// capture it, so it must stay where it was built and outlive neither registration.
struct Results
{
    explicit Results(const void *search)
    {
        auto &center = fnd::NotificationCenter::defaultCenter();
        center.addObserver(this, notif::kInitSearchResult, search, [this](const fnd::Notification &) {
            ++inits;
            // A restarted pass begins with an init notification, so the list then holds results of
            // the newest pass alone.
            list.clear();
        });
        center.addObserver(this, notif::kAppendSearchResult, search,
            [this](const fnd::Notification &n) { list.push_back(n.userInfo()); });
    }
    // Removes both handlers by the same pointer they were added with; left in place, they would
    // write into a dead object.
    ~Results() { fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this)); }
    int inits = 0;
    std::vector<QVariantMap> list;
};

// Writes the book to a temporary folder and opens a search on it. Members are destroyed in reverse
// order, so the search goes before the reader it reports to and before the folder it reads.
class EpubSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("book"));
        ASSERT_TRUE(passbook::writeFolder(m_folder, passbook::files(searchedChapters())));
        m_search = EpubSearch::initWithFilename(m_folder, nullptr);
        ASSERT_TRUE(m_search);
        m_search->setOwner(&m_reader);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp has failed, and then there may be no
        // search to detach.
        if (m_search)
            m_search->setOwner(nullptr);
    }
    bool passDone()
    {
        // A hidden bar alone does not mean the end, as it is hidden before the pass starts too. At
        // least one recorded value shows that the pass did begin.
        return vltest::waitUntil([&] { return !m_reader.shown && !m_reader.values.empty(); }, 120000);
    }
    void search(const QString &text, QSizeF size = QSizeF(1000, 700))
    {
        m_reader.text = text;
        // Values of an earlier pass must go before the new one starts, or passDone() could take
        // them for the new pass's steps.
        m_reader.values.clear();
        m_search->refreshPages(size, 120, QString(), 0, 0);
    }

    QTemporaryDir m_dir;
    QString m_folder;
    SearchReader m_reader;
    std::unique_ptr<EpubSearch> m_search;
};

// Lets an outside program read the bytes, so the format and size do not rest on Qt's own decoder.
// Views of different widths all have to end in this one size; a failed write counts as no picture.
bool isHitPng(const QByteArray &png)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hit.png"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size())
        return false;
    // Closing flushes the buffered bytes, which the other process could otherwise miss.
    f.close();
    const vltest::ToolRun run = vltest::runOutsideTool(
        QStringLiteral("identify"), { QStringLiteral("-format"), QStringLiteral("%m %wx%h"), path });
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    return run.out.trimmed() == QStringLiteral("PNG 700x154");
}

// Whether the middle of the picture shows the search mark's colour.
bool showsMark(const QImage &picture)
{
    const QColor mark(0xFF, 0xFB, 0xB5);
    // Looks at the middle ninth alone: in a 700 x 154 picture that is x 233 to 465 and y 51 to
    // 101. An image that failed to decode has no size, so the loops do not run and the answer is
    // false.
    for (int y = picture.height() / 3; y < picture.height() * 2 / 3; ++y) {
        for (int x = picture.width() / 3; x < picture.width() * 2 / 3; ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Each channel may differ by up to 7, and one matching pixel is enough.
            if (qAbs(c.red() - mark.red()) < 8 && qAbs(c.green() - mark.green()) < 8
                && qAbs(c.blue() - mark.blue()) < 8)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(EpubSearchPictures, TheCropFollowsTheViewsWidth)
{
    struct Case
    {
        qreal width;
        QSizeF crop;
    };
    // Half the view's width serves at 1200, giving 600; at 800 the crop is 500, more than half; at
    // 400 it is the whole view. The height is 0.22 of the width each time, for example 600 * 0.22
    // = 132.
    const Case cases[] = { { 1200, { 600, 132 } }, { 800, { 500, 110 } }, { 400, { 400, 88 } } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        // The hit lies in the third screen page. At width 1200 its centre is x 2520, which less
        // the page's offset of 2400 is 120. The 600 wide crop then starts at -180, so it may reach
        // past the view's edge to keep the hit centred.
        const QRectF hit(c.width * 2 + 100, 300, 40, 20);
        const QRectF crop = EpubSearchPictures::hitCrop(hit, c.width * 2, c.width);
        EXPECT_EQ(crop.size(), c.crop);
        EXPECT_EQ(crop.center(), hit.center() - QPointF(c.width * 2, 0)) << "centred on the hit";
    }
    EXPECT_EQ(EpubSearchPictures::skimSize(QSizeF(1000, 800)), QSize(500, 400));
}

TEST_F(EpubSearchTest, HitsArePicturedWithTheirPagesAndFilesWithoutHitsOnlyMoveTheBar)
{
    const auto entries = passbook::files(searchedChapters());
    const vltest::ToolRun check = passbook::epubcheck(m_dir.filePath(QStringLiteral("book.epub")), entries);
    EXPECT_TRUE(check.ok()) << check.out.toStdString() << check.err.toStdString();

    Results results(m_search.get());
    search(QStringLiteral("heron"));
    // Checked without waiting: the init notification has to arrive before refreshPages() returns.
    EXPECT_EQ(results.inits, 1);
    ASSERT_TRUE(passDone());
    // "notes" (non-linear, read last) and "quoted" have one hit each; the others none.
    ASSERT_EQ(results.list.size(), 2u);
    EXPECT_EQ(results.list[0].value("page").toInt(), 5) << "quoted.xhtml is spine 4";
    EXPECT_EQ(results.list[1].value("page").toInt(), 4)
        << "notes.xhtml is spine 3, not its place in the pass";
    for (const QVariantMap &r : results.list) {
        EXPECT_TRUE(isHitPng(r.value("image").toByteArray()));
        EXPECT_TRUE(showsMark(QImage::fromData(r.value("image").toByteArray(), "PNG")))
            << "the hit is in the crop";
        EXPECT_TRUE(r.value("_offset").toMap().contains("left"));
    }
    EXPECT_GT(results.list[0].value("bookpage").toInt(), 3) << "after the long file's pages";
    // Five files make the values 0, 0.2, 0.4, 0.6, 0.8 and 1, whether or not a file had hits.
    ASSERT_EQ(m_reader.values.size(), 6u) << "shown at 0, then one step a file";
    for (size_t i = 0; i < m_reader.values.size(); ++i)
        EXPECT_NEAR(m_reader.values[i], i / 5.0, 1e-9);
    EXPECT_FALSE(m_reader.shown);
    EXPECT_EQ(m_search->webView(), nullptr);
}

TEST_F(EpubSearchTest, EveryViewWidthGivesHitPicturesOfOneSize)
{
    for (qreal width : { 1200.0, 800.0, 400.0 }) {
        SCOPED_TRACE(width);
        // Built anew for each width, so the previous round's handlers are gone and its results are
        // not counted again.
        Results results(m_search.get());
        search(QStringLiteral("\"stop\" \\ and"), QSizeF(width, 700));
        ASSERT_TRUE(passDone());
        ASSERT_EQ(results.list.size(), 1u) << "quotes and backslashes are searched as text";
        EXPECT_EQ(results.list[0].value("page").toInt(), 5);
        EXPECT_TRUE(isHitPng(results.list[0].value("image").toByteArray()));
        EXPECT_TRUE(showsMark(QImage::fromData(results.list[0].value("image").toByteArray(), "PNG")));
    }
}

TEST_F(EpubSearchTest, ASkimPicturesEveryScreenPageInBookOrder)
{
    Results results(m_search.get());
    search(EpubSearch::kSkimText);
    ASSERT_TRUE(passDone());
    ASSERT_GT(results.list.size(), 5u);
    // Per file the shares run 0, 1/n, ..., and the book's screen pages count on without a gap.
    int bookpage = 0;
    QList<int> pagesOfFile;
    for (size_t i = 0; i < results.list.size(); ++i) {
        const QVariantMap &r = results.list[i];
        EXPECT_EQ(r.value("bookpage").toInt(), ++bookpage);
        // A share of 0 opens a new file's count, and the line below adds each page to the newest
        // one. The first result must therefore have share 0, as last() needs an entry to return.
        if (r.value("_percent").toDouble() == 0)
            pagesOfFile.append(0);
        ++pagesOfFile.last();
        const QImage picture = QImage::fromData(r.value("image").toByteArray(), "PNG");
        // The 1000 x 700 page is scaled to a height of 400: 1000 * 400 / 700 is 571.4, cut to 571.
        EXPECT_EQ(picture.size(), QSize(571, 400));
    }
    // Runs on over all files while i starts again in each; five pages in a file must give 0, 0.2,
    // 0.4, 0.6 and 0.8.
    int at = 0;
    for (int n : pagesOfFile) {
        for (int i = 0; i < n; ++i, ++at)
            EXPECT_NEAR(results.list[at].value("_percent").toDouble(), double(i) / n, 1e-9);
    }
    EXPECT_EQ(pagesOfFile.first(), 5) << "the long file takes five screen pages";
    EXPECT_EQ(results.list.front().value("page").toInt(), 2);
}

TEST_F(EpubSearchTest, ANewSearchRestartsAndAStoppedOnePostsNothingMore)
{
    Results results(m_search.get());
    search(QStringLiteral("heron"));
    // Lets the first pass finish a file, so that the zero counts below show a real reset.
    ASSERT_TRUE(vltest::waitUntil([&] { return m_search->pageCountLoaded() >= 1; }, 60000));
    search(QStringLiteral("river"));
    EXPECT_EQ(results.inits, 2);
    EXPECT_EQ(m_search->pageCountLoaded(), 0);
    EXPECT_EQ(m_search->bookpageCountLoaded(), 0);
    ASSERT_TRUE(passDone());
    for (const QVariantMap &r : results.list)
        EXPECT_NE(r.value("page").toInt(), 5) << "no heron of the first pass";
    EXPECT_GE(results.list.size(), 31u) << "every paragraph of the long and plain files";

    results.list.clear();
    search(QStringLiteral("river"));
    ASSERT_TRUE(
        vltest::waitUntil([&] { return m_search->webView() && m_search->webView()->loaded(); }, 60000));
    // Stops in the middle of a file: its page has loaded, but no result has been posted. That file
    // is full of "river", so a pass still running would soon post hits.
    m_search->stopRefresh();
    bool later = false;
    // Two seconds of running events give late callbacks the chance to arrive before the list is
    // checked.
    QTimer::singleShot(2000, [&] { later = true; });
    ASSERT_TRUE(vltest::waitUntil([&] { return later; }, 5000));
    EXPECT_TRUE(results.list.empty()) << "late answers and settle steps are dropped";
    EXPECT_EQ(m_search->pageCountLoaded(), 0);
    EXPECT_EQ(m_search->webView(), nullptr);
}

TEST_F(EpubSearchTest, BadInputGivesNoSearchOrNoResultsButThePassGoesOn)
{
    EXPECT_FALSE(EpubSearch::initWithFilename(m_dir.filePath(QStringLiteral("nothing")), nullptr));
    // A file that does not load, and the cover whose page answers no list: the pass still ends.
    ASSERT_TRUE(QFile::remove(m_folder + QStringLiteral("/OEBPS/quoted.xhtml")));
    Results results(m_search.get());
    search(QStringLiteral("heron"));
    ASSERT_TRUE(passDone());
    // Only the hit in "notes" is left, since the other heron stood in the removed file.
    ASSERT_EQ(results.list.size(), 1u);
    EXPECT_EQ(results.list[0].value("page").toInt(), 4);
    // The missing file still moves the bar by its share, so the count is the same as for a whole
    // book.
    EXPECT_EQ(m_reader.values.size(), 6u);
}
