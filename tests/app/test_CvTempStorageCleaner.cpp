// The temporary storage clean-up on this process's temporary profile: what each walk removes and
// keeps (links, book files, other programs' files), the freed count and its message, the media
// kept while iCloud works, and walks over missing folders and unreadable entries.
#include "app/CvTempStorageCleaner.h"
#include "app/CvUIRootViewController.h"
#include "app/LocalizableTranslator.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "support/FakeAppServices.h"
#include "support/TestHome.h"
#include "sync/iCloudSyncManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Creates missing parent folders, so a case can name a nested path directly. It returns void
// because ASSERT_TRUE needs that; a failed open leaves this function only, and the calling test
// carries on. The file is closed on return, so its full size can be measured.
void writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(size, 'x'));
}

// Tests that need two places, such as a cache and a store, call this twice and rely on getting
// separate folders.
QString scratch()
{
    return QString::fromStdString(vltest::makeTempDir("clean"));
}

// QFileInfo::exists() follows a link and answers false when its target is gone, so links are asked
// for separately. A link left behind, even a dangling one, then counts as still there.
bool exists(const QString &path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// An engine whose two answers are plain fields; as built it is idle, with no sync running and no
// status.
struct FakeICloud : iCloudSyncManager
{
    bool syncing = false;
    QString status;
    bool isSyncing() const override { return syncing; }
    QString syncStatus() const override { return status; }
};

} // namespace

TEST(TempStorageClean, LibraryWalkRemovesPackageAndExportFilesAtAnyDepthInAnyCaseButNeverBooks)
{
    struct Case
    {
        const char *path;
        bool removed;
        const char *why;
    };
    const Case cases[] = {
        { "sub/deeper/notes.VELLORANCES", true, "extensions compare lower-cased, at any depth" },
        { "deck.apkg", true, "an export at the top" },
        { "outline.oo3/contents.xml", true, "a package folder goes with its contents" },
        { "report.Docx", true, "mixed case" },
        { "book.pdf", false, "a book file is never removed" },
        { "sub/story.epub", false, "nor an EPUB" },
        { ".apkg", false, "a hidden name has no extension" },
        { "Inbox/arrived.pdf", true, "whatever waits in the Inbox goes, books too" },
        { "Inbox/a/b/c.txt", true, "at any depth of the Inbox" },
    };
    const QString library = scratch();
    // All files are laid down together and cleaned in one pass, so each rule also has to hold with
    // the others' files beside it.
    for (const Case &c : cases)
        writeFile(library + "/" + c.path, 10);
    CvTempStorageCleaner::Places places;
    places.documentsFolder = library;
    // The empty Media carries no functions, and only the library folder is set: the walk has to
    // work without the other places and without the media step.
    CvTempStorageCleaner(places, {}).clean();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(exists(library + "/" + c.path), !c.removed) << c.path;
    }
    EXPECT_TRUE(QFileInfo(library + "/Inbox").isDir()) << "the Inbox itself stays";
    // Checked apart from the table, which looks only at contents.xml: the package folder itself
    // has to go, not just what is in it.
    EXPECT_FALSE(exists(library + "/outline.oo3"));
}

TEST(TempStorageClean, FreedBytesShowInWholeMebibytesRoundedTowardZero)
{
    struct Case
    {
        qint64 cacheBytes;
        qint64 storeShrink;
        QString shown;
        const char *why;
    };
    // Dividing by 1048576 drops the remainder: 3 * 1048576 - 1 is 3145727 bytes, which gives 2
    // where rounding to nearest would give 3. In the fourth row 524288 deleted and 524288 shrunk
    // make exactly 1048576, so 1; either half alone would show 0.
    const Case cases[] = {
        { 0, 0, "0", "nothing to delete reports 0" },
        { 1048575, 0, "0", "one byte short of a MiB is 0" },
        { 1048576, 0, "1", "a whole MiB is 1" },
        { 524288, 524288, "1", "files and the store's shrinking add up" },
        { 3 * 1048576 - 1, 0, "2", "rounded toward zero, not to nearest" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString cache = scratch(), data = scratch();
        if (c.cacheBytes)
            writeFile(cache + "/a/b/media.bin", c.cacheBytes);
        // Kept outside the cache folder, or the cache walk would delete the store and count its
        // whole size.
        const QString store = data + "/Vellorances.sqlite";
        writeFile(store, 2 * 1048576);
        CvTempStorageCleaner::Places places;
        places.cacheFolder = cache;
        places.storeFile = store;
        CvTempStorageCleaner::Media media;
        // Shrinks the store while clean() runs, as dropping media would. The cleaner has to
        // compare the store's size before and after this step to see the difference.
        media.clearUnused = [&] { QFile::resize(store, 2 * 1048576 - c.storeShrink); };
        const qint64 freed = CvTempStorageCleaner(places, media).clean();
        // The exact byte count is checked before the text, since an error smaller than a MiB could
        // vanish in the rounding.
        EXPECT_EQ(freed, c.cacheBytes + c.storeShrink);
        EXPECT_EQ(CvTempStorageCleaner::freedText(freed), c.shown);
    }
}

TEST(TempStorageClean, MediaStayWhileICloudSyncsOrReportsAStatus)
{
    struct Case
    {
        bool engine, syncing;
        const char *status;
        bool cleared;
        const char *why;
    };
    // Either sign is enough to keep the media: a running sync with no status, or a status with no
    // running sync. Only when both are absent, or there is no engine at all, may they go.
    const Case cases[] = {
        { true, false, "", true, "an idle engine lets unused media go" },
        { true, true, "", false, "a sync in progress may still need them" },
        { true, false, "Uploading 3 notes", false, "a status line means the engine is not done" },
        { false, false, "", true, "no engine: nothing syncs" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        FakeICloud icloud;
        icloud.syncing = c.syncing;
        icloud.status = c.status;
        const iCloudSyncManager *engine = c.engine ? &icloud : nullptr;
        int cleared = 0;
        CvTempStorageCleaner::Media media;
        media.busy = [engine] { return CvTempStorageCleaner::iCloudKeepsMedia(engine); };
        media.clearUnused = [&] { ++cleared; };
        // No places are given, so the media step is the only work and the counter shows whether it
        // ran.
        CvTempStorageCleaner({}, media).clean();
        EXPECT_EQ(cleared, c.cleared ? 1 : 0);
    }
}

TEST(TempStorageClean, LinksAreRemovedAsLinksAndTheirTargetsKept)
{
    const QString cache = scratch(), outside = scratch();
    writeFile(outside + "/precious.txt", 100);
    writeFile(outside + "/dir/inner.txt", 100);
    ASSERT_TRUE(QFile::link(outside + "/precious.txt", cache + "/file-link"));
    ASSERT_TRUE(QFile::link(outside + "/dir", cache + "/dir-link"));
    QDir().mkpath(cache + "/sub");
    // This link leads back to the whole outside folder from one level down. A walk that followed
    // it would reach both files that must survive.
    ASSERT_TRUE(QFile::link(outside, cache + "/sub/up-link"));
    CvTempStorageCleaner::removeContents(cache);
    // The wide filter matters: Hidden and System bring in dot files and, on Unix, broken links,
    // which a narrower listing would pass over and so call the folder empty.
    EXPECT_TRUE(QDir(cache).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << "the links themselves are gone";
    EXPECT_TRUE(QFileInfo::exists(outside + "/precious.txt")) << "a file a link points at stays";
    EXPECT_TRUE(QFileInfo::exists(outside + "/dir/inner.txt")) << "a folder a link points at is not walked";
}

TEST(TempStorageClean, MissingFoldersFinishWithNothingFreed)
{
    CvTempStorageCleaner::Places missing;
    missing.cacheFolder = "/nonexistent-vellorance-cache";
    // Unlike the other places this one is a function; here it yields a null path.
    missing.temporaryFolder = [] { return QString(); };
    missing.documentsFolder = "/nonexistent-vellorance-library";
    missing.storeFile = "/nonexistent-vellorance-library/Vellorances.sqlite";
    int cleared = 0;
    CvTempStorageCleaner::Media media;
    media.clearUnused = [&] { ++cleared; };
    EXPECT_EQ(CvTempStorageCleaner(missing, media).clean(), 0) << "missing folders are skipped";
    EXPECT_EQ(cleared, 1) << "and the media step still runs";
}

// Walks a cache with a folder its user may not read; answers what went wrong, empty when nothing.
QString unreadableWalk(const QString &cache)
{
    // Answers a bool where writeFile() asserts. This may run in a forked child, whose test
    // failures never reach the parent, and an ASSERT cannot be used in a function that returns a
    // value.
    const auto put = [](const QString &path, qint64 size) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray(size, 'x')) == size;
    };
    // The sizes differ on purpose: if the locked file were counted as well, the total would be
    // 5300 instead of 300.
    if (!put(cache + "/readable.bin", 300) || !put(cache + "/locked/hidden.bin", 5000))
        return QStringLiteral("the cache could not be written in %1").arg(cache);
    // With no permission bits the owner can neither list nor enter the folder, so the file inside
    // has to be written first.
    if (::chmod(QFile::encodeName(cache + "/locked").constData(), 0) != 0)
        return QStringLiteral("the folder could not be locked");
    // The permissions are given back right after the walk and before any check, because looking
    // for hidden.bin needs access to its folder, and so does deleting the tree later.
    const qint64 freed = CvTempStorageCleaner::removeContents(cache);
    ::chmod(QFile::encodeName(cache + "/locked").constData(), 0700);
    QStringList faults;
    // The faults are gathered rather than returned one at a time, so a single run tells everything
    // that went wrong. With none, the joined text is empty, which callers take as success.
    if (freed != 300)
        faults << QStringLiteral("freed %1 bytes, not the 300 that could be read and removed").arg(freed);
    if (exists(cache + "/readable.bin"))
        faults << QStringLiteral("the readable file stayed");
    if (!exists(cache + "/locked/hidden.bin"))
        faults << QStringLiteral("the unreadable folder was not left as it was");
    return faults.join(QStringLiteral("; "));
}

TEST(TempStorageClean, UnreadableEntriesAreLeftAndOnlyWhatWasReadCounts)
{
    if (::geteuid() != 0) {
        EXPECT_EQ(unreadableWalk(scratch()).toStdString(), "");
        return;
    }
    // Permissions do not stop the superuser: the walk runs as an ordinary user, in a child.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The group is changed first: once the user is switched, the process no longer has the
        // right to change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        // A writable array, since mkdtemp() puts the final name into it. The folder is made after
        // the switch so that the ordinary user owns it and may write there and change its
        // permissions.
        char folder[] = "/tmp/vl-clean-XXXXXX";
        if (!::mkdtemp(folder))
            ::_exit(4);
        const QString fault = unreadableWalk(QString::fromLocal8Bit(folder));
        QDir(QString::fromLocal8Bit(folder)).removeRecursively();
        // The exit status carries only a number, so the reason goes to stderr. The child leaves
        // with _exit(), which skips the exit handlers and buffered output it inherited from the
        // parent test process.
        if (!fault.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(fault));
        ::_exit(fault.isEmpty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit; a child ended by a signal has to fail
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the walk went wrong (the child's message is above), 3: no ordinary user to run as, "
           "4: no scratch folder";
}

TEST(TempStorageClean, TheRootCleansOnlyOurFoldersOfTheProfileAndRemakesThePrivateTemporaryFolder)
{
    vltest::FakeAppServices services;
    LocalizableTranslator strings;
    QCoreApplication::installTranslator(&strings);
    // The cache root that programs share, as opposed to `ours`, the folder that belongs to this
    // program. Cleaning the former would wipe other programs' data.
    const QString cacheHome = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString ours = fnd::StandardFolders::cacheFolder();
    const QString tmp = fnd::StandardFolders::temporaryFolder();
    const QString library = fnd::StandardFolders::documentsFolder();
    writeFile(cacheHome + "/another-program/state.bin", 64);
    // With the 10 bytes of scratch.bin and the 6 of the backup this makes 1048592 bytes, which the
    // message shows as 1.
    writeFile(ours + "/EPubCacheFiles/book.epub.2/chapter.xhtml", 1048576);
    writeFile(tmp + "/scratch.bin", 10);
    writeFile(library + "/novel.epub", 10);
    writeFile(library + "/backup.vellorabackup", 6);

    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 1200, 800));
    auto root = std::make_shared<CvUIRootViewController>();
    window->setRootViewController(root);
    root->clearTempStorage();
    // The alert's text on screen.
    QStringList shown;
    // Held in a named std::function because the lambda calls itself for each subview. Hidden
    // labels are left out, as their text is not on screen.
    std::function<void(const ui::View &)> collect = [&](const ui::View &view) {
        if (const auto *label = dynamic_cast<const ui::Label *>(&view); label && !label->isHidden())
            shown << label->text();
        for (const auto &child : view.subviews())
            collect(*child);
    };
    // The texts are gathered while the root is still in the window; detaching it comes after.
    collect(*window);
    window->setRootViewController(nullptr);
    QCoreApplication::removeTranslator(&strings);

    EXPECT_TRUE(exists(cacheHome + "/another-program/state.bin")) << "another program's cache is untouched";
    EXPECT_FALSE(exists(ours + "/EPubCacheFiles"));
    EXPECT_FALSE(exists(tmp + "/scratch.bin"));
    EXPECT_TRUE(exists(library + "/novel.epub"));
    EXPECT_FALSE(exists(library + "/backup.vellorabackup"));
    // contains() on a string list compares whole entries, so a label must carry exactly this
    // sentence.
    EXPECT_TRUE(shown.contains("1 MB of storage space was freed.")) << shown.join(" | ").toStdString();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(tmp).constData(), &st), 0) << "the temporary folder is made again";
    // The mask drops the file type bits that st_mode also holds, leaving the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "private to this user";
}
