// The synced folder's files as data: the usn clock, the two hashes, the status file and the two
// library files as they are read, and the names the passes recognise.
#include "sync/dropbox/SyncFiles.h"

#include "platform/foundation/Clock.h"

#include <QProcess>
#include <QTemporaryFile>
#include <gtest/gtest.h>

using dropbox::SyncFiles;

namespace {

// The format with milliseconds keeps the .900 and .500 that the truncation cases depend on. Text
// that does not parse gives an invalid date, not a failure.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

} // namespace

// The epoch is 2011-12-22 00:00 UTC. Milliseconds are cut toward zero: half a second before it
// gives 0, where rounding down would give -1.
TEST(SyncFiles, UsnCountsWholeSecondsFromTheEpochTowardZero)
{
    const struct
    {
        const char *date;
        qint32 usn;
        const char *why;
    } kCases[] = {
        { "2011-12-22T00:00:00.900Z", 0, "a fraction after the epoch is cut off" },
        { "2011-12-23T00:00:00.000Z", 86400, "one day" },
        { "2011-12-21T23:59:59.500Z", 0, "a fraction before the epoch is cut toward zero, not down" },
        { "2011-12-21T23:59:58.000Z", -2, "whole seconds before the epoch are negative" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SyncFiles::usnFromDate(utc(c.date)), c.usn);
    }
}

// The result is the larger of the clock's usn and the old one plus one: with the clock at 86400,
// an old 10 gives 86400 and an old 90000 gives 90001. The clock is global, so it must go back to
// system time before the test ends.
TEST(SyncFiles, AStampedUsnNeverGoesBackBehindTheOldOne)
{
    fnd::Clock::setManual(utc("2011-12-23T00:00:00.000Z"));
    EXPECT_EQ(SyncFiles::nextUsn(10), 86400) << "the clock when it is ahead";
    EXPECT_EQ(SyncFiles::nextUsn(90000), 90001) << "one past the old usn when the clock is behind";
    fnd::Clock::setSystem();
}

TEST(SyncFiles, HashesAreBase64Md5)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    const QByteArray bytes("some archive bytes \x01\x02", 21);
    file.write(bytes);
    // Flushed because md5sum opens the file by name in another process and would miss bytes still
    // in the buffer.
    file.flush();
    QProcess shell;
    // An outside computation to compare with. xxd turns the hex digits back into 16 raw bytes
    // first, so the Base64 is of the digest itself and not of its hex text.
    shell.start(
        "sh", { "-c", QString("md5sum -b %1 | cut -d' ' -f1 | xxd -r -p | base64").arg(file.fileName()) });
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(SyncFiles::fileHash(bytes), QString::fromLatin1(shell.readAllStandardOutput().trimmed()));

    const QVariantMap allDeleted { { "N1", QVariantMap { { "noteid", "N1" }, { "deleted", true } } } };
    EXPECT_EQ(SyncFiles::notesHash(allDeleted), "1B2M2Y8AsgTpgAmY7PhCfg==") << "MD5 of no bytes";
    const QVariantMap two { { "b", QVariantMap {} }, { "a", QVariantMap {} },
        { "c", QVariantMap { { "deleted", true } } } };
    EXPECT_EQ(SyncFiles::notesHash(two), SyncFiles::fileHash("ab")) << "live ids, ascending, no separator";
}

// No bytes and bad bytes are kept apart: a missing file gives a new status with usn 0, a broken
// one gives no value. A caller that took the second for the first could write an empty table over
// good entries.
TEST(SyncFiles, StatusFilesAreReadWithoutLosingAnything)
{
    const auto missing = SyncFiles::readStatus(std::nullopt, "Notebook", "Book");
    ASSERT_TRUE(missing);
    EXPECT_EQ(
        *missing, (QVariantMap { { "usn", 0 }, { "notebookTitle", "Notebook" }, { "bookTitle", "Book" } }));
    const auto untitled = SyncFiles::readStatus(std::nullopt, QString(), "Book");
    ASSERT_TRUE(untitled);
    EXPECT_EQ(*untitled, (QVariantMap { { "usn", 0 } })) << "no notebook title drops the book title";

    const auto read
        = SyncFiles::readStatus(QByteArray(R"({"usn":7,"notesTable":{"N1":{"filehash":"x"}}})"), "", "");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value("notesTable").toMap().value("N1").toMap().value("noteid").toString(), "N1")
        << "an entry without noteid gets its key";
    EXPECT_EQ(read->value("usn").toLongLong(), 7);

    // One case for each level: text cut short, a top level that is no object, a notesTable that is
    // no object, and an entry that is none.
    for (const char *broken : { "{\"usn\":", "[1,2]", "{\"notesTable\":[]}", "{\"notesTable\":{\"N\":3}}" }) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(SyncFiles::readStatus(QByteArray(broken), "T", "B")) << "never read as an empty status";
    }
}

// A table missing from the library file comes back as an empty list, and a topic entry without its
// topicid gets its key, so callers need not check for either. Text that does not parse, or is no
// object, gives no value.
TEST(SyncFiles, LibraryFilesComeBackWithTheirTables)
{
    const auto none = SyncFiles::readBookTags(std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->value("VelloraBook").toList().size(), 0);
    EXPECT_TRUE(none->contains("VelloraTag"));
    const auto half = SyncFiles::readBookTags(QByteArray(R"({"VelloraBook":[{"md5":"m","usn":3}]})"));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->value("VelloraBook").toList().value(0).toMap().value("md5").toString(), "m");
    EXPECT_TRUE(half->value("VelloraTag").toList().isEmpty());
    EXPECT_FALSE(SyncFiles::readBookTags(QByteArray("not json")));

    const auto meta = SyncFiles::readTopicsMeta(QByteArray(R"({"T1":{"syncmode":2}})"));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->value("T1").toMap().value("topicid").toString(), "T1");
    EXPECT_TRUE(SyncFiles::readTopicsMeta(std::nullopt)->isEmpty()) << "a missing file is an empty object";
    EXPECT_FALSE(SyncFiles::readTopicsMeta(QByteArray("[]")));

    // The parsed object is a deep copy: changing a nested table leaves the source alone.
    QVariantMap copy = *half;
    QVariantList books = copy.value("VelloraBook").toList();
    books.append(QVariantMap { { "md5", "n" } });
    copy.insert("VelloraBook", books);
    EXPECT_EQ(half->value("VelloraBook").toList().size(), 1);
}

TEST(SyncFiles, NamesAndKeys)
{
    const struct
    {
        const char *name;
        const char *id; // "" when not a note file
        const char *why;
    } kFiles[] = {
        { "N1.vellorance.opf", "N1", "a note file" },
        { "X.vellorance.tmp", "X", "the last extension is not examined" },
        { "K.media.opf", "", "a media file is no note file" },
        { "topic.meta.opf", "", "the record" },
        { "..vellorance.opf", "", "an id that is a dot" },
        { ".vellorance.opf", "", "no id" },
    };
    for (const auto &c : kFiles) {
        SCOPED_TRACE(c.why);
        // A name that is no note file yields a null QString here, which Qt treats as equal to the
        // "" in the table.
        EXPECT_EQ(SyncFiles::noteIdOfFile(c.name).value_or(QString()), QString(c.id));
    }
    for (const char *unsafe : { "../x", "a/b", "", ".hidden", "a\\b" })
        EXPECT_FALSE(SyncFiles::isSafeId(unsafe)) << unsafe;

    EXPECT_EQ(SyncFiles::mediaKeys({}, {}, "a-b-"), (QStringList { "a", "b" })) << "a trailing dash";
    EXPECT_EQ(SyncFiles::mediaKeys({}, {}, "a--b"), (QStringList { "a" })) << "stops at the empty piece";
    // The list splits at dashes into m, ../x and r: the first is added, the second is unsafe, and
    // r is already there from the first argument.
    EXPECT_EQ(SyncFiles::mediaKeys("r", QVariantMap { { "paint", "p" } }, "m-../x-r"),
        (QStringList { "r", "p", "m" }))
        << "recognised media, the paint, then the list; unsafe keys and repeats left out";
}
