// Opening books through the root: the delayed open and its replacement, positions written to the
// book's settings, the place of the book shown stored before another opens, the reserved notebook of a sample
// import, the crash mark around the hand-over, the last-book defaults and the flip from the library to the
// workspace.
#include "RootStandIns.h"
#include "RootTestSupport.h"

#include "app/CvUIWebView.h"
#include "app/RootBookOpening.h"
#include "app/RootLibraryPage.h"
#include "app/RootLibraryScanner.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Context.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoreCoordinator.h"
#include "reader/BookViewController.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIRidovezuzeController.h"
#include "study/CvUIView.h"

namespace {

using roottest::RootFixture;

// Fixed keys for the two books of these tests. They are not computed from any file; they only have
// to differ, and a book's file name is its key plus ".pdf".
const QString kMd5A = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kMd5B = QStringLiteral("fedcba9876543210fedcba9876543210");

// Opens books through the whole root. Both records exist before a test starts, so a test can go
// from one book to the other without adding any.
class RootBookOpeningTest : public RootFixture
{
protected:
    void SetUp() override
    {
        RootFixture::SetUp();
        // This adds records only and writes no PDF. Most checks below need just the book the
        // reader was handed; the test that needs a real document writes the file itself under the
        // name given here.
        for (const QString &md5 : { kMd5A, kMd5B })
            insert(QStringLiteral("Book"), { { "md5", md5 }, { "file", md5 + ".pdf" } });
    }
    // Passes false, where the position test leaves that argument at its default and expects a row.
    // The check for an unknown book depends on this: the lookup must not add the very row it looks
    // for.
    std::shared_ptr<CvBookConfig> config(const QString &md5)
    {
        return CvModelTool::sharedInstance()->getBookConfigFromMd5(md5, false);
    }
    // The notebook the reader pane was handed; empty before the first.
    QString readerTopic() const
    {
        const auto reader = root->detailController()->fBookViewController();
        return reader ? reader->currTopicId() : QString();
    }
};

TEST_F(RootBookOpeningTest, ALaterDelayedOpenReplacesThePendingOne)
{
    // On the test clock the request for A is made at 0 and due at 1000 ms, and the one for B is
    // made at 500 and due at 1500. At 1000 the reader must still be empty, and at 1500 it must
    // hold B. Had A merely been joined by B, A would show at 1000.
    root->delayOpenBook({ { "bookmd5", kMd5A } });
    fnd::Clock::advance(500);
    root->delayOpenBook({ { "bookmd5", kMd5B } });
    fnd::Clock::advance(500);
    EXPECT_TRUE(readerBook().isEmpty()) << "the first request's time passed: it was replaced";
    fnd::Clock::advance(500);
    EXPECT_EQ(readerBook(), kMd5B);
    // The reader's own follow-ups of the open it was handed (queue widening, note line) are its;
    // the workspace on screen checks its saving and its undo state periodically; the pane's view
    // has the readers redraw their search marks after the new book's search was reset.
    const auto reader = root->detailController()->fBookViewController();
    CvUIRidovezuzeController *workspace = root->ridovezuzeController().get();
    ASSERT_NE(workspace, nullptr);
    // The total of waiting calls, less those that belong to the reader, the workspace, its saving
    // and the pane's view, must be zero: neither the replaced open nor the one that ran may leave
    // a call behind. If opening a book starts a delayed call on some further object, that object
    // has to be subtracted here as well.
    EXPECT_EQ(fnd::DelayedCalls::pendingCount() - fnd::DelayedCalls::pendingCount(reader.get())
            - fnd::DelayedCalls::pendingCount(workspace)
            - fnd::DelayedCalls::pendingCount(&workspace->saving())
            - fnd::DelayedCalls::pendingCount(root->detailController()->fSkUIView().get()),
        0);
}

TEST_F(RootBookOpeningTest, TheDelayIsHalfASecondPerDelaytimeUnitAndOneSecondWithout)
{
    struct Case
    {
        const char *why;
        QVariantMap extra;
        // The wait worked out by hand from the request: 4 units of 500 ms make 2000, and a request
        // without the key waits 1000, the same as 2 units would.
        int delayMs;
        QString md5; // another book than the case before
    };
    const Case kCases[] = {
        { "delaytime 4 waits 2 s", { { "delaytime", 4 } }, 2000, kMd5A },
        { "no delaytime waits 1 s", {}, 1000, kMd5B },
        { "delaytime 0 opens on the next pass", { { "delaytime", 0 } }, 0, kMd5A },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        QVariantMap info = c.extra;
        info.insert("bookmd5", c.md5);
        root->delayOpenBook(info);
        if (c.delayMs > 0) {
            // Stops one millisecond short, at 1999 or 999. The reader then still shows the book of
            // the case before, or nothing in the first case, so the inequality has a meaning only
            // because neighbouring cases name different books.
            fnd::Clock::advance(c.delayMs - 1);
            EXPECT_NE(readerBook(), c.md5);
        }
        // The last millisecond makes the call due. With delaytime 0 it is the sole step, because a
        // delayed call needs the clock to move before it runs.
        fnd::Clock::advance(1);
        EXPECT_EQ(readerBook(), c.md5);
    }
}

TEST_F(RootBookOpeningTest, PositionsAreStoredAndPagePercentClearsTheOffsetUnlessOneIsGiven)
{
    struct Case
    {
        const char *why;
        QVariantMap info;
        // What the settings must hold after the open. An invalid offset means the attribute must
        // be unset, which is not the same as an offset of 0.
        QVariant page, percent, offset;
    };
    const Case kCases[] = {
        { "pagepercent alone clears the old offset", { { "pagepercent", 0.25 } }, 3, 0.25, QVariant() },
        { "pageoff applies after pagepercent", { { "pagepercent", 0.5 }, { "pageoff", 40.0 } }, 3, 0.5,
            40.0 },
        { "page alone leaves percent and offset", { { "page", 7 } }, 7, 0.1, 12.0 },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // No book shown: the settings hold what the request writes over what the case set.
        if (const auto reader = root->detailController()->fBookViewController())
            reader->closeBook();
        auto settings = CvModelTool::sharedInstance()->getBookConfigFromMd5(kMd5A);
        ASSERT_TRUE(settings);
        // The row is shared by the cases, so its start values are written again each time: page 3,
        // percent 0.1, offset 12. Without this the last case would meet the 0.5 and 40 of the case
        // before, and its expected 0.1 and 12 would fail.
        settings->setValue(attr::kCurrpage, 3);
        settings->setValue(attr::kCurrpagepercent, 0.1);
        settings->setValue(attr::kCurrpageoff, 12.0);
        QVariantMap info = c.info;
        info.insert("bookmd5", kMd5A);
        root->openBook(info);
        EXPECT_EQ(settings->value(attr::kCurrpage).toInt(), c.page.toInt());
        EXPECT_DOUBLE_EQ(settings->value(attr::kCurrpagepercent).toDouble(), c.percent.toDouble());
        // Validity is compared before the number, because an invalid variant converts to 0.0 and a
        // cleared offset would then look like a stored offset of zero.
        EXPECT_EQ(settings->value(attr::kCurrpageoff).isValid(), c.offset.isValid());
        if (c.offset.isValid())
            EXPECT_DOUBLE_EQ(settings->value(attr::kCurrpageoff).toDouble(), c.offset.toDouble());
    }
}

// A book opened over the one shown (a note's link into another book): the page the first one was
// read at is in its settings on disk, where a restart reads it.
TEST_F(RootBookOpeningTest, OpeningAnotherBookStoresThePlaceOfTheBookShown)
{
    // The file gets the name that the record of A holds, so the reader can load a current book
    // from it, and a reading position needs one. B gets no file: for B it is enough that the
    // reader takes over its key.
    ASSERT_TRUE(vltest::PdfBuilder::writeFile(
        (fnd::StandardFolders::documentsFolder() + QLatin1Char('/') + kMd5A + QStringLiteral(".pdf"))
            .toStdString(),
        vltest::PdfBuilder::simpleDocument(10, 400, 600)));
    root->openBook({ { "bookmd5", kMd5A } });
    const auto reader = root->detailController()->fBookViewController();
    ASSERT_TRUE(reader && reader->currBook()) << "the first book opens";
    // Read to page 7 (the workspace here lays out no pages to scroll: the place is set as a scroll
    // sets it).
    reader->position().setCurrPage(7);
    // The page is set first and the change is announced second, so whatever follows the
    // announcement reads 7 and not the page before it.
    reader->position().readingPositionChanged();
    root->openBook({ { "bookmd5", kMd5B } });
    EXPECT_EQ(readerBook(), kMd5B);
    store::StoreError error;
    // A second coordinator over the same store file, with a context of its own, sees what was
    // really saved. The running context would also show a 7 that had not yet reached the disk, and
    // the test would pass without a save.
    const auto coordinator
        = store::StoreCoordinator::open(m_store->managedObjectModel(), m_store->storePath(), {}, &error);
    ASSERT_TRUE(coordinator) << error.message.toStdString();
    const auto onDisk = std::make_shared<store::Context>(coordinator, store::Context::MergePolicy::StoreWins)
                            ->fetchObjects(store::FetchRequest(QStringLiteral("BookConfig"),
                                store::Predicate::fromFormat(QStringLiteral("md5 = %@"), { kMd5A })));
    // Exactly one row: the save must update the settings of A and not add a second row with the
    // same key.
    ASSERT_EQ(onDisk.size(), 1);
    EXPECT_EQ(onDisk.first()->value(QStringLiteral("currpage")).toInt(), 7);
}

TEST_F(RootBookOpeningTest, ARequestWithANoteKeepsTheReservedNotebookForTheNextRequestWithout)
{
    // The reservation is put in by hand, in place of a sample import. The three opens that follow
    // depend on their order: the first must leave it alone, the second uses it up, and the third
    // names no notebook and so shows what the second one stored on the book.
    root->libraryScanner().pendingNotebooks().insert(kMd5A, QStringLiteral("reserved-topic"));
    root->openBook({ { "bookmd5", kMd5A }, { "topicid", "asked-topic" }, { "noteid", "n1" } });
    EXPECT_EQ(readerTopic(), "asked-topic") << "a note is named: no reservation taken";
    root->openBook({ { "bookmd5", kMd5A }, { "topicid", "asked-topic" } });
    EXPECT_EQ(readerTopic(), "reserved-topic") << "the reservation replaces the asked one";
    root->openBook({ { "bookmd5", kMd5A } });
    EXPECT_EQ(readerTopic(), "reserved-topic") << "kept on the book as its notebook";
    EXPECT_TRUE(root->libraryScanner().pendingNotebooks().isEmpty()) << "a reservation is used once";
    // The defaults hold the notebook that was really opened, not the "asked-topic" of the request,
    // so a later start that reads them returns to the same place.
    EXPECT_EQ(defaults().stringForKey(RootBookOpening::kLastTopicKey), "reserved-topic");
    EXPECT_EQ(defaults().stringForKey(RootBookOpening::kLastBookKey), kMd5A);
}

TEST_F(RootBookOpeningTest, TheCrashMarkNamesTheBookOnlyWhileItIsHandedOver)
{
    // The reader announces its history as it opens the book it was handed.
    QString markAtHandOver;
    auto &center = fnd::NotificationCenter::defaultCenter();
    const auto observer = center.addHandler(notif::kBrowseHistoryChanged, nullptr,
        [&](const fnd::Notification &) { markAtHandOver = root->getBookOpening(); });
    root->openBook({ { "bookmd5", kMd5A } });
    // The handler refers to a local variable and the centre is shared by the whole process, so it
    // has to be removed before this function returns.
    center.removeObserverById(observer);
    EXPECT_EQ(markAtHandOver, kMd5A);
    EXPECT_TRUE(root->getBookOpening().isEmpty());
    // The stored key must be gone and not just hold an empty string, as an empty string would
    // still be a valid value.
    EXPECT_FALSE(defaults().objectForKey(QStringLiteral("corvane_bookopening")).isValid());
}

TEST_F(RootBookOpeningTest, OnlyAnOpenFromTheLibraryFlipsToTheWorkspace)
{
    ui::View *study = root->ridovezuzeController()->view();
    ASSERT_TRUE(root->libraryPage().webView());
    // The page is made visible before both opens, so that finding it hidden afterwards can come
    // from nothing but the flip. The second open must leave it as it was set.
    root->libraryPage().webView()->setHidden(false);
    root->openBook({ { "bookmd5", kMd5A } });
    EXPECT_FALSE(study->isHidden());
    EXPECT_TRUE(root->shelfController()->view()->clipsToBounds());
    EXPECT_TRUE(root->libraryPage().webView()->isHidden()) << "the flip covers the home page";
    root->libraryPage().webView()->setHidden(false);
    root->openBook({ { "bookmd5", kMd5B } });
    EXPECT_FALSE(root->libraryPage().webView()->isHidden()) << "the workspace shows already: no second flip";
    EXPECT_EQ(readerBook(), kMd5B) << "the book changes in place";
}

TEST_F(RootBookOpeningTest, AnUnknownBookStillReachesTheWorkspaceWithoutLeavingSettingsBehind)
{
    const QString unknown = QStringLiteral("00000000000000000000000000000000");
    // The page number matters here: for a book with a record it would be written to the settings,
    // so this request is one that could create a row for a key without a book.
    root->openBook({ { "bookmd5", unknown }, { "topicid", "t9" }, { "page", 4 } });
    EXPECT_EQ(readerBook(), unknown);
    EXPECT_EQ(readerTopic(), "t9");
    EXPECT_FALSE(root->ridovezuzeController()->view()->isHidden());
    EXPECT_FALSE(config(unknown)) << "no orphan settings row for a book the library lacks";
    EXPECT_TRUE(root->getBookOpening().isEmpty());
}

} // namespace

namespace {

// Book opening on its own: stand-ins of the root hold whichever panes the case sets up, the
// library's page is built into the stand-in root's view, and a scanner holds the reservations.
class RootBookOpeningOnItsOwn : public rootstandin::LoneRootFixture
{
protected:
    // The page is built into the root's view, so the panes' root has to exist by then. The
    // last-book keys are cleared because the case without panes expects them empty, and a value
    // left by another test would break it.
    void SetUp() override
    {
        LoneRootFixture::SetUp();
        scanner = std::make_unique<RootLibraryScanner>(this, scannerHooks());
        book = std::dynamic_pointer_cast<CvBook>(
            insert(QStringLiteral("Book"), { { "md5", kMd5A }, { "file", kMd5A + ".pdf" } }));
        ASSERT_TRUE(book);
        library.page.build(*panes.root->view());
        ASSERT_TRUE(library.page.webView());
        defaults().removeObjectForKey(RootBookOpening::kLastBookKey);
        defaults().removeObjectForKey(RootBookOpening::kLastTopicKey);
    }
    // The panes and the scanner are dropped before the base class tears down. As plain members
    // they would last until the fixture object is destroyed, which comes after TearDown, and would
    // outlive what the base has taken away.
    void TearDown() override
    {
        panes.workspace.reset();
        panes.reader.reset();
        panes.shelf.reset();
        scanner.reset();
        LoneRootFixture::TearDown();
    }
    // The study panes a launch gives the root; the workspace shows or the library does.
    void setUpPanes(bool workspaceShows)
    {
        panes.workspace = std::make_shared<CvUIRidovezuzeController>();
        panes.workspace->view()->setHidden(!workspaceShows);
        panes.reader = std::make_shared<CvUIDetailViewController>();
        panes.shelf = std::make_shared<CvUIBookShelfViewController>();
    }
    QString readerBook() const
    {
        // Two things may be missing, the pane before the set-up and its reader before the first
        // open. Both give an empty string, so the checks need no case of their own for them.
        const auto reader = panes.reader ? panes.reader->fBookViewController() : nullptr;
        return reader ? reader->currentBookMd5() : QString();
    }
    QString readerTopic() const
    {
        const auto reader = panes.reader ? panes.reader->fBookViewController() : nullptr;
        return reader ? reader->currTopicId() : QString();
    }
    // The tests use the scanner for its table of reservations alone, so the hooks do nothing and
    // report a library on screen with an empty tag.
    static RootLibraryScanner::Hooks scannerHooks()
    {
        RootLibraryScanner::Hooks hooks;
        hooks.currentTag = [] { return QString(); };
        hooks.libraryShows = [] { return true; };
        hooks.showWait = [] {};
        hooks.stopWait = [] {};
        hooks.refreshHomePage = [] {};
        hooks.setBookOpening = [](const QString &) {};
        hooks.attachOpenBook = [] {};
        return hooks;
    }

    std::shared_ptr<CvBook> book;
    rootstandin::Panes panes;
    rootstandin::Library library;
    std::unique_ptr<RootLibraryScanner> scanner;
};

TEST_F(RootBookOpeningOnItsOwn, TheBookOpensInTheReaderPaneAndOnlyAnOpenFromTheLibraryFlips)
{
    struct Case
    {
        const char *why;
        bool panes; // the launch gave the root its study panes
        bool workspaceShows;
        bool opens; // the reader pane shows the book and it is remembered as the last one
        bool flips; // the workspace flips over the library's home page
    };
    const Case kCases[] = {
        { "before the launch set the panes up only the book's settings change", false, false, false, false },
        { "from the library the workspace flips over the home page", true, false, true, true },
        { "with the workspace on screen the book changes in place", true, true, true, false },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // The cases share one fixture. A reader left from the case before would still show A, and
        // the check would pass without a new open.
        panes.workspace.reset();
        panes.reader.reset();
        panes.shelf.reset();
        if (c.panes)
            setUpPanes(c.workspaceShows);
        library.page.webView()->setHidden(false);
        RootBookOpening opening(panes, library, *scanner);
        opening.openBook({ { "bookmd5", kMd5A }, { "topicid", "t1" }, { "page", 5 } });

        const auto settings = CvModelTool::sharedInstance()->getBookConfigFromMd5(kMd5A, false);
        ASSERT_TRUE(settings);
        // Page and notebook are checked without panes too: they go to the records whether or not
        // there is anything to show the book in.
        EXPECT_EQ(settings->value(attr::kCurrpage).toInt(), 5);
        EXPECT_EQ(book->string(attr::kCurrenttopicid), "t1");
        EXPECT_EQ(readerBook(), c.opens ? kMd5A : QString());
        EXPECT_EQ(readerTopic(), c.opens ? QStringLiteral("t1") : QString());
        EXPECT_EQ(defaults().stringForKey(RootBookOpening::kLastBookKey), c.opens ? kMd5A : QString());
        EXPECT_EQ(defaults().stringForKey(RootBookOpening::kLastTopicKey),
            c.opens ? QStringLiteral("t1") : QString());
        if (c.panes) {
            // With panes the workspace is visible at the end in both cases, so it can't tell a
            // flip from a change in place. The clipping of the shelf and the hidden home page do
            // that.
            EXPECT_FALSE(panes.workspace->view()->isHidden());
            EXPECT_EQ(panes.shelf->view()->clipsToBounds(), c.flips);
        }
        EXPECT_EQ(library.page.webView()->isHidden(), c.flips);
        EXPECT_TRUE(library.bookOpening.isEmpty()) << "no crash mark outlives the open";
        // Cleared for the next case. Otherwise the last case would find the A that the second one
        // stored and pass without writing anything itself.
        defaults().removeObjectForKey(RootBookOpening::kLastBookKey);
        defaults().removeObjectForKey(RootBookOpening::kLastTopicKey);
    }
}

TEST_F(RootBookOpeningOnItsOwn, AReservedNotebookOpensUnlessANoteIsNamedAndTheMarkNamesTheBookWhileHandedOver)
{
    setUpPanes(false);
    scanner->pendingNotebooks().insert(kMd5A, QStringLiteral("reserved-topic"));
    QString markAtHandOver;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The handler stays for both opens and the later one overwrites the value, so the mark of the
    // first open is compared before the second begins.
    const auto observer = center.addHandler(notif::kBrowseHistoryChanged, nullptr,
        [&](const fnd::Notification &) { markAtHandOver = library.bookOpening; });
    RootBookOpening opening(panes, library, *scanner);
    opening.openBook({ { "bookmd5", kMd5A }, { "topicid", "asked-topic" }, { "noteid", "n1" } });
    EXPECT_EQ(readerTopic(), "asked-topic") << "a note is named: no reservation taken";
    EXPECT_EQ(markAtHandOver, kMd5A);
    EXPECT_TRUE(library.bookOpening.isEmpty());
    opening.openBook({ { "bookmd5", kMd5A }, { "topicid", "asked-topic" } });
    center.removeObserverById(observer);
    EXPECT_EQ(readerTopic(), "reserved-topic") << "the reservation replaces the asked notebook";
    EXPECT_EQ(book->string(attr::kCurrenttopicid), "reserved-topic");
    EXPECT_TRUE(scanner->pendingNotebooks().isEmpty()) << "a reservation is used once";
}

TEST_F(RootBookOpeningOnItsOwn, ALaterDelayedOpenReplacesThePendingOne)
{
    setUpPanes(false);
    RootBookOpening opening(panes, library, *scanner);
    // The first request is due at 2000 ms and its replacement at 1000. As the replacement is the
    // earlier one, an open of B that had survived would show itself by putting B over A at 2000;
    // the clock runs on to 3000 at the end to rule that out.
    opening.delayOpenBook({ { "bookmd5", kMd5B }, { "delaytime", 4 } });
    opening.delayOpenBook({ { "bookmd5", kMd5A }, { "delaytime", 2 } });
    fnd::Clock::advance(999);
    EXPECT_TRUE(readerBook().isEmpty());
    // The flag is read on both sides of the due time: still set at 999 ms and cleared once the
    // open has run at 1000.
    EXPECT_TRUE(opening.hasPendingOpen());
    fnd::Clock::advance(1);
    EXPECT_EQ(readerBook(), kMd5A);
    EXPECT_FALSE(opening.hasPendingOpen());
    fnd::Clock::advance(2000);
    EXPECT_EQ(readerBook(), kMd5A) << "the replaced open never runs";
}

} // namespace
