// Importing book files into the library: the copies in the documents folder (checked with md5sum),
// the records as sqlite3 reads them from the store file, and the notebook each book ends in.
#include "model/ModelTestSupport.h"
#include "support/FakeCoachingCounters.h"
#include "support/OutsideTools.h"

#include "base/BookIdentity.h"
#include "exchange/BookImport.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "platform/foundation/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Fixture that starts each test with an emptied documents folder and a new outside folder to
// import from. A test writes a file with source, hands it to import, then compares the returned
// identity with what sqlite3 and md5sum, run as separate programs, find on disk.
class BookImportTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        library = fnd::StandardFolders::documentsFolder();
        // Files left by an earlier test would occupy names and change the listings, so the folder
        // goes first and its path is asked for again afterwards.
        QDir(library).removeRecursively();
        library = fnd::StandardFolders::documentsFolder();
        outside = QString::fromStdString(vltest::makeTempDir("outside"));
    }
    // A file of `size` bytes outside the library whose bytes depend on `seed`.
    QString source(const QString &name, int seed, qint64 size = 4000)
    {
        const QString path = outside + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(int(size), Qt::Uninitialized);
        // Seed 1 gives 7, 38, 69 and so on, seed 2 starts at 14. Because 251 is prime, seeds that
        // don't differ by a multiple of 251 differ in every byte, so their files are different
        // books.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 31 + seed * 7) % 251);
        f.write(bytes);
        return path;
    }
    QString import(const QString &path, const QString &topicId = {}, const QStringList &samples = {})
    {
        return BookImport::importBook(path, topicId, { {}, samples });
    }
    // Sees only what has reached the store file. Each output line is one entry, and empty lines
    // are dropped, so a row that prints as nothing is missing from the list.
    QStringList sql(const QString &query) const
    {
        const vltest::ToolRun run = vltest::runOutsideTool("sqlite3", { m_services->storePath(), query });
        EXPECT_TRUE(run.ok()) << qPrintable(run.err);
        return run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static QString md5sum(const QString &path)
    {
        const vltest::ToolRun run = vltest::runOutsideTool("md5sum", { path });
        EXPECT_TRUE(run.ok()) << qPrintable(run.err);
        return run.out.section(QLatin1Char(' '), 0, 0);
    }
    // Folders are listed too, so a folder that occupies a name shows up beside the copied files.
    QStringList libraryFiles() const
    {
        return QDir(library).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString library;
    QString outside;
    vltest::FakeCoachingCounters coaching;
};

TEST_F(BookImportTest, TheSameFileTwiceMakesOneCopyOneRecordOneIdentity)
{
    const QString path = source("Notes.pdf", 1, 200000);
    const QString first = import(path);
    ASSERT_EQ(first.size(), 64) << "a large book answers its long identity (md5real)";
    EXPECT_EQ(import(path), first);
    EXPECT_EQ(libraryFiles(), QStringList { "Notes.pdf" });
    EXPECT_EQ(md5sum(library + "/Notes.pdf"), md5sum(path));
    // There is no where clause, so a second record would add a second entry. In SQLite a null
    // operand makes the whole concatenation null, which prints as an empty line and is dropped;
    // the match therefore also shows that path and author are empty strings, not null.
    EXPECT_EQ(sql("select md5 || '|' || md5long || '|' || file || '|' || bookurl || '|' || path || '|' || "
                  "author from e_Book"),
        QStringList { first.left(32) + '|' + first + "|Notes.pdf|" + library + "/Notes.pdf||" });
    EXPECT_EQ(coaching.count(CoachingTask::AddFile), 1) << "the second import added no file";
}

TEST_F(BookImportTest, ADifferentBookOnATakenNameGoesUnderTheNextFreeName)
{
    ASSERT_FALSE(import(source("Notes.pdf", 1)).isNull());
    QDir(library).mkdir("Notes 2.pdf"); // a folder of that name counts as taken
    // Overwrites the same outside path with other bytes, so the name is equal but the content
    // isn't. With Notes.pdf and the folder Notes 2.pdf both taken, the number moves on to 3.
    const QString second = import(source("Notes.pdf", 2));
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(libraryFiles(), (QStringList { "Notes 2.pdf", "Notes 3.pdf", "Notes.pdf" }));
    EXPECT_EQ(sql("select file from e_Book where md5long = '" + second + "'"), QStringList { "Notes 3.pdf" });
    EXPECT_EQ(md5sum(library + "/Notes 3.pdf"), md5sum(outside + "/Notes.pdf"));
}

TEST_F(BookImportTest, TheBookEndsInTheGivenNotebookOrElseItsOwn)
{
    insert(entity::kTopic, { { attr::kTopicid, "T-GIVEN" }, { attr::kTitle, "Given" } });
    ASSERT_TRUE(tool()->savedb());
    const QString given = import(source("a.pdf", 1), "T-GIVEN");
    EXPECT_EQ(
        sql("select currenttopicid from e_Book where md5long = '" + given + "'"), QStringList { "T-GIVEN" });

    // The other seed makes this a new book; with the bytes of a.pdf it would count as already
    // imported.
    const QString unknown = import(source("b.pdf", 2), "T-NOWHERE");
    const QStringList current = sql("select currenttopicid from e_Book where md5long = '" + unknown + "'");
    ASSERT_EQ(current.size(), 1);
    EXPECT_NE(current.first(), "T-NOWHERE");
    // Only the first 32 characters are compared, because a long identity begins with the short
    // one. If no notebook row is found, value(0) gives an empty string and the check fails without
    // reading past the list.
    EXPECT_EQ(
        sql("select localbookmd5 from e_Topic where topicid = '" + current.first() + "'").value(0).left(32),
        unknown.left(32))
        << "an unknown notebook id leaves the book in its own notebook";
}

TEST_F(BookImportTest, SampleBooksAreNotCountedAsFilesTheUserAdded)
{
    const QString sample = source("Sample.pdf", 5);
    import(sample, {}, { BookFileMD5(sample) });
    // No count for the sample means little unless the counter works, so an ordinary book follows
    // and must raise it to one.
    EXPECT_EQ(coaching.count(CoachingTask::AddFile), 0);
    import(source("Mine.pdf", 6));
    EXPECT_EQ(coaching.count(CoachingTask::AddFile), 1);
}

TEST_F(BookImportTest, ABookImportedAgainLeavesTheDeletedListWhateverTheCaseOfItsHash)
{
    const QString path = source("Back.pdf", 3);
    const QString identity = BookFileMD5(path);
    // Two entries: the book's own hash in upper case, which must go, and an unrelated one, which
    // shows that the list is not simply cleared.
    tool()->getSetting()->setUistatus({ { "delbooks",
        QVariantList { QVariantMap { { "md5", identity.toUpper() }, { "file", "Back.pdf" } },
            QVariantMap { { "md5", "other" }, { "file", "Other.pdf" } } } } });
    ASSERT_TRUE(tool()->savedb());
    ASSERT_EQ(import(path), identity);
    const QVariantList deleted = tool()->getSetting()->uistatus().value("delbooks").toList();
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first().toMap().value("md5"), "other");
}

TEST_F(BookImportTest, ASourceInTheLibraryFolderIsTakenWhereItLies)
{
    // The file is placed in the library before the import. Treated like an outside file, it would
    // find its own name taken and leave a second, numbered copy.
    const QString inLibrary = library + "/Here.pdf";
    ASSERT_TRUE(QFile::copy(source("Here.pdf", 4), inLibrary));
    ASSERT_FALSE(import(inLibrary).isNull());
    EXPECT_EQ(libraryFiles(), QStringList { "Here.pdf" });
    EXPECT_EQ(sql("select file from e_Book"), QStringList { "Here.pdf" });
}

TEST_F(BookImportTest, AnUnreadableOrVanishedSourceMakesNoRecord)
{
    const QString unreadable = outside + "/Folder.pdf"; // a folder by a book's name reads as nothing
    ASSERT_TRUE(QDir().mkpath(unreadable));
    EXPECT_TRUE(import(unreadable).isNull());
    EXPECT_TRUE(import(outside + "/Vanished.pdf").isNull());
    EXPECT_TRUE(libraryFiles().isEmpty());
    // count(*) yields a row even for an empty table, so "0" can't be confused with the empty list
    // of a query that printed nothing.
    EXPECT_TRUE(sql("select count(*) from e_Book") == QStringList { "0" });
}

} // namespace
