// Files dispatched by their extension, in both ways they come (the file panel, and paths handed
// to the application or dropped on the shelf): what the library holds, what the workspace shows,
// which notifications carry which files, and what the user is told.
#include "model/ModelTestSupport.h"
#include "support/FakeCoachingCounters.h"

#include "base/BookIdentity.h"
#include "base/views/FileIntakeNotifications.h"
#include "exchange/BookImport.h"
#include "exchange/FileOpening.h"
#include "exchange/FileOpeningHost.h"
#include "model/CvBook.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/services/FakeOpenPanel.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

// The shell as the dispatch sees it: a library that imports for real and a workspace that only
// keeps its state.
class ShellState : public FileOpeningHost
{
public:
    bool hasWindow() const override { return window; }
    void setHasOpenFiles() override { hasOpenFiles = true; }
    QString importBook(const QString &path) override { return BookImport::importBook(path, {}, {}); }
    bool workspaceShows() const override { return workspaceShown; }
    void goRootInner() override { workspaceShown = false; }
    int displayMode() const override { return mode; }
    void setDisplayMode(int m) override { mode = m; }
    void populate() override { ++rebuilds; }
    // Keeps just the book's MD5, which the tests compare with the MD5 of the source file.
    void delayOpenBook(const QVariantMap &info) override { opened << info.value("bookmd5").toString(); }
    // Records the bare file name, so expectations do not depend on the temporary folder.
    void fileFailed(const QString &path) override { told << QFileInfo(path).fileName(); }
    void showWait() override { }
    void stopWait() override { }
    void changeCurrentTopic(const QString &, const QString &) override { }

    // These defaults describe a running application with its workspace on screen. The tests assign
    // a fresh ShellState to reset them, which works in mid-test because FileOpening reports to
    // this same object.
    bool window = true;
    bool hasOpenFiles = false;
    bool workspaceShown = true;
    int mode = 0;
    int rebuilds = 0;
    QStringList opened;
    QStringList told;
};

class FileOpeningTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // Imports really copy books into this folder, so it is emptied first. Otherwise
        // libraryFiles() would also list the books of earlier tests.
        QDir(fnd::StandardFolders::documentsFolder()).removeRecursively();
        outside = QString::fromStdString(vltest::makeTempDir("in"));
        // The current panel is a global pointer to a member of this fixture, so TearDown has to
        // clear it before the fixture goes away.
        services::OpenPanel::setCurrent(&panel);
        // With a manual clock a delay ends only when a test advances the time, so both "not yet"
        // and "now" can be checked without waiting.
        fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
        for (const QString &name : { notif::kOpenNotebook, notif::kOpenMindmap, notif::kRestoreDB })
            fnd::NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this, name](const fnd::Notification &n) {
                    // The file may come under either key; "url" wins when it is present.
                    const QVariant file = n.userInfo().contains("url") ? n.value("url") : n.value("fileName");
                    posted << name + ' '
                            + (file.canConvert<QUrl>() && file.toUrl().isLocalFile()
                                    ? file.toUrl().toLocalFile()
                                    : file.toString());
                });
    }
    void TearDown() override
    {
        // The observers capture this fixture, so they must be gone before it is destroyed.
        fnd::NotificationCenter::defaultCenter().removeObserver(this);
        services::OpenPanel::setCurrent(nullptr);
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // Writes 3000 equal letters followed by the file's name: seed 7 and "Plan.mmap" give 3000
    // times 'h' and then "Plan.mmap". Seed and name make the contents, and so the MD5, differ, and
    // the tail shows later which file a copy came from.
    QString file(const QString &name, int seed = 1)
    {
        const QString path = outside + '/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, char('a' + seed)) + name.toUtf8());
        return path;
    }
    // Dispatches `paths` the way `panelWay` says, letting every delay pass.
    void dispatch(FileOpening &opening, const QStringList &paths, bool panelWay)
    {
        // importBooks() only puts up the request; completeFiles() plays the user's choice. The
        // request must exist before it can be completed.
        if (panelWay) {
            opening.importBooks();
            // A failed ASSERT leaves only this helper, not the test that called it.
            ASSERT_EQ(panel.requests().last().fileTypes, FileOpening::kPanelTypes);
            panel.completeFiles(paths);
        } else {
            opening.delayOpenFiles(paths);
        }
        fnd::Clock::advance(FileOpening::kMindmapDelayMs);
    }
    // Sorted by name with capitals first, so "One.PDF" comes before "One.pdf" in the expected
    // lists.
    QStringList libraryFiles() const
    {
        return QDir(fnd::StandardFolders::documentsFolder()).entryList(QDir::Files, QDir::Name);
    }

    services::FakeOpenPanel panel;
    vltest::FakeCoachingCounters coaching;
    ShellState shell;
    QString outside;
    QStringList posted;
};

TEST_F(FileOpeningTest, OneBookOpensInTheDocumentModeSeveralOnlyRebuildTheLibrary)
{
    for (const bool panelWay : { true, false }) {
        SCOPED_TRACE(panelWay ? "the file panel" : "paths handed over");
        FileOpening opening(shell, this);
        shell = ShellState();
        // Name and seed differ between the rounds, so the second round imports a new book rather
        // than the first one again.
        const QString one = file(panelWay ? "One.PDF" : "One.pdf", panelWay ? 1 : 2);
        dispatch(opening, { one }, panelWay);
        EXPECT_EQ(shell.opened, QStringList { BookFileMD5(one) }) << "an upper-case extension is a PDF too";
        EXPECT_FALSE(shell.workspaceShown) << "back to the library first";
        EXPECT_EQ(shell.mode, 2) << "a notebook-only workspace shows the document";
        EXPECT_EQ(shell.rebuilds, 1);

        // In the second round these two files are written again with the same names and bytes, so
        // they are imported twice.
        shell = ShellState();
        dispatch(opening, { file("Two a.pdf", 3), file("Two b.epub", 4) }, panelWay);
        EXPECT_TRUE(shell.opened.isEmpty()) << "several files open nothing";
        EXPECT_EQ(shell.mode, 0);
        EXPECT_EQ(shell.rebuilds, 1);

        shell = ShellState();
        const QString pkg = file("Notes.vellorapkg");
        dispatch(opening, { file("Three.pdf", 5), pkg }, panelWay);
        EXPECT_TRUE(shell.opened.isEmpty()) << "a book and a package: the book is not opened";
        // The package is announced under its original path; nothing is posted for the PDF beside
        // it.
        EXPECT_EQ(posted, QStringList { "openNotebook " + pkg });
        // The list belongs to the fixture, so resetting the shell does not empty it for the next
        // round.
        posted.clear();
    }
    // Both rounds together: the books imported twice still appear once each, and the package is
    // not among them.
    EXPECT_EQ(libraryFiles(), (QStringList { "One.PDF", "One.pdf", "Three.pdf", "Two a.pdf", "Two b.epub" }));
    EXPECT_TRUE(shell.told.isEmpty());
}

TEST_F(FileOpeningTest, MapsAndBackupsGoOnFromACopyInTheTemporaryFolder)
{
    const QString temp = fnd::StandardFolders::temporaryFolder();
    FileOpening opening(shell, this);
    for (const bool panelWay : { true, false }) {
        SCOPED_TRACE(panelWay ? "the file panel" : "paths handed over");
        posted.clear();
        // QFile::copy does not overwrite, so without this the second round would keep the first
        // round's map here instead of the stale file.
        QFile::remove(temp + "/Plan.mmap");
        file("Stale", 9);
        QFile::copy(outside + "/Stale", temp + "/Plan.mmap"); // an older file of the map's name
        const QString map = file("Plan.mmap", 7);
        const QString backup = file("All.vellorabackup", 8);
        const QString notebook = file("Mine.vellorances", 6);
        // The text file has an extension that nothing handles: it must be neither posted nor
        // reported as failed.
        dispatch(opening, { map, backup, notebook, file("notes.txt") }, panelWay);
        QStringList expected { "RestoreDB " + temp + "/All.vellorabackup", "openNotebook " + notebook };
        // The panel asks for the map at once, a path handed over a second later.
        expected.insert(panelWay ? 0 : 2, "openMindmap " + temp + "/Plan.mmap");
        // In full, the panel gives map, backup, notebook; paths handed over give backup, notebook,
        // map.
        EXPECT_EQ(posted, expected);
        QFile copy(temp + "/Plan.mmap");
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll().endsWith("Plan.mmap")) << "the copy replaced the older file";
    }
    EXPECT_EQ(shell.rebuilds, 0) << "no book, no follow-up";
    EXPECT_TRUE(shell.told.isEmpty());
}

TEST_F(FileOpeningTest, AFileThatIsGoneIsToldAndGoesNoFurther)
{
    FileOpening opening(shell, this);
    for (const QString name : { "Gone.pdf", "Gone.mmap", "Gone.vellorabackup", "Gone.vellorapkg" })
        opening.delayOpenFiles({ outside + '/' + name });
    // Lets the map's delay run out too, so a late notification for the missing map would still be
    // caught below.
    fnd::Clock::advance(FileOpening::kMindmapDelayMs);
    EXPECT_EQ(shell.told, (QStringList { "Gone.pdf", "Gone.mmap", "Gone.vellorabackup", "Gone.vellorapkg" }));
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_TRUE(libraryFiles().isEmpty());
}

TEST_F(FileOpeningTest, FilesHandedOverAtLaunchWaitTwoSecondsAndStopTheReopening)
{
    // Stands for a launch that has not yet brought up its window.
    shell.window = false;
    FileOpening opening(shell, this);
    const QString book = file("Launch.pdf");
    opening.openFiles({ book });
    EXPECT_TRUE(shell.hasOpenFiles) << "the launch does not reopen the last book";
    fnd::Clock::advance(FileOpening::kLaunchDelayMs);
    EXPECT_TRUE(shell.opened.isEmpty()) << "no window yet: the files wait";
    shell.window = true;
    // The files are tried again after this wait, without a second call to openFiles().
    fnd::Clock::advance(FileOpening::kWindowWaitMs);
    EXPECT_EQ(shell.opened, QStringList { BookFileMD5(book) });

    // The reset also sets window back to true, so this call has to finish with no advance of the
    // clock.
    shell = ShellState();
    opening.openFiles({ file("Later.pdf", 2) });
    EXPECT_FALSE(shell.hasOpenFiles) << "a running application opens at once";
    EXPECT_EQ(shell.opened.size(), 1);
}

TEST_F(FileOpeningTest, FilesDroppedOnTheShelfAreDispatched)
{
    FileOpening opening(shell, this);
    const QString a = file("Drop a.pdf", 1), b = file("Drop b.pdf", 2);
    // The test never calls the FileOpening object: it only has to be alive when the notification
    // is posted, and the import is done when post() returns.
    fnd::NotificationCenter::defaultCenter().post(
        notif::kOpenMultipleFiles, nullptr, { { "files", QStringList { a, b } } });
    EXPECT_EQ(libraryFiles(), (QStringList { "Drop a.pdf", "Drop b.pdf" }));
    EXPECT_EQ(shell.rebuilds, 1);
}

} // namespace
