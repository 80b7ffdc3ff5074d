// The root's library services over a real store and documents folder: populate now and on the
// background task thread with covers filled in by the book-info thread, the coalesced home page
// refresh, the delayed save of a repaired notebook, and a real folder change.
#include "app/AppNotifications.h"
#include "app/CvUIRootViewController.h"
#include "app/CvUIWebView.h"
#include "app/RootLibraryPage.h"
#include "app/RootLibraryScanner.h"
#include "epub/EPubWebView.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/LibraryNotifications.h"
#include "library/LibraryRefresh.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PngImage.h"
#include "platform/foundation/StandardFolders.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/CallRecorder.h"
#include "support/PdfBuilder.h"
#include "support/PngBytes.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Runs the event loop until done() is true and returns on no other ground, so the condition must
// be one that queued events or a worker thread will bring about. Tests that move the manual clock
// have to advance it themselves, since pumping does not.
void pumpUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

// Gives each test an emptied documents folder, a store in its own temporary folder and a root with
// a workspace and a shelf but no reader pane. Results are read back through the store, the call
// recorder and a count of thumbnail notifications.
class LibraryRoot : public ::testing::Test
{
protected:
    // The order matters: the folder is emptied and the store services are made current before the
    // root is built on them.
    void SetUp() override
    {
        m_docs = fnd::StandardFolders::documentsFolder();
        // The standard folder is the same for each test, so a file left by an earlier one would
        // turn up as an extra book in populate().
        QDir(m_docs).removeRecursively();
        QDir().mkpath(m_docs);
        m_services = std::make_unique<AppStoreServices>(
            QString::fromStdString(vltest::makeTempDir("libroot")) + "/Tessaly.VelloranceMac");
        AppStoreServices::setCurrent(m_services.get());
        m_services->applicationDidFinishLaunching();
        m_trace.emplace();
        // Registered before the root exists, so no cover announced by the root can go uncounted.
        m_thumbsObserver = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kRefreshBookThumbmails, nullptr, [this](const fnd::Notification &) { ++m_thumbs; });
        root = std::make_shared<CvUIRootViewController>();
        // The panes are the workspace, the document reader and the shelf, in that order. The null
        // leaves the reader out.
        root->setPanes({ std::make_shared<CvUIRidovezuzeController>(), nullptr,
            std::make_shared<CvUIBookShelfViewController>() });
        // With the workspace hidden, the library is what shows.
        root->ridovezuzeController()->view()->setHidden(true);
        root->view();
    }
    void TearDown() override
    {
        // The root goes first, while the services it was built on still exist. The handler
        // captures this fixture, so it is removed before the fixture dies.
        root.reset();
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_thumbsObserver);
        m_trace.reset();
        m_services.reset();
        AppStoreServices::setCurrent(nullptr);
        // The clock is shared by the whole process, so a test that set it by hand must not pass
        // its frozen time on to the next.
        fnd::Clock::setSystem();
    }
    void writePdf(const QString &name, int w = 612, int h = 792)
    {
        // An ASSERT in a helper returns from the helper and not from the test, which then runs on
        // with a failure recorded. The default page of 612 by 792 points is US Letter.
        ASSERT_TRUE(vltest::PdfBuilder::writeFile(
            (m_docs + "/" + name).toStdString(), vltest::PdfBuilder::simpleDocument(1, w, h)));
    }
    // Takes the full "Class::method" name. Tests that care about new calls compare with a count
    // taken beforehand, as building the root may already have added some.
    int calls(const QString &name) { return m_trace->count(name); }
    // Asks the store again on each call, so a loop that polls it sees records as they arrive.
    QList<std::shared_ptr<CvBook>> books() { return CvModelTool::sharedInstance()->getBooks(); }

    QString m_docs;
    std::unique_ptr<AppStoreServices> m_services;
    std::shared_ptr<CvUIRootViewController> root;
    std::optional<vltest::CallRecorder> m_trace;
    quint64 m_thumbsObserver = 0;
    int m_thumbs = 0;
};

} // namespace

TEST_F(LibraryRoot, PopulateMakesRecordsAndTheBookInfoThreadStoresHalfSizeCovers)
{
    writePdf("a.pdf");
    writePdf("b.pdf", 600, 800);
    root->populate();
    ASSERT_EQ(books().size(), 2) << "the pass ran at once on the main thread";
    EXPECT_TRUE(root->libraryScanner().bookInfoLoader()) << "two books need covers";
    // Both conditions are needed: the second cover may be announced while the loader is still
    // winding up, and the checks below expect it gone.
    pumpUntil([&] { return m_thumbs == 2 && !root->libraryScanner().bookInfoLoader(); });
    EXPECT_TRUE(root->getBookOpening().isEmpty()) << "the mark is cleared after the last book";
    // Keyed by file name, so the test does not depend on the order in which the store returns the
    // books.
    QMap<QString, QSize> sizes;
    for (const auto &book : books()) {
        QImage cover;
        cover.loadFromData(book->value(attr::kThumbnail).value<fnd::PngImage>().png(), "PNG");
        sizes.insert(book->file(), cover.size());
        EXPECT_EQ(book->string(attr::kAuthor), "") << "no author in these files";
    }
    // A cover is drawn 232 wide: 792 / 612 x 232 is 300.2, and half of 232 by 300.2 is stored as
    // 116 by 150.
    EXPECT_EQ(sizes.value("a.pdf"), QSize(116, 150)) << "232 x 300.2 drawn, half stored";
    // 800 / 600 x 232 is 309.3, whose half is 154.7. The stored height is 154, so the fraction is
    // dropped and not rounded up.
    EXPECT_EQ(sizes.value("b.pdf"), QSize(116, 154)) << "232 x 309.3 drawn, half stored";

    // A second pass finds every cover: no list starts, but the home page still refreshes.
    const int refreshes = calls("CvUIBookShelfViewController::refreshHome");
    root->populate();
    EXPECT_FALSE(root->libraryScanner().bookInfoLoader());
    // The refresh is delayed, so it is awaited here and not checked right after populate().
    pumpUntil([&] { return calls("CvUIBookShelfViewController::refreshHome") == refreshes + 1; });
}

TEST_F(LibraryRoot, BackgroundPopulateRunsOnTheTaskThreadAndFinishesOnMain)
{
    writePdf("bg.pdf");
    root->populate(true);
    // Nothing has run the event loop since populate(true), so the main context cannot show the
    // record yet.
    EXPECT_TRUE(books().isEmpty()) << "returned at once";
    pumpUntil([&] { return !books().isEmpty(); });
    ASSERT_EQ(books().size(), 1) << "the task thread's saves merged into the main context";
    EXPECT_EQ(books().first()->file(), "bg.pdf");
    // Waits for the cover thread to end as well, so that TearDown does not destroy the root in the
    // middle of a cover.
    pumpUntil([&] { return m_thumbs == 1 && !root->libraryScanner().bookInfoLoader(); });
}

TEST_F(LibraryRoot, TenRefreshRequestsWithinFiftyMillisecondsReloadOnce)
{
    // Must come before the first request, so that the delay is measured on the manual clock and
    // not in real time.
    fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    const int before = calls("CvUIBookShelfViewController::refreshHome");
    for (int i = 0; i < 10; ++i) {
        fnd::NotificationCenter::defaultCenter().post(notif::kRefreshHomeWebView, nullptr);
        fnd::Clock::advance(4);
    }
    // The posts fall at 0, 4 and so on up to 36 ms, and the loop leaves the clock at 40. Another
    // 49 brings it to 89, which is more than 50 ms after the first post and also after the last.
    fnd::Clock::advance(49);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls("CvUIBookShelfViewController::refreshHome"), before + 1);
}

TEST_F(LibraryRoot, ARefreshReloadsThePageTheHomeViewLastWentTo)
{
    struct Case
    {
        const char *why;
        QString wentTo; // posted by the view before the refresh; empty: nothing
        QString page; // the generated page the view then shows
    };
    // The cases share one root and build on each other: the last one goes back from the books page
    // that the second one opened, so their order counts.
    const Case kCases[] = {
        { "the home page until the view goes elsewhere", "", "/corvane_home.html" },
        { "the books page the view went to", "corvane://corvane/booksview", "/booksview.html" },
        { "back to the home page", "corvane://corvane/homeindex", "/corvane_home.html" },
    };
    // The shelf covers the home web view, which reloads only while it shows.
    root->libraryPage().webView()->setHidden(false);
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // An empty address posts nothing, which leaves the page the view starts with.
        if (!c.wentTo.isEmpty())
            fnd::NotificationCenter::defaultCenter().post(
                notif::kSetHomeWebViewURL, nullptr, { { "URL", QUrl(c.wentTo) } });
        const QUrl before = root->libraryPage().webView()->url();
        fnd::NotificationCenter::defaultCenter().post(notif::kRefreshHomeWebView, nullptr);
        QElapsedTimer waited;
        waited.start();
        // Requires an address other than the one before the refresh, so a page that was already
        // showing cannot pass for a reload, and waits until loading has ended.
        const auto shows = [&] {
            const QUrl now = root->libraryPage().webView()->url();
            return now != before && now.scheme() == "corvane" && now.path().endsWith(c.page)
                && !root->libraryPage().webView()->isLoading();
        };
        // The web view loads in real time, hence a stopwatch and not the manual clock. After 60
        // seconds the loop gives up and the check below fails with the address reached.
        while (!shows() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        EXPECT_TRUE(shows()) << root->libraryPage().webView()->url().toString().toStdString();
    }
}

TEST_F(LibraryRoot, ARepairedNotebookIsSavedAFifthOfASecondLater)
{
    fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    writePdf("lost.pdf");
    root->populate();
    // Lets the first pass finish completely, so that the changes seen later come from the second
    // pass alone.
    pumpUntil([&] { return m_thumbs == 1 && !root->libraryScanner().bookInfoLoader(); });
    CvModelTool &tool = *CvModelTool::sharedInstance();
    const auto book = books().first();
    // Deleting the book's notebooks while keeping its record creates the damage that the next pass
    // repairs.
    for (const auto &topic : tool.getTopicsOfBook(book->md5()))
        tool.managedObjectContext()->deleteObject(topic);
    // Saving the deletion leaves the context without changes, so hasChanges() below can speak for
    // the new notebook.
    ASSERT_TRUE(tool.savedb());

    root->populate();
    EXPECT_TRUE(tool.managedObjectContext()->hasChanges()) << "the new notebook waits for its save";
    // 199 ms must not be enough and one more must be, which pins the delay at exactly 200 ms.
    fnd::Clock::advance(199);
    EXPECT_TRUE(tool.managedObjectContext()->hasChanges());
    fnd::Clock::advance(1);
    EXPECT_FALSE(tool.managedObjectContext()->hasChanges()) << "saved 0.2 s after the pass";
    // The book's current notebook id leads to a record again, so the repair also holds after the
    // save.
    EXPECT_TRUE(tool.getTopicFromId(book->string(attr::kCurrenttopicid)));
}

TEST_F(LibraryRoot, AFileCopiedIntoTheFolderIsWatched)
{
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc().addSecs(60)); // past the quiet start
    writePdf("new.pdf");
    // The watch reports on the event loop; the debounced populate then waits for the clock.
    for (int i = 0; i < 50 && books().isEmpty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The folder watch reports at an unknown real moment and the delay starts from there, so
        // time moves in tenths of the delay between rounds of events. Fifty steps cover five full
        // delays.
        fnd::Clock::advance(LibraryRefresh::kPopulateDelayMs / 10);
    }
    pumpUntil([&] { return !books().isEmpty(); });
    EXPECT_EQ(books().first()->file(), "new.pdf");
}

TEST_F(LibraryRoot, EpubCoversQueueThroughTheOffScreenViewOneAtATime)
{
    // A file that cannot be unpacked still gets a book record, which later receives the covers
    // made by hand.
    QFile junk(m_docs + "/e.epub");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a zip");
    junk.close();
    root->populate();
    // Waits for the loader alone, since no thumbnail notification will come for this file.
    pumpUntil([&] { return !root->libraryScanner().bookInfoLoader(); });
    EXPECT_EQ(m_thumbs, 0) << "an EPUB that does not unpack gets no cover";
    const auto book = books().first();
    EXPECT_TRUE(book->isNil(attr::kThumbnail));

    // Set only now because the steps from here on are timed: 0.1 s before a load and 0.5 s before
    // the drawing.
    fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    // Two covers of one unpacked book: a page with a coloured ground in "OEBPS/Text", and a
    // picture in "OEBPS/Images" (shown on the cover page, as high as the view).
    const QString folder = QString::fromStdString(vltest::makeTempDir("epubcover")) + "/book";
    const QColor ground(40, 120, 200), paint(200, 60, 40);
    QDir().mkpath(folder + "/OEBPS/Text");
    QDir().mkpath(folder + "/OEBPS/Images");
    QFile page(folder + "/OEBPS/Text/cover.xhtml");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
               "<head><style>html, body { margin: 0; height: 100%; background: "
        + ground.name().toLatin1() + "; }</style></head><body><p>Cover<br>page</p></body></html>");
    page.close();
    QFile picture(folder + "/OEBPS/Images/c.png");
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(vltest::solidPng(QSize(60, 80), paint));
    picture.close();
    // Builds the kind of entry loadEpubInfo() takes. It carries the md5 of the junk file's book,
    // so the cover, author and title land on that record.
    const auto entry = [&](const QString &cover) {
        return QVariantMap { { "title", "T" }, { "author", "A" }, { "cover", folder + cover },
            { "folder", folder }, { "md5", book->md5real() } };
    };
    // Decodes the stored cover and samples its middle. A missing cover yields an invalid colour,
    // which reads as black and matches neither test colour.
    const auto centre = [&] {
        QImage cover;
        cover.loadFromData(book->value(attr::kThumbnail).value<fnd::PngImage>().png(), "PNG");
        EXPECT_EQ(cover.size(), QSize(116, 160));
        return cover.isNull() ? QColor() : cover.pixelColor(58, 80);
    };
    // Allows a difference of up to 11 per channel for rendering and scaling. The two test colours
    // lie 160, 60 and 160 apart, so one cannot pass for the other.
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12
            && qAbs(a.blue() - b.blue()) < 12;
    };
    EPubWebView *view = root->libraryScanner().coverView();
    root->libraryScanner().loadEpubInfo(entry("/OEBPS/Text/cover.xhtml"));
    root->libraryScanner().loadEpubInfo(entry("/OEBPS/Images/c.png"));
    EXPECT_TRUE(view->currentUrl().isEmpty()) << "nothing loads before 0.1 s";
    fnd::Clock::advance(100);
    EXPECT_EQ(view->currentUrl(), folder + "/OEBPS/Text/cover.xhtml") << "one cover loads at a time";
    // The page loads in real time while the manual clock stands still, so the 0.5 s can be
    // measured exactly once loading is done.
    ASSERT_TRUE(vltest::waitUntil([&] { return view->loaded(); }, 60000));
    fnd::Clock::advance(499);
    EXPECT_EQ(m_thumbs, 0) << "drawn only 0.5 s after its page loaded";
    fnd::Clock::advance(1);
    ASSERT_TRUE(vltest::waitUntil([&] { return m_thumbs == 1; }, 60000));
    EXPECT_TRUE(near(centre(), ground)) << "the cover page's ground: " << centre().name().toStdString();
    EXPECT_EQ(book->string(attr::kAuthor), "A");
    EXPECT_EQ(CvModelTool::sharedInstance()->getBookConfigFromMd5(book->md5real())->title(), "T");
    // The finished entry has left the queue and the picture still waits in it.
    EXPECT_EQ(root->libraryScanner().coverLoadQueue().size(), 1);

    // The next entry waits its own 0.1 s after the previous cover is done.
    fnd::Clock::advance(100);
    EXPECT_EQ(view->currentUrl(), folder + "/OEBPS/Images/c.png") << "the second entry follows";
    ASSERT_TRUE(vltest::waitUntil([&] { return view->loaded(); }, 60000));
    fnd::Clock::advance(500);
    ASSERT_TRUE(vltest::waitUntil([&] { return m_thumbs == 2; }, 60000));
    // The picture is 60 by 80, so at the cover's height of 160 it is 120 wide, more than the
    // cover's 116, and the sampled middle lies well inside it.
    EXPECT_TRUE(near(centre(), paint))
        << "the picture fills the view's height: " << centre().name().toStdString();
    EXPECT_TRUE(root->libraryScanner().coverLoadQueue().isEmpty());
}
