// Saving: one transaction, all or nothing. A failure injected at every statement of a save in
// turn leaves the file with the old data and the context with its pending changes; the retried
// save then writes the new data.
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QSet>

#include <sqlite3.h>

using namespace store;
using namespace storetest;

namespace {

// The whole Note table as text, ordered by key: compares store states exactly.
QStringList dump(const QString &path)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    // A connection of its own sees only committed data, so a half-done save could not pass for a
    // finished one.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // z_pk is part of the dump, so two states are equal only if the notes also received the same
    // keys.
    sqlite3_prepare_v2(db, "SELECT z_pk, noteid, title, body FROM e_Note ORDER BY z_pk", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cols;
        for (int i = 0; i < 4; ++i) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            // SQL NULL comes back as a null pointer; the marker keeps it apart from empty text.
            // fromUtf8 copies the text, which the next step would invalidate.
            cols.append(t ? QString::fromUtf8(t) : QStringLiteral("<nil>"));
        }
        rows.append(cols.join('|'));
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Builds the same starting state on a new file each time, so results from separate runs can be
// compared.
struct Scenario
{
    QString path;
    std::shared_ptr<StoreCoordinator> coordinator;
    std::unique_ptr<Context> ctx;
    // Holds only the five saved notes. The three pending inserts are reached through the context.
    QList<RecordPtr> notes;

    // Five saved notes, then pending: two updates, two deletes, three inserts.
    void build()
    {
        path = newStorePath();
        coordinator = openStore(path);
        ctx = std::make_unique<Context>(coordinator, Context::MergePolicy::InMemoryWins);
        for (int i = 0; i < 5; ++i)
            notes.append(addNote(*ctx, QStringLiteral("n%1").arg(i), "t", "v1"));
        ASSERT_TRUE(ctx->save());
        // The two updates touch different attributes, so changed keys can be checked per record;
        // notes[4] stays unchanged.
        notes[0]->setValue("title", "v2");
        notes[1]->setValue("body", "v2");
        ctx->deleteObject(notes[2]);
        ctx->deleteObject(notes[3]);
        for (int i = 5; i < 8; ++i)
            addNote(*ctx, QStringLiteral("n%1").arg(i), "t", "new");
    }
};

} // namespace

TEST(StoreSave, FailureAtAnyStatementLeavesOldDataAndPendingChanges)
{
    // Count the statements of the save first.
    int statements = 0;
    QStringList newState;
    {
        Scenario s;
        s.build();
        // Set after build(), so only the save under test is counted. Returning false lets the
        // statement run.
        s.coordinator->setFaultInjector([&](const QByteArray &) {
            ++statements;
            return false;
        });
        ASSERT_TRUE(s.ctx->save());
        newState = dump(s.path);
    }
    // Nine in all. This count bounds the loop below, so a save that ran a different number of
    // statements is caught here first.
    ASSERT_EQ(statements, 1 + 3 + 2 + 2 + 1) << "BEGIN, inserts, updates, deletes, COMMIT";

    for (int k = 1; k <= statements; ++k) {
        SCOPED_TRACE(QStringLiteral("failure at statement %1").arg(k).toStdString());
        Scenario s;
        s.build();
        const QStringList oldState = dump(s.path);
        int seen = 0;
        // True for exactly one call. With k = 1 BEGIN fails; with k = 9 COMMIT fails, after every
        // row has been written, and all of it must still be undone.
        s.coordinator->setFaultInjector([&](const QByteArray &) { return ++seen == k; });
        int observed = 0;
        s.ctx->addDidSaveObserver([&](const SaveEvent &) { ++observed; });
        StoreError error;
        EXPECT_FALSE(s.ctx->save(&error));
        EXPECT_EQ(error.code, StoreError::Code::SaveFailed);
        EXPECT_EQ(observed, 0) << "a failed save tells nobody";
        EXPECT_EQ(dump(s.path), oldState) << "old data, never a mix";
        EXPECT_EQ(s.ctx->insertedObjects().size(), 3);
        EXPECT_EQ(s.ctx->deletedObjects().size(), 2);
        EXPECT_EQ(s.ctx->updatedObjects().size(), 2);
        // For later values of k some inserts had already run when the save failed, yet the records
        // must not keep keys from them.
        for (const RecordPtr &r : s.ctx->insertedObjects())
            EXPECT_TRUE(r->objectId().isTemporary()) << "no key of the failed transaction leaks";
        EXPECT_EQ(s.notes[0]->stringValue("title"), "v2");

        s.coordinator->setFaultInjector(nullptr);
        ASSERT_TRUE(s.ctx->save());
        // newState comes from another file, so the retry must also hand out the same keys as a
        // save that never failed.
        EXPECT_EQ(dump(s.path), newState) << "the retry writes the whole change";
        // The observer was added before the failed attempt, so one call covers both saves: none
        // for the failure, one for the retry.
        EXPECT_EQ(observed, 1);
    }
}

TEST(StoreSave, DidSaveEventNamesWhatWasWritten)
{
    Scenario s;
    s.build();
    SaveEvent event;
    s.ctx->addDidSaveObserver([&](const SaveEvent &e) { event = e; });
    ASSERT_TRUE(s.ctx->save());
    EXPECT_EQ(event.storeIdentifier, s.coordinator->storeIdentifier());
    EXPECT_EQ(event.inserted.size(), 3);
    for (const ObjectId &id : event.inserted)
        EXPECT_FALSE(id.isTemporary());
    // Compared as sets, so the order of ids in the event does not matter.
    EXPECT_EQ(QSet<ObjectId>(event.updated.begin(), event.updated.end()),
        (QSet<ObjectId> { s.notes[0]->objectId(), s.notes[1]->objectId() }));
    EXPECT_EQ(event.changedKeys.value(s.notes[0]->objectId()), QStringList({ "title" }));
    EXPECT_EQ(event.changedKeys.value(s.notes[1]->objectId()), QStringList({ "body" }));
    EXPECT_EQ(event.deleted.size(), 2);
    EXPECT_EQ(s.notes[2]->context(), nullptr);

    // Added after the first save, so it counts only the empty one, which succeeds without
    // notifying observers.
    int calls = 0;
    s.ctx->addDidSaveObserver([&](const SaveEvent &) { ++calls; });
    EXPECT_TRUE(s.ctx->save()) << "nothing to save is a success";
    EXPECT_EQ(calls, 0);
}
