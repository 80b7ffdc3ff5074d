// The synced folder's screens in a window: the account screen (link, account and unlink rows, the
// folder forgotten elsewhere while its list shows) and the folder list (what it lists, its sync
// switches, what a selected file does over the library and over the workspace, deleting files,
// making folders, the export request).
#include "base/BookIdentity.h"
#include "base/Localized.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Switch.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"
#include "support/FakeSyncedFolderListHost.h"
#include "support/TestHome.h"
#include "sync/dropbox/BookFileTables.h"
#include "sync/dropbox/DropboxFolderListController.h"
#include "sync/dropbox/DropboxSettingsController.h"
#include "sync/dropbox/DropboxSyncEngine.h"
#include "sync/dropbox/SyncedFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using dropbox::DropboxSyncEngine;

namespace {
// 64 digits, the long form of a book id; addBook stores the first 32 of them as the short form.
const QString kBook = QString("0123456789abcdef").repeated(4);
} // namespace

// Runs the screens and the engine over a temporary linked folder with a fake host. The screens are
// given bare pointers to the engine and to m_host, so whatever can hold a screen has to go before
// the engine does.
class SyncedFolderScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString home = QString::fromStdString(vltest::makeTempDir("screens"));
        m_services = std::make_unique<AppStoreServices>(home + "/data");
        m_services->setErrorPresenter([](const AppStoreServices::PresentedError &) { return false; });
        AppStoreServices::setCurrent(m_services.get());
        m_defaults = std::make_unique<fnd::UserDefaults>(home + "/defaults.plist");
        m_linked = home + "/Synced";
        QDir().mkpath(m_linked);
        DropboxSyncEngine::Setup setup;
        setup.defaults = m_defaults.get();
        setup.libraryFolders = { home + "/Documents" };
        setup.documentsFolder = home + "/Documents";
        setup.temporaryFolder = home + "/tmp";
        QDir().mkpath(home + "/Documents");
        QDir().mkpath(home + "/tmp");
        setup.idleSeconds = [] { return 0.0; };
        m_engine = std::make_unique<DropboxSyncEngine>(setup);
        m_window = std::make_shared<ui::Window>(QRectF(0, 0, 1000, 768));
        for (const char *name : { "PopDropboxFolderList", "ChangeCurrentTopic", "PushDropboxFolderList" })
            fnd::NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(name), nullptr,
                [this, name](const fnd::Notification &) { m_posted << QString::fromLatin1(name); });
    }
    // The order matters. Observers go first, so that nothing reaches m_posted during teardown;
    // then the navigation stack, whose screens point to the engine; then the engine, while the
    // services are still current. m_defaults, which the engine was given as a bare pointer, is
    // freed with the fixture afterwards.
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        m_navigation.reset();
        m_window.reset();
        m_engine.reset();
        AppStoreServices::setCurrent(nullptr);
        m_services.reset();
    }
    // relative starts with a slash, because it is joined to the linked folder as it stands. Parent
    // folders are made as needed, so "/Full/Book.pdf" also makes Full.
    void put(const QString &relative, const QByteArray &bytes = "%PDF-1.4")
    {
        QDir().mkpath(QFileInfo(m_linked + relative).absolutePath());
        QFile file(m_linked + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The list of `path` shown in the window, at the bottom of a navigation stack, once its first
    // listing arrived (or as it shows at once, `listed` false).
    std::shared_ptr<DropboxFolderListController> show(const QString &path, bool listed = true)
    {
        // The begin and end calls make the list appear without a real presentation or an
        // animation. Each show() replaces m_navigation, so a test that still needs the earlier
        // list must keep the returned pointer. With listed false the event loop is not run here,
        // which leaves the first row as it is before the listing arrives.
        auto list = std::make_shared<DropboxFolderListController>(m_engine.get(), &m_host, path);
        m_navigation = std::make_shared<ui::NavigationController>(list);
        m_navigation->view()->setFrame(QRectF(0, 0, 500, 600));
        m_window->addSubview(m_navigation->sharedView());
        m_navigation->beginAppearanceTransition(true, false);
        m_navigation->endAppearanceTransition();
        if (listed)
            waitListed(*list);
        return list;
    }
    // The folder is read on a thread of its own; its rows come back through the event loop.
    static void waitListed(DropboxFolderListController &list)
    {
        // The wait ends after 10 s of real time, not of fnd::Clock. contents() tells of a first
        // listing and loadingFiles() of one still under way, so that rows from before a deletion
        // are not read as the new ones.
        const qint64 until = QDateTime::currentMSecsSinceEpoch() + 10000;
        while ((!list.contents() || list.loadingFiles()) && QDateTime::currentMSecsSinceEpoch() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(list.contents() && !list.loadingFiles()) << "the listing arrives";
    }
    static QStringList rows(DropboxFolderListController &list)
    {
        waitListed(list);
        return rowsNow(list);
    }
    static QStringList rowsNow(DropboxFolderListController &list)
    {
        QStringList out;
        ui::TableView *table = list.tableView();
        for (int row = 0; row < list.numberOfRowsInSection(table, 0); ++row)
            out << list.cellForRowAtIndexPath(table, { 0, row })->textLabel()->text();
        return out;
    }
    // The data source returns a shared pointer, and a reference alone would not keep the cell
    // alive. kept holds the latest one, so count on a reference, or a switch taken from it, just
    // until the next call.
    static DropboxFolderListCell &cell(DropboxFolderListController &list, int row)
    {
        static std::shared_ptr<ui::TableViewCell> kept;
        kept = list.cellForRowAtIndexPath(list.tableView(), { 0, row });
        return static_cast<DropboxFolderListCell &>(*kept);
    }
    void addBook(const QString &md5, const QString &currentTopic)
    {
        CvModelTool &tool = *CvModelTool::sharedInstance();
        auto book = tool.managedObjectContext()->insertNewObject(entity::kBook);
        book->setValue(attr::kMd5, md5.left(32));
        book->setValue(attr::kMd5long, md5);
        book->setValue(attr::kCurrenttopicid, currentTopic);
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    }
    void addNotebook(const QString &topicId, const QString &book, const QString &title)
    {
        CvModelTool &tool = *CvModelTool::sharedInstance();
        auto topic = store::recordCast<CvTopic>(tool.managedObjectContext()->insertNewObject(entity::kTopic));
        topic->setTopicid(topicId);
        topic->setTitle(title);
        topic->setLocalbookmd5(book);
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    }

    std::unique_ptr<AppStoreServices> m_services;
    std::unique_ptr<fnd::UserDefaults> m_defaults;
    std::unique_ptr<DropboxSyncEngine> m_engine;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::NavigationController> m_navigation;
    vltest::FakeSyncedFolderListHost m_host;
    QString m_linked;
    QStringList m_posted;
};

TEST_F(SyncedFolderScreens, TheListShowsFoldersBooksAndNotebookFilesOnly)
{
    ASSERT_TRUE(m_engine->link(m_linked)); // makes the engine's own folder, "Vellorance"
    QDir(m_linked).mkpath("Course");
    put("/Book.pdf");
    // The match on the extension ignores case, and a notebook file is shown without its last
    // extension while a PDF keeps its own. The rows are sorted by name, with folders and files
    // mixed.
    put("/Course.VELLORANCES.OPF");
    put("/notes.txt", "plain text");
    put("/.hidden.pdf");
    auto list = show("/", false);
    EXPECT_EQ(rowsNow(*list), QStringList { localized("Dropbox initializing...") })
        << "the folder is read apart from the screen, which says so meanwhile";
    EXPECT_EQ(rows(*list), QStringList({ "Book.pdf", "Course", "Course.VELLORANCES" }))
        << "never the engine's folder, a text file or a hidden one";
    EXPECT_EQ(list->preferredContentSize(), QSizeF(500, 600)) << "over the library";

    m_host.workspace = true;
    auto chooser = show("/");
    EXPECT_EQ(rows(*chooser), QStringList({ "Course", "Course.VELLORANCES" }))
        << "over the workspace: no books";
    EXPECT_EQ(chooser->preferredContentSize(), QSizeF(400, 400));
    EXPECT_TRUE(cell(*chooser, 0).syncSwitch()->isHidden()) << "no switches over the workspace";
}

// Sync is recorded by path for the folder that was switched on, not for those inside it. A folder
// inside takes its state from the one above: Part 1 shows on though /Course is the one path
// recorded, and its switch is disabled because it has no setting of its own to turn off.
TEST_F(SyncedFolderScreens, FoldersInsideASyncedFolderShowOnAndCannotBeTurnedOff)
{
    ASSERT_TRUE(m_engine->link(m_linked));
    QDir(m_linked).mkpath("Course/Part 1");
    QDir(m_linked).mkpath("Other");
    auto top = show("/");
    ASSERT_EQ(rows(*top), QStringList({ "Course", "Other" }));
    ui::Switch *course = cell(*top, 0).syncSwitch();
    course->setOn(true);
    course->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(m_engine->bookFiles().pathSyncing(), QStringList { "/Course" });
    EXPECT_TRUE(cell(*top, 0).syncSwitch()->isOn() && cell(*top, 0).syncSwitch()->isEnabled())
        << "the synced folder's own switch";
    EXPECT_FALSE(cell(*top, 1).syncSwitch()->isOn());
    auto inside = show("/Course");
    ASSERT_EQ(rows(*inside), QStringList { "Part 1" });
    EXPECT_TRUE(cell(*inside, 0).syncSwitch()->isOn());
    EXPECT_FALSE(cell(*inside, 0).syncSwitch()->isEnabled()) << "inside a synced folder";
}

// A selected book is found through the path recorded for it, and what follows depends on how many
// notebooks the host reports. One opens straight in the workspace; more bring up the chooser and
// leave the mode at -1.
TEST_F(SyncedFolderScreens, ABookOpensInTheWorkspaceOrThroughTheNotebookChooser)
{
    ASSERT_TRUE(m_engine->link(m_linked));
    put("/Book.pdf");
    addNotebook("T1", kBook, "Notes");
    addBook(kBook, "T1");
    // Recorded in lower case although the file is Book.pdf, so the lookup has to ignore case.
    m_engine->bookFiles().record("/book.pdf", kBook, 1);
    auto list = show("/");
    m_host.chooserCount = 1;
    list->didSelectRowAtIndexPath(list->tableView(), { 0, 0 });
    EXPECT_EQ(m_host.mode, 2) << "document only";
    EXPECT_EQ(m_host.chooserBook, kBook);
    EXPECT_TRUE(m_posted.contains("PopDropboxFolderList") && m_posted.contains("ChangeCurrentTopic"));

    struct Case
    {
        int notebooks;
        double rootHeight;
        double height;
    };
    // The chooser's height is capped at the root height less 20. Two notebooks need 394, under 768
    // - 20 = 748; five are held at 748; three in a root of 500 are held at 480.
    for (const Case &c : { Case { 2, 768, 394 }, Case { 5, 768, 748 }, Case { 3, 500, 480 } }) {
        // Assigning in place resets the recorded mode and keeps the address the list was given, so
        // one list can serve each case. The count and the height must be set after it.
        m_host = {};
        m_host.chooserCount = c.notebooks;
        m_host.height = c.rootHeight;
        list->didSelectRowAtIndexPath(list->tableView(), { 0, 0 });
        EXPECT_EQ(m_host.chooserHeight, c.height) << c.notebooks << " notebooks";
        EXPECT_EQ(m_host.mode, -1);
    }
}

// What a tap does over the library depends on what is known of the path. A recorded notebook
// without its book gives a message and changes nothing; a path with no record is put in
// tempPathSyncing to be fetched. Over the workspace even the recorded notebook file is fetched.
TEST_F(SyncedFolderScreens, ANotebookFileWhoseBookIsMissingSaysSoAndAnythingElseIsFetched)
{
    ASSERT_TRUE(m_engine->link(m_linked));
    put("/Plan.vellorances.opf");
    put("/Unknown.pdf");
    // The notebook names kBook but addBook is not called, and that is what makes its book missing.
    addNotebook("T-PLAN", kBook, "Plan");
    m_engine->bookFiles().record("/plan.vellorances.opf", "T-PLAN", 1);
    auto list = show("/");
    ASSERT_EQ(rows(*list), QStringList({ "Plan.vellorances", "Unknown.pdf" }));
    list->didSelectRowAtIndexPath(list->tableView(), { 0, 0 });
    ASSERT_TRUE(list->alert());
    EXPECT_EQ(list->alert()->title(), localized("BookDownloadTitle"));
    EXPECT_EQ(list->alert()->message(), localized("BookDownloadMsg").arg("Plan"));
    EXPECT_EQ(m_host.mode, -1) << "nothing changes";

    list->didSelectRowAtIndexPath(list->tableView(), { 0, 1 });
    EXPECT_EQ(m_engine->bookFiles().tempPathSyncing(), QStringList { "/Unknown.pdf" }) << "fetched";

    m_host.workspace = true;
    auto chooser = show("/");
    // Row 0 is Plan again, since the workspace list leaves out PDF files.
    chooser->didSelectRowAtIndexPath(chooser->tableView(), { 0, 0 });
    EXPECT_TRUE(m_engine->bookFiles().tempPathSyncing().contains("/Plan.vellorances.opf"))
        << "from the workspace every selection fetches";
}

// Deleting acts on the disk at once and then lists the folder again, so the file check needs no
// wait while the row check does. A new folder's name must be a single path part that is not empty,
// not the parent folder and not in use already.
TEST_F(SyncedFolderScreens, DeletingAndMakingFoldersCheckWhatTheyAreGiven)
{
    ASSERT_TRUE(m_engine->link(m_linked));
    put("/Full/Book.pdf");
    put("/Loose.pdf");
    auto list = show("/");
    ASSERT_EQ(rows(*list), QStringList({ "Full", "Loose.pdf" }));
    list->commitEditingStyle(list->tableView(), ui::TableViewDataSource::EditingStyle::Delete, { 0, 1 });
    EXPECT_FALSE(QFile::exists(m_linked + "/Loose.pdf"));
    EXPECT_EQ(rows(*list), QStringList { "Full" });
    list->commitEditingStyle(list->tableView(), ui::TableViewDataSource::EditingStyle::Delete, { 0, 0 });
    ASSERT_TRUE(list->alert()) << "a folder with files is not deleted";
    EXPECT_EQ(list->alert()->title(), "Error");
    EXPECT_TRUE(QFile::exists(m_linked + "/Full/Book.pdf"));
    EXPECT_EQ(rows(*list), QStringList { "Full" }) << "listed again";

    for (const QString &bad : { QString("a/b"), QString(""), QString(".."), QString("Full") }) {
        list->createAt(bad);
        ASSERT_TRUE(list->alert());
        EXPECT_EQ(list->alert()->title(), "Unable to be create folder") << bad.toStdString();
    }
    EXPECT_EQ(QDir(m_linked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList({ "Full", "Vellorance" }))
        << "nothing made";
    list->createAt("Course");
    EXPECT_TRUE(QFileInfo(m_linked + "/Course").isDir());
    EXPECT_EQ(m_navigation->topViewController()->title(), "Course") << "its list is pushed";
    // The push slides in; its lists live until the slide ends, and are let go before the engine.
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 700;
    while (QDateTime::currentMSecsSinceEpoch() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The screen does not export by itself: it posts DropboxExport with the host's notebook id and the
// path of the folder on show, and leaves the work to whoever listens.
TEST_F(SyncedFolderScreens, SaveToCurrentFolderAsksForTheExportOfTheReadersNotebook)
{
    ASSERT_TRUE(m_engine->link(m_linked));
    QDir(m_linked).mkpath("Course");
    m_host.workspace = true;
    m_host.topicId = "T1";
    auto list = show("/Course");
    QVariantMap request;
    // The callback writes to a local, so nothing may post DropboxExport once the test body has
    // ended. Registered under this, it is removed with the fixture's own observers at the start of
    // TearDown.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, "DropboxExport", nullptr, [&request](const fnd::Notification &n) { request = n.userInfo(); });
    ASSERT_EQ(list->navigationItem()->rightBarButtonItems().size(), 1);
    EXPECT_EQ(list->navigationItem()->rightBarButtonItems().at(0)->title(), "Save to current folder");
    EXPECT_FALSE(m_navigation->isToolbarHidden()) << "Create Folder in the tool bar";
    list->didPressExport();
    EXPECT_EQ(request, (QVariantMap { { "topicid", "T1" }, { "storePath", "/Course" } }));
}

// The screen takes its rows from the engine's state each time it is asked, so one instance goes
// from Link to the account and Unlink rows and back to Link without being made again.
TEST_F(SyncedFolderScreens, TheAccountScreenLinksShowsAndUnlinksTheFolder)
{
    auto settings = std::make_shared<DropboxSettingsController>(m_engine.get(), &m_host);
    m_navigation = std::make_shared<ui::NavigationController>(settings);
    m_window->addSubview(m_navigation->sharedView());
    m_navigation->beginAppearanceTransition(true, false);
    m_navigation->endAppearanceTransition();
    ui::TableView *table = settings->tableView();
    EXPECT_EQ(settings->preferredContentSize(), QSizeF(500, 600));
    ASSERT_EQ(settings->numberOfSectionsInTableView(table), 1);
    ASSERT_EQ(settings->numberOfRowsInSection(table, 0), 1);
    EXPECT_EQ(settings->cellForRowAtIndexPath(table, { 0, 0 })->textLabel()->text(), "Link");

    ASSERT_TRUE(m_engine->link(m_linked));
    ASSERT_EQ(settings->numberOfSectionsInTableView(table), 2);
    EXPECT_EQ(settings->numberOfRowsInSection(table, 0), 2);
    EXPECT_EQ(settings->numberOfRowsInSection(table, 1), 0);
    const auto account = settings->cellForRowAtIndexPath(table, { 0, 0 });
    EXPECT_EQ(account->textLabel()->text(), m_engine->folder()->userName());
    EXPECT_EQ(account->accessoryType(), ui::TableViewCell::AccessoryType::DisclosureIndicator);
    EXPECT_EQ(settings->cellForRowAtIndexPath(table, { 0, 1 })->textLabel()->text(), "Unlink");

    // The account row asks for the folder list; forgetting the folder elsewhere pops back to here.
    settings->didSelectRowAtIndexPath(table, { 0, 0 });
    EXPECT_TRUE(m_posted.contains("PushDropboxFolderList"));
    // The screen just posts its request and the fixture does no more than note it, so the test
    // pushes the list itself to have something for the sign-out to pop.
    m_navigation->pushViewController(
        std::make_shared<DropboxFolderListController>(m_engine.get(), &m_host, "/"), false);
    EXPECT_EQ(settings->currentAccount(), m_engine->folder()->userId());
    m_engine->logout(); // File > Accounts > Sign Out
    EXPECT_EQ(m_navigation->topViewController(), settings.get());
    ASSERT_TRUE(settings->alert());
    EXPECT_EQ(settings->alert()->title(), "Your account was unlinked!");
    EXPECT_EQ(settings->numberOfRowsInSection(table, 0), 1) << "Link again";

    m_host.workspace = true;
    // Called directly, because the size is chosen when the screen is about to appear and the
    // workspace flag changed after it was shown.
    settings->viewWillAppear(false);
    EXPECT_EQ(settings->preferredContentSize(), QSizeF(400, 400)) << "over the workspace";
}
