// The library's backup and restore: with one highlight stored, File > Back Up Library… writes the
// whole library into the save panel's suggestion in the download folder, a file SQLite finds
// intact. The highlight is then undone; opening the backup (a second start of the program hands
// it over) asks first, and OK brings the note back and says so. After a kill the store holds it.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/ShotChecks.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using vltest::Journey;
using vltest::Screen;

namespace {

const QString kTitle = QStringLiteral("Garden Manual");

// SQLite's own answer to `sql` on `file` (the command-line shell, as a person would ask it).
QString sqliteShell(const QString &file, const QString &sql)
{
    QProcess run;
    run.start(QStringLiteral("sqlite3"), { file, sql });
    run.waitForFinished(30000);
    return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(Journey, TheLibraryIsBackedUpFromTheFileMenuAndRestoredFromTheBackup)
{
    Journey j("library-backup");
    const QString downloads = j.profile().home() + "/Downloads";
    ASSERT_TRUE(QDir().mkpath(downloads));
    const QString opened = vltest::startWithOneHighlight(j, { .title = kTitle });
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    ASSERT_EQ(vltest::storedNotesNow(j, 1), 1);

    // File > Back Up Library…, then Return takes the suggested name in the download folder.
    Screen s;
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &x) { return !x.menuItem("File").isEmpty(); }, Journey::kWaitMs, &s));
    j.click(s.menuItem("File").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return !x.menuItem(QStringLiteral("Back Up Library…")).isEmpty(); },
        Journey::kWaitMs, &s))
        << s.describe().toStdString();
    j.shot("file-menu");
    j.click(s.menuItem(QStringLiteral("Back Up Library…")).center());
    ASSERT_TRUE(j.waitForScreen(vltest::dialogShows, 60000, &s))
        << "the save panel opens: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("save-panel");
    j.key("Return");
    const QString backup = downloads + "/Vellorance_NoteBoards.vellorabackup";
    ASSERT_TRUE(
        j.waitForScreen([&](const Screen &x) { return QFile::exists(backup) && !vltest::dialogShows(x); },
            Journey::kWaitMs, &s))
        << "the backup is saved: " << s.describe().toStdString();
    EXPECT_EQ(sqliteShell(backup, "pragma integrity_check"), "ok");
    EXPECT_EQ(sqliteShell(backup, "select count(*) from e_BookNote"), "1") << "the note is in the backup";

    // The highlight is undone: the store has no note.
    j.key("ctrl+z");
    ASSERT_EQ(vltest::storedNotesNow(j, 0), 0) << "the undone highlight left the store";

    // Opening the backup asks first; OK restores the note and says so.
    QProcess second;
    second.setProcessEnvironment(j.profile().environment());
    second.setWorkingDirectory(j.profile().home());
    second.start(vltest::AppRun::binaryPath(), { backup });
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(
        j.waitForScreen([](const Screen &x) { return !x.labelsContaining("Restore the library").isEmpty(); },
            Journey::kWaitMs, &s))
        << "the restore question shows: " << s.describe().toStdString();
    j.shot("restore-question");
    EXPECT_EQ(vltest::storedNotesNow(j, 0), 0) << "nothing is restored before OK";
    j.click(s.label("OK").center());
    ASSERT_TRUE(j.waitForScreen(
        [](const Screen &x) { return !x.labelsContaining("was restored from the backup").isEmpty(); }, 60000,
        &s))
        << "the restore is told: " << s.describe().toStdString();
    ASSERT_TRUE(j.waitForQuiet());
    j.shot("restored");
    EXPECT_EQ(vltest::storedNotesNow(j, 1), 1) << "the note is back in the store";
    j.click(s.label("OK").center());

    // A kill: the restored note is on disk, and the store is intact.
    j.kill();
    EXPECT_EQ(vltest::storedNotes(j), 1);
    EXPECT_EQ(sqliteShell(j.profile().dataFolder() + "/Vellorances.sqlite", "pragma integrity_check"), "ok");
}
