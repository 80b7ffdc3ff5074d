// Books from the synced folder: which files land in the documents folder, under which name, what
// is recorded for each, and what is left alone (books the library has or the user deleted here,
// files a client is still bringing in, packages that are no store, names that are no file name).
#include "base/CloudFileName.h"
#include "support/LaggingFolderCopier.h"
#include "sync/dropbox/BookFiles.h"

using dropbox::BookFileTables;
using vltest::bookBytes;
using vltest::BookFiles;

// Puts files into the synced folder, runs a pass and compares the documents folder with what
// BookFileTables recorded. The two are checked apart because a book can be recorded without being
// copied. Records are looked up by the lower-cased path inside the synced folder and hold an
// identity: a hash of the content for a book, the notebook id for a package. Where a file has to
// settle first, the tests move the fake clock between passes, since one pass only notes the file
// and a later one copies it.
TEST_F(BookFiles, EachBookIsCopiedUnderAFreeNameOrOnlyRecorded)
{
    struct Case
    {
        const char *what;
        std::function<void(BookFiles &, const QString &identity)> before;
        QStringList documentsAfter;
    };
    const QByteArray bytes = bookBytes("Book");
    QBuffer buffer;
    buffer.setData(bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // The identity comes from the bytes alone, so a case can enter the book in the library or
    // delete it before the file is in the folder.
    const QString identity = BookFileMD5FromHandle(buffer);
    const std::vector<Case> cases {
        { "a new book lands under its name", [](BookFiles &, const QString &) {}, { "Book.pdf" } },
        { "a book the library has is only recorded",
            [](BookFiles &t, const QString &id) { t.addLibraryBook(id); }, {} },
        { "a book deleted here is only recorded",
            [](BookFiles &t, const QString &id) { t.deleteHere(id, "Book.pdf"); }, {} },
        { "a book removed from this computer (its escaped name filtered) is only recorded",
            [](BookFiles &t, const QString &) {
                // The filtered list is written straight into the defaults, archived and with the
                // name in its escaped form, so this case matches by name and does not use the
                // identity.
                t.m_side->defaults->setObject(
                    fnd::ArchiveCodec::encode(QVariantList { iCloudFileName("Book.pdf") }),
                    BookFileTables::kFilteredKey);
            },
            {} },
        { "Book.pdf beside Book.pdf and Book 2.pdf lands as Book 3.pdf",
            [](BookFiles &t, const QString &) {
                // Both names are taken by other content, so numbering goes on to 3. The expected
                // list puts "Book 2.pdf" before "Book.pdf" because a space sorts before a dot.
                t.putDocument("Book.pdf", "other");
                t.putDocument("Book 2.pdf", "another");
            },
            { "Book 2.pdf", "Book 3.pdf", "Book.pdf" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The test framework sets the fixture up once per test, so it is renewed by hand here;
        // otherwise documents and records of one case would decide the next.
        TearDown();
        SetUp();
        c.before(*this, identity);
        const QString file = put("/Course/Book.pdf", bytes);
        pass();
        EXPECT_EQ(documents(), c.documentsAfter);
        EXPECT_EQ(m_tables->hashOf("/course/book.pdf"), identity) << "recorded in every case";
        EXPECT_EQ(m_tables->dateOf("/course/book.pdf"), QFileInfo(file).lastModified().toMSecsSinceEpoch());
        // In the last case Book.pdf is the other document that was there before, so the copied
        // bytes have to be looked for in Book 3.pdf.
        const QString landed = c.documentsAfter.contains("Book 3.pdf") ? "Book 3.pdf" : "Book.pdf";
        if (!c.documentsAfter.isEmpty())
            EXPECT_EQ(document(landed), bytes) << "the whole book";
        // A second pass changes nothing.
        pass();
        // Had the record not been recognised, the first case would now also hold a Book 2.pdf.
        EXPECT_EQ(documents(), c.documentsAfter);
    }
}

TEST_F(BookFiles, ANotebookPackageLandsWithoutOpfAndItsNotebookIdIsRecorded)
{
    put("/Course/Plan.vellorances.opf", package("T-PLAN"));
    put("/Course/Broken.vellorances.opf", bookBytes("not a store"));
    put("/Course/notes.txt", "plain text");
    put("/Course/Other.opf", "an opf file of no notebook");
    pass();
    // The full list is compared, so it also shows that the text file and the plain .opf file did
    // not land.
    EXPECT_EQ(documents(), QStringList { "Plan.vellorances" })
        << "nothing of the broken package, no temporaries";
    // The key keeps the .opf ending of the source file although the landed name has lost it.
    EXPECT_EQ(m_tables->hashOf("/course/plan.vellorances.opf"), "T-PLAN");
    EXPECT_EQ(m_arrived, QStringList { m_docs + "/Plan.vellorances T-PLAN" });
    EXPECT_TRUE(m_tables->hashOf("/course/broken.vellorances.opf").isEmpty()) << "a package that is no store";
    EXPECT_TRUE(QDir(m_temp).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the private copies are removed";
}

TEST_F(BookFiles, AtMostFiftyFilesWaitAndTheNextIsTakenOnceTheyFinish)
{
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    // The bound is inclusive, which gives 51 files, B00 to B50. Two-digit numbers make the names
    // sort in numeric order, so B50 is the one left over.
    for (int i = 0; i <= BookFileTables::kMaxWaiting; ++i)
        put(QString("/Course/B%1.pdf").arg(i, 2, 10, QChar('0')), bookBytes(QString::number(i), 100));
    // The files carry real modification times, so the clock is set again after the writing;
    // otherwise it would stand before the times of the files it is compared with.
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    pass();
    EXPECT_TRUE(documents().isEmpty()) << "a client may still be writing them";
    EXPECT_EQ(m_tables->waitingCount(), BookFileTables::kMaxWaiting);
    EXPECT_FALSE(m_tables->hasState("/course/b50.pdf")) << "the 51st is not looked at";
    EXPECT_GT(m_soon, 0) << "a pass comes soon";

    fnd::Clock::advance(1100);
    pass();
    EXPECT_EQ(documents().size(), BookFileTables::kMaxWaiting) << "the fifty settled and are copied";
    EXPECT_FALSE(documents().contains("B50.pdf"));
    // B50 gets its turn only after the fifty are done, so it needs a further pass, and time to
    // settle, before it is copied.
    fnd::Clock::advance(1100);
    pass();
    EXPECT_TRUE(documents().contains("B50.pdf")) << "the 51st once the others finished";
    EXPECT_EQ(m_tables->waitingCount(), 0);
}

TEST_F(BookFiles, AFileStillGrowingIsCopiedOnlyWhole)
{
    const QString source = QString::fromStdString(vltest::makeTempDir("books-source"));
    QDir(source).mkpath("Course");
    const QByteArray bytes = bookBytes("Growing", 900000);
    {
        // The inner scope closes the file, which flushes it, before the copier reads it.
        QFile file(source + "/Course/Growing.pdf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    vltest::LaggingFolderCopier copier(source, m_linked);
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    copier.copy(vltest::LaggingFolderCopier::Order::Listing, vltest::LaggingFolderCopier::Pieces::Halves);
    pass();
    EXPECT_TRUE(documents().isEmpty()) << "half a book is not taken";
    copier.finishHalves();
    // Finishing the copy changes the size, so the earlier look no longer counts. The pass at 900
    // ms sees the full size for the first time, and the one at 3,400 ms finds it unchanged and
    // copies.
    fnd::Clock::advance(900);
    pass();
    EXPECT_TRUE(documents().isEmpty()) << "the new size is looked at twice first";
    fnd::Clock::advance(2500);
    pass();
    EXPECT_EQ(documents(), QStringList { "Growing.pdf" });
    EXPECT_EQ(document("Growing.pdf"), bytes);
}

TEST_F(BookFiles, KeysStoredWithCapitalsAreFoundAfterStartUp)
{
    const QByteArray bytes = bookBytes("Old");
    const QString file = put("/Course/Old.PDF", bytes);
    const QString identity = BookFileMD5(file);
    addLibraryBook(identity);
    // Hashes and dates are stored under the path as it is spelled on disk, as stored data from
    // before the start-up, so that building the tables has to convert the keys.
    m_side->defaults->setObject(fnd::ArchiveCodec::encode(QVariantMap { { "/Course/Old.PDF", identity } }),
        BookFileTables::kHashesKey);
    m_side->defaults->setObject(fnd::ArchiveCodec::encode(QVariantMap {
                                    { "/Course/Old.PDF", QFileInfo(file).lastModified().toUTC() } }),
        BookFileTables::kDatesKey);
    m_tables = std::make_unique<BookFileTables>(*m_side->defaults); // a start-up
    EXPECT_EQ(m_tables->hashOf("/course/old.pdf"), identity);
    // Read from the defaults and not from the tables, to show that the lower-cased keys were
    // written back and are not just held in memory.
    const QStringList stored
        = fnd::ArchiveCodec::decode(m_side->defaults->dataForKey(BookFileTables::kHashesKey)).toMap().keys();
    EXPECT_EQ(stored, QStringList { "/course/old.pdf" }) << "kept lower-cased";
    pass();
    EXPECT_TRUE(documents().isEmpty()) << "recorded and in the library: left alone";
}

TEST_F(BookFiles, ARemovedSyncPathKeepsItsRecordsAndIsNoLongerWalked)
{
    put("/Course/Book.pdf", bookBytes("Kept"));
    pass();
    ASSERT_EQ(documents(), QStringList { "Book.pdf" });
    const QString hash = m_tables->hashOf("/course/book.pdf");
    m_tables->removeSyncPath("/Course");
    // A file added after the removal tells whether the folder is still walked; the book already
    // copied could not show that.
    put("/Course/Later.pdf", bookBytes("Later"));
    pass();
    EXPECT_EQ(documents(), QStringList { "Book.pdf" }) << "the folder is no longer walked";
    EXPECT_EQ(m_tables->hashOf("/course/book.pdf"), hash);
    EXPECT_TRUE(m_tables->hasDate("/course/book.pdf"));
    // The removal reaches the stored list of paths as well, so a later start-up does not bring the
    // folder back.
    EXPECT_TRUE(fnd::ArchiveCodec::decode(m_side->defaults->dataForKey(BookFileTables::kPathsKey))
                    .toList()
                    .isEmpty());
}

TEST_F(BookFiles, BadNamesAndPathsLeaveDocumentsAlone)
{
    put("/Course/Bad\nName.pdf", bookBytes("line break"));
    put("/Course/..Hidden.pdf", bookBytes("hidden"));
    // The first path climbs out of the synced folder and the second names a file that does not
    // exist. Both are handed back in the order they were added.
    m_tables->addTempSyncPath("/../outside.pdf");
    m_tables->addTempSyncPath("/Course/Gone.pdf");
    pass();
    EXPECT_TRUE(documents().isEmpty());
    EXPECT_TRUE(m_tables->fileHashTable().isEmpty()) << "nothing recorded";
    EXPECT_EQ(m_unreadable, QStringList({ "/../outside.pdf", "/Course/Gone.pdf" }))
        << "paths that cannot be read are handed back";
}
