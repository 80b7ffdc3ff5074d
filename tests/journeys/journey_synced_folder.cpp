// Notebooks between two computers through a synced folder: two profiles (each its own home and XDG
// folders, cloud sync off) link one real folder from File > Accounts > Sign In to Dropbox, where
// the folder is chosen in the file dialog. A's highlight reaches the folder in A's idle pass; B's
// idle pass brings it in, and B's note line shows it. B's comment reaches A at A's next start. A
// killed (SIGKILL) right after an edit delivers the edit once it runs again.
#include "journeys/Journey.h"
#include "journeys/JourneyBooks.h"
#include "journeys/ReadingSteps.h"
#include "support/TestHome.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using vltest::Journey;
using vltest::Screen;

const QString kSharedTitle = QStringLiteral("Shared Manual");

bool folderDialogShows(const Screen &shown)
{
    for (const Screen::Window &w : shown.windows) {
        if (w.kind == QStringLiteral("dialog") && w.active)
            return true;
    }
    return false;
}

// The folder typed into the file dialog that just opened (shot `shot` when named). Empty once the
// dialog has closed; otherwise what went wrong.
QString chooseInFolderDialog(Journey &j, const QString &folder, const QString &shot)
{
    Screen s;
    if (!j.waitForScreen(folderDialogShows, Journey::kWaitMs, &s))
        return "the folder dialog does not open: " + s.describe();
    if (!shot.isEmpty())
        j.shot(shot);
    j.type(folder);
    j.key("Return");
    // The name field's completer may take the first Return.
    if (!j.waitForScreen([](const Screen &x) { return !folderDialogShows(x); }, 5000, &s)) {
        j.key("Return");
        if (!j.waitForScreen([](const Screen &x) { return !folderDialogShows(x); }, Journey::kWaitMs, &s))
            return "the folder dialog stays: " + s.describe();
    }
    return {};
}

// File > Accounts > Sign In to Dropbox, then the folder typed into the file dialog. Empty when the
// profile keeps the folder; otherwise what went wrong.
QString linkFolder(Journey &j, const QString &folder)
{
    Screen s;
    if (!j.waitForScreen([](const Screen &x) { return !x.menuItem("File").isEmpty(); }, Journey::kWaitMs, &s))
        return "no File menu: " + s.describe();
    j.click(s.menuItem("File").center());
    if (!j.waitForScreen(
            [](const Screen &x) { return !x.menuItem("Accounts").isEmpty(); }, Journey::kWaitMs, &s))
        return "no Accounts item: " + s.describe();
    j.click(s.menuItem("Accounts").center());
    if (!j.waitForScreen([](const Screen &x) { return !x.menuItem("Sign In to Dropbox").isEmpty(); },
            Journey::kWaitMs, &s))
        return "no Sign In to Dropbox: " + s.describe();
    j.shot("accounts-menu");
    j.click(s.menuItem("Sign In to Dropbox").center());
    if (const QString chosen = chooseInFolderDialog(j, folder, "folder-dialog"); !chosen.isEmpty())
        return chosen;
    QElapsedTimer clock;
    clock.start();
    const QString expected = QFileInfo(folder).canonicalFilePath();
    while (j.profile().readDefaults().value("corvane_syncedfolder").toString() != expected) {
        if (clock.elapsed() > Journey::kWaitMs)
            return "the folder is not kept: "
                + j.profile().readDefaults().value("corvane_syncedfolder").toString();
        QThread::msleep(200);
    }
    return {};
}

// Waits until the file at `path` exists and holds `part`.
bool waitForFile(const QString &path, const QByteArray &part = {}, int ms = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(part))
            return true;
        QThread::msleep(250);
    }
    return false;
}

// A comment on a new highlight of `line`: the passage turned yellow (the store then holds
// `notesAfter` notes), the note's comment opened from its menu, `text` typed and Done. Empty once the
// store holds `text` as a note's title; otherwise what went wrong.
QString commentNewHighlight(Journey &j, const QRect &line, int notesAfter, const QString &text)
{
    if (!vltest::highlightLine(j, line, notesAfter))
        return "the line did not turn yellow";
    const QVector<Screen::Label> menu = vltest::noteMenu(j);
    if (menu.isEmpty())
        return "no note menu: " + j.screen().describe();
    j.click(menu.at(vltest::kNoteMenuComment).rect.center());
    const QRect done = j.waitForLabel("Done");
    if (done.isEmpty() || !j.waitForQuiet())
        return "the comment did not open: " + j.screen().describe();
    j.type(text);
    j.click(done.center());
    if (!j.waitForRows("SELECT count(*) FROM e_BookNote WHERE notetitle = '" + text + "'",
            [](const QStringList &rows) { return rows == QStringList { "1" }; }))
        return "the comment is not stored";
    return {};
}

// Names of the files the folder holds that no computer should leave: our temporaries.
QStringList temporaries(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, { ".vl-*" }, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// File > Import from Dropbox, then "Link" on the account screen and the folder typed into the file
// dialog; then the account row, which opens the folder list. Empty once the list shows `row`.
QString linkFromImport(Journey &j, const QString &folder, const QString &row)
{
    Screen s;
    if (!j.waitForScreen([](const Screen &x) { return !x.menuItem("File").isEmpty(); }, Journey::kWaitMs, &s))
        return "no File menu: " + s.describe();
    j.click(s.menuItem("File").center());
    if (!j.waitForScreen([](const Screen &x) { return !x.menuItem("Import from Dropbox…").isEmpty(); },
            Journey::kWaitMs, &s))
        return "no Import from Dropbox: " + s.describe();
    j.click(s.menuItem("Import from Dropbox…").center());
    const QRect link = j.waitForLabel("Link");
    if (link.isEmpty())
        return "no Link row: " + j.screen().describe();
    j.shot("account-link");
    j.click(link.center());
    if (const QString chosen = chooseInFolderDialog(j, folder, {}); !chosen.isEmpty())
        return chosen;
    // The account row names the folder; it opens the list.
    const QString shown = QFileInfo(folder).canonicalFilePath();
    const QRect account = j.waitForLabel(shown);
    if (account.isEmpty())
        return "no account row: " + j.screen().describe();
    j.shot("account-linked");
    j.click(account.center());
    if (j.waitForLabel(row).isEmpty())
        return "the folder list does not show " + row + ": " + j.screen().describe();
    return {};
}

// The sync switch of the folder list's row `row`: 140 points left of the row's right edge, the
// list 500 points wide and centred in the window.
QPoint syncSwitchOf(Journey &j, const QString &row)
{
    const Screen s = j.screen();
    return QPoint(j.at(s.host.width() / 2.0 + 250 - 140 + 40, 0).x(), s.label(row).center().y());
}

} // namespace

TEST(Journey, ANotebookTravelsBetweenTwoComputersThroughASyncedFolder)
{
    const QString shared = QString::fromStdString(vltest::makeTempDir("Synced"));
    const vltest::JourneyBookSpec book { .title = kSharedTitle, .pages = 6, .cover = QColor(40, 150, 90) };

    // A: a highlight, then the folder linked; A's idle pass puts the notebook in the folder.
    Journey a("synced_folder_a");
    const QString highlighted = vltest::startWithOneHighlight(a, book);
    ASSERT_TRUE(highlighted.isEmpty()) << highlighted.toStdString();
    const QString linkedA = linkFolder(a, shared);
    ASSERT_TRUE(linkedA.isEmpty()) << linkedA.toStdString();
    const QStringList first = a.rows("SELECT noteid || ' ' || topicid FROM e_BookNote");
    ASSERT_EQ(first.size(), 1);
    const QString noteId = first[0].section(' ', 0, 0);
    const QString topicId = first[0].section(' ', 1, 1);
    const QString notebookFolder = shared + "/Vellorance/" + topicId;
    ASSERT_TRUE(waitForFile(notebookFolder + "/" + noteId + ".vellorance.opf"))
        << "A's pass writes the note's file";
    ASSERT_TRUE(waitForFile(notebookFolder + "/vellorance.syncstatus.opf", noteId.toUtf8()))
        << "and lists it in the notebook's status";
    a.key("ctrl+q");
    ASSERT_TRUE(a.waitForExit(30000));

    // B: the same book in its own library; the folder linked; B's idle pass brings the notebook.
    Journey b("synced_folder_b");
    ASSERT_TRUE(b.addBook(kSharedTitle + ".pdf", vltest::journeyBook(book)));
    ASSERT_TRUE(b.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(b.start()) << b.failure().toStdString();
    const QString linkedB = linkFolder(b, shared);
    ASSERT_TRUE(linkedB.isEmpty()) << linkedB.toStdString();
    ASSERT_TRUE(b.waitForRows(
        "SELECT count(*) FROM e_BookNote WHERE noteid = '" + noteId + "' AND topicid = '" + topicId + "'",
        [](const QStringList &rows) { return rows == QStringList { "1" }; }, 120000))
        << "B's idle pass takes the note";
    ASSERT_TRUE(vltest::openBookFromCover(b, kSharedTitle, book.cover))
        << b.screen().describe().toStdString();
    const QVector<QRect> lines = vltest::scrollToText(b, 3);
    ASSERT_GE(lines.size(), 3) << "the page's text shows";
    ASSERT_TRUE(b.waitForQuiet());
    QRect fromA; // the line A highlighted, yellow on B's page
    ASSERT_TRUE(b.waitForShot("b-highlight", [&](const QImage &shot) {
        for (const QRect &line : lines) {
            if (vltest::yellowPixels(shot, line) > line.width() * line.height() / 8) {
                fromA = line;
                return true;
            }
        }
        return false;
    })) << "A's highlight shows on B's page";
    // B comments a passage; B's idle pass writes it to the folder.
    QRect plain; // a line below A's that is not yellow
    for (const QRect &line : lines) {
        if (line.top() > fromA.bottom() && plain.isEmpty())
            plain = line;
    }
    ASSERT_FALSE(plain.isEmpty());
    const QString commented = commentNewHighlight(b, plain, 2, "Comment from B");
    ASSERT_TRUE(commented.isEmpty()) << commented.toStdString();
    const QStringList bNote = b.rows("SELECT noteid FROM e_BookNote WHERE notetitle = 'Comment from B'");
    ASSERT_EQ(bNote.size(), 1);
    ASSERT_TRUE(waitForFile(notebookFolder + "/" + bNote[0] + ".vellorance.opf", "Comment from B"))
        << "B's pass writes the comment to the folder";
    Screen s = b.screen();
    const auto noteLineShown = [](const Screen &x) { return x.shows("W+") && x.shows("W-"); };
    if (!noteLineShown(s))
        b.click(QPoint(s.host.right() - 10, s.host.center().y())); // the note line's switch
    ASSERT_TRUE(b.waitForScreen(noteLineShown, 20000, &s))
        << "the note line opens: " << s.describe().toStdString();
    ASSERT_TRUE(b.waitForQuiet());
    // A's passage is the first yellow line of the page (the comment may have moved the page).
    QRect passage;
    {
        const QImage shot = b.grab();
        const QRect page = vltest::readerArea(s).adjusted(0, 0, -vltest::noteLineColumn(s).width(), 0);
        for (const QRect &line : vltest::textLines(shot, page)) {
            if (passage.isEmpty() && vltest::yellowPixels(shot, line) > line.width() * line.height() / 8)
                passage = line;
        }
    }
    ASSERT_FALSE(passage.isEmpty()) << "A's passage shows";
    b.click(QPoint(passage.left() + 60, passage.center().y())); // a click on A's passage brings its card
    ASSERT_TRUE(b.waitForShot("b-note-line",
        [&](const QImage &shot) {
            for (const QRect &band : vltest::yellowCards(shot, vltest::noteLineColumn(b.screen()))) {
                if (qAbs(band.center().y() - passage.center().y()) <= 70)
                    return true;
            }
            return false;
        }))
        << "B's note line shows A's highlight at its passage: " << b.screen().describe().toStdString();
    ASSERT_TRUE(b.waitForScreen([](const Screen &x) { return !x.menus().isEmpty(); }, 10000, &s));
    b.key("Escape");
    ASSERT_TRUE(b.waitForScreen([](const Screen &x) { return x.menus().isEmpty(); }, 10000, &s));
    EXPECT_EQ(
        b.rows("SELECT t.topicid FROM e_Topic t WHERE t.historydate IS NULL AND t.localbookmd5 IS NOT NULL"),
        QStringList { topicId })
        << "A's notebook is the book's notebook on B";

    b.key("ctrl+q");
    ASSERT_TRUE(b.waitForExit(30000));

    // A again: its launch pass brings B's comment.
    ASSERT_TRUE(a.start()) << a.failure().toStdString();
    ASSERT_TRUE(a.waitForRows(
        "SELECT count(*) FROM e_BookNote WHERE notetitle = 'Comment from B' AND topicid = '" + topicId + "'",
        [](const QStringList &rows) { return rows == QStringList { "1" }; }, 120000))
        << "B's comment reaches A";

    // An edit on A, killed right after: the edit is stored, and the next start delivers it.
    ASSERT_TRUE(vltest::reopenBook(a, kSharedTitle)) << a.screen().describe().toStdString();
    const QString more = vltest::highlightNextPassages(a, 1);
    ASSERT_TRUE(more.isEmpty()) << more.toStdString();
    a.kill();
    const QStringList notes = a.rows("SELECT noteid FROM e_BookNote ORDER BY highlight_date DESC");
    ASSERT_EQ(notes.size(), 3) << "the highlight made before the kill is stored";
    ASSERT_TRUE(a.start()) << a.failure().toStdString();
    EXPECT_TRUE(waitForFile(notebookFolder + "/" + notes[0] + ".vellorance.opf"))
        << "the killed run's edit reaches the folder after the restart";
    EXPECT_TRUE(waitForFile(notebookFolder + "/vellorance.syncstatus.opf", notes[0].toUtf8()));
    a.shot("a-restarted");
    a.key("ctrl+q");
    EXPECT_TRUE(a.waitForExit(30000));
    EXPECT_TRUE(temporaries(shared).isEmpty()) << temporaries(shared).join(", ").toStdString();
}

// Books and notebook files through a chosen subfolder: A links the folder from File > Import from
// Dropbox and turns on the subfolder's switch (killed right after, the choice stays); its book comes
// into A's library. A exports its notebook into the subfolder from the workspace's export menu. B
// links the same folder, turns the subfolder on, and opens the notebook file from the folder list.
TEST(Journey, BooksAndNotebookFilesComeThroughAChosenSubfolder)
{
    const QString shared = QString::fromStdString(vltest::makeTempDir("SyncedBooks"));
    QDir(shared).mkpath("Course");
    const vltest::JourneyBookSpec book { .title = "Course Reader", .pages = 3, .cover = QColor(170, 60, 40) };
    {
        QFile file(shared + "/Course/Course Reader.pdf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(vltest::journeyBook(book));
    }

    Journey a("synced_books_a");
    ASSERT_TRUE(a.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(a.start()) << a.failure().toStdString();
    const QString listed = linkFromImport(a, shared, "Course");
    ASSERT_TRUE(listed.isEmpty()) << listed.toStdString();
    ASSERT_TRUE(a.waitForQuiet());
    a.shot("folder-list");
    a.click(syncSwitchOf(a, "Course"));
    ASSERT_TRUE(a.waitForQuiet());
    a.shot("switch-on");
    a.kill(); // right after the choice: it is kept
    ASSERT_TRUE(a.start()) << a.failure().toStdString();
    ASSERT_TRUE(a.waitForRows(
        "SELECT count(*) FROM e_Book WHERE file = 'Course Reader.pdf'",
        [](const QStringList &rows) { return rows == QStringList { "1" }; }, 120000))
        << "the subfolder's book comes into the library";
    EXPECT_TRUE(QFile::exists(a.profile().documentsFolder() + "/Course Reader.pdf"));
    ASSERT_TRUE(vltest::openBookFromCover(a, book.title, book.cover)) << a.screen().describe().toStdString();
    a.shot("a-library-book-opened");

    // The notebook alone, its export menu's Dropbox row, the subfolder, "Save to current folder".
    a.key("ctrl+6");
    Screen s;
    ASSERT_TRUE(a.waitForScreen(
        [](const Screen &x) { return x.shows("Both") && x.shows("Outline"); }, Journey::kWaitMs, &s))
        << s.describe().toStdString();
    ASSERT_TRUE(a.waitForQuiet());
    const QRect modes = s.label("Outline");
    a.click(QPoint(a.at(s.host.width() - 76, 0).x(), modes.center().y() - 35));
    const QRect dropboxRow = a.waitForLabel("Dropbox");
    ASSERT_FALSE(dropboxRow.isEmpty()) << a.screen().describe().toStdString();
    a.click(dropboxRow.center());
    const QRect course = a.waitForLabel("Course");
    ASSERT_FALSE(course.isEmpty()) << a.screen().describe().toStdString();
    ASSERT_TRUE(a.waitForQuiet());
    a.shot("export-folders");
    a.click(course.center());
    const QRect save = a.waitForLabel("Save Here"); // "Save to current folder"
    ASSERT_FALSE(save.isEmpty()) << a.screen().describe().toStdString();
    a.click(save.center());
    QString package;
    QElapsedTimer clock;
    clock.start();
    while (package.isEmpty() && clock.elapsed() < 60000) {
        const QStringList found = QDir(shared + "/Course").entryList({ "*.vellorances.opf" }, QDir::Files);
        if (!found.isEmpty())
            package = shared + "/Course/" + found.first();
        QThread::msleep(250);
    }
    ASSERT_FALSE(package.isEmpty()) << "the notebook is exported into the subfolder";
    const QStringList topics
        = a.rows("SELECT topicid FROM e_Topic WHERE localbookmd5 IS NOT NULL AND historydate IS NULL");
    ASSERT_EQ(topics.size(), 1);
    QProcess sqlite;
    sqlite.start("sqlite3", { package, "SELECT topicid FROM e_Topic" });
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), topics[0])
        << "the package holds A's notebook";
    a.key("ctrl+q");
    ASSERT_TRUE(a.waitForExit(30000));

    // B: the same folder; the subfolder on; the notebook file opens its notebook.
    Journey b("synced_books_b");
    ASSERT_TRUE(b.profile().seedDefaults(vltest::AppRun::promptsSeen()));
    ASSERT_TRUE(b.start()) << b.failure().toStdString();
    const QString onB = linkFromImport(b, shared, "Course");
    ASSERT_TRUE(onB.isEmpty()) << onB.toStdString();
    ASSERT_TRUE(b.waitForQuiet());
    b.click(syncSwitchOf(b, "Course"));
    ASSERT_TRUE(b.waitForRows(
        "SELECT count(*) FROM e_Topic WHERE topicid = '" + topics[0] + "'",
        [](const QStringList &rows) { return rows == QStringList { "1" }; }, 120000))
        << "the notebook file's notebook comes into B's store";
    ASSERT_TRUE(b.waitForRows(
        "SELECT count(*) FROM e_Book WHERE file = 'Course Reader.pdf'",
        [](const QStringList &rows) { return rows == QStringList { "1" }; }, 120000));
    b.click(b.screen().label("Course").center());
    const QString notebookRow = QFileInfo(package).fileName().chopped(4);
    const QRect row = b.waitForLabel(notebookRow);
    ASSERT_FALSE(row.isEmpty()) << b.screen().describe().toStdString();
    b.shot("b-folder-list");
    b.click(row.center());
    ASSERT_TRUE(b.waitForScreen([](const Screen &x) { return x.shows("Outline"); }, Journey::kWaitMs, &s))
        << "the notebook opens in the workspace: " << s.describe().toStdString();
    ASSERT_TRUE(b.waitForQuiet());
    b.shot("b-notebook-opened");
    b.key("ctrl+q");
    EXPECT_TRUE(b.waitForExit(30000));
}
