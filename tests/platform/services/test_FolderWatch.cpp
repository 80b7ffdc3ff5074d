/*
 * Changes real files in temporary folders and checks what a FolderWatch reports about them. The
 * handlers append each reported Change to a list, and collect() turns the event loop and merges
 * that list until a test's condition holds. The order matters: a file made before the watch
 * belongs to its starting state, while one made after it must be reported. Reports arrive only
 * while the event loop runs, so a test may make several changes in a row and gather the outcome
 * afterwards.
 */
#include "platform/services/FolderWatch.h"

#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <gtest/gtest.h>

using services::FolderWatch;

namespace {

// Creates the file empty, or empties an existing one. A failed open ends only this helper: the
// failure is recorded and the calling test goes on.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Runs the event loop until the watch has reported `count` changes in all (merged), or a change
// reaches a form the test waits for. Bounded by ctest's timeout: inotify answers in milliseconds.
FolderWatch::Change collect(
    QList<FolderWatch::Change> &seen, const std::function<bool(const FolderWatch::Change &)> &done)
{
    FolderWatch::Change all;
    while (true) {
        // Merged afresh from the whole list on every pass; adding to the last result would count
        // earlier changes twice.
        all = {};
        for (const FolderWatch::Change &c : seen) {
            all.added += c.added;
            all.removed += c.removed;
            all.renamed += c.renamed;
        }
        if (done(all))
            return all;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

} // namespace

TEST(FolderWatch, ReportsAddedRemovedAndRenamedEntries)
{
    const QString folder = QString::fromStdString(vltest::makeTempDir("watch"));
    touch(folder + "/old.pdf");
    touch(folder + "/gone.pdf");
    FolderWatch watch(folder);
    ASSERT_TRUE(watch.isWatching());
    QList<FolderWatch::Change> seen;
    watch.setHandler([&](const FolderWatch::Change &c) { seen.append(c); });

    touch(folder + "/new.pdf");
    ASSERT_TRUE(QFile::remove(folder + "/gone.pdf"));
    ASSERT_TRUE(QFile::rename(folder + "/old.pdf", folder + "/renamed.pdf"));
    // Waits for all three kinds, since they may be spread over several reports and the first one
    // need not hold them all.
    const auto all = collect(seen, [](const FolderWatch::Change &c) {
        return !c.added.isEmpty() && !c.removed.isEmpty() && !c.renamed.isEmpty();
    });
    EXPECT_EQ(all.added, QStringList { "new.pdf" });
    EXPECT_EQ(all.removed, QStringList { "gone.pdf" });
    EXPECT_EQ(all.renamed, (QList<QPair<QString, QString>> { { "old.pdf", "renamed.pdf" } }))
        << "a rename is one entry under a new name, not a removal and an addition";
}

TEST(FolderWatch, FolderMadeAgainIsWatchedAgain)
{
    const QString parent = QString::fromStdString(vltest::makeTempDir("watch"));
    const QString folder = parent + "/books";
    ASSERT_TRUE(QDir().mkdir(folder));
    touch(folder + "/a.pdf");
    FolderWatch watch(folder);
    QList<FolderWatch::Change> seen;
    watch.setHandler([&](const FolderWatch::Change &c) { seen.append(c); });

    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The comparison is exact, so the removed folder itself must not be listed beside its entry.
    collect(seen, [](const FolderWatch::Change &c) { return c.removed == QStringList { "a.pdf" }; });
    EXPECT_FALSE(watch.isWatching());

    ASSERT_TRUE(QDir().mkdir(folder));
    // Looks at the watch and not at the changes: a file made before the new folder is watched
    // might go unreported.
    collect(seen, [&](const FolderWatch::Change &) { return watch.isWatching(); });
    seen.clear();
    touch(folder + "/b.pdf");
    const auto all = collect(seen, [](const FolderWatch::Change &c) { return !c.added.isEmpty(); });
    EXPECT_EQ(all.added, QStringList { "b.pdf" }) << "the new folder is watched, not the removed one";
}

TEST(FolderWatch, MissingFolderReportsNothingAndDoesNotFail)
{
    const QString parent = QString::fromStdString(vltest::makeTempDir("watch"));
    // Both watches report into this one list, so a stray report from either spoils the count at
    // the end.
    QList<FolderWatch::Change> seen;
    FolderWatch missingParent(parent + "/no/such/folder");
    missingParent.setHandler([&](const FolderWatch::Change &c) { seen.append(c); });
    FolderWatch missing(parent + "/absent");
    missing.setHandler([&](const FolderWatch::Change &c) { seen.append(c); });
    EXPECT_FALSE(missing.isWatching());
    EXPECT_FALSE(missingParent.isWatching());

    // A change beside the missing folder reaches the parent's watch and must not be reported; the
    // folder made after it (empty) and an entry in it then are, and nothing else.
    touch(parent + "/sibling.pdf");
    ASSERT_TRUE(QDir().mkdir(parent + "/absent"));
    collect(seen, [&](const FolderWatch::Change &) { return missing.isWatching(); });
    touch(parent + "/absent/x.pdf");
    const auto all = collect(seen, [](const FolderWatch::Change &c) { return !c.added.isEmpty(); });
    EXPECT_EQ(all.added, QStringList { "x.pdf" });
    // One report in all: neither the sibling, nor the making of the folder, nor the watch whose
    // parent is missing added another.
    EXPECT_EQ(seen.size(), 1);
}
