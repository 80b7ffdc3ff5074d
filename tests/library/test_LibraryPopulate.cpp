// The library populate pass over a temporary documents folder, with the rows read back through
// SQLite's own C API and the sidecars checked against dd and md5sum.
#include "base/BookIdentity.h"
#include "base/EpubCache.h"
#include "library/LibraryPopulate.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/ModelTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Listed in the rule table of the last-but-one test as an md5 that counts as a sample book. The
// notebook test also plants it as the first half of a sidecar, which makes a generated file take
// this identity.
const QString kSample = QStringLiteral("40280353b2c98ce1165d38df035a5d01");

// Each test puts files in m_docs and, where needed, records in the store, calls pass(), and then
// compares the store, the sidecars and the hook counters with what it expects. rows() reads the
// store file over its own connection, so records changed by hand have to be saved with savedb()
// first. The counters and m_pending carry over from one pass to the next within a test.
class Populate : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        // The base fixture must come first: main(), tool() and m_services, which the helpers and
        // tests use, are inherited from it.
        StoreTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its main context.
        ASSERT_TRUE(main());
        m_docs = QString::fromStdString(vltest::makeTempDir("docs"));
    }

    // Runs one populate pass over the current m_docs and saves before returning, so a test can
    // call rows() straight away. The default empty tag means that no filter is set.
    LibraryPopulate::Outcome pass(const QString &tag = {})
    {
        LibraryPopulate::Hooks hooks;
        // Entries are keyed by the first 32 characters, so a 64-character identity finds the same
        // entry as its short form. The entry is removed once read; a second request for that book
        // gets an empty string.
        hooks.fetchPendingTopicId = [this](const QString &identity) {
            const QString topic = m_pending.value(identity.left(32));
            m_pending.remove(identity.left(32));
            return topic;
        };
        hooks.fileAdded = [this] {
            ++m_added;
            // Calling an empty std::function throws, and only one test sets this callback.
            if (m_onFileAdded)
                m_onFileAdded();
        };
        hooks.scheduleSave = [this] { ++m_scheduledSaves; };
        const auto outcome = LibraryPopulate::run({ m_docs, tag }, hooks);
        // EXPECT is needed here because the ASSERT macros return without a value and so cannot be
        // used in a method that returns an outcome.
        EXPECT_TRUE(tool()->savedb());
        return outcome;
    }

    // ageSeconds is subtracted from the current time to give the modification date, so 0 means now
    // and a negative value a date in the future. Writing to an existing name replaces the whole
    // content, which is how tests change a book in place.
    QString write(const QString &name, const QByteArray &bytes, qint64 ageSeconds = 3600)
    {
        const QString path = m_docs + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // setFileTime works only on an open file, so it has to run before f goes out of scope and
        // closes.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
        return path;
    }
    // Replaces whatever sidecar the book has with the given text, dated now. A failed ASSERT in
    // here leaves only this helper; the calling test carries on.
    void plantSidecar(const QString &book, const QByteArray &text)
    {
        QFile f(identitySidecarPath(book));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Rows of a query, columns joined by "|" (NULL as "~").
    QStringList rows(const char *sql)
    {
        QStringList out;
        sqlite3 *db = nullptr;
        // Opened read-only, so that a check can never alter the store it is checking.
        if (sqlite3_open_v2(
                QFile::encodeName(m_services->storePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            // SQLite can hand back a handle even when opening fails, and that handle still has to
            // be closed. Closing a null handle does nothing.
            sqlite3_close(db);
            ADD_FAILURE() << "store not readable";
            return out;
        }
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db);
        // After a failed prepare stmt is still null, so the loop is skipped and the caller gets an
        // empty list beside the reported failure.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // The pointer belongs to SQLite and is valid only until the next step or finalize;
                // fromUtf8 copies the text out in time. A null pointer marks SQL NULL, which "~"
                // keeps apart from an empty string.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                cols << (text ? QString::fromUtf8(text) : QStringLiteral("~"));
            }
            out << cols.join('|');
        }
        // The statement goes before the connection, since sqlite3_close refuses to close while a
        // statement is still open.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }
    // One entry per record rather than per file, so a duplicate record shows up as a repeated
    // name. Capitals sort before small letters: "Notes.PDF" comes ahead of "b.epub".
    QStringList files() { return rows("SELECT file FROM e_Book ORDER BY file"); }

    // The folder the next pass scans. Some tests point it elsewhere between passes.
    QString m_docs;
    // Notebook ids waiting for a book, keyed by the first 32 characters of its identity.
    QHash<QString, QString> m_pending;
    int m_added = 0;
    std::function<void()> m_onFileAdded; // runs while a pass is under way
    int m_scheduledSaves = 0;
};

// The result is n copies of seed behind a 9-byte prefix, so bytes('x', 100000) is 100009 bytes
// long. The same arguments give the same content and so the same book; another seed gives another
// book.
QByteArray bytes(char seed, int n = 2000)
{
    QByteArray out(n, seed);
    out.prepend("%PDF-1.4 ");
    return out;
}

// Returns the output up to its first space. md5sum prints the hash, spaces and then a name, so
// this leaves the hash alone.
QString shell(const QString &script)
{
    QProcess p;
    p.start("sh", { "-c", script });
    p.waitForFinished(-1);
    return QString::fromLatin1(p.readAllStandardOutput()).section(' ', 0, 0);
}

} // namespace

TEST_F(Populate, TakesPdfAndEpubNamesInAnyCaseOnly)
{
    // Only the first two names qualify. The others fail on the final extension, the leading dot
    // and the unsupported type.
    for (const char *name : { "Notes.PDF", "b.epub", "notes.pdf.md5", ".hidden.pdf", "book.mobi" })
        write(name, bytes(name[0]));
    const auto outcome = pass();
    ASSERT_TRUE(outcome.scanned);
    EXPECT_EQ(files(), QStringList({ "Notes.PDF", "b.epub" }));
    EXPECT_EQ(outcome.bookInfoRequest.size(), 2) << "new books need covers";
    EXPECT_EQ(m_added, 2);
    // Each new record has its settings and its own notebook.
    EXPECT_EQ(rows("SELECT count(*) FROM e_BookConfig"), QStringList({ "2" }));
    // The join counts only books whose currenttopicid names a notebook that exists, so a dangling
    // id would lower the count.
    EXPECT_EQ(rows("SELECT count(*) FROM e_Book b JOIN e_Topic t ON t.topicid = b.currenttopicid"),
        QStringList({ "2" }));
    // The expected "||1" means that author and path are empty strings, not NULL, and that the
    // bookurl comparison inside SQL came out true.
    EXPECT_EQ(rows("SELECT author, path, bookurl = '" + (m_docs + "/b.epub").toUtf8()
                  + "' FROM e_Book WHERE file = 'b.epub'"),
        QStringList({ "||1" }));
}

TEST_F(Populate, SidecarsMatchDdAndMd5sumAndAreTrustedOnlyAsHex)
{
    const QString book = write("big.pdf", bytes('x', 100000));
    pass();
    const QString sh = "f='" + book + "'; size=$(stat -c %s \"$f\"); ";
    // The first half of the identity covers 15 blocks of 4096 bytes, that is the first 61440 of
    // this file's 100009.
    const QString head = shell(sh + "dd if=\"$f\" bs=4096 count=15 2>/dev/null | md5sum");
    // The second half hashes two 8192-byte samples as one stream, the end of the file first and
    // then the middle. With 100009 bytes they start at 91817 and at 50004 - 4096 = 45908. Swapping
    // them would give another hash.
    const QString tail = shell(sh
        + "( dd if=\"$f\" bs=1 skip=$((size-8192)) count=8192; dd if=\"$f\" bs=1 skip=$((size/2-4096)) "
          "count=8192 ) 2>/dev/null | md5sum");
    QFile sidecar(identitySidecarPath(book));
    ASSERT_TRUE(sidecar.open(QIODevice::ReadOnly));
    // The sidecar holds exactly the two hashes joined, 64 characters with no newline or file name
    // after them.
    EXPECT_EQ(QString::fromLatin1(sidecar.readAll()), head + tail);
    sidecar.close();
    EXPECT_EQ(rows("SELECT md5, md5long FROM e_Book"), QStringList({ head + "|" + head + tail }));

    struct Case
    {
        QByteArray sidecar;
        bool trusted;
        const char *why;
    };
    // 64 hex characters that are not the file's real identity, so finding them in the store shows
    // that the sidecar was read.
    const QByteArray planted = QByteArray("ab").repeated(32);
    const Case cases[] = {
        { planted, true, "a newer 64-hex sidecar is read, not recomputed" },
        { QByteArray("../").repeated(21) + "x", false, "a non-hex sidecar is recomputed" },
    };
    // The order of the cases matters: the second runs on the store the first one left, where the
    // planted identity already has a record.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        plantSidecar(book, c.sidecar);
        pass();
        const QStringList longs = rows("SELECT md5long FROM e_Book ORDER BY md5long");
        // Both sides are booleans. In the trusted case the planted identity must be present. In
        // the other it must be present exactly when there are two records, because the record from
        // the first case may stay beside the recomputed one.
        EXPECT_EQ(longs.contains(QString::fromLatin1(planted)), c.trusted || longs.size() == 2);
        ASSERT_TRUE(sidecar.open(QIODevice::ReadOnly));
        // A trusted sidecar is left byte for byte as it was, while a rejected one is overwritten
        // with the real identity.
        EXPECT_EQ(sidecar.readAll(), c.trusted ? c.sidecar : (head + tail).toLatin1());
        sidecar.close();
    }
}

TEST_F(Populate, TouchedFileGetsNewIdentityAndOldRecordStaysWithItsFile)
{
    const QString book = write("a.pdf", bytes('a'));
    pass();
    // Taken before the content changes, since afterwards the same call gives the new identity.
    const QString first = BookFileMD5(book);
    write("a.pdf", bytes('b'), 0); // changed content, modified after its sidecar
    pass();
    // The comparison in ORDER BY yields 0 or 1, so the record with the old identity always comes
    // last and the expected order does not depend on the hash values.
    EXPECT_EQ(rows("SELECT file, md5long FROM e_Book ORDER BY md5long = '" + first.toLatin1() + "'"),
        QStringList({ "a.pdf|" + BookFileMD5(book), "a.pdf|" + first }))
        << "the old record's bookurl still names a file";
}

TEST_F(Populate, FutureModificationDateComparesByCreationDate)
{
    const QString book = write("future.pdf", bytes('f'), -86400); // modified tomorrow
    const QByteArray planted = QByteArray("cd").repeated(32);
    plantSidecar(book, planted); // written now: after the file's creation, before its modification
    pass();
    // By modification date alone the sidecar would look a day too old and be recomputed. The
    // planted value in the store shows that it was accepted.
    EXPECT_EQ(rows("SELECT md5long FROM e_Book"), QStringList({ QString::fromLatin1(planted) }));
}

TEST_F(Populate, ShortRecordGainsLongIdentityAndLaterDuplicateGoes)
{
    const QString book = write("short.pdf", bytes('s'));
    const QString identity = BookFileMD5(book);
    // Holds only the 32-character md5 and no md5long, so the pass has to match it on the first
    // half and fill in the rest.
    auto old = insert(entity::kBook,
        { { attr::kMd5, identity.left(32) }, { attr::kFile, "short.pdf" }, { attr::kBookurl, book } });
    // Shared by two records that have neither a bookurl nor a file in the folder. They are
    // duplicates of each other and also books without a file, so nothing of them may remain.
    const QString dupLong = QString("ef").repeated(32);
    insert(entity::kBook,
        { { attr::kMd5, dupLong.left(32) }, { attr::kMd5long, dupLong }, { attr::kFile, "A.pdf" } });
    insert(entity::kBook,
        { { attr::kMd5, dupLong.left(32) }, { attr::kMd5long, dupLong }, { attr::kFile, "b.pdf" } });
    ASSERT_TRUE(tool()->savedb());
    pass();
    EXPECT_EQ(
        rows("SELECT file, md5long FROM e_Book ORDER BY file"), QStringList({ "short.pdf|" + identity }))
        << "upgraded in place; A.pdf kept over b.pdf, then gone with no file";
    // Completing an existing record does not count as adding a file.
    EXPECT_EQ(m_added, 0);
}

TEST_F(Populate, DuplicateOfTwoSharingALongIdentityIsTheLaterByFile)
{
    const QString book = write("kept.pdf", bytes('k'));
    const QString identity = BookFileMD5(book);
    // z.pdf is inserted first, so insertion order and file order disagree and only the latter
    // explains why kept.pdf survives. Both bookurls name the existing file, so a missing file is
    // no reason to drop z.pdf.
    for (const char *file : { "z.pdf", "kept.pdf" })
        insert(entity::kBook,
            { { attr::kMd5, identity.left(32) }, { attr::kMd5long, identity }, { attr::kFile, file },
                { attr::kBookurl, book } });
    ASSERT_TRUE(tool()->savedb());
    pass();
    EXPECT_EQ(files(), QStringList({ "kept.pdf" }));
}

TEST_F(Populate, VanishedFileTakesItsRecordAndEpubCacheButOutsideFileStays)
{
    const QString outsideDir = QString::fromStdString(vltest::makeTempDir("elsewhere"));
    QFile outside(outsideDir + "/far.pdf");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("x");
    outside.close();
    // Lies outside the scanned folder, but its bookurl names an existing file, so the record must
    // stay. The thumbnail keeps it out of the cover requests checked below.
    insert(entity::kBook,
        { { attr::kMd5, QString(32, 'a') }, { attr::kFile, "far.pdf" },
            { attr::kBookurl, outside.fileName() }, { attr::kThumbnail, QByteArray("png") } });
    insert(entity::kBook,
        { { attr::kMd5, QString(32, 'b') }, { attr::kFile, "gone.epub" },
            { attr::kBookurl, m_docs + "/gone.epub" } });
    // A record from a peer naming a path: removal must not reach outside the cache folder.
    insert(entity::kBook,
        { { attr::kMd5, QString(32, 'c') }, { attr::kFile, "../victim" },
            { attr::kBookurl, m_docs + "/../victim" } });
    // 249 + 5 = 254 characters. With ".2" added that makes 256, so cutting to 250 drops the last
    // six and leaves the 249 x's and the dot.
    const QString longName = QString(249, 'x') + ".epub";
    insert(entity::kBook,
        { { attr::kMd5, QString(32, 'd') }, { attr::kFile, longName },
            { attr::kBookurl, m_docs + "/" + longName } });
    ASSERT_TRUE(tool()->savedb());
    const QString cutFolder = EpubCache::folder() + "/" + (longName + ".2").left(250);
    ASSERT_TRUE(QDir().mkpath(cutFolder));
    // gone.epub.2 gets a subfolder, so removing it has to be recursive. keep.epub.2 has no record
    // and must survive. victim.2 sits where the "../victim" record would lead if its name were
    // used as a path.
    for (const QString &entry :
        { EpubCache::folder() + "/gone.epub.2/OEBPS", EpubCache::folder() + "/gone.epub",
            EpubCache::folder() + "/keep.epub.2", EpubCache::folder() + "/../victim.2" })
        ASSERT_TRUE(QDir().mkpath(entry));
    const auto outcome = pass();
    EXPECT_EQ(files(), QStringList({ "far.pdf" }));
    EXPECT_TRUE(outcome.bookInfoRequest.isEmpty()) << "far.pdf has its cover";
    EXPECT_FALSE(QFileInfo::exists(EpubCache::folder() + "/gone.epub.2"));
    EXPECT_FALSE(QFileInfo::exists(EpubCache::folder() + "/gone.epub"));
    EXPECT_FALSE(QFileInfo::exists(cutFolder)) << "a long name's unpack folder is cut to 250 characters";
    EXPECT_TRUE(QFileInfo::exists(EpubCache::folder() + "/keep.epub.2"));
    EXPECT_TRUE(QFileInfo::exists(EpubCache::folder() + "/../victim.2"))
        << "a path in a record names nothing";
}

TEST_F(Populate, SamplesCountersDeletedListPendingNotebooksAndRepair)
{
    const QString sample = write("sample.pdf", bytes('S'));
    // 64 hex characters in a sidecar newer than the book, so the pass takes them as the identity
    // of sample.pdf instead of hashing its content.
    plantSidecar(sample, (kSample + QString(32, '0')).toLatin1());
    const QString back = write("back.pdf", bytes('B'));
    const QString identity = BookFileMD5(back);
    const QString pendingTopic = QStringLiteral("pending-topic");
    m_pending.insert(identity.left(32), pendingTopic);
    auto setting = tool()->getSetting();
    // The first entry has its md5 in capitals, so it is found only if case is ignored. The second
    // belongs to a book that is not in the folder and must be left in the list.
    setting->setUistatus({ { "delbooks",
        QVariantList { QVariantMap { { "md5", identity.toUpper() }, { "file", "back.pdf" } },
            QVariantMap { { "md5", QString(64, 'e') }, { "file", "other.pdf" } } } } });
    ASSERT_TRUE(tool()->savedb());
    pass();
    EXPECT_EQ(m_added, 1) << "the sample book leaves the counter alone";
    const QVariantList deleted = tool()->getSetting()->uistatus().value("delbooks").toList();
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first().toMap().value("file"), "other.pdf");
    EXPECT_EQ(
        rows("SELECT currenttopicid FROM e_Book WHERE file = 'back.pdf'"), QStringList({ pendingTopic }));
    EXPECT_TRUE(m_pending.isEmpty()) << "a pending entry is used once";
    // Two ordinary new books need no repair, so the save hook is not called until a notebook is
    // missing.
    EXPECT_EQ(m_scheduledSaves, 0);

    // Both notebooks of sample.pdf gone: the next pass makes one and asks for a save.
    for (const auto &topic : tool()->getTopicsOfBook(QString(kSample + QString(32, '0')).left(32)))
        main()->deleteObject(topic);
    ASSERT_TRUE(tool()->savedb());
    pass();
    EXPECT_EQ(m_scheduledSaves, 1);
    EXPECT_EQ(rows("SELECT count(*) FROM e_Book b JOIN e_Topic t ON t.topicid = b.currenttopicid "
                   "WHERE b.file = 'sample.pdf'"),
        QStringList({ "1" }));
}

TEST_F(Populate, ABookCopiedInWhileAPassRunsKeepsItsRecord)
{
    // The import's record is stored; its file lands after the pass read the folder.
    write("first.pdf", bytes('f'));
    const QByteArray late = bytes('l');
    const QString path = m_docs + "/late.pdf";
    // The record has no bookurl, and its md5 does not match the content that arrives later, so
    // only the file name links the two.
    insert(entity::kBook, { { attr::kMd5, QString(32, 'e') }, { attr::kFile, "late.pdf" } });
    ASSERT_TRUE(tool()->savedb());
    // Runs when first.pdf is added, at which point the folder has already been listed. The file
    // therefore exists on disk but is not in the list the pass works from.
    m_onFileAdded = [&] { write("late.pdf", late); };
    pass();
    EXPECT_EQ(files(), QStringList({ "first.pdf", "late.pdf" })) << "the new record is not taken";
    // Cleared so that a later add cannot write late.pdf back, and because the callback holds
    // references to this test's locals.
    m_onFileAdded = nullptr;
    // Its file taken away, the next pass removes it as before.
    ASSERT_TRUE(QFile::remove(path));
    pass();
    EXPECT_EQ(files(), QStringList({ "first.pdf" }));
}

TEST_F(Populate, TagFilterOfANewFileButNeverUncategorized)
{
    // An expected taglist of "~" stands for NULL, the way rows() prints it, and not for a stored
    // tag.
    struct Case
    {
        const char *tag;
        const char *taglist;
        const char *why;
    };
    const Case cases[] = {
        { "tag-1", "tag-1", "a file added under a tag lands in it" },
        { "Uncategorized", "~", "the pseudo tag is never stored" },
        { "", "~", "no filter, no tag" },
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString name = QStringLiteral("t%1.pdf").arg(n);
        // n names the file first and is then raised, so t0.pdf gets seed '0' and t1.pdf seed '1'.
        // With equal content the second file would be the same book and get no record of its own.
        write(name, bytes(char('0' + n++)));
        pass(QString::fromLatin1(c.tag));
        EXPECT_EQ(
            rows(QString(
                "SELECT c.taglist FROM e_BookConfig c JOIN e_Book b ON b.md5 = c.md5 WHERE b.file = '%1'")
                     .arg(name)
                     .toUtf8()),
            QStringList({ c.taglist }));
    }
}

TEST_F(Populate, UnopenableFolderChangesNothingAndFifoKeepsItsRecord)
{
    write("a.pdf", bytes('a'));
    pass();
    const QStringList before = rows("SELECT md5long, file FROM e_Book");
    // Without a record to lose, the comparison after the failed pass would hold trivially.
    ASSERT_EQ(before.size(), 1);

    const QString docs = m_docs;
    // A plain file takes the place of the folder, so the path exists but cannot be listed.
    m_docs = QString::fromStdString(vltest::makeTempDir("notadir")) + "/file";
    QFile plain(m_docs);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const auto outcome = pass();
    // An unreadable folder must not be treated as an empty one, or each record whose file was not
    // listed would look like a vanished book.
    EXPECT_FALSE(outcome.scanned);
    EXPECT_EQ(rows("SELECT md5long, file FROM e_Book"), before) << "nothing removed";

    m_docs = docs;
    insert(entity::kBook,
        { { attr::kMd5, QString(32, 'f') }, { attr::kFile, "x.pdf" }, { attr::kBookurl, docs + "/x.pdf" } });
    ASSERT_TRUE(tool()->savedb());
    // Opening a FIFO for reading blocks until something writes to it, so a pass that tried to hash
    // this one would hang. It still exists under the record's bookurl, which is why the record
    // stays.
    ASSERT_EQ(::mkfifo(QFile::encodeName(docs + "/x.pdf").constData(), 0600), 0);
    pass();
    EXPECT_EQ(files(), QStringList({ "a.pdf", "x.pdf" })) << "the FIFO has no identity; its record stays";
    EXPECT_FALSE(QFileInfo::exists(docs + "/x.pdf.md5"));
}

TEST_F(Populate, OverlappingPassesMakeNoDuplicates)
{
    for (int i = 0; i < 20; ++i)
        write(QStringLiteral("b%1.pdf").arg(i), bytes(char('a' + i)));
    // The second pass gets hooks with nothing set. The fixture's hooks change plain members
    // without a lock and must not run on two threads at once.
    LibraryPopulate::Hooks hooks;
    std::unique_ptr<QThread> other(QThread::create([&] {
        LibraryPopulate::run({ m_docs, {} }, hooks);
        tool()->savedb();
    }));
    other->start();
    pass();
    modeltest::pumpUntil([&] { return other->isFinished(); });
    // The thread has to be finished before its unique_ptr destroys it, since destroying a running
    // QThread aborts the program.
    other->wait();
    QCoreApplication::processEvents(); // the other pass's saves merge into the main context
    pass();
    // Equal counts mean that no two records share a long identity, and 20 means that no file was
    // lost.
    EXPECT_EQ(rows("SELECT count(*), count(DISTINCT md5long) FROM e_Book"), QStringList({ "20|20" }));
}

TEST(PopulateRules, SampleBooks)
{
    // md5 and md5real are varied separately to show which one decides. In the second case md5 is a
    // listed value but the result is false; in the third md5 is ordinary and md5real alone makes
    // it true.
    struct Case
    {
        QString md5, md5real;
        bool sample;
        const char *why;
    };
    const Case cases[] = {
        { kSample, kSample + QString(32, '1'), true, "first three compare md5" },
        { "dffdfb7158cdba0f75bde4faf6db456b", "0000", false, "last two compare md5real only" },
        { QString(32, '2'), "2df105d0ae44361a9727c28d1854d1f3", true, "md5real of a short record" },
        { QString(32, '3'), QString(64, '3'), false, "an ordinary book" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(LibraryPopulate::isSampleBook(c.md5, c.md5real), c.sample);
    }
}

namespace {

// Deterministic bytes that MD5 tells apart at every sample (head, middle, end).
QByteArray noise(int n, quint32 seed)
{
    QByteArray out("%PDF-1.4 ");
    out.reserve(n);
    while (out.size() < n) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on each platform.
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 1664525u + 1013904223u;
        out.append(char(seed >> 24));
    }
    return out.left(n);
}

} // namespace

TEST_F(Populate, AFileThatBeginsLikeABookButIsAnotherFileIsRefusedByName)
{
    const QByteArray whole = noise(200000, 7);
    QByteArray changedTail = whole;
    // Inverting the last byte keeps the size and the head hash and changes only the sample at the
    // end, so just the second half of the identity differs.
    changedTail[changedTail.size() - 1] = char(~changedTail.at(changedTail.size() - 1));
    // Two files the identity cannot tell apart: the same head, then zeros through both samples.
    const auto padded = [](int n) { return noise(10000, 9) + QByteArray(n - 10000, '\0'); };
    struct Put
    {
        const char *name;
        QByteArray bytes; // null: the file is removed
    };
    struct Case
    {
        const char *why;
        QList<Put> first; // in the folder for the first pass
        QList<Put> then; // changes before the second pass
        bool shortRecords; // the first pass's records lose md5long (an older store, a peer's record)
        QStringList records; // the files of the records after the second pass
        QStringList refused; // the files the second pass refused
    };
    // whole.left(120000) still covers the 61440 bytes of the head sample, so a cut copy shares the
    // first half of the identity and differs in the second. In the last case A.pdf is expected
    // twice, since the record of the old content stays while its bookurl names a file.
    const Case cases[] = {
        { "a copy of the same size under another name is the same book", { { "A.pdf", whole } },
            { { "B.pdf", whole } }, false, { "A.pdf" }, {} },
        { "a copy cut short is refused and the book keeps its record", { { "A.pdf", whole } },
            { { "B.pdf", whole.left(120000) } }, false, { "A.pdf" }, { "B.pdf" } },
        { "a copy of the same size changed past its head is refused", { { "A.pdf", whole } },
            { { "B.pdf", changedTail } }, false, { "A.pdf" }, { "B.pdf" } },
        { "the same identity with another size is refused", { { "A.pdf", padded(200000) } },
            { { "B.pdf", padded(300000) } }, false, { "A.pdf" }, { "B.pdf" } },
        { "a record without its long identity is guarded by its file too", { { "A.pdf", whole } },
            { { "B.pdf", whole.left(120000) } }, true, { "A.pdf" }, { "B.pdf" } },
        { "of two new files that begin alike the whole one joins, whatever their names", {},
            { { "a-cut.pdf", whole.left(120000) }, { "z-whole.pdf", whole } }, false, { "z-whole.pdf" },
            { "a-cut.pdf" } },
        { "a book whose file is gone is no clash: the identity rule decides", { { "A.pdf", whole } },
            { { "A.pdf", {} }, { "B.pdf", whole.left(120000) } }, false, { "B.pdf" }, {} },
        { "the book's own file changed in place is no clash", { { "A.pdf", whole } },
            { { "A.pdf", changedTail } }, false, { "A.pdf", "A.pdf" }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Only books and their settings are cleared between cases; other kinds of record stay in
        // the store.
        for (const auto kind : { entity::kBook, entity::kBookConfig }) {
            for (const auto &record : main()->fetchObjects(store::FetchRequest(kind)))
                main()->deleteObject(record);
        }
        ASSERT_TRUE(tool()->savedb());
        // A new folder for each case also leaves the previous case's sidecars behind.
        m_docs = QString::fromStdString(vltest::makeTempDir("clash"));
        for (const Put &put : c.first)
            write(put.name, put.bytes);
        ASSERT_TRUE(pass().clashes.isEmpty());
        // Saving a null md5long turns the records into short ones that know only the first half of
        // the identity.
        if (c.shortRecords) {
            for (const auto &record : main()->fetchObjects(store::FetchRequest(entity::kBook)))
                record->setValue(attr::kMd5long, QVariant());
            ASSERT_TRUE(tool()->savedb());
        }
        const QStringList before
            = rows("SELECT file, md5, md5long, currenttopicid FROM e_Book ORDER BY file");
        for (const Put &put : c.then) {
            // isNull tells the default-constructed array, which means removal, from content that
            // is merely empty.
            if (put.bytes.isNull())
                ASSERT_TRUE(QFile::remove(m_docs + "/" + put.name));
            else
                write(put.name, put.bytes, 0);
        }
        // Picks out the padded case by its 300000 bytes and checks its premise. If the identities
        // differed, the refusal would not show that size is compared.
        if (c.then.size() == 1 && c.then[0].bytes.size() == 300000)
            ASSERT_EQ(BookFileMD5(m_docs + "/A.pdf"), BookFileMD5(m_docs + "/B.pdf"))
                << "the padded pair must share the whole identity";
        const auto outcome = pass();
        EXPECT_EQ(files(), c.records);
        QStringList refused;
        // A clash describes both sides: the refused file with its own identity, and the book it
        // resembles by file and by title, which is the file name without its last extension, "A"
        // for "A.pdf".
        for (const auto &clash : outcome.clashes) {
            refused << clash.file;
            EXPECT_EQ(clash.identity, BookFileMD5(m_docs + "/" + clash.file));
            EXPECT_FALSE(clash.bookFile.isEmpty());
            EXPECT_EQ(clash.bookTitle, QFileInfo(clash.bookFile).completeBaseName());
            EXPECT_NE(clash.bookFile, clash.file);
        }
        EXPECT_EQ(refused, c.refused);
        // The case that starts with an empty folder is left out, since it has no earlier records
        // to compare with.
        if (!c.refused.isEmpty() && !c.first.isEmpty()) {
            // The book's record, its identity and its notebook as they were (an older record
            // gains only its long identity).
            const QStringList after
                = rows("SELECT file, md5, md5long, currenttopicid FROM e_Book ORDER BY file");
            // Must be fatal, because the loop below indexes both lists by the same position.
            ASSERT_EQ(after.size(), before.size());
            for (qsizetype i = 0; i < after.size(); ++i) {
                // The positions follow the SELECT list: 0 is file, 1 md5, 2 md5long and 3
                // currenttopicid.
                const QStringList b = before[i].split('|'), a = after[i].split('|');
                EXPECT_EQ(a[0], b[0]);
                EXPECT_EQ(a[1], b[1]);
                EXPECT_EQ(a[3], b[3]);
                EXPECT_EQ(a[2], c.shortRecords ? BookFileMD5(m_docs + "/" + a[0]) : b[2]);
            }
        }
    }
}
