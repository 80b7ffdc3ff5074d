// Opening notebook packages: what the store holds after the import, which notebook the workspace
// switches to, what a package with books leaves in the documents folder (archives made with zip,
// and hostile ones made with Python's zipfile), and what the user is told.
#include "model/ModelTestSupport.h"
#include "support/OutsideTools.h"

#include "base/BookIdentity.h"
#include "exchange/FileOpeningHost.h"
#include "exchange/NotebookPackageOpening.h"
#include "model/CorvaneSchema.h"
#include "model/CvTopic.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/store/Context.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

// A host that records: the calls the tests check leave their mark in a public field, so a test
// compares fields after the opening. goRootInner and setDisplayMode also change what
// workspaceShows and displayMode answer from then on, so the opening code sees the effect of its
// own calls.
class PackageShell : public FileOpeningHost
{
public:
    bool hasWindow() const override { return true; }
    void setHasOpenFiles() override { }
    QString importBook(const QString &) override { return {}; }
    bool workspaceShows() const override { return workspaceShown; }
    void goRootInner() override { workspaceShown = false; }
    int displayMode() const override { return mode; }
    void setDisplayMode(int m) override { mode = m; }
    void populate() override { ++rebuilds; }
    void delayOpenBook(const QVariantMap &) override { }
    // Keeps the bare file name, so an expectation holds whatever temporary folder the path lies
    // in.
    void fileFailed(const QString &path) override { told << QFileInfo(path).fileName(); }
    void showWait() override { waiting = true; }
    void stopWait() override { waiting = false; }
    // Appends instead of overwriting, so both the number and the order of the switches can be
    // checked.
    void changeCurrentTopic(const QString &topicId, const QString &) override { switchedTo << topicId; }

    bool workspaceShown = true;
    // Starts away from 0, so the 0 that the first test expects can come only from a setDisplayMode
    // call.
    int mode = 2;
    int rebuilds = 0;
    bool waiting = false;
    QStringList told;
    QStringList switchedTo;
};

// A file that cannot be opened reads as empty, so two missing files would compare equal. The tests
// check the folder's listing before they compare contents.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed ASSERT returns from this helper alone, which is why it has to be void; the calling
    // test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

// Every path below `root`, relative, sorted.
QStringList tree(const QString &root)
{
    QStringList out;
    // Hidden and System bring in dot files and, on Unix, broken links and special files, so a
    // leftover of that kind shows up in the comparison too.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order. Sorting goes by character code: "Atlas 2.pdf" comes before
    // "Atlas.pdf" because the space (0x20) is smaller than the dot (0x2E), and expected lists must
    // be written that way.
    out.sort();
    return out;
}

class PackageOpeningTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        library = fnd::StandardFolders::documentsFolder();
        QDir(library).removeRecursively();
        // Asked a second time after the removal: the tests write into this folder without creating
        // it, so it has to exist again by now.
        library = fnd::StandardFolders::documentsFolder();
        work = QString::fromStdString(vltest::makeTempDir("pkg"));
        // Time stands still until a test calls Clock::advance, so the opener's pauses can be
        // crossed one by one without real waiting.
        fnd::Clock::setManual(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    }
    void TearDown() override
    {
        // The alert that the first test installs captures a local list of that test by reference;
        // left in place, it would refer to a dead object in later tests.
        CvModelTool::setReplaceAlert({});
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    // A package of notebook `topicId` with one note on the book `bookmd5`, written by the export;
    // the notebook then leaves the live store again.
    QString package(const QString &name, const QString &topicId, const QString &bookmd5)
    {
        auto topic = insert(entity::kTopic,
            { { attr::kTopicid, topicId }, { attr::kTitle, "Packed " + topicId },
                { attr::kLocalbookmd5, bookmd5 } });
        auto note = insert(entity::kBookNote,
            { { attr::kNoteid, topicId + "-N" }, { attr::kTopicid, topicId }, { attr::kBookmd5, bookmd5 },
                { attr::kNotetitle, "A packed note" } });
        EXPECT_TRUE(tool()->savedb());
        const QString path = work + '/' + name;
        // ASSERT cannot be used in a function that returns a value, so a failed export is reported
        // here and the path is returned all the same.
        EXPECT_TRUE(tool()->exportNotebook(topicId, path, false));
        // With both objects gone, whatever a test later finds under `topicId` must have come in
        // through the import.
        main()->deleteObject(note);
        main()->deleteObject(topic);
        // notesOf reads the store's file, so the deletion has to be on disk before a test goes on.
        EXPECT_TRUE(tool()->savedb());
        return path;
    }
    QStringList notesOf(const QString &topicId) const
    {
        // Asks the file through sqlite3 instead of the live context, so only saved notes show. The
        // query sets no order, which does no harm while a notebook has the single note that
        // `package` gives it.
        const vltest::ToolRun run = vltest::runOutsideTool("sqlite3",
            { m_services->storePath(),
                "select notetitle from e_BookNote where topicid = '" + topicId + "'" });
        EXPECT_TRUE(run.ok()) << qPrintable(run.err);
        return run.out.split('\n', Qt::SkipEmptyParts);
    }
    // Packs `files` (in `work`) with zip into `name`, in that order.
    QString zip(const QString &name, const QStringList &files)
    {
        // -j drops the folders, so the entries get bare names although the arguments are full
        // paths.
        QStringList args { "-q", "-j", work + '/' + name };
        for (const QString &f : files)
            args << work + '/' + f;
        const vltest::ToolRun run = vltest::runOutsideTool("zip", args);
        EXPECT_TRUE(run.ok()) << qPrintable(run.err);
        return work + '/' + name;
    }

    // What the library's parent folder holds outside the library.
    QStringList besideLibrary() const
    {
        const QString name = QFileInfo(library).fileName();
        QStringList out;
        // The slash in the prefix matters: for a library named "Documents", "Documents/a.pdf" is
        // skipped while a neighbour "Documents.bak" is still reported.
        for (const QString &path : tree(QFileInfo(library).absolutePath()))
            if (path != name && !path.startsWith(name + '/'))
                out << path;
        return out;
    }

    PackageShell shell;
    QString library;
    QString work;
};

TEST_F(PackageOpeningTest, ANotebookPackageInTheTemporaryFolderIsImportedWhereItLiesAndAsksTheSecondTime)
{
    const QString made = package("Trip.vellorances", "T-TRIP", QString(64, 'a'));
    const QString temp = fnd::StandardFolders::temporaryFolder() + "/Trip.vellorances";
    // QFile::rename does not overwrite, so a package left by an earlier run would make the next
    // step fail.
    QFile::remove(temp);
    ASSERT_TRUE(QFile::rename(made, temp));
    NotebookPackageOpening opening(shell);
    opening.openNotebook(temp);
    EXPECT_EQ(shell.mode, 0) << "a document-only workspace shows the notebook";
    EXPECT_FALSE(shell.workspaceShown) << "back to the library for the import";
    EXPECT_EQ(shell.switchedTo, QStringList { "T-TRIP" });
    EXPECT_EQ(notesOf("T-TRIP"), QStringList { "A packed note" });
    // The pattern also catches a copy under a changed name, such as "Trip 2.vellorances".
    EXPECT_EQ(QDir(fnd::StandardFolders::temporaryFolder()).entryList({ "Trip*" }),
        QStringList { "Trip.vellorances" })
        << "no copy beside itself";

    QStringList asked;
    // Opening the package again finds the notebook already in the store, so now the question
    // comes. The answer counts over `cancel` followed by `others`: ReplaceButton is 0, Merge 1,
    // CancelButton 2.
    CvModelTool::setReplaceAlert([&](const QString &, const QString &, const QString &cancel,
                                     const QStringList &others, std::function<void(int)> tapped) {
        asked << cancel << others;
        tapped(2); // CancelButton
    });
    opening.openNotebook(temp);
    EXPECT_EQ(asked, (QStringList { "ReplaceButton", "Merge", "CancelButton" }));
    EXPECT_EQ(shell.switchedTo.size(), 1) << "a cancelled import switches nothing";
    EXPECT_TRUE(shell.told.isEmpty());
}

TEST_F(PackageOpeningTest, APackageWithItsBookPutsTheBookInTheLibraryAndImportsTheNotebooksAfterAPause)
{
    writeAll(work + "/Field Guide.pdf", QByteArray("%PDF-1.4 the field guide ") + QByteArray(70000, 'g'));
    // Taken from the real file, so both notebooks refer to the very book that the archive carries.
    const QString book = BookFileMD5(work + "/Field Guide.pdf");
    package("Guide.vellorances", "T-ONE", book);
    package("Second.vellorances", "T-TWO", book);
    // The book lies between the notebooks, so the first notebook comes out of the archive before
    // its book does.
    const QString archive
        = zip("Guide.vellorapkg", { "Guide.vellorances", "Field Guide.pdf", "Second.vellorances" });
    writeAll(library + "/Field Guide.pdf.md5", QByteArray(64, '0')); // a stale sidecar of that name

    NotebookPackageOpening opening(shell);
    opening.openNotebook(archive);
    EXPECT_TRUE(shell.waiting) << "the wait display shows while the archive waits";
    // Two pauses of the same length follow each other. The first advance unpacks the archive,
    // closes the wait display and rebuilds the library; the second, further down, imports the
    // notebooks.
    fnd::Clock::advance(NotebookPackageOpening::kImportDelayMs);
    EXPECT_FALSE(shell.waiting);
    EXPECT_EQ(shell.rebuilds, 1);
    EXPECT_EQ(tree(library), (QStringList { "Field Guide.pdf", "Guide.vellorances", "Second.vellorances" }))
        << "the stale sidecar went with the new book";
    EXPECT_EQ(readAll(library + "/Field Guide.pdf"), readAll(work + "/Field Guide.pdf"));
    EXPECT_TRUE(shell.switchedTo.isEmpty()) << "the notebooks wait 0.2 s";
    fnd::Clock::advance(NotebookPackageOpening::kImportDelayMs);
    // Archive order and name order agree here, so this shows that both notebooks are opened in
    // turn, not which of the two orders decides.
    EXPECT_EQ(shell.switchedTo, (QStringList { "T-ONE", "T-TWO" }));
    EXPECT_EQ(notesOf("T-TWO"), QStringList { "A packed note" });
    EXPECT_TRUE(shell.told.isEmpty());
}

TEST_F(PackageOpeningTest, AnEntryNamedLikeADifferentBookKeepsThatBookAndTakesAFreeName)
{
    writeAll(library + "/Atlas.pdf", "%PDF the library's atlas");
    writeAll(work + "/Atlas.pdf", "%PDF another atlas");
    writeAll(work + "/Same.pdf", "%PDF same bytes");
    writeAll(library + "/Same.pdf", "%PDF same bytes");
    NotebookPackageOpening opening(shell);
    // Called directly, without the pause that openNotebook puts before an archive, so the outcome
    // can be checked with the clock standing still. Atlas.pdf differs from the library's and
    // becomes "Atlas 2.pdf"; Same.pdf has equal bytes and gets no second copy.
    opening.openNotebookPkgAtURL(zip("Atlas.vellorapkg", { "Atlas.pdf", "Same.pdf" }));
    EXPECT_EQ(tree(library), (QStringList { "Atlas 2.pdf", "Atlas.pdf", "Same.pdf" }));
    EXPECT_EQ(readAll(library + "/Atlas.pdf"), "%PDF the library's atlas");
    EXPECT_EQ(readAll(library + "/Atlas 2.pdf"), "%PDF another atlas");
    EXPECT_TRUE(shell.told.isEmpty());
}

TEST_F(PackageOpeningTest, HostileOrBrokenArchivesChangeNothingBeyondTheirSafeEntriesAndAreTold)
{
    struct Case
    {
        // Also the expected entry in `told`, since the shell records bare names.
        const char *file;
        // Empty where the archive cannot be read at all; "safe.pdf" where one entry is refused,
        // because the good entry beside it is still unpacked.
        QStringList left; // what the documents folder holds afterwards
        const char *why;
    };
    const Case kCases[] = {
        { "nozip.vellorapkg", {}, "a file that is no zip" },
        { "truncated.vellorapkg", {}, "an archive cut short" },
        { "climbing.vellorapkg", { "safe.pdf" }, "an entry climbing out with .." },
        { "absolute.vellorapkg", { "safe.pdf" }, "an entry with an absolute name" },
        { "link.vellorapkg", { "safe.pdf" }, "a link entry" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        // SetUp runs once for the whole table, so each case empties the library and takes a fresh
        // shell; otherwise files and `told` entries of the case before would count.
        QDir(library).removeRecursively();
        QDir().mkpath(library);
        shell = PackageShell();
        // Compared as before and after, so things that already lie in the parent folder do not
        // matter.
        const QStringList outsideBefore = besideLibrary();
        NotebookPackageOpening opening(shell);
        opening.openNotebook(QStringLiteral(VL_PACKAGES_DIR "/") + c.file);
        // Long enough for the unpacking and for the notebook step behind it.
        fnd::Clock::advance(2 * NotebookPackageOpening::kImportDelayMs);
        EXPECT_EQ(tree(library), c.left);
        EXPECT_EQ(besideLibrary(), outsideBefore) << "nothing beside the library";
        // An absolute name may point outside the folder that besideLibrary walks, so its target is
        // checked separately.
        EXPECT_FALSE(QFileInfo::exists("/tmp/abs.pdf"));
        EXPECT_EQ(shell.told, QStringList { c.file });
        EXPECT_FALSE(shell.waiting) << "the wait display closes";
        EXPECT_EQ(shell.rebuilds, 1);
    }
}

TEST_F(PackageOpeningTest, APackageTheStoreCannotReadIsTold)
{
    writeAll(work + "/Broken.vellorances", "not a store at all");
    NotebookPackageOpening opening(shell);
    // No advance is needed: a plain notebook package is opened during the call, and its failure
    // has been told when the call returns.
    opening.openNotebook(work + "/Broken.vellorances");
    EXPECT_EQ(shell.told, QStringList { "Broken.vellorances" });
    EXPECT_TRUE(shell.switchedTo.isEmpty());
}

} // namespace
