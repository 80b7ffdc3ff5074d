// The reader pane's contents pane: its four tabs (contents, book search, page thumbnails, bookmarked
// pages), the result grid fed from the result file, and its popovers (the contents popover or the
// root's panel, the style popover, the notebook requests, closing them). The notebook pane's
// import of the contents announces the new note tree or says that the book has no contents.
#include "StudyBoardInWindow.h"
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "support/FakeAppServices.h"
#include "support/PdfBuilder.h"

#include "base/views/CvUIPopoverController.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "notebook/NoteSearchViewController.h"
#include "outline/OutlineNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Record.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/SegmentedControl.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"
#include "reader/ActiveReader.h"
#include "reader/BookContents.h"
#include "reader/BookSearch.h"
#include "reader/BookViewController.h"
#include "reader/CvUIBookStyleController.h"
#include "reader/ReaderNotifications.h"
#include "study/CvSearchTableViewCell.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/CvUISummaryController.h"
#include "study/CvUIToolBar.h"
#include "study/CvUIView.h"
#include "study/StudyNotifications.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

using vltest::PdfBuilder;

// Two pages; with an outline of one entry on page 2 when `outlined`.
std::string twoPages(bool outlined)
{
    PdfBuilder pdf;
    // Page tree and pages point at each other: each page names the tree as /Parent, and the tree
    // lists the pages in /Kids. The tree's number is therefore reserved first and its body set
    // once both pages have numbers.
    const int tree = pdf.reserve();
    const int p1 = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 400 600] >>");
    const int p2 = pdf.add("<< /Type /Page /Parent " + PdfBuilder::ref(tree) + " /MediaBox [0 0 400 600] >>");
    pdf.set(
        tree, "<< /Type /Pages /Kids [" + PdfBuilder::ref(p1) + " " + PdfBuilder::ref(p2) + "] /Count 2 >>");
    std::string outline;
    if (outlined) {
        // The outline has the same circle as the page tree: the entry needs the root's number for
        // /Parent, and the root needs the entry's for /First and /Last, so the root is reserved
        // now and filled in afterwards.
        const int root = pdf.reserve();
        const int entry = pdf.add("<< /Title (Second) /Parent " + PdfBuilder::ref(root) + " /Dest ["
            + PdfBuilder::ref(p2) + " /Fit] >>");
        pdf.set(root,
            "<< /Type /Outlines /First " + PdfBuilder::ref(entry) + " /Last " + PdfBuilder::ref(entry)
                + " /Count 1 >>");
        // Only this string carries the outline into the catalog. Without an outline it stays empty
        // and the catalog has no /Outlines key at all, which is how a book without contents is
        // made.
        outline = " /Outlines " + PdfBuilder::ref(root);
    }
    return pdf.build(pdf.add("<< /Type /Catalog /Pages " + PdfBuilder::ref(tree) + outline + " >>"));
}

// Encodes a square of one colour as PNG in memory. The tests compare these bytes with what the
// result file gives back, so calling it again with the same colour and side has to give the same
// bytes.
QByteArray png(const QColor &color, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A style dialog that offers `count` fonts.
class FontsStyleController : public CvUIBookStyleController
{
public:
    explicit FontsStyleController(int count)
        : m_count(count)
    {
    }
    // Makes up the names "Font 0", "Font 1" and so on. A count of 0 gives an empty list, which the
    // style popover test uses as its case without fonts.
    QStringList fontList() const override
    {
        QStringList fonts;
        for (int k = 0; k < m_count; ++k)
            fonts << QStringLiteral("Font %1").arg(k);
        return fonts;
    }

private:
    int m_count;
};

// Every message the process logs while it lives.
class LogCapture
{
public:
    // The lines are static because Qt takes a plain function as message handler, which has no
    // object to write to. Each new capture empties them, so two captures must not be alive at
    // once; the destructor puts the earlier handler back.
    LogCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static const QStringList &lines() { return s_lines; }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines << message; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Fixture for two setups: makePane() puts the pane alone in a window, while the inherited
// makeBoard() surrounds it with the workspace. openBook() and the view helpers use the pane
// without checking it, so one of the two has to run first. Posted notifications are collected in
// `posted` for the tests to look at.
class ContentsPaneTest : public modeltest::StoreTest, protected studytest::StudyBoardInWindow
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // With the manual clock, the delays in these tests pass only through Clock::advance(), so
        // a test can stop one millisecond before a deadline and look.
        fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T1") } });
        // Only the notifications named here are recorded. The ones the tests send as commands,
        // such as kDismissSummary, kZoomNotebookView and kAppendSearchResult, are left out, so a
        // check that `posted` is empty is not upset by the test's own post.
        for (const QString &name : { notif::kRefreshAfterDBChange, notif::kBookSummary,
                 notif::kStopBookSummary, notif::kShowHUD, outline::kPopNotebook, outline::kBookTopicSwitch,
                 notif::kClearContentsView, notif::kInitSearchResult, notif::kRefreshSearchResult })
            m_ids << fnd::NotificationCenter::defaultCenter().addHandler(
                name, nullptr, [this](const fnd::Notification &n) {
                    posted << n;
                    // Database refreshes are kept a second time because openBook() empties
                    // `posted` but not this list; a test can thus open several books and still
                    // count the refreshes over its whole run.
                    if (n.name() == notif::kRefreshAfterDBChange)
                        refreshes << n.userInfo();
                });
    }
    // The observers go first, since their handlers capture this fixture and closing the pane may
    // still post. The base class goes last, after everything that may use the store.
    void TearDown() override
    {
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        // Running searches are cancelled and then waited for, because cancelling alone does not
        // stop an operation that is already at work while the pane is being taken down.
        if (pane) {
            pane->queue_search().cancelAllOperations();
            pane->queue_search().waitUntilAllOperationsAreFinished();
        }
        if (board) {
            closeBoard();
        } else {
            // Without a board the fixture undoes makePane() itself: the book is closed while the
            // pane still exists, the window lets go of the pane, and only then are both released.
            if (pane && pane->fBookViewController())
                pane->fBookViewController()->closeBook();
            if (window)
                window->setRootViewController(nullptr);
            pane.reset();
            window.reset();
            // The active reader is shared by the whole process, so it is cleared here; otherwise
            // the next test would start with the reader of this one.
            ActiveReader::setReader(nullptr);
        }
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // The pane alone in a window `width` wide (no workspace around it: the contents use the
    // pane's own popover).
    void makePane(qreal width = 800)
    {
        window = std::make_shared<ui::Window>(QRectF(0, 0, width, 1000));
        pane = std::make_shared<CvUIDetailViewController>();
        window->setRootViewController(pane);
        pane->view()->setFrame(QRectF(0, 0, width, 1000));
    }
    // Writes the PDF to the documents folder, adds its book row and opens it under topic T1. The
    // row has to exist before goToItem(), which is given only the md5 and no file name.
    std::shared_ptr<BookViewController> openBook(const std::string &pdf)
    {
        const QString file = QStringLiteral("book%1.pdf").arg(++m_books);
        const QString path = fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + file;
        EXPECT_TRUE(PdfBuilder::writeFile(path.toStdString(), pdf));
        // Each book of a test gets its own made-up md5 of 32 characters by padding the counter on
        // the left: book 1 becomes 31 times "a" followed by "1". It is not computed from the file.
        md5 = QString::number(m_books).rightJustified(32, QLatin1Char('a'));
        insert(entity::kBook, { { attr::kMd5, md5 }, { attr::kFile, file } });
        pane->goToItem(md5, QStringLiteral("T1"), {});
        // What opening the book started is over.
        pane->queue_search().waitUntilAllOperationsAreFinished();
        QCoreApplication::processEvents();
        // Drops what opening the book posted, so that a test sees only what it causes from here
        // on. A test that needs earlier notifications has to look at them before it calls this.
        posted.clear();
        return pane->fBookViewController();
    }
    void tapContentsButton()
    {
        pane->fToolBar()->contentsButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }
    CvUIView &view() const { return *pane->fSkUIView(); }
    ui::SearchBar &bar() const { return *view().fSearchBar(); }
    ui::CollectionView &grid() const { return *view().fSearchTableView(); }
    CvUISummaryController &summary() const { return *pane->summaryController(); }
    QStringList postedNames() const
    {
        QStringList names;
        for (const fnd::Notification &n : posted)
            names << n.name();
        return names;
    }
    void post(const QString &name, const QVariantMap &info = {})
    {
        fnd::NotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    // Posts one search hit. The page and the picture are inserted after the extra keys and so win
    // over equal keys in `more`. A null array leaves the "image" key out altogether, which is how
    // the tests post a hit without a picture.
    void postHit(int page, const QByteArray &image, const QVariantMap &more = {})
    {
        QVariantMap info = more;
        info.insert(QStringLiteral("page"), page);
        if (!image.isNull())
            info.insert(QStringLiteral("image"), image);
        post(notif::kAppendSearchResult, info);
    }
    // The cell the grid shows for item `row` (laid out).
    CvSearchTableViewCell *cellAt(int row)
    {
        // The layout comes first because the grid has cells only for items it has laid out. After
        // new hits a test also calls reloadTable() beforehand. The result is null when no cell of
        // this type is on show for the item.
        grid().layoutIfNeeded();
        auto *cell = dynamic_cast<CvSearchTableViewCell *>(
            grid().cellForItemAtIndexPath(ui::IndexPath::forRow(row, 0)));
        if (cell)
            cell->layoutIfNeeded();
        return cell;
    }

    vltest::FakeAppServices services;
    QList<fnd::Notification> posted;
    QList<QVariantMap> refreshes;
    QString md5;
    int m_books = 0;

private:
    QList<fnd::NotificationCenter::ObserverId> m_ids;
};

} // namespace

// ---- Tabs --------------------------------------------------------------------------------------

TEST_F(ContentsPaneTest, EachTabShowsItsViewsAndSetsItsSearch)
{
    makePane();
    ASSERT_TRUE(openBook(PdfBuilder::simpleDocument(3, 400, 600)));
    tapContentsButton();
    ASSERT_TRUE(pane->summaryShown());
    struct Row
    {
        int mode;
        bool table, grid, searchBar;
        QString text;
        bool thumbnails;
        qreal progressY; // < 0: not looked at
    };
    // The order of the rows matters. The contents tab comes last and expects the bookmark text,
    // because that tab leaves the search bar's text as the tab before it set it.
    const Row rows[] = {
        { 1, false, true, true, QString(), false, 40 },
        { 2, false, true, false, QStringLiteral("###SKIM###"), true, 0 },
        { 3, false, true, false, QStringLiteral("###MARK###"), true, 0 },
        { 0, true, false, false, QStringLiteral("###MARK###"), false, -1 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mode);
        pane->setContentsMode(row.mode);
        pane->refreshContentsMode();
        EXPECT_EQ(!view().fSummaryTableView()->isHidden(), row.table);
        EXPECT_EQ(!grid().isHidden(), row.grid);
        EXPECT_EQ(!bar().isHidden(), row.searchBar);
        EXPECT_EQ(bar().text(), row.text);
        EXPECT_EQ(view().thumbnailsMode(), row.thumbnails);
        if (row.progressY >= 0)
            EXPECT_EQ(summary().fProgress()->frame().y(), row.progressY);
        const QRectF now = summary().view()->bounds();
        // Only the search tab has a visible search bar, so only there the grid starts 44 lower: in
        // a view 800 high it is 756 high. The other grid tabs use the whole view.
        if (row.grid)
            EXPECT_EQ(grid().frame(), row.mode == 1 ? now.adjusted(0, 44, 0, 0) : now);
        else
            EXPECT_EQ(view().fSummaryTableView()->frame(), now);
    }
    // The search bar lies below the popover's bar, not under it.
    pane->setContentsMode(1);
    pane->refreshContentsMode();
    // The two bars have different parents, so their frames cannot be compared directly. Both are
    // converted to the same outer coordinates first, and then the top of one is held against the
    // bottom of the other.
    ui::NavigationBar *navigationBar = summary().navigationController()->navigationBar();
    EXPECT_GE(bar().convertRectTo(bar().bounds(), nullptr).top(),
        navigationBar->convertRectTo(navigationBar->bounds(), nullptr).bottom());
    pane->setContentsMode(3);
    pane->refreshContentsMode();
    // The clock has not moved since the book was opened, so none of the tab changes above can have
    // started its search yet. The advance by one second below then starts just the search for the
    // last text.
    EXPECT_TRUE(pane->fBookViewController()->search().searchText().isNull()) << "no search before the pause";
    fnd::Clock::advance(1000);
    EXPECT_EQ(pane->fBookViewController()->search().searchText(), QStringLiteral("###MARK###"))
        << "the contents tab leaves the running search alone";

    // The tab control of the popover switches them too.
    pane->setContentsMode(3);
    tapContentsButton();
    auto *title = summary().navigationItem()->titleView().get();
    ASSERT_TRUE(title);
    auto *tabs = dynamic_cast<ui::SegmentedControl *>(title->subviews().value(0).get());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->numberOfSegments(), 4);
    EXPECT_EQ(tabs->selectedSegmentIndex(), 3);
    // Setting the index in code sends no event, as in UIKit, so the value change a finger would
    // cause is sent by hand on the next line.
    tabs->setSelectedSegmentIndex(2);
    tabs->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(pane->contentsMode(), 2);
    EXPECT_EQ(bar().text(), QStringLiteral("###SKIM###"));
}

TEST_F(ContentsPaneTest, MarksWithoutAPdfSayTheyWorkInPdfOnlyAndListNothing)
{
    makePane();
    // The hit is posted before the tab changes, so that the empty list checked at the end shows
    // that the tab really cleared something.
    postHit(1, png(Qt::red, 4));
    pane->setContentsMode(3);
    pane->refreshContentsMode();
    const QStringList names = postedNames();
    ASSERT_TRUE(names.contains(notif::kShowHUD));
    // postedNames() keeps the order of `posted`, so an index found in the names is valid for the
    // notifications too. This picks the first message shown.
    const QVariantMap hud = posted.at(names.indexOf(notif::kShowHUD)).userInfo();
    EXPECT_EQ(
        hud.value("message").toString(), QStringLiteral("The bookmark function does not work with EPUB"));
    EXPECT_EQ(hud.value("detail").toString(), hud.value("message").toString());
    EXPECT_EQ(hud.value("duration").toDouble(), 2.0);
    EXPECT_TRUE(bar().text().isEmpty());
    EXPECT_TRUE(view().fSearchResult().isEmpty()) << "an empty marks list";
    EXPECT_TRUE(view().thumbnailsMode());
}

TEST_F(ContentsPaneTest, TheSearchStartsOneSecondAfterTheLastKeystrokeAndTheSizeFollowsTheText)
{
    makePane();
    const auto reader = openBook(PdfBuilder::simpleDocument(3, 400, 600));
    ASSERT_TRUE(reader);
    pane->setContentsMode(1);
    pane->refreshContentsMode();
    EXPECT_EQ(summary().preferredContentSize(), QSizeF(400, 800));
    bar().setText(QStringLiteral("ve"));
    EXPECT_EQ(summary().preferredContentSize(), QSizeF(2000, 2000));
    // The second keystroke comes at 600 ms and restarts the wait. At 1599 ms the first keystroke
    // is long past its second, yet nothing has started; at 1600 ms the search begins, with the
    // later text "vel".
    fnd::Clock::advance(600);
    bar().setText(QStringLiteral("vel"));
    fnd::Clock::advance(999);
    EXPECT_TRUE(reader->search().searchText().isNull()) << "still typing";
    fnd::Clock::advance(1);
    EXPECT_EQ(reader->search().searchText(), QStringLiteral("vel"));
    bar().setText(QString());
    EXPECT_EQ(summary().preferredContentSize(), QSizeF(400, 800));

    // Return starts at once.
    reader->search().stopSearch();
    // The delegate is taken off while the text is set, so the change starts no delayed search. The
    // clock does not move afterwards either, so the search seen below can only come from the
    // search button call.
    bar().setDelegate(nullptr);
    bar().setText(QStringLiteral("vellum"));
    bar().setDelegate(pane.get());
    pane->searchBarSearchButtonClicked(&bar());
    EXPECT_EQ(reader->search().searchText(), QStringLiteral("vellum"));
}

TEST_F(ContentsPaneTest, TypingKeepsTheOldResultsUntilTheNewSearchAndClearingClearsThemAtOnce)
{
    makePane();
    ASSERT_TRUE(openBook(PdfBuilder::simpleDocument(3, 400, 600)));
    pane->setContentsMode(1);
    pane->refreshContentsMode();
    // Starts an empty result list with two known hits. The clock stands still for the rest of the
    // test, so neither the kept hits nor their removal depends on a delayed search.
    post(notif::kInitSearchResult);
    postHit(1, png(Qt::red, 4));
    postHit(2, png(Qt::blue, 4));
    bar().setText(QStringLiteral("new"));
    EXPECT_EQ(view().fSearchResult().size(), 2) << "the grid shows: the old hits stay";
    bar().setText(QString());
    EXPECT_TRUE(view().fSearchResult().isEmpty());
}

// ---- Results -----------------------------------------------------------------------------------

TEST_F(ContentsPaneTest, EveryHitsRangeReadsBackThePostedBytesAndHighlightsAnswerByPage)
{
    makePane();
    post(notif::kInitSearchResult);
    // The sizes differ so that a wrong offset would show up, and the 5000 letters are no picture
    // at all: storing and reading back must work on plain bytes, without decoding them.
    const QList<QByteArray> images
        = { png(Qt::red, 3), png(Qt::green, 40), QByteArray(5000, 'x'), png(Qt::blue, 1) };
    // The page is k % 2 + 1, so hits 0 and 2 fall on page 1 and hits 1 and 3 on page 2. The
    // rectangle's x is k, which lets the highlights of page 2 be recognised as 1 and 3, in posting
    // order.
    for (int k = 0; k < images.size(); ++k)
        postHit(k % 2 + 1, images[k], { { "rect", QRectF(k, 10, 20, 30) }, { "extra", k } });
    ASSERT_EQ(view().fSearchResult().size(), images.size());
    for (int k = 0; k < images.size(); ++k) {
        const SearchResult &result = view().fSearchResult().at(k);
        EXPECT_FALSE(result.contains("image")) << "only the range stays in memory";
        EXPECT_EQ(view().imageOfResult(result), images[k]) << k;
        EXPECT_EQ(result.value("extra").toInt(), k) << "other keys are kept";
    }
    QFile file(CvUIView::resultFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), images.join()) << "one after the other, nothing between";

    const QList<SearchHit> page2 = view().getSearchHighlights(2);
    ASSERT_EQ(page2.size(), 2);
    EXPECT_EQ(page2[0].rect, QRectF(1, 10, 20, 30));
    EXPECT_EQ(page2[1].rect, QRectF(3, 10, 20, 30));
    EXPECT_TRUE(view().getSearchHighlights(7).isEmpty());
    EXPECT_EQ(view().searchResultsOnPage(1).size(), 2);

    // A second search has to drop the list and the file together, because the ranges kept in the
    // list are offsets into that file.
    post(notif::kInitSearchResult);
    EXPECT_TRUE(view().fSearchResult().isEmpty());
    EXPECT_EQ(QFileInfo(CvUIView::resultFilePath()).size(), 0) << "a new search starts an empty file";
}

TEST_F(ContentsPaneTest, AResultReadsBackAsThePostedDictionaryWithItsRangeInPlaceOfThePicture)
{
    makePane();
    post(notif::kInitSearchResult);
    struct Case
    {
        const char *what;
        QVariantMap posted; // without "image"
        QList<QRectF> marks; // what getSearchHighlights answers for its page
    };
    const QList<Case> cases = {
        { "a PDF hit", { { "page", 3 }, { "rect", QRectF(1.5, 2, 30, 12) } }, { QRectF(1.5, 2, 30, 12) } },
        { "an EPUB hit", { { "page", 14 }, { "bookpage", 12 }, { "_percent", 0.25 } }, {} },
        { "a whole-number rectangle and more keys",
            { { "page", qint64(5) }, { "rect", QRect(1, 2, 3, 4) }, { "extra", "x" } },
            { QRectF(1, 2, 3, 4) } },
        { "no page", { { "extra", QVariantList { 1, 2 } } }, {} },
    };
    const QByteArray image = png(Qt::red, 6);
    for (const Case &c : cases) {
        // Posted directly rather than through postHit(), which would always insert the page as an
        // int. Here the type of the page must stay as given, and the last case must have no page
        // at all.
        QVariantMap info = c.posted;
        info.insert("image", image);
        post(notif::kAppendSearchResult, info);
    }
    ASSERT_EQ(view().fSearchResult().size(), cases.size());
    for (int k = 0; k < cases.size(); ++k) {
        const Case &c = cases[k];
        const SearchResult &result = view().fSearchResult().at(k);
        QVariantMap expected = c.posted;
        // Every case posts the same picture, so hit k starts after k whole copies of it. With a
        // picture of 70 bytes, the third hit (k = 2) would have the range 140, 70.
        expected.insert("imageRange", QVariantList { qint64(k) * image.size(), qint64(image.size()) });
        EXPECT_EQ(result.dictionary(), expected) << c.what;
        // The same hit is read key by key as well, so contains() and value() have to agree with
        // dictionary(), including for the range that took the picture's place.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            EXPECT_TRUE(result.contains(it.key())) << c.what << " " << it.key().toStdString();
            EXPECT_EQ(result.value(it.key()), it.value()) << c.what << " " << it.key().toStdString();
        }
        EXPECT_FALSE(result.contains("image")) << c.what;
        EXPECT_EQ(view().imageOfResult(result), image) << c.what;
        // A missing page turns into 0 here, so the last case asks for the marks of page 0 and
        // expects none. The EPUB hit has a page but no rectangle and gives no mark either.
        const qint64 page = c.posted.value("page").toLongLong();
        QList<QRectF> marks;
        for (const SearchHit &hit : view().getSearchHighlights(page))
            marks << hit.rect;
        EXPECT_EQ(marks, c.marks) << c.what;
    }
}

TEST_F(ContentsPaneTest, ABurstOfHitsReloadsTheGridAtMostOnceASecondPlusOnceAfterTheLast)
{
    makePane();
    pane->setContentsMode(1);
    pane->refreshContentsMode();
    post(notif::kInitSearchResult);
    // Lets more than a second pass since any reload the setup caused, so that the first hit of the
    // burst is free to reload the grid at once.
    fnd::Clock::advance(2000);
    const QByteArray image = png(Qt::red, 4);
    int reloads = 0;
    // The time of the last update stands in for a count of reloads: whenever it changes, the grid
    // was reloaded. The loop looks twice per hit, because a reload can come from the hit itself or
    // from a timer that runs while the clock advances.
    std::optional<qint64> last = view().lastUpdateDate();
    QList<int> shown;
    posted.clear();
    for (int k = 0; k < 100; ++k) {
        postHit(1, image);
        if (view().lastUpdateDate() != last)
            ++reloads, last = view().lastUpdateDate();
        shown << grid().numberOfItemsInSection(0);
        fnd::Clock::advance(10);
        if (view().lastUpdateDate() != last)
            ++reloads, last = view().lastUpdateDate();
    }
    EXPECT_LE(reloads, 2) << "1 s of hits: one reload at the start, one after a second";
    EXPECT_EQ(shown.first(), 1) << "the first hit shows at once";
    EXPECT_LT(grid().numberOfItemsInSection(0), 100);
    // The hits came at 0, 10, up to 990 ms, and the clock now stands at 1000, already 10 ms after
    // the last one. Another 189 makes 199 ms, just too early, and one more reaches the 200 ms at
    // which the grid catches up.
    fnd::Clock::advance(189);
    EXPECT_LT(grid().numberOfItemsInSection(0), 100) << "not before 0.2 s after the last hit";
    fnd::Clock::advance(1);
    EXPECT_EQ(grid().numberOfItemsInSection(0), 100);
    EXPECT_FALSE(postedNames().contains(notif::kRefreshSearchResult)) << "hits kept coming within 0.5 s";
    // Counted from the same last hit: 200 ms have passed, 299 more make 499, and the final one
    // reaches the 500 ms at which the redraw of the marks is posted, once for the whole burst.
    fnd::Clock::advance(299);
    EXPECT_FALSE(postedNames().contains(notif::kRefreshSearchResult));
    fnd::Clock::advance(1);
    EXPECT_EQ(postedNames().count(notif::kRefreshSearchResult), 1)
        << "the marks redraw 0.5 s after the last hit";

    // The readers redraw their marks 0.5 s after the last change.
    posted.clear();
    // A single hit after a quiet time keeps the same delay, so the half second does not depend on
    // a burst.
    postHit(2, image);
    fnd::Clock::advance(499);
    EXPECT_FALSE(postedNames().contains(notif::kRefreshSearchResult));
    fnd::Clock::advance(1);
    EXPECT_TRUE(postedNames().contains(notif::kRefreshSearchResult));
}

TEST_F(ContentsPaneTest, TheGridHasColumnsByItsWidthAndThumbnailsOfOneSize)
{
    struct Row
    {
        qreal width;
        bool thumbnails;
        QSizeF item;
        int perRow;
    };
    // In the first row each of three columns gets a third of 1000 less 20, about 313.3. Thumbnails
    // keep their 150 by 200 whatever the width: six take 900 of the 1000, and a seventh would no
    // longer fit.
    const Row rows[] = {
        { 1000, false, QSizeF(1000.0 / 3 - 20, 97), 3 },
        { 400, false, QSizeF(380, 97), 1 },
        { 150, false, QSizeF(130, 97), 1 }, // narrower than 200: still one column
        { 1000, true, QSizeF(150, 200), 6 },
    };
    makePane(1200);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_NEAR(CvUIView::itemSizeForWidth(row.width, row.thumbnails).width(), row.item.width(), 0.05);
        EXPECT_EQ(CvUIView::itemSizeForWidth(row.width, row.thumbnails).height(), row.item.height());
        grid().setFrame(QRectF(0, 0, row.width, 800));
        view().setThumbnailsMode(row.thumbnails);
        post(notif::kInitSearchResult);
        // Eight hits are more than the widest row holds, which is six, so the count below ends at
        // a real line break. The hits need no picture, as only the layout is looked at.
        for (int k = 0; k < 8; ++k)
            postHit(k + 1, {});
        view().reloadTable();
        const qreal top = grid().frameForItemAtIndexPath(ui::IndexPath::forRow(0, 0)).top();
        int perRow = 0;
        // Items in the first line share the top edge of item 0, so counting stops at the first
        // item that lies lower. The limit of 8 is tested first and keeps the index inside the
        // list.
        while (perRow < 8 && grid().frameForItemAtIndexPath(ui::IndexPath::forRow(perRow, 0)).top() == top)
            ++perRow;
        EXPECT_EQ(perRow, row.perRow);
        EXPECT_NEAR(
            grid().frameForItemAtIndexPath(ui::IndexPath::forRow(0, 0)).width(), row.item.width(), 0.05);
    }
    EXPECT_NEAR(CvUIView::itemSizeForWidth(1000, false).width(), 313.3, 0.05);
}

TEST_F(ContentsPaneTest, AResultShowsItsBookPageOpensItsPageAndClosesTheContents)
{
    makePane();
    const auto reader = openBook(PdfBuilder::simpleDocument(20, 300, 400));
    ASSERT_TRUE(reader);
    tapContentsButton();
    pane->setContentsMode(1);
    pane->refreshContentsMode();
    post(notif::kInitSearchResult);
    // Page and book page differ on purpose: the badge has to show 12, the book's own page number,
    // while choosing the result has to open page 14.
    postHit(14, png(Qt::red, 8), { { "bookpage", 12 } });
    // This hit and the next lie outside the 20 pages of the book, one below the first page and one
    // beyond the last. Choosing them must leave the reader where it is.
    postHit(0, png(Qt::red, 8));
    postHit(99, png(Qt::red, 8));
    view().reloadTable();
    CvSearchTableViewCell *cell = cellAt(0);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->customBadge());
    EXPECT_EQ(cell->customBadge()->text(), QStringLiteral("12"));
    EXPECT_FALSE(cell->imageView()->image().isNull());
    EXPECT_EQ(cell->imageView()->frame(),
        QRectF(
            10, 10, cell->contentView()->bounds().width() - 20, cell->contentView()->bounds().height() - 20));
    EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("CvSearchTableViewCellIdentifier"));

    struct Row
    {
        int item;
        int page; // where the reader is afterwards
    };
    // The two hits outside the book come first, while the reader is still on page 1, so any move
    // would be noticed. After the valid hit the reader stands on page 14 and those expectations
    // would no longer hold.
    for (const Row &row : { Row { 1, 1 }, Row { 2, 1 }, Row { 0, 14 } }) {
        SCOPED_TRACE(row.item);
        // Choosing a result closes the contents, so they are opened again for each row. In the
        // first round they are already open, and a further tap leaves them so.
        tapContentsButton();
        ASSERT_TRUE(pane->summaryShown());
        posted.clear();
        view().didSelectItemAtIndexPath(&grid(), ui::IndexPath::forRow(row.item, 0));
        EXPECT_EQ(reader->currPage(), row.page);
        EXPECT_TRUE(postedNames().contains(notif::kClearContentsView));
        EXPECT_FALSE(pane->summaryShown()) << "the contents close";
    }
}

TEST_F(ContentsPaneTest, PageThumbnailsOfAPdfCountTheirNotes)
{
    makePane();
    ASSERT_TRUE(openBook(PdfBuilder::simpleDocument(3, 300, 400)));
    // Both notes belong to the open book and its topic and start on page 2, so of the two
    // thumbnails below only the second may carry a count.
    for (int k = 0; k < 2; ++k)
        insert(entity::kBookNote,
            { { attr::kNoteid, QStringLiteral("N%1").arg(k) }, { attr::kTopicid, "T1" },
                { attr::kBookmd5, md5 }, { attr::kStartpage, 2 } });
    view().setThumbnailsMode(true);
    post(notif::kInitSearchResult);
    for (int page : { 1, 2 })
        postHit(page, png(Qt::white, 8));
    view().reloadTable();
    ASSERT_TRUE(cellAt(1));
    EXPECT_EQ(cellAt(0)->customBadgeNoteCount(), nullptr) << "no notes on page 1";
    ASSERT_TRUE(cellAt(1)->customBadgeNoteCount());
    EXPECT_EQ(cellAt(1)->customBadgeNoteCount()->text(), QStringLiteral("NotesCount")) << "the key's text";
    EXPECT_EQ(cellAt(1)->customBadgeNoteCount()->frame().top(), 12);

    // The cells on show still belong to the thumbnails, so changing the mode has to be followed by
    // a reload before the missing count means anything.
    view().setThumbnailsMode(false);
    view().reloadTable();
    EXPECT_EQ(cellAt(1)->customBadgeNoteCount(), nullptr) << "hit strips carry no count";
}

TEST_F(ContentsPaneTest, TheMarksTabFollowsChangesOfTheBookmarkNotebookOnly)
{
    makePane();
    const auto reader = openBook(PdfBuilder::simpleDocument(3, 300, 400));
    ASSERT_TRUE(reader);
    pane->setContentsMode(3);
    tapContentsButton();
    pane->refreshContentsMode();
    ASSERT_TRUE(pane->summaryShown());
    struct Row
    {
        QVariantMap info;
        bool refreshes;
    };
    // A change in another notebook is ignored, and one in the bookmark notebook counts. A change
    // that names no notebook might concern the bookmarks, so it refreshes the tab as well.
    const Row rows[] = {
        { { { "topicid", "T1" } }, false },
        { { { "topicid", "B8A3326A-A857-4C43-9C5D-FF49131DAE4A" } }, true },
        { {}, true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.info.value("topicid").toString().toStdString());
        // The second before the stop lets any search still waiting run out. Stopping then clears
        // the search text, so a bookmark text found after the post can only come from this row's
        // change.
        fnd::Clock::advance(1000);
        reader->search().stopSearch();
        post(notif::kRefreshAfterDBChange, row.info);
        fnd::Clock::advance(1000);
        EXPECT_EQ(reader->search().searchText() == QStringLiteral("###MARK###"), row.refreshes);
    }
    // Another tab on show: nothing.
    pane->setContentsMode(0);
    pane->refreshContentsMode();
    reader->search().stopSearch();
    post(notif::kRefreshAfterDBChange, {});
    fnd::Clock::advance(1000);
    EXPECT_TRUE(reader->search().searchText().isNull());
}

// ---- Bad input ---------------------------------------------------------------------------------

TEST_F(ContentsPaneTest, AHitWithoutAPictureGetsAnEmptyRangeAndAnEmptyCell)
{
    makePane();
    post(notif::kInitSearchResult);
    // The hit without a picture comes first, so that the one after it shows whether an empty range
    // leaves the following offsets right.
    postHit(3, {});
    postHit(4, png(Qt::red, 4));
    ASSERT_EQ(view().fSearchResult().size(), 2);
    EXPECT_EQ(view().fSearchResult()[0].imageRange().second, 0);
    EXPECT_TRUE(view().imageOfResult(view().fSearchResult()[0]).isEmpty());
    EXPECT_EQ(view().imageOfResult(view().fSearchResult()[1]), png(Qt::red, 4));
    view().reloadTable();
    ASSERT_TRUE(cellAt(0));
    EXPECT_TRUE(cellAt(0)->imageView()->image().isNull());
    // This hit has no "bookpage", so the badge falls back to the plain page number, here 3.
    EXPECT_EQ(cellAt(0)->customBadge()->text(), QStringLiteral("3"));
}

TEST_F(ContentsPaneTest, AnUnwritableResultFileLeavesEmptyCellsAndALoggedError)
{
    makePane();
    // A folder where the file should be: it can be neither removed nor opened.
    QFile::remove(CvUIView::resultFilePath());
    ASSERT_TRUE(QDir().mkpath(CvUIView::resultFilePath()));
    {
        // The capture lives only in this block, so Qt's earlier message handler is back before the
        // cells are checked. Both starting the search and adding hits try to use the file, and
        // either may log the error.
        LogCapture log;
        post(notif::kInitSearchResult);
        postHit(1, png(Qt::red, 4));
        postHit(2, png(Qt::red, 4));
        EXPECT_FALSE(log.lines().filter(CvUIView::kResultFileName).isEmpty())
            << log.lines().join(QStringLiteral(" | ")).toStdString();
    }
    // The hits themselves are kept although their pictures are lost: the list and the page numbers
    // do not depend on the file.
    ASSERT_EQ(view().fSearchResult().size(), 2);
    EXPECT_TRUE(view().imageOfResult(view().fSearchResult()[0]).isEmpty());
    view().reloadTable();
    ASSERT_TRUE(cellAt(1));
    EXPECT_TRUE(cellAt(1)->imageView()->image().isNull());
    // The folder has to go again, because the path is fixed and the next search that uses it must
    // be able to create its file there.
    QDir(CvUIView::resultFilePath()).removeRecursively();
}

// ---- Popovers ----------------------------------------------------------------------------------

TEST_F(ContentsPaneTest, OpeningTheContentsTwiceLeavesOnePopoverAndTheToggleClosesIt)
{
    makePane();
    ASSERT_TRUE(openBook(twoPages(true)));
    const auto &table = view().fSummaryTableView();
    EXPECT_EQ(pane->fBookViewController()->contents().tocView(), table)
        << "the active reader fills the table";
    EXPECT_FALSE(pane->summaryShown());
    // Counts the popovers on show among the window's direct children: a visible child counts if it
    // is a popover itself or if its only subview is one. Hidden children count as nothing, so a
    // popover that was put away is not mistaken for an open one.
    const auto popovers = [this] {
        int count = 0;
        for (const ui::ViewPtr &child : window->subviews())
            count += child->isHidden() ? 0
                                       : int(dynamic_cast<ui::Popover *>(child.get()) != nullptr)
                    + int(child->subviews().size() == 1
                        && dynamic_cast<ui::Popover *>(child->subviews()[0].get()));
        return count;
    };
    // The second tap comes while the contents are open. The button asks for them to be shown and
    // does not toggle, so they must stay open, with a single popover in the window.
    tapContentsButton();
    tapContentsButton();
    ASSERT_TRUE(pane->contentsPopover());
    EXPECT_TRUE(pane->summaryShown());
    EXPECT_EQ(popovers(), 1);
    EXPECT_EQ(pane->contentsPopover()->popoverContentSize(), QSizeF(400, 800));
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);

    // Unlike the button, this call closes open contents and opens closed ones. Closing also
    // announces that the summary has stopped, which is checked before the next call opens it
    // again.
    pane->togglePopContents(pane->bookContentsButton());
    EXPECT_FALSE(pane->summaryShown());
    EXPECT_TRUE(postedNames().contains(notif::kStopBookSummary));
    pane->togglePopContents(pane->bookContentsButton());
    EXPECT_TRUE(pane->summaryShown()) << "closed, the toggle opens them";

    // Choosing a contents row closes them.
    pane->fBookViewController()->contents().tableViewDidSelectRowAtIndexPath(
        table.get(), ui::IndexPath::forRow(0, 0));
    EXPECT_FALSE(pane->summaryShown());
    EXPECT_EQ(pane->contentsPopover(), nullptr);
}

TEST_F(ContentsPaneTest, AWideWorkspaceShowsBothPanesAndHandsTheContentsToTheRoot)
{
    struct Row
    {
        qreal width;
        bool handedOver;
    };
    // Both widths start from the document alone. At 1000 the workspace has room for two panes and
    // the root takes over the contents; at 600 the pane falls back on its own popover.
    for (const Row &row : { Row { 1000, true }, Row { 600, false } }) {
        SCOPED_TRACE(row.width);
        makeBoard(row.width);
        board->setDisplayMode(StudyDisplayMode::DocumentOnly);
        posted.clear();
        pane->popContents(pane->bookContentsButton());
        if (row.handedOver) {
            EXPECT_EQ(board->displayMode(), StudyDisplayMode::SideBySide);
            EXPECT_EQ(summary().startDisplayMode(), StudyDisplayMode::DocumentOnly);
            // The hand-over waits 200 ms after the panes have changed, and the two steps of 199
            // and 1 pin that delay exactly.
            fnd::Clock::advance(199);
            EXPECT_FALSE(postedNames().contains(notif::kBookSummary));
            fnd::Clock::advance(1);
            ASSERT_TRUE(postedNames().contains(notif::kBookSummary));
            // The root receives the navigation controller around the summary and not the summary
            // itself, so the test unwraps it and compares its top controller. This relies on the
            // hand-over being the last recorded notification.
            const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
                posted.last().value("summaryController").value<std::shared_ptr<ui::ViewController>>());
            ASSERT_TRUE(nav);
            EXPECT_EQ(nav->topViewController(), pane->summaryController().get());
            EXPECT_EQ(pane->contentsPopover(), nullptr);
        } else {
            EXPECT_NE(pane->contentsPopover(), nullptr) << "the pane's own popover";
            // Well past the 200 ms of the wide case, so a hand-over that was merely delayed would
            // have been seen.
            fnd::Clock::advance(500);
            EXPECT_FALSE(postedNames().contains(notif::kBookSummary));
        }
        // Closed in every round, because the next row builds a new board with another width.
        closeBoard();
    }
}

TEST_F(ContentsPaneTest, TheStylePopoverIsSizedForPdfOrForTheEpubFonts)
{
    struct Row
    {
        bool pdf;
        int fonts;
        QSizeF size;
    };
    // The rows that are not PDF open no book at all and still get the EPUB size. That size grows
    // with the list, from 360 without fonts to 450 with three, while the PDF size stays at 247
    // even though four fonts are offered.
    for (const Row &row : { Row { true, 4, QSizeF(350, 247) }, Row { false, 0, QSizeF(350, 360) },
             Row { false, 3, QSizeF(350, 450) } }) {
        SCOPED_TRACE(row.fonts);
        makePane();
        pane->fBookStyleController = std::make_shared<FontsStyleController>(row.fonts);
        if (row.pdf)
            ASSERT_TRUE(openBook(PdfBuilder::simpleDocument(2, 300, 400)));
        pane->fontChanged(pane->bookContentsButton());
        ASSERT_TRUE(pane->popover());
        EXPECT_EQ(pane->popover()->popoverPreferContentSize(), row.size);
        EXPECT_EQ(pane->popover()->contentViewController(), pane->fBookStyleController.get());
        // Each row builds its own pane, so the round takes the old one down in the same order as
        // TearDown(): the book, the window's hold on the pane, the pane, the window.
        if (pane->fBookViewController())
            pane->fBookViewController()->closeBook();
        window->setRootViewController(nullptr);
        pane.reset();
        window.reset();
    }
}

TEST_F(ContentsPaneTest, TheNotebookRequestEndsAtItsFirstMissingValue)
{
    makePane();
    // Without a book there is neither topic nor md5 to send, so the request holds just its arrow
    // and sender. The keys are compared in alphabetical order because the map sorts them.
    pane->popSummary(pane->bookContentsButton());
    EXPECT_EQ(postedNames(), QStringList { outline::kPopNotebook }) << "no notebook: no BookTopicSwitch";
    EXPECT_EQ(posted.last().userInfo().keys(), (QStringList { "arrow", "sender" }));
    EXPECT_EQ(posted.last().value("arrow").toInt(), 1);

    // Opening the book also empties `posted`, so the exact list below covers the second request
    // alone. The topic switch has to come before the request for the notebook.
    ASSERT_TRUE(openBook(PdfBuilder::simpleDocument(2, 300, 400)));
    pane->popSummary(pane->bookContentsButton());
    EXPECT_EQ(postedNames(), (QStringList { outline::kBookTopicSwitch, outline::kPopNotebook }));
    EXPECT_EQ(posted.last().value("topicid").toString(), QStringLiteral("T1"));
    EXPECT_EQ(posted.last().value("bookmd5").toString(), md5);

    posted.clear();
    // The request is still posted without an anchor, but with nothing in it: the sender is the
    // first value, and when it is missing the later ones are not added either, although a book is
    // open.
    pane->popSummary(nullptr);
    ASSERT_FALSE(posted.isEmpty());
    EXPECT_TRUE(posted.last().userInfo().isEmpty()) << "no anchor: nothing";
}

TEST_F(ContentsPaneTest, DismissSummaryClosesWhatIsOpenAndNothingElse)
{
    makePane();
    ASSERT_TRUE(openBook(PdfBuilder::simpleDocument(2, 300, 400)));
    posted.clear();
    // The fixture does not record this notification, so the list stays empty unless closing posts
    // something of its own.
    post(notif::kDismissSummary);
    EXPECT_EQ(pane->popover(), nullptr);
    EXPECT_EQ(pane->popoverTopicSwitch(), nullptr);
    EXPECT_TRUE(posted.isEmpty()) << "nothing open: nothing done";
    tapContentsButton();
    ASSERT_TRUE(pane->summaryShown());
    post(notif::kDismissSummary);
    EXPECT_FALSE(pane->summaryShown());
    EXPECT_EQ(pane->popover(), nullptr);
}

TEST_F(ContentsPaneTest, TheFullSizeSwitchTogglesAndStoresItsState)
{
    makePane();
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    // The test relies on full size being on at the start, as the two posts below switch it off and
    // on again.
    ASSERT_TRUE(pane->fullScreenSummary());
    post(notif::kZoomNotebookView);
    EXPECT_FALSE(pane->fullScreenSummary());
    EXPECT_FALSE(defaults.boolForKey("FullscreenSummary"));
    EXPECT_TRUE(postedNames().contains(outline::kPopNotebook)) << "asked again";
    // The contents are opened before switching back, so that there is something on show when full
    // size returns.
    tapContentsButton();
    post(notif::kZoomNotebookView);
    EXPECT_TRUE(pane->fullScreenSummary());
    EXPECT_TRUE(defaults.boolForKey("FullscreenSummary"));
    EXPECT_EQ(pane->popover(), nullptr) << "full size closes the popovers";
}

TEST_F(ContentsPaneTest, TheSearchCommandFocusesTheSearchFieldAfterItsDelay)
{
    makePane();
    ASSERT_TRUE(openBook(PdfBuilder::simpleDocument(2, 300, 400)));
    pane->keyDown(QStringLiteral("BookSearch"), 0);
    ASSERT_TRUE(pane->summaryShown());
    EXPECT_EQ(pane->contentsMode(), 1);
    // The contents open at once, but the field gets the focus only after a delay, so the focus is
    // checked both before and after the clock moves.
    EXPECT_FALSE(bar().isEditing());
    fnd::Clock::advance(1000);
    EXPECT_TRUE(bar().isEditing()) << "the typing goes to the search field";
    // The contents are open on the search tab at this point. The command closes them and still
    // moves to tab 0, so the next opening would begin with the contents table.
    pane->keyDown(QStringLiteral("BookTOC"), 0);
    EXPECT_FALSE(pane->summaryShown()) << "the command closes the open contents";
    EXPECT_EQ(pane->contentsMode(), 0);
}

TEST_F(ContentsPaneTest, NotebookImportAnnouncesTheNewTreeOrSaysTheBookHasNoContents)
{
    makePane();
    // This workspace is never put in a window; the test needs only its notebook controller. The
    // local pointer has to live to the end, since `notebook` is a plain reference into it.
    const auto workspace = std::make_shared<CvUIRidovezuzeController>();
    NoteSearchViewController &notebook = *workspace->fSearchViewController;
    notebook.setCurrTopic(QStringLiteral("T1"));

    notebook.CreateNoteFromTOC();
    ASSERT_NE(notebook.tocAlert(), nullptr) << "no reader: nothing to import";
    EXPECT_EQ(notebook.tocAlert()->message(), QStringLiteral("TOCEmpty"));

    openBook(twoPages(false));
    // Runs the handler of the alert's first button directly, as a tap would. The alert has to be
    // gone before the next import, or the old one would be taken for a new one.
    notebook.tocAlert()->actions().value(0).handler();
    EXPECT_EQ(notebook.tocAlert(), nullptr) << "the button lets the alert go";
    notebook.CreateNoteFromTOC();
    EXPECT_NE(notebook.tocAlert(), nullptr) << "a book without contents";
    // Opening a book does not empty this list, so the check covers both failed imports: neither
    // may announce a tree.
    EXPECT_TRUE(refreshes.isEmpty());

    openBook(twoPages(true));
    notebook.CreateNoteFromTOC();
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].value("topicid").toString(), QStringLiteral("T1"));
    // The notification carries the root note itself as a shared pointer, so the new tree can be
    // checked without reading the store again.
    const auto root = refreshes[0].value("note").value<std::shared_ptr<CvBookNote>>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->topicid(), QStringLiteral("T1"));
    // The root links to its children through this field, and the book's outline has one entry, so
    // there is exactly one link.
    EXPECT_EQ(CvModelTool::mindlinksToArray(root->mindlinks()).size(), 1);
}

TEST_F(ContentsPaneTest, WithFullSizeOffTheNotebookPaneShowsInAPopoverUntilItCloses)
{
    makeBoard(1000);
    board->setDisplayMode(StudyDisplayMode::SideBySide);
    // A layout pass puts the notebook pane into the board's view. The check after it fixes the
    // starting point for the lending and giving back below.
    board->viewWillLayoutSubviews();
    ui::View *notebook = board->fSearchViewController->view();
    ASSERT_EQ(notebook->superview(), board->view());
    post(notif::kZoomNotebookView);
    ASSERT_FALSE(pane->fullScreenSummary());
    // Asks for the notebook the way popSummary() does, with the button as anchor. Topic and book
    // are left out, because this test is about where the pane is shown and not about what it
    // shows.
    fnd::NotificationCenter::defaultCenter().post(outline::kPopNotebook, nullptr,
        { { "sender", QVariant::fromValue(static_cast<void *>(pane->bookContentsButton())) },
            { "arrow", 1 } });
    ASSERT_TRUE(pane->popover());
    EXPECT_EQ(pane->popover()->popoverPreferContentSize(), QSizeF(650, 850));
    ASSERT_TRUE(pane->notebookPopoverContent());
    EXPECT_EQ(notebook->superview(), pane->notebookPopoverContent()->view()) << "the notebook pane is lent";
    EXPECT_EQ(notebook->frame(), pane->notebookPopoverContent()->view()->bounds());

    // Closing the popover must return the notebook view to the board. A view has one parent at a
    // time, so while it is lent the board does not have it.
    post(notif::kDismissSummary);
    EXPECT_EQ(pane->popover(), nullptr);
    EXPECT_EQ(notebook->superview(), board->view()) << "and given back";
    // Switches full size back on, the state in which the test began.
    post(notif::kZoomNotebookView);
    EXPECT_TRUE(pane->fullScreenSummary());
}
