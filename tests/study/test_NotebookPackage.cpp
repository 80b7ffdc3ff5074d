// The package command of the reader pane: after the books question it writes the notebook's store
// alone or zipped with its books, and offers the file in the save panel. Packages are read back
// with outside tools (unzip, zipinfo, cmp, sqlite3, qpdf, epubcheck) as a user's own would read
// them; failures leave no files and tell the user.
#include "NotebookPackageFixture.h"

#include "model/CvTopic.h"
#include "study/NotebookPackageWriter.h"

namespace {

using namespace packagetest;
using vltest::runOutsideTool;

// Runs the package command for one notebook and examines the file that reaches the save panel.
// Button 0 of the books question asks for a zip with the books, button 1 for the store alone; the
// panel is then answered with a path, or with an empty one to cancel. The stamp is the manual
// clock's local time and part of each file name, so rounds that need a new name move the clock by
// a second. The hud list keeps the wait display's starts and stops in order.
const QString kStamp = QStringLiteral("(2026-12-16-13-30-00)");

// Gives the entry names in the order the archive holds them, so callers can check the order of
// packing too. A failed run is recorded but does not stop the test.
QStringList zipEntries(const QString &zip)
{
    const vltest::ToolRun run = runOutsideTool(QStringLiteral("zipinfo"), { QStringLiteral("-1"), zip });
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    return run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Runs one query in a process of its own and trims the closing line break, so a single value
// compares directly. Several rows come back one to a line.
QString sqlite(const QString &store, const QString &query)
{
    const vltest::ToolRun run = runOutsideTool(QStringLiteral("sqlite3"), { store, query });
    EXPECT_TRUE(run.ok()) << run.err.toStdString();
    return run.out.trimmed();
}

// Every file and folder below `folder`, relative.
QStringList tree(const QString &folder)
{
    QStringList out;
    const QDir dir(folder);
    // Hidden entries are listed too, so a forgotten dot file counts as something left behind.
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        out << info.fileName();
        // A link is listed but not entered, so a link to another folder does not pull that
        // folder's content in.
        if (info.isDir() && !info.isSymLink()) {
            for (const QString &inner : tree(info.filePath()))
                out << info.fileName() + QLatin1Char('/') + inner;
        }
    }
    // A folder's name is a prefix of the paths below it, so after sorting the folder stands before
    // its content.
    out.sort();
    return out;
}

class NotebookPackage : public PackageTest
{
protected:
    QString temporary() const { return fnd::StandardFolders::temporaryFolder(); }
    // The notebook must already be in the store. A failed save ends only this helper, not the test
    // that called it.
    void setTopicValue(const QString &key, const QVariant &value)
    {
        tool()->getTopicFromId(kTopic)->setValue(key, value);
        ASSERT_TRUE(tool()->savedb());
    }
};

TEST_F(NotebookPackage, NoOffersTheNotebookStoreAloneWithOnlyItsExtension)
{
    runPackageCommand(kTopic, 1);
    EXPECT_EQ(hud, QStringList({ "wait", "stop" })) << "the wait display stops before the panel";
    ASSERT_EQ(panel.requests().size(), 1);
    const services::SavePanel::Request &request = panel.requests().first();
    EXPECT_EQ(request.fileType, QStringLiteral("vellorances"));
    EXPECT_EQ(request.fileName, QStringLiteral("Biology") + kStamp);
    EXPECT_EQ(request.folder, services::SavePanel::startFolder());
    // The store is written straight under its final name: no gathering folder stands beside it.
    EXPECT_EQ(tree(temporary()), QStringList({ "Biology" + kStamp + ".vellorances" }));

    const QString store = offered();
    EXPECT_EQ(sqlite(store, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The query has no filter, so a second notebook in the exported store would add a line and
    // fail the comparison.
    EXPECT_EQ(sqlite(store, QStringLiteral("SELECT topicid FROM e_Topic")), kTopic);
    // The inner query sorts the notes first; group_concat alone promises no order.
    EXPECT_EQ(sqlite(store,
                  QStringLiteral("SELECT group_concat(noteid) FROM (SELECT noteid FROM e_BookNote "
                                 "ORDER BY noteid)")),
        QStringLiteral("N1,N2,N3"));

    panel.complete(QString());
    EXPECT_TRUE(QFileInfo::exists(store)) << "cancelling leaves the package where it was";
    // The last alert is still the books question, so cancelling raised no failure message.
    EXPECT_EQ(pane->exportAlert()->message(), QStringLiteral("BookAttachPrompt"));
}

// Unpacks the package with unzip and checks the store and both books apart from the code that
// wrote them.
TEST_F(NotebookPackage, YesZipsTheStoreWithEachDistinctKnownBookAtTheRoot)
{
    runPackageCommand(kTopic, 0);
    ASSERT_EQ(panel.requests().size(), 1);
    EXPECT_EQ(panel.requests().first().fileType, QStringLiteral("vellorapkg"));
    EXPECT_EQ(panel.requests().first().fileName, QStringLiteral("Biology") + kStamp);
    const QString package = offered();
    ASSERT_TRUE(QFileInfo::exists(package));

    const QString storeEntry = QStringLiteral("Biology") + kStamp + QStringLiteral(".vellorances");
    EXPECT_EQ(zipEntries(package), QStringList({ storeEntry, "chapter.epub", "cells.pdf" }))
        << "the extra books, then the main book; the unknown book and the second chapter.epub left out";
    const vltest::ToolRun list = runOutsideTool(QStringLiteral("unzip"), { QStringLiteral("-Z1"), package });
    ASSERT_TRUE(list.ok());
    EXPECT_FALSE(list.out.contains(QLatin1Char('/')))
        << "no entry holds a folder: " << list.out.toStdString();
    const vltest::ToolRun test = runOutsideTool(QStringLiteral("unzip"), { QStringLiteral("-t"), package });
    EXPECT_TRUE(test.ok()) << test.out.toStdString();

    // A fresh folder, so each file compared below came out of this package.
    const QString out = QString::fromStdString(vltest::makeTempDir("unpacked"));
    ASSERT_TRUE(
        runOutsideTool(QStringLiteral("unzip"), { QStringLiteral("-q"), package, QStringLiteral("-d"), out })
            .ok());
    // cmp succeeds only when both files are the same byte for byte, so the books are packed
    // unchanged.
    EXPECT_TRUE(runOutsideTool(QStringLiteral("cmp"), { out + "/cells.pdf", docs + "/cells.pdf" }).ok());
    EXPECT_TRUE(runOutsideTool(QStringLiteral("cmp"), { out + "/chapter.epub", docs + "/chapter.epub" }).ok())
        << "the first book of a name is the one packed";
    const QString store = out + QLatin1Char('/') + storeEntry;
    EXPECT_EQ(sqlite(store, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(sqlite(store, QStringLiteral("SELECT group_concat(topicid) FROM e_Topic")), kTopic);
    EXPECT_EQ(sqlite(store, QStringLiteral("SELECT count(*) FROM e_BookNote WHERE topicid = 'TOPIC'")),
        QStringLiteral("3"));
    // The same count without the filter shows that no other notebook's notes came along.
    EXPECT_EQ(sqlite(store, QStringLiteral("SELECT count(*) FROM e_BookNote")), QStringLiteral("3"));
    const vltest::ToolRun qpdf
        = runOutsideTool(QStringLiteral("qpdf"), { QStringLiteral("--check"), out + "/cells.pdf" });
    EXPECT_TRUE(qpdf.ok()) << qpdf.out.toStdString() << qpdf.err.toStdString();
    // epubcheck ships as a jar; its wrapper script needs binfmt support, java does not.
    const vltest::ToolRun epub = runOutsideTool(QStringLiteral("java"),
        { QStringLiteral("-jar"), QStringLiteral("/usr/share/java/epubcheck.jar"), out + "/chapter.epub" });
    EXPECT_TRUE(epub.ok()) << epub.out.toStdString() << epub.err.toStdString();
}

// The main book is packed once, whether or not the list names it. Named first in the list it takes
// that place, giving cells.pdf before chapter.epub; not named, it follows the extra books.
TEST_F(NotebookPackage, TheMainBookIsPackedWhateverTheExtraBooks)
{
    struct Case
    {
        const char *why;
        QString booklist;
        QStringList books; // the book entries after the store's
    };
    const Case cases[] = {
        { "an empty book list", QString(), { "cells.pdf" } },
        { "only an unknown book", kUnknown, { "cells.pdf" } },
        { "the main book listed again", kMain + "|" + kEpub, { "cells.pdf", "chapter.epub" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Cancels the panel that the round before left open.
        panel.complete(QString());
        setTopicValue(attr::kBooklist, c.booklist);
        runPackageCommand(kTopic, 0);
        QStringList entries = zipEntries(offered());
        ASSERT_FALSE(entries.isEmpty());
        // The store is the first entry in each package; taking it off leaves just the books to
        // compare.
        EXPECT_TRUE(entries.takeFirst().endsWith(QStringLiteral(".vellorances")));
        EXPECT_EQ(entries, c.books);
        fnd::Clock::advance(1000); // the next package has a name of its own
    }
}

// A book's file name comes from the store's data, so one with a folder part could lead out of the
// gathering folder. Such books are skipped while the rest of the package is still made.
TEST_F(NotebookPackage, BookFileNamesWithFoldersAreLeftOutAndNothingIsWrittenOutside)
{
    // Covers a climb to the parent, a subfolder, the bare parent and current folders, and
    // backslashes used as separators.
    const char *names[] = { "../x.pdf", "a/b.pdf", "..", "a\\..\\..\\y.pdf", "." };
    QStringList ids;
    int n = 0;
    for (const char *name : names) {
        // 31 letters and one digit make an id of 32 characters, from e…e0 to e…e4; a tenth name
        // would be the last that fits.
        const QString id = QString(31, QLatin1Char('e')) + QString::number(n++);
        // Each id points to a PDF that can be read, so only the name can be the reason for leaving
        // it out.
        book(id, QString::fromUtf8(name), docs + "/cells.pdf");
        ids << id;
    }
    setTopicValue(attr::kBooklist, ids.join(QLatin1Char('|')));
    const QStringList docsBefore = tree(docs);
    // The listings of the books' folder and of the temporary folder's parent are taken before the
    // run, so a file written outside shows as a difference.
    const QString parent = QFileInfo(temporary()).absolutePath();
    const QStringList parentBefore = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    runPackageCommand(kTopic, 0);
    const QString package = offered();
    EXPECT_EQ(zipEntries(package), QStringList({ "Biology" + kStamp + ".vellorances", "cells.pdf" }));
    EXPECT_EQ(tree(docs), docsBefore);
    EXPECT_EQ(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), parentBefore);
    QStringList inTemporary = tree(temporary());
    // Without the package itself, three entries remain: the gathering folder, the store and the
    // main book.
    inTemporary.removeOne(QFileInfo(package).fileName());
    ASSERT_EQ(inTemporary.size(), 3) << inTemporary.join(' ').toStdString();
    const QString folder = inTemporary.first();
    EXPECT_EQ(inTemporary,
        QStringList({ folder, folder + "/Biology" + kStamp + ".vellorances", folder + "/cells.pdf" }))
        << "the gathering folder holds the store and the main book only";
}

// The limit is 255 bytes for a name, and the store's journal has the longest one. The stamp takes
// 21 bytes and ".vellorances-journal" 20, which leaves 214 for the title. A title of 214 ASCII
// characters fits exactly; the CJK character takes 3 bytes in UTF-8, so 120 of them make 360 and
// must be cut.
TEST_F(NotebookPackage, LongTitlesAreCutToTheFileNameLimitAndKeepTheTimeStamp)
{
    struct Case
    {
        const char *why;
        QString title;
    };
    const Case cases[] = {
        { "300 ASCII characters", QString(300, QLatin1Char('t')) },
        { "120 CJK characters", QString(120, QChar(0x7B14)) },
        { "a title just fitting, its store's journal too", QString(214, QLatin1Char('u')) },
    };
    for (const Case &c : cases) {
        for (int button : { 0, 1 }) {
            SCOPED_TRACE(std::string(c.why) + (button ? " alone" : " with books"));
            panel.complete(QString());
            setTopicValue(attr::kTitle, c.title);
            // Set again for each round so that the stamp matches kStamp. The time is given as
            // local time and converted, so the test does not depend on the machine's time zone.
            fnd::Clock::setNow(QDateTime(QDate(2026, 12, 16), QTime(13, 30, 0), Qt::LocalTime).toUTC());
            const int before = int(panel.requests().size());
            runPackageCommand(kTopic, button);
            ASSERT_EQ(int(panel.requests().size()), before + 1)
                << pane->exportAlert()->message().toStdString();
            const services::SavePanel::Request &r = panel.requests().last();
            const QString file = r.fileName + QLatin1Char('.') + r.fileType;
            EXPECT_LE(file.toUtf8().size(), 255);
            // SQLite puts its rollback journal beside the store under the store's name with
            // "-journal" added, so that name has to fit as well.
            EXPECT_LE((r.fileName + QStringLiteral(".vellorances-journal")).toUtf8().size(), 255);
            EXPECT_TRUE(r.fileName.endsWith(kStamp)) << r.fileName.toStdString();
            // What precedes the stamp must be an unchanged beginning of the title; a character cut
            // in half would not match.
            EXPECT_TRUE(c.title.startsWith(r.fileName.left(r.fileName.size() - kStamp.size())));
            EXPECT_TRUE(QFileInfo::exists(offered())) << "written under that name";
            if (c.title.size() == 214)
                EXPECT_EQ(r.fileName, c.title + kStamp) << "nothing cut when it fits";
        }
    }
    // A name already within the limit comes back as it was.
    EXPECT_EQ(NotebookPackageWriter::fittedExportName(QStringLiteral("Short") + kStamp), "Short" + kStamp);
}

// Failures come from both ends: while the package is made, when the panel must not open, and while
// it is saved to the chosen place. Both end in the same alert, a stopped wait display and no
// leftovers.
TEST_F(NotebookPackage, FailuresTellTheUserAndLeaveNoFiles)
{
    enum class Arrange { Nothing, UnreadableBook, NoTemporaryFolder };
    struct Case
    {
        const char *why;
        Arrange arrange;
        int button;
        QString chosen; // the save panel's answer; empty: the panel must not open
    };
    // The case without a temporary folder stays last: it replaces the folder with a link and does
    // not put it back, so no later round could write a package.
    const Case cases[] = {
        { "a destination folder that does not exist", Arrange::Nothing, 0,
            docs + "/no/such/folder/p.vellorapkg" },
        { "a destination folder that does not exist, store alone", Arrange::Nothing, 1,
            docs + "/no/such/p.vellorances" },
        { "a book file that cannot be read", Arrange::UnreadableBook, 0, QString() },
        { "no temporary folder", Arrange::NoTemporaryFolder, 0, QString() },
    };
    // The book is known to the store, but nothing here creates its file, so packing fails when the
    // file is read.
    const QString gone = QString(32, QLatin1Char('f'));
    book(gone, QStringLiteral("gone.pdf"), docs + "/gone.pdf");
    ASSERT_TRUE(tool()->savedb());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        setTopicValue(attr::kBooklist, c.arrange == Arrange::UnreadableBook ? gone : QString());
        if (c.arrange == Arrange::NoTemporaryFolder) {
            // A link where the private folder belongs is refused: there is no temporary folder.
            const QString folder = temporary();
            // The folder has to go first, because a link cannot be made where something already
            // stands. The link's target exists, so the refusal is due to the link and not to a
            // missing folder.
            ASSERT_TRUE(QDir(folder).removeRecursively());
            ASSERT_TRUE(QFile::link(QDir::tempPath(), folder));
            ASSERT_EQ(temporary(), QString());
        }
        const int requestsBefore = int(panel.requests().size());
        hud.clear();
        runPackageCommand(kTopic, c.button);
        // An empty chosen path means the failure comes before the panel, so the count must not
        // grow; otherwise exactly one panel opens.
        EXPECT_EQ(int(panel.requests().size()) - requestsBefore, c.chosen.isEmpty() ? 0 : 1);
        if (!c.chosen.isEmpty())
            panel.complete(c.chosen);
        ASSERT_NE(pane->exportAlert(), nullptr);
        EXPECT_EQ(pane->exportAlert()->message(), QStringLiteral("NotebookPackageFailed"));
        EXPECT_TRUE(pane->exportAlert()->isVisible());
        pane->exportAlert()->dismissWithButtonIndex(0);
        EXPECT_EQ(hud, QStringList({ "wait", "stop" }));
        // In the excluded case temporary() is empty, and a QDir of an empty path means the current
        // folder, so tree would list the wrong place.
        if (c.arrange != Arrange::NoTemporaryFolder)
            EXPECT_EQ(tree(temporary()), QStringList()) << "nothing left in the temporary folder";
        EXPECT_FALSE(QFileInfo::exists(docs + "/no")) << "nothing made at the destination";
        fnd::Clock::advance(1000);
    }
}

// The id is checked before the user is asked anything: no books question, no wait display, no
// panel and no file.
TEST_F(NotebookPackage, ANotebookIdThatNamesNoNotebookWritesNothing)
{
    fnd::NotificationCenter::defaultCenter().post(
        notif::kAppShareTopic, nullptr, { { QStringLiteral("topic"), QStringLiteral("NOPE") } });
    // Gives delayed work the time to run, so the checks below do not pass merely because nothing
    // has happened yet.
    fnd::Clock::advance(1000);
    EXPECT_EQ(pane->exportAlert(), nullptr);
    EXPECT_EQ(hud, QStringList());
    EXPECT_TRUE(panel.requests().isEmpty());
    EXPECT_EQ(tree(fnd::StandardFolders::temporaryFolder()), QStringList());
    // Called directly, the writer reports the unknown notebook by an empty path.
    EXPECT_TRUE(NotebookPackageWriter::write(QStringLiteral("NOPE"), true).path.isEmpty());
}

} // namespace
