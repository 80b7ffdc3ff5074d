// Store files: the schema a new store gets, opening stores of an older model, and refusing files
// that are not (healthy) stores of ours without changing a byte of them.
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace store;
using namespace storetest;

namespace {

// Both the coordinator and the context are locals, so the store is released when this returns and
// callers can then inspect the file from outside. A failed ASSERT in here only leaves this helper:
// the failure is recorded, but the calling test carries on with whatever is on disk.
void fillNotes(const QString &path, int count, StoreOptions options = {})
{
    auto coordinator = openStore(path, makeModel(), options);
    ASSERT_TRUE(coordinator);
    Context ctx(coordinator, Context::MergePolicy::InMemoryWins);
    for (int i = 0; i < count; ++i)
        addNote(ctx, QStringLiteral("n%1").arg(i), QStringLiteral("t"), QString(200, QLatin1Char('x')));
    ASSERT_TRUE(ctx.save());
}

} // namespace

TEST(StoreSchema, NewStoreHasOneTablePerEntityAndTheFormatTables)
{
    const QString path = newStorePath();
    auto coordinator = openStore(path);
    ASSERT_TRUE(coordinator);
    // The whole list is compared, so a table or index added to the format, or to the test model,
    // has to be added here too.
    EXPECT_EQ(schemaNames(path),
        QStringList({ "e_Note", "e_Topic", "i_Note_noteid", "i_Note_topicid", "i_Topic_topicid",
            "vl_store_attributes", "vl_store_meta" }));
    const QStringList columns = columnNames(path, "e_Note");
    // Two columns of the store's own come first and the attributes follow them.
    EXPECT_EQ(columns.mid(0, 4), QStringList({ "z_pk", "z_opt", "noteid", "topicid" }));
    EXPECT_TRUE(columns.contains("blob"));
    EXPECT_FALSE(coordinator->storeIdentifier().isEmpty());
}

TEST(StoreSchema, SqliteShellShowsTheTables)
{
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    // Without the shell there is nothing to compare with, so the test counts as skipped rather
    // than failed.
    if (shell.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell installed";
    const QString path = newStorePath();
    ASSERT_TRUE(openStore(path));
    QProcess process;
    process.start(shell, { path, ".schema" });
    // The wait also answers false when the process could not start, so this covers both a failed
    // launch and a shell that hangs for 30 seconds.
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString schema = QString::fromUtf8(process.readAllStandardOutput());
    // Either spelling passes, because the shell may print the statement with or without IF NOT
    // EXISTS.
    EXPECT_TRUE(schema.contains("CREATE TABLE IF NOT EXISTS \"e_Note\"")
        || schema.contains("CREATE TABLE \"e_Note\""))
        << schema.toStdString();
    EXPECT_TRUE(schema.contains("\"e_Topic\""));
    EXPECT_TRUE(schema.contains("vl_store_meta"));
}

TEST(StoreSchema, MainStoreRunsInWalModeAndExtraStoresInDeleteMode)
{
    const QString main = newStorePath();
    {
        auto c = openStore(main);
        Context ctx(c, Context::MergePolicy::InMemoryWins);
        addNote(ctx, "a", "t");
        ASSERT_TRUE(ctx.save());
        // This has to be checked inside the block, while the coordinator is alive: SQLite normally
        // removes the -wal file when the last connection closes.
        EXPECT_TRUE(QFileInfo::exists(main + "-wal")) << "WAL mode keeps a -wal file while open";
    }
    const QString package = newStorePath("package.vellorances");
    StoreOptions options;
    options.journalMode = StoreOptions::JournalMode::Delete;
    fillNotes(package, 3, options);
    // fillNotes has released its coordinator by now, so a side file found here would be one left
    // behind after closing.
    EXPECT_FALSE(QFileInfo::exists(package + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(package + "-journal"));
    EXPECT_EQ(rawCount(package, "e_Note"), 3) << "the closed package is one self-contained file";
}

TEST(StoreSchema, OlderStoreOpensWithNewAttributesNilAndKeepsItsData)
{
    const QString path = newStorePath();
    {
        // The block ends the older coordinator before the same path is opened with the current
        // model.
        auto c = openStore(path, makeOlderModel());
        ASSERT_TRUE(c);
        Context ctx(c, Context::MergePolicy::InMemoryWins);
        addNote(ctx, "n1", "t1", "kept");
        ASSERT_TRUE(ctx.save());
    }
    // Shows that the older table really lacks the column. Without this, finding it after the
    // second open would prove nothing about the migration.
    EXPECT_FALSE(columnNames(path, "e_Note").contains("score"));

    auto c = openStore(path);
    ASSERT_TRUE(c) << "an older store is migrated, not refused";
    EXPECT_TRUE(columnNames(path, "e_Note").contains("score"));
    EXPECT_TRUE(schemaNames(path).contains("e_Topic"));
    Context ctx(c, Context::MergePolicy::InMemoryWins);
    const auto notes = ctx.fetchObjects(FetchRequest("Note"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0]->stringValue("title"), "kept");
    // The row was written before the column existed, so it has to read as nil and not as 0 or
    // false.
    EXPECT_TRUE(notes[0]->isNil("score"));
    EXPECT_TRUE(notes[0]->isNil("flag"));
    // The added column must also take values and be usable in a query: 2.5 is saved and then found
    // by score > 2.
    notes[0]->setValue("score", 2.5);
    ASSERT_TRUE(ctx.save());
    EXPECT_EQ(ctx.count(FetchRequest("Note", Predicate::format("score > 2"))), 1);
}

TEST(StoreSchema, ReopeningAnUpToDateStoreWritesNothing)
{
    const QString path = newStorePath();
    StoreOptions options;
    // With a rollback journal a closed store is all in one file, so comparing that file's bytes
    // covers the whole store.
    options.journalMode = StoreOptions::JournalMode::Delete;
    fillNotes(path, 5, options);
    const QByteArray before = readFile(path);
    {
        // The inner block releases the coordinator before the file is read again, so a write made
        // while closing would be noticed as well.
        auto c = openStore(path, makeModel(), options);
        ASSERT_TRUE(c);
    }
    EXPECT_EQ(readFile(path), before);
}

TEST(StoreSchema, ChangedAttributeTypeIsRefused)
{
    const QString path = newStorePath();
    fillNotes(path, 1);
    // The entity and attribute names stay the same and only the type differs: noteid is declared
    // as a 64-bit integer, while fillNotes stored text such as n0 under it. The refusal must
    // therefore come from comparing columns, which is why the code expected is SchemaConflict and
    // not WrongModel.
    auto model = std::make_shared<StoreModel>("TestModel");
    EntityDescription note("Note");
    note.addAttribute("noteid", AttributeType::Integer64);
    model->addEntity(note);
    StoreError error;
    EXPECT_FALSE(StoreCoordinator::open(model, path, {}, &error));
    EXPECT_EQ(error.code, StoreError::Code::SchemaConflict);
}

TEST(StoreSchema, EmptyFileBecomesANewStore)
{
    const QString path = newStorePath();
    // Opening for writing and closing at once leaves a file of zero bytes, which is treated like a
    // missing one and not like a foreign one.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(openStore(path));
    EXPECT_TRUE(schemaNames(path).contains("e_Note"));
}

TEST(StoreSchema, MissingFileWithoutCreateIsRefused)
{
    StoreOptions options;
    options.createIfMissing = false;
    StoreError error;
    EXPECT_FALSE(StoreCoordinator::open(makeModel(), newStorePath(), options, &error));
    EXPECT_EQ(error.code, StoreError::Code::CannotOpen);
}

// Every damaged or foreign file is refused with an error and keeps every byte.
TEST(StoreSchema, ForeignAndDamagedFilesAreRefusedAndLeftUntouched)
{
    using Code = StoreError::Code;
    // One kind of bad file: make writes it at the given path, and expected is the code that the
    // open must report for it.
    struct Case
    {
        const char *why;
        std::function<void(const QString &)> make;
        Code expected;
    };
    // The journal mode matters here: all data has to be in the main file, since that is the one
    // the cases below damage. 300 titles of 200 characters make about 60,000 bytes, well above the
    // eight pages (32,768 bytes) that the garbage case asks for.
    auto healthyStore = [](const QString &path) {
        StoreOptions options;
        options.journalMode = StoreOptions::JournalMode::Delete;
        fillNotes(path, 300, options);
    };
    auto writeBytes = [](const QString &path, const QByteArray &bytes) {
        // The file is closed by its destructor when the lambda ends, so the bytes are on disk
        // before the test reads them back.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const std::vector<Case> cases = {
        { "plain text is not SQLite",
            [&](const QString &p) { writeBytes(p, QByteArray("just some notes\n").repeated(100)); },
            Code::NotAStore },
        { "a short file cannot even hold a SQLite header",
            [&](const QString &p) { writeBytes(p, "SQLite format 3"); }, Code::NotAStore },
        { "a SQLite file of another program",
            [&](const QString &p) {
                rawExec(p, "CREATE TABLE other(a, b); INSERT INTO other VALUES (1, 2);");
            },
            Code::NotAStore },
        { "a store of another model",
            [&](const QString &p) {
                healthyStore(p);
                // Only the model name in the meta table changes and the tables stay valid, so the
                // refusal has to come from that name.
                rawExec(p, "UPDATE vl_store_meta SET value = 'Other' WHERE key = 'model'");
            },
            Code::WrongModel },
        { "a store written by a newer format",
            [&](const QString &p) {
                healthyStore(p);
                rawExec(p, "UPDATE vl_store_meta SET value = '99' WHERE key = 'format_version'");
            },
            Code::WrongModel },
        { "a store truncated to half its size",
            [&](const QString &p) {
                healthyStore(p);
                QFile f(p);
                ASSERT_TRUE(f.resize(f.size() / 2));
            },
            Code::Corrupt },
        { "a store with garbage over a data page",
            [&](const QString &p) {
                healthyStore(p);
                QFile f(p);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_GT(f.size(), 8 * 4096);
                // Integer division rounds the middle of the file down to a 4096-byte boundary. In
                // a file of 102,400 bytes, 51,200 / 4096 gives 12, so the write starts at 49,152.
                // One whole block is replaced and the file keeps its size.
                f.seek(f.size() / 2 / 4096 * 4096);
                f.write(QByteArray(4096, char(0x5a)));
            },
            Code::Corrupt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = newStorePath();
        c.make(path);
        // Read after the damage is done, so the comparison is with the damaged file and not with
        // the healthy store it came from.
        const QByteArray before = readFile(path);
        // An ASSERT failing inside make only leaves that lambda, so this stops a case whose file
        // was never filled.
        ASSERT_FALSE(before.isEmpty());
        StoreError error;
        EXPECT_FALSE(StoreCoordinator::open(makeModel(), path, {}, &error));
        EXPECT_EQ(error.code, c.expected) << error.message.toStdString();
        EXPECT_FALSE(error.message.isEmpty());
        EXPECT_EQ(readFile(path), before) << "the refused file must keep every byte";
    }
}

// A store whose bytes were changed anywhere either opens and reads (values may be odd) or is
// refused untouched; it never crashes. Deterministic positions across the whole file.
TEST(StoreSchema, DamagedBytesAnywhereNeverCrashOpeningOrReading)
{
    const QString original = newStorePath("original.sqlite");
    StoreOptions options;
    options.journalMode = StoreOptions::JournalMode::Delete;
    {
        // The block closes the store before its bytes are taken as the pattern for all the damaged
        // copies.
        auto c = openStore(original, makeModel(), options);
        ASSERT_TRUE(c);
        Context ctx(c, Context::MergePolicy::InMemoryWins);
        for (int i = 0; i < 40; ++i) {
            RecordPtr r = addNote(ctx, QStringLiteral("n%1").arg(i), "t", QStringLiteral("title %1").arg(i));
            // Lengths run from 0 to 39, so the damage can meet empty and short values in both the
            // nested list and the binary column.
            r->setValue("notes", QVariantList { QVariantMap { { "text", QString(i, QLatin1Char('x')) } } });
            r->setValue("blob", QByteArray(i, char(i)));
        }
        ASSERT_TRUE(ctx.save());
    }
    const QByteArray bytes = readFile(original);
    ASSERT_GT(bytes.size(), 4096);
    int opened = 0;
    for (int n = 0; n < 120; ++n) {
        // Multiplying by a fixed step and wrapping at the file size scatters the positions, yet
        // each run hits the same ones. n = 0 gives byte 0, inside the SQLite header; in a file of
        // 40,960 bytes n = 1 would give 102,947 % 40,960 = 21,027.
        const qsizetype at = (qsizetype(n) * 7919 * 13) % bytes.size();
        SCOPED_TRACE(QStringLiteral("byte %1").arg(at).toStdString());
        QByteArray damaged = bytes;
        // The mask runs from 90 (0x5a) to 209 (0x5a + 119). It is never zero within a byte, so the
        // chosen byte is different in each round.
        damaged[at] = char(damaged[at] ^ (0x5a + n));
        const QString path = newStorePath();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
        f.close();
        StoreError error;
        auto c = StoreCoordinator::open(makeModel(), path, options, &error);
        if (!c) {
            // A refusal is a valid outcome, provided the file still holds exactly the damaged
            // bytes that were written.
            EXPECT_EQ(readFile(path), damaged);
            continue;
        }
        ++opened;
        Context ctx(c, Context::MergePolicy::StoreWins);
        // Every value is read out and dropped. Damaged values may hold anything, so the test is
        // only that decoding them, and running a text predicate over them, comes to an end without
        // a crash.
        for (const RecordPtr &r : ctx.fetchObjects(FetchRequest("Note")))
            (void)r->dictionaryWithValues();
        (void)ctx.count(FetchRequest("Note", Predicate::format("title CONTAINS[cd] %@", QString("x"))));
    }
    // Both bounds are needed: if all rounds were refused, or all opened, one of the two branches
    // above would never have run.
    EXPECT_GT(opened, 0) << "damage inside values only is not refused";
    EXPECT_LT(opened, 120) << "damage to the structure is refused";
}
