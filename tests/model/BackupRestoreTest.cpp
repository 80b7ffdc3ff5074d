/*
 * Runs backup and restore of the notebook database against real SQLite files and checks what each
 * leaves behind. Most tests fill the live store or a side store, copy between the two through the
 * model tool, and then count rows or compare titles. Backups must be single intact files with one
 * copy of each note id, while restores merge into the live store by key, with dates deciding
 * between notes. The later tests hand in bad files or inject database faults, and check that a
 * failure is reported and loses nothing. Side stores are written in a scope of their own, so they
 * are closed before a restore reads the file.
 */
#include "MovingTestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>

using movingtest::at;
using movingtest::sqliteValue;

namespace {

class BackupRestore : public movingtest::MovingTest
{
protected:
    // One record of every copied entity, plus a last synced copy that backups leave out.
    void fillLive()
    {
        insert("Topic", { { "topicid", "T" }, { "title", "Live" } });
        note("N1", "T",
            { { "note_date", at(1) }, { "notetitle", "one" },
                { "notes", QVariantList { QVariantMap { { "type", "TextNote" }, { "text", "hi" } } } } });
        note("N2", "T", { { "note_date", at(2) } });
        insert("Book", { { "md5", QString(32, 'b') }, { "md5long", QString(64, 'b') }, { "file", "b.pdf" } });
        insert("BookConfig", { { "md5", QString(32, 'b') }, { "md5long", QString(64, 'b') } });
        insert("BookTag", { { "tagid", "tag1" }, { "tagname", "Tag" } });
        insert("Activity",
            { { "time", at(3) }, { "noteid", "N1" }, { "topicid", "T" }, { "action", "SpacedRepetition" } });
        media("picture bytes");
        // Gives the backup a row it has to leave out; without it the zero expected for this entity
        // would prove nothing.
        insert("BookNoteSync", { { "noteid", "N1" }, { "topicid", "T" } });
        save();
    }
};

TEST_F(BackupRestore, BackupIsOneIntactFileWithEveryCopiedEntity)
{
    fillLive();
    const QString file = path("db.vellorabackup");
    QList<int> reports;
    ASSERT_TRUE(tool()->backupToNoteDBFile(file, [&](int p) { reports.append(p); }));
    // A database in WAL mode keeps recent pages in a second file, so a backup copied alone could
    // lack data. Rollback mode and no companion files mean this one file is the whole backup.
    EXPECT_EQ(sqliteValue(file, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(sqliteValue(file, "PRAGMA integrity_check"), "ok");
    for (const char *companion : { "-journal", "-wal", "-shm" })
        EXPECT_FALSE(QFileInfo::exists(file + companion)) << companion;
    // Progress starts again for each of the seven copied entities, and each run ends at 100.
    EXPECT_EQ(reports.count(100), 7) << "one rising run per entity";

    auto backup = side(file);
    const struct
    {
        const char *entity;
        qint64 expected;
        const char *why;
    } kCases[] = {
        { "Topic", 1, "notebooks copied" },
        { "BookNote", 2, "notes copied" },
        { "Book", 1, "books copied" },
        { "BookConfig", 1, "settings copied" },
        { "BookTag", 1, "tags copied" },
        { "Activity", 1, "review rows copied" },
        { "Media", 1, "media copied" },
        { "BookNoteSync", 0, "last synced copies stay behind" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(count(*backup.context, c.entity), c.expected);
    }
    const auto copied = backup.context->fetchObjects(
        store::FetchRequest("BookNote", store::Predicate::format("noteid = %@", "N1")));
    ASSERT_EQ(copied.size(), 1);
    // The comments are stored as an archived list, so reading back the one comment of N1 shows the
    // value was carried over and still decodes.
    EXPECT_EQ(copied.first()->value("notes").toList().size(), 1) << "archived attributes survive the copy";
}

// Every row of every copied entity, as comparable text, sorted: what a store holds, row keys aside.
QStringList rowsOf(store::Context &context)
{
    QStringList rows;
    for (const char *entity : { "Book", "BookConfig", "BookNote", "BookTag", "Activity", "Media", "Topic" }) {
        store::FetchRequest request(QString::fromLatin1(entity));
        request.setResultType(store::FetchRequest::ResultType::Dictionaries);
        for (const QVariantMap &row : context.fetchDictionaries(request)) {
            QString text = QString::fromLatin1(entity);
            // QVariantMap iterates in key order, so equal rows give equal text whichever store
            // they come from.
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                text += QStringLiteral(" %1=%2").arg(it.key(), QVariant(it.value()).toString());
            // A list has no text form in QVariant and would compare as empty, so its length is
            // added to the row's text.
            if (row.contains(QStringLiteral("notes")))
                text
                    += QStringLiteral(" comments=%1").arg(row.value(QStringLiteral("notes")).toList().size());
            rows.append(text);
        }
    }
    // The two stores may return their rows in different orders; sorting makes the lists
    // comparable.
    rows.sort();
    return rows;
}

// A backup into a new file leaves there what the record-by-record copy leaves in an empty store:
// the newest note of an id (the first of equally new ones), every note without an id, the first
// media of a key and none without one, every row of the other entities, duplicates included.
TEST_F(BackupRestore, BackupOfANewFileHoldsWhatTheRecordCopyMakes)
{
    fillLive();
    // The newest of the three goes in second, so a copy that just kept the first or the last row
    // would be caught.
    note("D", "T", { { "note_date", at(1) }, { "notetitle", "old" } });
    note("D", "T", { { "note_date", at(3) }, { "notetitle", "newest" } });
    note("D", "T", { { "note_date", at(2) }, { "notetitle", "middle" } });
    note("E", "T", { { "note_date", at(4) }, { "notetitle", "first of equals" } });
    note("E", "T", { { "note_date", at(4) }, { "notetitle", "second of equals" } });
    // An undated note against a dated one of the same id: both ways of copying must settle on the
    // same one.
    note("F", "T", { { "notetitle", "undated" } });
    note("F", "T", { { "note_date", at(1) }, { "notetitle", "dated" } });
    insert("BookNote", { { "topicid", "T" }, { "notetitle", "no id" } });
    insert("BookNote", { { "topicid", "T" }, { "notetitle", "no id either" } });
    insert("Media", { { "md5", DataMD5Hex("first") }, { "data", QByteArray("first") } });
    // Same key but other bytes than the row before, so keeping the wrong one of the two shows in
    // the data.
    insert("Media", { { "md5", DataMD5Hex("first") }, { "data", QByteArray("second") } });
    insert("Media", { { "data", QByteArray("keyless") } });
    insert("Book", { { "md5", QString(32, 'b') }, { "md5long", QString(64, 'b') }, { "file", "again.pdf" } });
    insert("BookTag", { { "tagname", "no id" } });
    save();

    // The reference result: the same live store copied record by record into an empty side store.
    auto byRecords = side(path("records.sqlite"));
    ASSERT_TRUE(CvModelTool::sharedInstanceWith(byRecords.context)->copyDataFrom(*main(), nullptr));
    const QStringList expected = rowsOf(*byRecords.context);
    // The id must be followed by a space or the end of the row, so longer ids that begin with D do
    // not match.
    const QStringList notesD = expected.filter(QRegularExpression(QStringLiteral(" noteid=D( |$)")));
    // The reference is checked by itself first; otherwise both copies could make the same mistake
    // and still agree.
    ASSERT_EQ(notesD.size(), 1) << "the record copy keeps one note of an id";
    ASSERT_TRUE(notesD.first().contains(QStringLiteral("notetitle=newest"))) << notesD.first().toStdString();

    const QString file = path("new.vellorabackup");
    QList<int> reports;
    ASSERT_TRUE(tool()->backupToNoteDBFile(file, [&](int p) { reports.append(p); }));
    auto backup = side(file);
    // Of the 11 live notes 7 remain: N1, N2, one each of D, E and F, and the two without an id.
    EXPECT_EQ(rowsOf(*backup.context), expected);
    EXPECT_EQ(reports.count(100), 7) << "one rising run per entity";
    EXPECT_EQ(sqliteValue(file, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(sqliteValue(file, "PRAGMA journal_mode"), "delete");
}

TEST_F(BackupRestore, RestoreKeepsNewerLiveNotesAndAddsMissingMedia)
{
    const QString file = path("restore.vellorabackup");
    {
        auto b = side(file);
        // This notebook is dated 1 and the live one 9, yet the backup's title is expected to win:
        // dates decide between notes, not between notebooks.
        b.add("Topic", { { "topicid", "T" }, { "title", "From backup" }, { "date", at(1) } });
        // Every backup note is dated 5; the live notes of the same ids are dated 4, 6, 5 and not
        // at all, which covers each outcome of the comparison.
        b.add("BookNote",
            { { "noteid", "older-live" }, { "topicid", "T" }, { "note_date", at(5) },
                { "notetitle", "backup" } });
        b.add("BookNote",
            { { "noteid", "newer-live" }, { "topicid", "T" }, { "note_date", at(5) },
                { "notetitle", "backup" } });
        b.add("BookNote",
            { { "noteid", "same-date" }, { "topicid", "T" }, { "note_date", at(5) },
                { "notetitle", "backup" } });
        b.add("BookNote",
            { { "noteid", "undated-live" }, { "topicid", "T" }, { "note_date", at(5) },
                { "notetitle", "backup" } });
        b.add("BookNote",
            { { "noteid", "backup-only" }, { "topicid", "T" }, { "note_date", at(5) },
                { "notetitle", "backup" } });
        b.add("Media",
            { { "md5", DataMD5Hex("both") }, { "data", QByteArray("both") },
                { "thumbnail", QByteArray("backup") } });
        b.add("Media", { { "md5", DataMD5Hex("new") }, { "data", QByteArray("new") } });
        // The key is the hash of other bytes than those stored, so the row must be refused.
        b.add("Media", { { "md5", DataMD5Hex("real") }, { "data", QByteArray("forged") } });
        b.save();
    }
    insert("Topic", { { "topicid", "T" }, { "title", "Live" }, { "date", at(9) } });
    note("older-live", "T", { { "note_date", at(4) }, { "notetitle", "live" } });
    note("newer-live", "T", { { "note_date", at(6) }, { "notetitle", "live" } });
    note("same-date", "T", { { "note_date", at(5) }, { "notetitle", "live" } });
    note("undated-live", "T", { { "notetitle", "live" } });
    note("live-only", "T", { { "note_date", at(1) }, { "notetitle", "live" } });
    insert("Media",
        { { "md5", DataMD5Hex("both") }, { "data", QByteArray("both") },
            { "thumbnail", QByteArray("live") } });
    save();

    ASSERT_TRUE(tool()->restoreFromNoteDBFile(file, nullptr));
    const struct
    {
        const char *id;
        const char *title;
        const char *why;
    } kCases[] = {
        { "older-live", "backup", "an older live note is replaced" },
        { "newer-live", "live", "a newer live note stays" },
        { "same-date", "live", "an equally new live note stays" },
        { "undated-live", "live", "a live note without date stays" },
        { "backup-only", "backup", "a missing note is added" },
        { "live-only", "live", "live records the backup lacks stay" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Exactly one row also after a replacement: the old note must not stay beside the new one.
        EXPECT_EQ(count("BookNote", "noteid = %@", { c.id }), 1);
        ASSERT_TRUE(liveNote(c.id));
        EXPECT_EQ(liveNote(c.id)->value("notetitle").toString(), c.title);
    }
    EXPECT_EQ(tool()->getTopicFromId("T")->title(), "From backup")
        << "notebooks are replaced even when newer";
    // The live store starts with one media row; only "new" is added, which makes 2.
    EXPECT_EQ(count("Media"), 2) << "existing media not copied again; forged media refused";
    EXPECT_EQ(count("Media", "md5 = %@", { DataMD5Hex("real") }), 0) << "bytes must match the key";
    EXPECT_EQ(integrity(), "ok");
}

TEST_F(BackupRestore, RestoreTakesOneCopyOfMediaTheBackupHoldsTwice)
{
    // Media rows are content-addressed: two rows of one key in a backup are one picture, and the
    // live store must gain it once.
    const QString file = path("twice.vellorabackup");
    {
        auto b = side(file);
        b.add("Media", { { "md5", DataMD5Hex("twice") }, { "data", QByteArray("twice") } });
        b.add("Media", { { "md5", DataMD5Hex("twice") }, { "data", QByteArray("twice") } });
        b.add("Media", { { "md5", DataMD5Hex("once") }, { "data", QByteArray("once") } });
        b.save();
    }
    // The live store holds no media at the start, so the second row has to be recognised against
    // the copy this same restore has just taken.
    ASSERT_TRUE(tool()->restoreFromNoteDBFile(file, nullptr));
    EXPECT_EQ(count("Media", "md5 = %@", { DataMD5Hex("twice") }), 1);
    EXPECT_EQ(count("Media", "md5 = %@", { DataMD5Hex("once") }), 1);
}

TEST_F(BackupRestore, RestoreIntoEmptyStoreCopiesEverythingWithProgress)
{
    fillLive();
    const QString file = path("full.vellorabackup");
    ASSERT_TRUE(tool()->backupToNoteDBFile(file, nullptr));
    makeServices(); // a fresh, empty live store in another folder
    // The folder changes before the services are built again, so they open a place where no store
    // has been written.
    m_folder += "-empty";
    makeServices();
    // If the services still used the first folder, the counts below would hold without any
    // restore.
    ASSERT_EQ(count("BookNote"), 0);
    QList<int> reports;
    ASSERT_TRUE(tool()->restoreFromNoteDBFile(file, [&](int p) { reports.append(p); }));
    for (const char *entity : { "Topic", "Book", "BookConfig", "BookTag", "Activity", "Media" })
        EXPECT_EQ(count(entity), 1) << entity;
    EXPECT_EQ(count("BookNote"), 2);
    EXPECT_EQ(reports.count(100), 7);
    // Now every key is already live, and the notes carry the same dates as their copies, so the
    // counts must not move.
    ASSERT_TRUE(tool()->restoreFromNoteDBFile(file, nullptr));
    for (const char *entity : { "Topic", "Book", "BookConfig", "BookTag", "Activity", "Media" })
        EXPECT_EQ(count(entity), 1) << "a second restore replaces by key, never duplicates: " << entity;
    EXPECT_EQ(count("BookNote"), 2);
}

TEST_F(BackupRestore, ProgressOfThreeRecordsIsThirds)
{
    const QString file = path("tags.vellorabackup");
    {
        auto b = side(file);
        for (const char *id : { "a", "b", "c" })
            b.add("BookTag", { { "tagid", id } });
        b.save();
    }
    auto b = side(file);
    QList<int> reports;
    // Copies a single entity by its key attribute, so the reports belong to one run only.
    ASSERT_TRUE(tool()->copyDataFrom(*b.context, "BookTag", "tagid", [&](int p) { reports.append(p); }));
    // Whole percentages rounded down: 1 of 3 gives 33, 2 of 3 gives 66, and the last record gives
    // 100.
    EXPECT_EQ(reports, (QList<int> { 33, 66, 100 }));
    EXPECT_EQ(count("BookTag"), 3);
}

TEST_F(BackupRestore, DuplicateNotesKeepOnlyTheNewest)
{
    // The newest is again neither first nor last, so the date has to decide and not the order of
    // insertion.
    note("D", "T", { { "note_date", at(1) }, { "notetitle", "old" } });
    note("D", "T", { { "note_date", at(3) }, { "notetitle", "newest" } });
    note("D", "T", { { "note_date", at(2) }, { "notetitle", "middle" } });
    note("single", "T", { { "note_date", at(2) } });
    save();
    tool()->checkDuplicateOfEntity("BookNote", "noteid", "note_date");
    save();
    EXPECT_EQ(count("BookNote", "noteid = %@", { "D" }), 1);
    EXPECT_EQ(liveNote("D")->value("notetitle").toString(), "newest");
    // A note without a duplicate must come through the clean-up untouched.
    EXPECT_EQ(count("BookNote", "noteid = %@", { "single" }), 1);
}

TEST_F(BackupRestore, BadBackupFilesAreRefusedAndChangeNothing)
{
    fillLive();
    const QString good = path("good.vellorabackup");
    ASSERT_TRUE(tool()->backupToNoteDBFile(good, nullptr));
    for (const QString &file : badFiles(good)) {
        SCOPED_TRACE(file.toStdString());
        // Opening a SQLite database can itself write to it, for instance by rolling back a
        // journal, so the bytes are compared and not just the result.
        const QByteArray before = fileBytes(file);
        EXPECT_FALSE(tool()->restoreFromNoteDBFile(file, nullptr));
        EXPECT_EQ(fileBytes(file), before) << "a refused file is left as it was";
    }
    EXPECT_FALSE(tool()->restoreFromNoteDBFile(path("missing.vellorabackup"), nullptr));
    // SQLite by default creates a database that is not there when it is opened, so a refused
    // restore could leave an empty file under the missing name.
    EXPECT_FALSE(QFileInfo::exists(path("missing.vellorabackup")));
    EXPECT_EQ(count("BookNote"), 2);
    EXPECT_EQ(integrity(), "ok");
}

// A fault at any statement the backup runs on its file (reading the live store, copying a table,
// leaving out a duplicate, the commit) is reported and leaves no file; the first run that gets
// past them all leaves the whole backup.
TEST_F(BackupRestore, AFaultAnywhereInTheBackupIsReportedAndLeavesNoFile)
{
    fillLive();
    // A second, newer N1 makes the backup drop a duplicate, so that step is among those made to
    // fail.
    note("N1", "T", { { "note_date", at(9) }, { "notetitle", "newer copy" } });
    save();
    int failures = 0;
    // Each round lets the fault strike one statement later and writes to a new file. The bound of
    // 200 ends the loop should no round ever succeed.
    for (int k = 1; k <= 200; ++k) {
        SCOPED_TRACE(k);
        const QString file = path(QStringLiteral("fail%1.vellorabackup").arg(k));
        // The backup opens its own store, out of the test's reach, so the injector is put in place
        // by an observer as that store opens.
        NotebookPackage::setOpenObserverForTesting(
            [k](store::StoreCoordinator &c) { c.setFaultInjector(movingtest::failAt(k, "")); });
        if (tool()->backupToNoteDBFile(file, nullptr)) {
            // Removed before the checks, so that no store they open is given the injector.
            NotebookPackage::setOpenObserverForTesting(nullptr);
            EXPECT_EQ(sqliteValue(file, "PRAGMA integrity_check"), "ok");
            auto backup = side(file);
            for (const char *entity : { "Topic", "Book", "BookConfig", "BookTag", "Activity", "Media" })
                EXPECT_EQ(count(*backup.context, entity), 1) << entity;
            // The live store has three note rows, two of them N1, so two remain.
            EXPECT_EQ(count(*backup.context, "BookNote"), 2);
            break;
        }
        ++failures;
        EXPECT_FALSE(QFileInfo::exists(file)) << "no partial backup is left";
        EXPECT_FALSE(QFileInfo::exists(file + "-journal"));
    }
    // With at least one statement for each of the seven entities, fewer failures would mean some
    // copy was never hit.
    EXPECT_GE(failures, 7) << "every entity's copy was made to fail";
    EXPECT_LT(failures, 200) << "a run got past every statement";
}

TEST_F(BackupRestore, FailedRestoreLeavesEveryNoteOldOrNew)
{
    const QString file = path("many.vellorabackup");
    {
        auto b = side(file);
        for (int i = 0; i < 250; ++i)
            b.add("BookNote",
                { { "noteid", QString::number(i) }, { "topicid", "T" }, { "note_date", at(5) },
                    { "notetitle", "new" } });
        b.save();
    }
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // Each round starts from the same state: the live notes are cleared and the 125 even ids
        // put back with an older date. The restore thus has even ids to replace and odd ones to
        // add.
        for (const auto &n : main()->fetchObjects(store::FetchRequest("BookNote")))
            main()->deleteObject(n);
        for (int i = 0; i < 250; i += 2)
            note(QString::number(i), "T", { { "note_date", at(1) }, { "notetitle", "old" } });
        save();
        // Set only after the save above, so the count covers just the commits of the restore:
        // failAt(2, "COMMIT") lets its first batch through and fails the second.
        main()->coordinator()->setFaultInjector(movingtest::failAt(k, "COMMIT"));
        EXPECT_FALSE(tool()->restoreFromNoteDBFile(file, nullptr)) << "the k-th save fails and is reported";
        // Cleared before the checks and before the next round's own save.
        main()->coordinator()->setFaultInjector(nullptr);
        EXPECT_EQ(integrity(), "ok");
        for (int i = 0; i < 250; i += 2) {
            const QString id = QString::number(i);
            // Only even ids are checked, since odd ones exist only in the backup and may not have
            // arrived yet. A count of 0 would mean the old note was deleted in a save that did not
            // also hold its replacement.
            EXPECT_EQ(count("BookNote", "noteid = %@", { id }), 1) << "a replaced note is never lost: " << i;
        }
        // Batches hold 100 notes, so 250 take three saves, of 100, 100 and 50. A fault in save 1,
        // 2 or 3 leaves 0, 100 or 200 new notes.
        EXPECT_EQ(count("BookNote", "notetitle = %@", { "new" }), 100 * (k - 1))
            << "earlier batches stay written";
    }
    // Picks up from the third round without a fault: the 200 notes already written have the
    // backup's date and stay, and the remaining 50 are replaced or added.
    ASSERT_TRUE(tool()->restoreFromNoteDBFile(file, nullptr));
    EXPECT_EQ(count("BookNote", "notetitle = %@", { "new" }), 250);
}

} // namespace
