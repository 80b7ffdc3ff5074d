// The root's library scanner on its own, over a real store and documents folder: what a pass
// takes into the library, what its end asks of the root, and the covers it stores.
#include "app/AppNotifications.h"
#include "app/LocalizableTranslator.h"
#include "app/RootLibraryScanner.h"
#include "epub/EPubWebView.h"
#include "library/LibraryNotifications.h"
#include "model/AppStoreServices.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/View.h"
#include "support/PdfBuilder.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Gives each test an emptied documents folder, a new store and a scanner whose hooks write into
// counters and strings, so a test can read what the scanner asked of its owner without a real
// root.
class ScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_docs = fnd::StandardFolders::documentsFolder();
        // The folder is emptied and made again first, because a scan would otherwise also find
        // files written by an earlier test.
        QDir(m_docs).removeRecursively();
        QDir().mkpath(m_docs);
        m_services = std::make_unique<AppStoreServices>(
            QString::fromStdString(vltest::makeTempDir("scanner")) + "/Tessaly.VelloranceMac");
        // The store is made current and launched before the scanner is built, and books() reads
        // through the shared model tool afterwards.
        AppStoreServices::setCurrent(m_services.get());
        m_services->applicationDidFinishLaunching();
        // Registered for the sender &m_owner, the same pointer the scanner is given below, so a
        // thumbnail notification from another sender is not counted.
        m_thumbsObserver = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kRefreshBookThumbmails, &m_owner, [this](const fnd::Notification &) { ++thumbs; });
        RootLibraryScanner::Hooks hooks;
        // An empty tag stands for no filter, and the library counts as being on screen. The wait
        // and open-book hooks do nothing here because no test looks at them.
        hooks.currentTag = [] { return QString(); };
        hooks.libraryShows = [] { return true; };
        hooks.showWait = [] {};
        hooks.stopWait = [] {};
        hooks.refreshHomePage = [this] { ++homeReloads; };
        hooks.setBookOpening = [this](const QString &md5) { opening = md5; };
        hooks.attachOpenBook = [] {};
        hooks.showRefusal = [this](const QString &message) { refusals << message; };
        scanner = std::make_unique<RootLibraryScanner>(&m_owner, std::move(hooks));
    }
    void TearDown() override
    {
        // The scanner goes while its store still exists, and the observer is removed because its
        // handler captures this fixture.
        scanner.reset();
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_thumbsObserver);
        m_services.reset();
        AppStoreServices::setCurrent(nullptr);
    }
    // Books of different sizes: the library tells books apart by their bytes.
    void writePdf(const QString &name, int width)
    {
        // A failed ASSERT returns from this helper alone; the calling test carries on and then
        // fails on its book count.
        ASSERT_TRUE(vltest::PdfBuilder::writeFile(
            (m_docs + "/" + name).toStdString(), vltest::PdfBuilder::simpleDocument(1, width, 792)));
    }
    static QList<std::shared_ptr<CvBook>> books() { return CvModelTool::sharedInstance()->getBooks(); }
    // Runs the event loop in short slices and checks done() between them, because covers are
    // finished through events after populate() has returned. If done() holds at the start, no
    // event is processed.
    void pumpUntil(const std::function<bool()> &done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }

    int m_owner = 0; // the root's stand-in: it names the calls and sends the notifications
    QString m_docs;
    std::unique_ptr<AppStoreServices> m_services;
    quint64 m_thumbsObserver = 0;
    std::unique_ptr<RootLibraryScanner> scanner;
    int thumbs = 0, homeReloads = 0;
    QStringList refusals;
    // Starts as a non-empty text, so finding it empty later proves that the hook was called with
    // an empty md5 and not that it was never called.
    QString opening = QStringLiteral("unset");
};

TEST_F(ScannerTest, APassTakesInTheFolderReloadsTheHomePageOnceAndStoresEachCoverUnderItsOwner)
{
    // The widths 612 and 600 make the two files differ in their bytes; with equal content they
    // would not count as two books.
    writePdf("a.pdf", 612);
    writePdf("b.pdf", 600);
    scanner->populate(false);
    // The books are there as soon as populate() returns, before any event is processed; just the
    // covers come later. Two new books still cause one reload of the home page.
    ASSERT_EQ(books().size(), 2);
    EXPECT_EQ(homeReloads, 1);
    ASSERT_TRUE(scanner->bookInfoLoader()) << "two new books need covers";
    // Waits for the loader to be gone as well as for both notifications, since the crash mark
    // checked below is cleared only after the last cover.
    pumpUntil([&] { return thumbs == 2 && !scanner->bookInfoLoader(); });
    for (const auto &book : books())
        EXPECT_FALSE(book->isNil(QStringLiteral("thumbnail"))) << book->file().toStdString();
    EXPECT_TRUE(opening.isEmpty()) << "the crash mark is cleared after the last cover";

    scanner->populate(false);
    EXPECT_EQ(books().size(), 2) << "a second pass adds nothing";
    // The count goes from 1 to 2: a pass reloads the home page even when it finds nothing new.
    EXPECT_EQ(homeReloads, 2);
    EXPECT_FALSE(scanner->bookInfoLoader()) << "no new book, no cover list";
}

TEST_F(ScannerTest, AFileCutFromABookIsRefusedByNameOnceARun)
{
    // Bytes past the identity's head, so a copy cut short shares the book's short identity.
    QByteArray whole("%PDF-1.4 ");
    // Adds one byte a step to the 9-byte header until there are 300000. The seed is fixed and
    // unsigned arithmetic wraps by definition, so the bytes are the same in every run.
    for (quint32 seed = 3; whole.size() < 300000;) {
        seed = seed * 1664525u + 1013904223u;
        whole.append(char(seed >> 24));
    }
    // The QFile is closed when the lambda returns, so the bytes are on disk before the next
    // populate() reads them. The ASSERTs need a function returning void and leave just the lambda
    // when they fail.
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile file(m_docs + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    LocalizableTranslator strings;
    // The refusal's wording comes from the translation tables, which the checks on its curly
    // quotes depend on. The translator is a local object that the application does not own, so it
    // is removed again at the end.
    QCoreApplication::installTranslator(&strings);
    put("octave.pdf", whole);
    scanner->populate(false);
    ASSERT_EQ(books().size(), 1);
    // Exactly the first half of the book's 300000 bytes, put in place after the whole file has
    // become a book to compare with.
    put("truncated.pdf", whole.left(150000));
    // The refusals are not cleared between the passes, so a size of 1 both times means the first
    // pass told the user and the second kept quiet.
    for (int pass = 0; pass < 2; ++pass) {
        scanner->populate(false);
        ASSERT_EQ(books().size(), 1) << "no record for the cut copy";
        EXPECT_EQ(books().first()->file(), "octave.pdf");
        ASSERT_EQ(refusals.size(), 1) << "told once a run, not at every pass";
    }
    // The message names the refused file with its extension and the book it was cut from without
    // one.
    EXPECT_TRUE(refusals.first().contains("\u201ctruncated.pdf\u201d")) << refusals.first().toStdString();
    EXPECT_TRUE(refusals.first().contains("\u201coctave\u201d")) << refusals.first().toStdString();
    QCoreApplication::removeTranslator(&strings);
}

TEST_F(ScannerTest, TheCoverViewSitsBehindEverythingOutOfSight)
{
    ui::View root(QRectF(0, 0, 1024, 768));
    // Another view is put in first, so index 0 can be reached only by inserting behind it and not
    // by adding at the end.
    root.addSubview(std::make_shared<ui::View>(QRectF(0, 0, 10, 10)));
    scanner->installCoverView(root);
    ASSERT_TRUE(scanner->coverView());
    EXPECT_EQ(root.subviews().first().get(), scanner->coverView());
    EXPECT_FALSE(scanner->coverView()->frame().intersects(root.bounds()));
}

} // namespace
