// Books and book settings in the store: identities of either width, settings made on demand and
// repaired, titles, the extra books of a notebook, the notebook/book questions of the library,
// and deleting a book, which never removes a file outside the library folder.
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "platform/foundation/ArchiveCodec.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/foundation/UserDefaults.h"

#include "ModelTestSupport.h"

#include <QDir>
#include <QFile>

namespace {

const QString kShort = QStringLiteral("0123456789abcdef0123456789abcdef");
// The first 32 digits are kShort, so both constants name the same book. The matching between the
// two widths relies on this shared first half.
const QString kLong = kShort + QStringLiteral("00112233445566778899aabbccddeeff");
const QString kOther = QStringLiteral("fedcba9876543210fedcba9876543210");
const QString kThird = QStringLiteral("11111111111111111111111111111111");

// A Qt message handler is a plain function without captures, so the collected messages have to
// live in a global.
QStringList g_log;
void collectLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log.append(message);
}

class BookStoreTest : public modeltest::StoreTest
{
protected:
    std::shared_ptr<CvBook> book(const QVariantMap &values)
    {
        return store::recordCast<CvBook>(insert("Book", values));
    }
    std::shared_ptr<CvTopic> topic(const QVariantMap &values)
    {
        return store::recordCast<CvTopic>(insert("Topic", values));
    }
    int count(const QString &entity) { return int(main()->count(store::FetchRequest(entity))); }
    // Makes the missing folders first and returns the path, so that a caller can write the file
    // and name it in one statement. EXPECT is used because a fatal ASSERT only compiles in a
    // function returning void.
    static QString writeFile(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
        return path;
    }
};

} // namespace

TEST_F(BookStoreTest, IdentityOfEitherWidth)
{
    auto both = book({ { "md5", kShort }, { "md5long", kLong }, { "file", "a.pdf" } });
    auto shortOnly = book({ { "md5", kOther }, { "file", "b.pdf" } });
    struct Case
    {
        const char *why;
        QString md5;
        std::shared_ptr<CvBook> found;
    };
    // The third row is the strict one: kOther + kOther begins with the md5 of shortOnly, and still
    // a long form must not settle for a record that has no md5long.
    const Case cases[] = {
        { "short form finds a record that also has the long one", kShort, both },
        { "long form finds the long one", kLong, both },
        { "long form never finds a record with the short one only", kOther + kOther, nullptr },
        { "short form of a short-only record", kOther, shortOnly },
        { "null", QString(), nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(tool()->getBookFromMd5(c.md5), c.found);
    }
    EXPECT_EQ(tool()->getBookFromFile("b.pdf"), shortOnly);
    EXPECT_TRUE(tool()->hasBookByFile("a.pdf"));
    EXPECT_FALSE(tool()->hasBookByFile("c.pdf"));
    EXPECT_EQ(tool()->getBooksCount(), 2);
}

TEST_F(BookStoreTest, QueryFragmentsBindTheIdentity)
{
    // A 32-digit identity is matched as a prefix, so it also finds a column that holds the
    // 64-digit form. A long one is compared for equality twice, with all 64 digits and with its
    // first 32, here kShort.
    const auto shortForm = CvModelTool::md5FormatString("localbookmd5", kShort);
    EXPECT_EQ(shortForm.format, "%K beginswith %@");
    EXPECT_EQ(shortForm.arguments, (QVariantList { "localbookmd5", kShort }));
    const auto longForm = CvModelTool::md5FormatString("localbookmd5", kLong);
    EXPECT_EQ(longForm.format, "(%K = %@ or %K = %@)");
    // Column and value alternate in the order of the placeholders, %K for the column and %@ for
    // the value.
    EXPECT_EQ(longForm.arguments, (QVariantList { "localbookmd5", kLong, "localbookmd5", kShort }));

    // A hostile identity stays a value: it matches nothing instead of widening the query.
    topic({ { "topicid", "T" }, { "localbookmd5", kShort } });
    // Pasted between quotes, this text would read "" or 1=1 or "" = "", which is true for any
    // notebook. The notebook inserted above is there so that a widened query would find something.
    const auto hostile = CvModelTool::md5FormatString("localbookmd5", "\" or 1=1 or \"\" = \"");
    const auto found = main()->fetchObjects(
        store::FetchRequest("Topic", store::Predicate::fromFormat(hostile.format, hostile.arguments)));
    EXPECT_TRUE(found.isEmpty());
}

TEST_F(BookStoreTest, SettingsOnDemand)
{
    auto b = book({ { "md5", kShort }, { "md5long", kLong }, { "file", "Algebra.pdf" } });
    // With false as second argument the call only looks; without it, missing settings are made,
    // provided the library has the book.
    EXPECT_EQ(tool()->getBookConfigFromMd5(kShort, false), nullptr) << "no settings, none made";
    EXPECT_EQ(count("BookConfig"), 0);
    auto config = tool()->getBookConfigFromMd5(kLong);
    ASSERT_TRUE(config);
    // New settings start with an empty title that is set, not nil, and on page 1. Both identities
    // are copied from the book, although only the long one was passed in.
    EXPECT_EQ(config->title(), "");
    EXPECT_FALSE(config->isNil("title"));
    EXPECT_EQ(config->value("currpage").toInt(), 1);
    EXPECT_EQ(config->md5(), kShort);
    EXPECT_EQ(config->md5long(), kLong);
    EXPECT_EQ(tool()->getBookConfigFromMd5(kShort, false), config) << "found by its short form too";
    EXPECT_EQ(tool()->getBookConfigFromMd5(kOther), nullptr) << "no library book, no settings";

    // With an empty title the file name without its extension is used, "Algebra" from
    // "Algebra.pdf", and the lookup writes it back into the settings.
    EXPECT_EQ(tool()->getBookMd5Title(kShort), "Algebra");
    EXPECT_EQ(config->title(), "Algebra") << "stored as the title";
    EXPECT_TRUE(tool()->getBookMd5Title(QString()).isNull());
}

TEST_F(BookStoreTest, ExistingSettingsGainTheLongIdentity)
{
    auto b = book({ { "md5", kShort }, { "md5long", kLong } });
    // These settings know only the short identity. The lookup has to return this very record and
    // fill in md5long, not make a second one beside it.
    auto old = store::recordCast<CvBookConfig>(insert("BookConfig", { { "md5", kShort }, { "title", "T" } }));
    EXPECT_EQ(tool()->getConfigOfBook(b), old);
    EXPECT_EQ(old->md5long(), kLong);
}

TEST_F(BookStoreTest, DuplicateSettingsAreRepairedOnRead)
{
    // Three records with one identity: the read keeps one, deletes the others and logs a line for
    // each deleted, hence 3 - 1 = 2 messages. Which title survives is left open.
    for (const char *title : { "first", "second", "third" })
        insert("BookConfig", { { "md5", kShort }, { "title", title } });
    ASSERT_TRUE(tool()->savedb());
    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectLog);
    auto kept = tool()->getBookConfigFromMd5(kShort);
    // Put back before the first ASSERT, since a failing ASSERT leaves the function and would leave
    // the handler installed.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(kept);
    EXPECT_EQ(count("BookConfig"), 1);
    EXPECT_EQ(g_log.filter("Duplicate:").size(), 2);
}

TEST_F(BookStoreTest, NewSettingsFindTheirDropboxPlace)
{
    const QVariantMap hashes { { "/books/a.pdf", kLong }, { "/books/other.pdf", kOther } };
    fnd::UserDefaults::standardUserDefaults().setObject(
        fnd::ArchiveCodec::encode(hashes), "corvane_filesynchash");
    auto config = tool()->getConfigOfBook(book({ { "md5", kShort }, { "md5long", kLong } }));
    EXPECT_EQ(config->cloudurl(), "dropbox:///books/a.pdf");
    // Removed again so that the map does not stay behind in the shared defaults.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("corvane_filesynchash");
}

TEST_F(BookStoreTest, ExtraBooksOfANotebook)
{
    auto t = topic({ { "topicid", "T" }, { "localbookmd5", kShort } });
    struct Step
    {
        const char *why;
        bool add;
        QString md5;
        QVariant list;
    };
    // All steps edit the same notebook, so each expects the list left by the one before and the
    // order matters. The main book is stored as kShort but recognised by kLong, and kOther +
    // kOther removes the entry kOther. An invalid list means nil, which is not the same as the
    // empty text at the end.
    const Step steps[] = {
        { "the main book is never added", true, kLong, QVariant() },
        { "the first extra book stands alone", true, kOther, kOther },
        { "a listed book is not added twice", true, kOther, kOther },
        { "a second one after a separator", true, kThird, kOther + "|" + kThird },
        { "the main book is never removed", false, kShort, kOther + "|" + kThird },
        { "removing by the long form of a listed short form", false, kOther + kOther, kThird },
        { "removing the only extra book leaves the empty text", false, kThird, QString("") },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        if (s.add)
            tool()->addBook(s.md5, "T");
        else
            tool()->removeBook(s.md5, "T");
        EXPECT_EQ(t->value("booklist"), s.list);
    }
    EXPECT_FALSE(t->syncdirty()) << "callers mark the notebook dirty";
}

TEST_F(BookStoreTest, NotebooksThatGoWithABook)
{
    // All four name the book, in either width, as main book or in booklist. What rules a notebook
    // out is a historydate, or a note on a book other than the one asked for.
    topic({ { "topicid", "only" }, { "localbookmd5", kShort } });
    topic({ { "topicid", "extra" }, { "localbookmd5", kThird }, { "booklist", kLong } });
    topic({ { "topicid", "mixed" }, { "localbookmd5", kLong } });
    topic({ { "topicid", "hidden" }, { "localbookmd5", kShort },
        { "historydate", QDateTime::currentDateTimeUtc() } });
    insert("BookNote", { { "noteid", "n1" }, { "topicid", "only" }, { "bookmd5", kLong } });
    // n2 has the short form of the book asked for and does not count against "mixed"; n3 is on
    // kOther and does.
    insert("BookNote", { { "noteid", "n2" }, { "topicid", "mixed" }, { "bookmd5", kShort } });
    insert("BookNote", { { "noteid", "n3" }, { "topicid", "mixed" }, { "bookmd5", kOther } });

    const auto found = tool()->getAssociatedTopicsOfBook(kLong);
    ASSERT_TRUE(found);
    QStringList ids;
    for (const auto &t : *found)
        ids.append(t->topicid());
    // Sorted because the order of the answer is not part of the test.
    ids.sort();
    EXPECT_EQ(ids, (QStringList { "extra", "only" }))
        << "not the one with a note on another book, not the hidden one";

    EXPECT_FALSE(tool()->getAssociatedTopicsOfBook(QString(64, u'2'))) << "no notebook names it";
    EXPECT_FALSE(tool()->getAssociatedTopicsOfBook(QString()));
    // kOther appears only as the bookmd5 of note n3. A note alone does not make a book belong to a
    // notebook, so there is no value at all.
    const auto onlyMixed = tool()->getAssociatedTopicsOfBook(kOther);
    ASSERT_FALSE(onlyMixed) << "kOther is no notebook's book";

    // Now two notebooks have kThird as main book, "blocked" and "extra", and n4 and n5 give each a
    // note on kOther. That separates the two answers: no value when no notebook names the book, an
    // empty list when every one that does is ruled out.
    topic({ { "topicid", "blocked" }, { "localbookmd5", kThird } });
    insert("BookNote", { { "noteid", "n4" }, { "topicid", "blocked" }, { "bookmd5", kOther } });
    insert("BookNote", { { "noteid", "n5" }, { "topicid", "extra" }, { "bookmd5", kOther } });
    const auto empty = tool()->getAssociatedTopicsOfBook(kThird);
    ASSERT_TRUE(empty) << "found but all blocked: an empty list, not nothing";
    EXPECT_TRUE(empty->isEmpty());
}

TEST_F(BookStoreTest, BooksThatGoWithANotebook)
{
    auto mainBook = book({ { "md5", kShort }, { "md5long", kLong }, { "file", "main.pdf" } });
    auto shared = book({ { "md5", kOther }, { "file", "shared.pdf" } });
    // The doubled separator adds an empty entry, which must not become a book.
    topic({ { "topicid", "T" }, { "localbookmd5", kShort }, { "booklist", kOther + "||" + kThird } });
    // n1 uses kOther in another notebook, U, and that makes the book shared. n2 lies in T itself,
    // so it does not hold back the main book.
    insert("BookNote", { { "noteid", "n1" }, { "topicid", "U" }, { "bookmd5", kOther } });
    insert("BookNote", { { "noteid", "n2" }, { "topicid", "T" }, { "bookmd5", kLong } });
    const auto books = tool()->getAssociatedBooksOfTopic("T");
    ASSERT_EQ(books.size(), 1) << "the shared book stays; a listed book without a library record is dropped";
    EXPECT_EQ(books.first(), mainBook);
}

TEST_F(BookStoreTest, DeletingABookRemovesItsLibraryFileOnly)
{
    const QString docs = fnd::StandardFolders::documentsFolder();
    const QString inside = writeFile(docs + "/Algebra.pdf");
    // Cleaning the path resolves the "..", so the file lies beside the test folder and not in it.
    const QString outside = writeFile(QDir::cleanPath(m_folder + "/../precious.pdf"));
    struct Case
    {
        const char *why;
        QString file;
        QString bookurl;
        QString path;
        bool removed;
    };
    // In the refused rows the file at path exists before the call and must still exist after it.
    // The last row names a library file that is not there, so only bookurl leads to the outside
    // file.
    const Case cases[] = {
        { "a library file is removed", "Algebra.pdf", inside, inside, true },
        { "a parent path in the name is refused", "../../precious.pdf", outside, outside, false },
        { "an absolute name is refused", outside, outside, outside, false },
        { "the record's full path is never trusted", "missing.pdf", outside, outside, false },
    };
    int recorded = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The row number gives each book its own identity: 32 times "a", then "b", "c" and "d".
        const QString md5 = QString(32, QChar(u'a' + recorded));
        book({ { "md5", md5 }, { "file", c.file }, { "bookurl", c.bookurl } });
        EXPECT_TRUE(tool()->deleteBookByMd5(md5));
        EXPECT_EQ(tool()->getBookFromMd5(md5), nullptr) << "the record goes in every case";
        EXPECT_EQ(QFile::exists(c.path), !c.removed);
        const QVariantList deleted = tool()->getSetting()->uistatus().value("delbooks").toList();
        // The list grows over the rows, one entry for each deletion, so the size is compared with
        // the running count. The increment sits in the check itself and also moves the next row on
        // to its letter.
        ASSERT_EQ(deleted.size(), ++recorded);
        // The file name is recorded as it stood in the record, also where the file was refused.
        EXPECT_EQ(deleted.last().toMap(), (QVariantMap { { "md5", md5 }, { "file", c.file } }));
    }
}

TEST_F(BookStoreTest, DeletingABookThroughASymlinkedFolderIsRefused)
{
    const QString docs = fnd::StandardFolders::documentsFolder();
    const QString elsewhere = m_folder + "/elsewhere";
    const QString target = writeFile(elsewhere + "/book.pdf");
    // The name "linked/book.pdf" has no ".." and is not absolute, so the text alone looks like a
    // library file. Only following the link shows that it lies elsewhere.
    ASSERT_TRUE(QFile::link(elsewhere, docs + "/linked"));
    book({ { "md5", kShort }, { "file", "linked/book.pdf" } });
    tool()->deleteBookByMd5(kShort);
    EXPECT_TRUE(QFile::exists(target));
}

TEST_F(BookStoreTest, BooksWithoutAFileNameAreLeftAlone)
{
    book({ { "md5", kShort }, { "file", "" } });
    // An empty file name makes the call return false before anything changes: the record stays and
    // no deletion is noted. An unknown identity gives false as well.
    EXPECT_FALSE(tool()->deleteBookByMd5(kShort));
    EXPECT_NE(tool()->getBookFromMd5(kShort), nullptr);
    EXPECT_FALSE(tool()->getSetting()->uistatus().contains("delbooks"));
    EXPECT_FALSE(tool()->deleteBookByMd5(kOther)) << "no such book";
}

TEST_F(BookStoreTest, AFileThatStaysIsReported)
{
    const QString docs = fnd::StandardFolders::documentsFolder();
    const QString locked = docs + "/locked";
    const QString path = writeFile(locked + "/a.pdf");
    // On Unix, removing a file needs write permission on its folder, not on the file, so the
    // folder is what gets locked.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QStringList reported;
    CvModelTool::setFileDeletionFailedHandler([&](const QString &p) { reported.append(p); });
    book({ { "md5", kShort }, { "file", "locked/a.pdf" } });
    tool()->deleteBookByMd5(kShort);
    // The handler refers to the local list, so it has to be cleared before the list goes out of
    // scope.
    CvModelTool::setFileDeletionFailedHandler({});
    // Without write permission the folder could not be emptied when the test data is cleaned up.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QFile::exists(path)) // root may remove it anyway
        EXPECT_EQ(reported, QStringList { path });
    else
        EXPECT_TRUE(reported.isEmpty()) << "an error with the file gone shows nothing";
}
