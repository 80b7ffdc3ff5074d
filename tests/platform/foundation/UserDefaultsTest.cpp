/*
 * Tests a typed settings store that keeps its values in memory and saves them to a JSON file. Most
 * tests write through one instance and read through a second one on the same path, so that the
 * answer comes from the file and not from memory. Saving happens on synchronize(), in the
 * destructor, or by itself once the event loop runs. The failure tests block the write in
 * different ways and check that the old file stays whole and the change stays pending, so that a
 * later synchronize() can still save it.
 */
#include "platform/foundation/UserDefaults.h"
#include "PumpEvents.h"
#include "platform/foundation/StandardFolders.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointF>
#include <QUrl>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using fnd::UserDefaults;

namespace {

// Only composes the path. Neither the inner folder nor the file is made here, so the store has to
// create both on its first save.
QString freshFile()
{
    return QString::fromStdString(vltest::makeTempDir("defaults")) + "/Vellorance/defaults.json";
}

// A file that cannot be opened reads as empty, just like an empty file, so callers compare the
// result with content known not to be empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Cuts off the last path part to get the folder: "/t/a/defaults.json" gives "/t/a", which is
// created if needed. ASSERT_TRUE requires a void function, and when it fails it leaves only this
// helper, not the calling test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(UserDefaultsTest, ValuesKeepTheirTypesAcrossReload)
{
    const QDateTime when(QDate(2023, 11, 12), QTime(13, 14, 15, 678), Qt::UTC);
    struct Case
    {
        const char *why;
        QString key;
        QVariant value;
    };
    // The rows hold values that plain JSON would blur, such as true, qint64(1) and 1.0. The big
    // integer is 2^62 + 1, which a double would round to 2^62. "tagtext" and "tagged" imitate the
    // "$type" marker that the file itself uses, so stored content must not be mistaken for it.
    const Case cases[] = {
        { "bool stays bool, not 1", "corvane_apprunning", true },
        { "integer stays integer", "corvane_syncmode", qint64(1) },
        { "integers past 2^53 keep every digit", "big", qint64(4611686018427387905LL) },
        { "negative integer", "neg", qint64(-7) },
        { "integral double stays double", "corvane_zoom", 1.0 },
        { "fractional double", "ratio", 0.1 },
        { "infinite double", "inf", HUGE_VAL },
        { "string", "corvane_uitheme", QStringLiteral("Sepia") },
        { "string that looks like a tag stays a string", "tagtext", QStringLiteral("{\"$type\":\"date\"}") },
        { "data with zero bytes", "corvane_uistatus", QByteArray("\0\1\2\xff", 4) },
        { "empty data stays data", "emptydata", QByteArray("") },
        { "date with milliseconds", "corvane_lastdate", when },
        { "array of mixed types", "corvane_colorqueue",
            QVariantList { qint64(0), 1.5, QStringLiteral("x"), false } },
        { "dictionary with nested types", "dict",
            QVariantMap { { "d", when }, { "b", QByteArray("ab") },
                { "l", QVariantList { QVariantMap { { "k", qint64(2) } } } } } },
        { "dictionary holding the tag key itself", "tagged",
            QVariantMap { { "$type", QStringLiteral("date") }, { "value", qint64(3) } } },
        { "empty dictionary", "emptydict", QVariantMap() },
    };
    const QString path = freshFile();
    {
        // The inner block destroys the writer before the file is read again, so the two instances
        // never overlap.
        UserDefaults defaults(path);
        for (const Case &c : cases)
            ASSERT_TRUE(defaults.setObject(c.value, c.key)) << c.why;
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reloaded(path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QVariant got = reloaded.objectForKey(c.key);
        QVariant want = c.value;
        // QVariant's == converts between number types, so qint64(1) would equal 1.0; comparing the
        // types first catches an integer that came back as a double.
        EXPECT_EQ(got.metaType(), want.metaType()) << got.metaType().name();
        EXPECT_EQ(got, want);
    }
}

TEST(UserDefaultsTest, NanSurvivesReload)
{
    const QString path = freshFile();
    {
        UserDefaults defaults(path);
        defaults.setDouble(std::nan(""), "nan");
    } // the destructor writes pending changes
    // NaN is not equal even to itself, so it cannot be a row of the table above and needs isnan.
    EXPECT_TRUE(std::isnan(UserDefaults(path).doubleForKey("nan")));
}

TEST(UserDefaultsTest, TypedGettersConvertLikePropertyLists)
{
    UserDefaults d(freshFile());
    d.setObject(QStringLiteral("YES"), "s_yes");
    d.setObject(QStringLiteral("12"), "s_12");
    d.setObject(QStringLiteral("2.75"), "s_frac");
    d.setObject(QStringLiteral("words"), "s_words");
    d.setDouble(2.9, "d");
    d.setInteger(3, "i");
    d.setBool(true, "b");
    d.setObject(QByteArray("x"), "data");

    EXPECT_TRUE(d.boolForKey("s_yes")) << "YES is true";
    EXPECT_TRUE(d.boolForKey("s_12")) << "a non-zero number text is true";
    EXPECT_FALSE(d.boolForKey("s_words"));
    EXPECT_FALSE(d.boolForKey("missing"));
    EXPECT_EQ(d.integerForKey("s_12"), 12);
    // Rounding would give 3 for both 2.75 and 2.9, so the expected 2 shows that the fraction is
    // cut off.
    EXPECT_EQ(d.integerForKey("s_frac"), 2) << "decimal text truncates";
    EXPECT_EQ(d.integerForKey("d"), 2) << "doubles truncate toward zero";
    EXPECT_EQ(d.integerForKey("b"), 1);
    // Text that is no number reads as 0, the same answer a missing key would give.
    EXPECT_EQ(d.integerForKey("s_words"), 0);
    EXPECT_DOUBLE_EQ(d.doubleForKey("i"), 3.0);
    EXPECT_EQ(d.stringForKey("i"), "3") << "numbers answer their text";
    EXPECT_EQ(d.stringForKey("data"), QString()) << "data is not a string";
    // A getter of the wrong kind answers empty and does not wrap or convert the value. To tell a
    // wrong kind from a missing key, use objectForKey() and isValid().
    EXPECT_TRUE(d.arrayForKey("s_12").isEmpty()) << "a string is not an array";
    EXPECT_TRUE(d.dictionaryForKey("i").isEmpty());
    EXPECT_TRUE(d.dataForKey("s_12").isEmpty()) << "a string is not data";
    EXPECT_FALSE(d.dateForKey("s_12").isValid());
}

TEST(UserDefaultsTest, RegisteredDefaultsAnswerButAreNeverWritten)
{
    const QString path = freshFile();
    {
        UserDefaults d(path);
        d.registerDefaults(
            { { "corvane_nouppercasetitle", true }, { "corvane_colorqueue", QVariantList { 0, 1, 2, 3 } } });
        EXPECT_TRUE(d.boolForKey("corvane_nouppercasetitle"));
        // Stored values lie over the registered ones: true comes from the default, false from this
        // store, and true again once the stored value is removed.
        d.setBool(false, "corvane_nouppercasetitle");
        EXPECT_FALSE(d.boolForKey("corvane_nouppercasetitle")) << "a stored value wins over the default";
        d.removeObjectForKey("corvane_nouppercasetitle");
        EXPECT_TRUE(d.boolForKey("corvane_nouppercasetitle")) << "removal brings the default back";
        // Puts one real value in the file. Reading it back proves that the file was written and
        // loaded, so the missing defaults below mean something.
        d.setInteger(5, "kept");
        ASSERT_TRUE(d.synchronize());
    }
    UserDefaults reloaded(path);
    // This instance registered no defaults, so a valid value could only have come from the file.
    EXPECT_FALSE(reloaded.objectForKey("corvane_colorqueue").isValid());
    EXPECT_FALSE(reloaded.objectForKey("corvane_nouppercasetitle").isValid());
    EXPECT_EQ(reloaded.integerForKey("kept"), 5);
}

TEST(UserDefaultsTest, RefusesValuesThatAreNotPropertyLists)
{
    UserDefaults d(freshFile());
    // Gives the refused calls below an old value that they must leave alone.
    d.setInteger(1, "k");
    EXPECT_FALSE(d.setObject(QUrl("http://x"), "k"));
    EXPECT_FALSE(d.setObject(QVariantList { 1, QPointF(1, 2) }, "k")) << "nested geometry is refused too";
    // A variant holding nullptr is valid and has a type of its own, so it is refused, unlike the
    // invalid QVariant() below, which removes the key.
    EXPECT_FALSE(d.setObject(QVariant::fromValue(nullptr), "k"));
    EXPECT_EQ(d.integerForKey("k"), 1) << "a refused value leaves the old one";
    EXPECT_TRUE(d.setObject(QVariant(), "k")) << "an invalid value removes";
    EXPECT_FALSE(d.objectForKey("k").isValid());
}

TEST(UserDefaultsTest, FileIsOurOwnJsonFormatWrittenWithoutLeftovers)
{
    const QString path = freshFile();
    UserDefaults d(path);
    d.setObject(QStringLiteral("Gray"), "corvane_uitheme");
    ASSERT_TRUE(d.synchronize());
    const QJsonDocument doc = QJsonDocument::fromJson(readAll(path));
    ASSERT_TRUE(doc.isObject());
    EXPECT_EQ(doc["format"].toString(), "vellorance-defaults");
    EXPECT_EQ(doc["values"]["corvane_uitheme"].toString(), "Gray");
    // Hidden files are listed too, so that a leftover temporary file with a leading dot would also
    // show up.
    const QStringList files = QDir(path.section('/', 0, -2)).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList({ "defaults.json" })) << "the atomic write leaves no temporary file";
}

TEST(UserDefaultsTest, FailedWriteKeepsOldFileAndPendingChanges)
{
    // The folder is swapped for a plain file while the write runs: the write fails for root too,
    // where folder permissions would not stop it.
    const QString path = freshFile();
    const QString dir = path.section('/', 0, -2);
    const QString aside = dir + ".aside";
    UserDefaults d(path);
    d.setInteger(1, "v");
    ASSERT_TRUE(d.synchronize());
    const QByteArray before = readAll(path);
    // The first save has already put a good file in this folder; moving the folder away keeps that
    // file for the comparison below.
    ASSERT_TRUE(QDir().rename(dir, aside));
    writeAll(dir, "not a folder");
    d.setInteger(2, "v");
    EXPECT_FALSE(d.synchronize());
    // The plain file holds the folder's name, so it has to go before the folder can be moved back.
    ASSERT_TRUE(QFile::remove(dir));
    ASSERT_TRUE(QDir().rename(aside, dir));
    EXPECT_EQ(readAll(path), before) << "the old file is whole";
    // Nothing is set after the failed save, so the 2 read back below can only come from the change
    // that was still pending.
    EXPECT_TRUE(d.synchronize()) << "the change stayed pending";
    EXPECT_EQ(UserDefaults(path).integerForKey("v"), 2);
}

TEST(UserDefaultsTest, WriteFailingMidFileLeavesTheOldFileWhole)
{
    // A file-size limit makes the write fail part way (EFBIG), for root as well.
    const QString path = freshFile();
    UserDefaults d(path);
    d.setObject(QStringLiteral("old"), "v");
    ASSERT_TRUE(d.synchronize());
    const QByteArray before = readAll(path);

    // 262144 characters, far above the 4096-byte limit set below, so the write is sure to run into
    // it.
    const QString big(256 * 1024, QLatin1Char('x'));
    d.setObject(big, "v");
    // Crossing the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails with EFBIG instead and the store can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit keeps its value, so the process may raise the
    // soft one again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so the result is kept and the limit restored before
    // anything is checked; other files written meanwhile could fail as well.
    const bool written = d.synchronize();
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(path), before) << "the old file is whole, never a mix";
    EXPECT_EQ(QDir(path.section('/', 0, -2)).entryList(QDir::Files | QDir::Hidden),
        QStringList({ "defaults.json" }))
        << "the partial temporary file is gone";
    // Has to be read before the next synchronize(), which replaces "old" on disk. The instance `d`
    // already holds the long text in memory.
    EXPECT_EQ(UserDefaults(path).stringForKey("v"), "old");
    EXPECT_TRUE(d.synchronize()) << "the change stayed pending";
    EXPECT_EQ(UserDefaults(path).stringForKey("v"), big);
}

TEST(UserDefaultsTest, UnwritableLocationReportsFailureAndKeepsValues)
{
    const QString base = QString::fromStdString(vltest::makeTempDir("blocked"));
    writeAll(base + "/file", "x"); // a file where the folder should be
    // The path runs through a plain file, so no folder can be made there, whatever rights the user
    // has.
    UserDefaults d(base + "/file/defaults.json");
    d.setInteger(7, "v");
    EXPECT_FALSE(d.synchronize());
    EXPECT_EQ(d.integerForKey("v"), 7);
}

TEST(UserDefaultsTest, CorruptFileIsSetAsideNotOverwritten)
{
    struct Case
    {
        const char *why;
        QByteArray content;
    };
    // The cases fail at three depths: the text does not parse, it parses but lacks the expected
    // format name, or the format is right and a single value has an unknown tag.
    const Case cases[] = {
        { "not JSON at all", "garbage{" },
        { "JSON of another format", "{\"a\": 1}" },
        { "a value with an unknown tag", R"({"format":"vellorance-defaults","version":1,
          "values":{"ok":1,"bad":{"$type":"future","value":1}}})" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = freshFile();
        writeAll(path, c.content);
        UserDefaults d(path);
        d.setInteger(3, "new");
        ASSERT_TRUE(d.synchronize());
        // The copy must match byte for byte, so nothing unreadable is lost when the new file takes
        // the original path.
        EXPECT_EQ(readAll(path + ".bad"), c.content);
        EXPECT_EQ(UserDefaults(path).integerForKey("new"), 3);
    }
}

TEST(UserDefaultsTest, ReadableValuesOfAPartlyBadFileAreKept)
{
    const QString path = freshFile();
    // The tag is a known one but its content does not decode, so only this entry is dropped and
    // its neighbour "ok" still loads.
    writeAll(path, R"({"format":"vellorance-defaults","version":1,
        "values":{"ok":1,"bad":{"$type":"data","value":"***"}}})");
    UserDefaults d(path);
    EXPECT_EQ(d.integerForKey("ok"), 1);
    EXPECT_FALSE(d.objectForKey("bad").isValid());
}

TEST(UserDefaultsTest, ChangesAreSavedWithoutAnExplicitSynchronize)
{
    const QString path = freshFile();
    UserDefaults d(path);
    d.setInteger(1, "a");
    d.setInteger(2, "b"); // coalesced into one save
    // The save is driven by the event loop, so the test must pump it. `d` is still alive, which
    // means the file cannot come from its destructor. Both values were set before the loop ran, so
    // the first save already holds them.
    fndtest::pumpUntil([&] { return QFile::exists(path); });
    UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.integerForKey("a"), 1);
    EXPECT_EQ(reloaded.integerForKey("b"), 2);
}

TEST(UserDefaultsTest, StandardDefaultsLiveInTheXdgConfigFolder)
{
    EXPECT_EQ(UserDefaults::standardUserDefaults().filePath(),
        QString::fromStdString(vltest::testHome()) + "/.config/Vellorance/defaults.json");
}

} // namespace
