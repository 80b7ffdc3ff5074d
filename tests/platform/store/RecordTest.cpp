// Records: typed values through the store, conversion rules, change tracking, record classes,
// the undo hooks, rollback/reset/refresh, and object ids.
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace store;
using namespace storetest;

namespace {

// Checks records end to end on a real store file. Tests change records through a Context, then
// look at the record itself, at a second Context on a coordinator for the same file, or at the
// file through raw SQL. The second context matters because it shows what was saved, not what ctx
// still holds in memory. SetUp gives each test a new path, a coordinator and an InMemoryWins
// context, and pending changes reach the file only through save().
class StoreRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = newStorePath();
        coordinator = openStore(path);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use ctx
        // without a null check.
        ASSERT_TRUE(coordinator);
        ctx = std::make_unique<Context>(coordinator, Context::MergePolicy::InMemoryWins);
    }
    // Looks the record up by id in a context of its own, so the values come from the store and not
    // from r. Save first: a temporary id finds nothing in another context, and the result is then
    // null.
    RecordPtr reload(const RecordPtr &r)
    {
        Context fresh(coordinator, Context::MergePolicy::InMemoryWins);
        auto found = fresh.existingObject(r->objectId());
        return found; // outlives `fresh`: records keep their values after their context is gone
    }
    QString path;
    std::shared_ptr<StoreCoordinator> coordinator;
    // Declared after coordinator, so it is destroyed before the fixture drops its own reference to
    // the coordinator.
    std::unique_ptr<Context> ctx;
};

// Each hook leaves a mark a test can read: an insert sets zindex to 7, a fetch raises awakened.
class NoteRecord : public Record
{
public:
    QString noteid() const { return stringValue("noteid"); }
    // A plain member, not an attribute, so it counts fetches of this one object and is not saved.
    int awakened = 0;

protected:
    void awakeFromInsert() override { setValue("zindex", 7); }
    void awakeFromFetch() override { ++awakened; }
};

} // namespace

TEST_F(StoreRecord, EveryAttributeTypeRoundTripsThroughTheStore)
{
    // The trailing 123 milliseconds would be lost if dates were kept in whole seconds, and the
    // equality check below would fail.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const QVariantList archived
        = { QVariantMap { { "type", "TextNote" }, { "text", "a\"b" } }, 3, QByteArray("\0x", 2) };
    RecordPtr r = addNote(*ctx, "n1", "t1", QString::fromUtf8("Zürich \xF0\x9F\x98\x80"));
    r->setValue("body", "");
    r->setValue("zindex", -3);
    // 2^40 does not fit in 32 bits, so a narrowed value would show up when read back.
    r->setValue("startpage", qint64(1) << 40);
    r->setValue("score", 0.25);
    r->setValue("flag", true);
    r->setValue("note_date", when);
    // The explicit length is needed because the bytes start with a zero; taken as a C string, the
    // array would be empty.
    r->setValue("blob", QByteArray("\x00\x01\xff", 3));
    r->setValue("notes", archived);
    ASSERT_TRUE(ctx->save());

    RecordPtr back = reload(r);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->stringValue("title"), QString::fromUtf8("Zürich \xF0\x9F\x98\x80"));
    EXPECT_FALSE(back->isNil("body")) << "empty text stays distinct from nil";
    EXPECT_EQ(back->intValue("zindex"), -3);
    EXPECT_EQ(back->intValue("startpage"), qint64(1) << 40);
    EXPECT_DOUBLE_EQ(back->doubleValue("score"), 0.25);
    EXPECT_TRUE(back->boolValue("flag"));
    EXPECT_EQ(back->dateValue("note_date"), when);
    EXPECT_EQ(back->dataValue("blob"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(back->listValue("notes"), archived);
}

TEST_F(StoreRecord, ValuesThatDoNotFitTheAttributeAreRefused)
{
    RecordPtr r = addNote(*ctx, "n1", "t1");
    struct Case
    {
        const char *why;
        const char *key;
        QVariant value;
        bool accepted;
    };
    // The cases run in order on one record, so a refused write also has to leave the result of an
    // earlier accepted one alone: startpage takes "42", then refuses "forty".
    const Case cases[] = {
        { "16/32-bit ranges are checked", "zindex", QVariant(qint64(1) << 33), false },
        { "numeric text converts to a number", "startpage", QVariant("42"), true },
        { "other text does not", "startpage", QVariant("forty"), false },
        { "a date needs a date", "note_date", QVariant("2020-01-01"), false },
        { "bytes need bytes", "blob", QVariant(5), false },
        { "unknown keys are refused", "nosuchkey", QVariant(1), false },
        { "a number becomes text for a text attribute", "title", QVariant(12), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(r->setValue(c.key, c.value), c.accepted);
    }
    // Still 42, so the refused "forty" neither cleared nor replaced it.
    EXPECT_EQ(r->intValue("startpage"), 42);
    EXPECT_EQ(r->stringValue("title"), "12");
    // 2^33 cut to 32 bits would be 0. Nil shows that the refused value was not stored in any form.
    EXPECT_TRUE(r->isNil("zindex"));
}

TEST_F(StoreRecord, ChangeTrackingFollowsTheCommittedValues)
{
    RecordPtr r = addNote(*ctx, "n1", "t1", "old");
    EXPECT_TRUE(r->isInserted());
    EXPECT_TRUE(r->objectId().isTemporary());
    // The keys come out of a map in sorted order, not in the order in which addNote set them.
    EXPECT_EQ(r->changedValues().keys(), QStringList({ "noteid", "title", "topicid" }));
    ASSERT_TRUE(ctx->save());
    EXPECT_FALSE(r->isInserted());
    EXPECT_FALSE(r->objectId().isTemporary());
    EXPECT_FALSE(ctx->hasChanges());

    r->setValue("title", "new");
    EXPECT_TRUE(r->isUpdated());
    EXPECT_EQ(r->changedValues(), (QVariantMap { { "title", "new" } }));
    // The committed side keeps the last saved value while the change is pending, which is what
    // lets the next step count as no change.
    EXPECT_EQ(r->committedValues({ "title" }), (QVariantMap { { "title", "old" } }));
    r->setValue("title", "old");
    EXPECT_FALSE(r->isUpdated()) << "changing a value back is no change";
    EXPECT_FALSE(ctx->hasChanges());

    ctx->deleteObject(r);
    EXPECT_TRUE(r->isDeleted());
    EXPECT_FALSE(r->setValue("title", "x")) << "a deleted record refuses writes";
    ASSERT_TRUE(ctx->save());
    // The record leaves its context only once the delete is saved; until then it is still there,
    // marked as deleted.
    EXPECT_EQ(r->context(), nullptr);
    EXPECT_EQ(rawCount(path, "e_Note"), 0);
}

TEST_F(StoreRecord, RecordClassIsMadeForInsertsAndFetches)
{
    auto model = makeModel();
    model->mutableEntity("Note")->setRecordClass<NoteRecord>();
    // A second coordinator on the fixture's path, using the model that carries the record class.
    // Nothing else writes to this file, so the fetch below must find exactly one note.
    auto c = openStore(path, model);
    Context mine(c, Context::MergePolicy::InMemoryWins);
    auto inserted = recordCast<NoteRecord>(mine.insertNewObject("Note"));
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->intValue("zindex"), 7) << "awakeFromInsert ran";
    inserted->setValue("noteid", "abc");
    ASSERT_TRUE(mine.save());

    // A separate context is needed so that the record is built by a fetch instead of being the
    // inserted object again.
    Context other(c, Context::MergePolicy::StoreWins);
    auto fetched = other.fetchObjects(FetchRequest("Note"));
    ASSERT_EQ(fetched.size(), 1);
    auto note = recordCast<NoteRecord>(fetched[0]);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->noteid(), "abc");
    // Exactly one call, even though a value was read in between.
    EXPECT_EQ(note->awakened, 1);
}

TEST_F(StoreRecord, UndoHooksReportEnoughToRevertEveryChange)
{
    RecordPtr kept = addNote(*ctx, "keep", "t", "before");
    RecordPtr gone = addNote(*ctx, "gone", "t");
    ASSERT_TRUE(ctx->save());

    std::vector<UndoChange> log;
    ctx->setUndoRegistrar([&](const UndoChange &c) { log.push_back(c); });
    kept->setValue("title", "ignored while off");
    EXPECT_TRUE(log.empty()) << "registration is off by default";
    // Puts the saved title back, so the next change records "before" as its old value.
    kept->setValue("title", "before");

    ctx->setUndoRegistrationEnabled(true);
    kept->setValue("title", "after");
    ctx->deleteObject(gone);
    RecordPtr fresh = addNote(*ctx, "fresh", "t");
    // Must be off before the revert loop: a change logged while the loop walks the vector could
    // invalidate its iterators.
    ctx->setUndoRegistrationEnabled(false);
    // Saving here means the revert works against a file where the row is already deleted and the
    // new one written, not just against pending changes.
    ASSERT_TRUE(ctx->save());

    // Only the first three entries are fixed by the calls above; setting values on the new note
    // may log more after its insert.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].kind, UndoChange::Kind::Update);
    EXPECT_EQ(log[0].key, "title");
    EXPECT_EQ(log[0].oldValue, QVariant("before"));
    EXPECT_EQ(log[1].kind, UndoChange::Kind::Delete);
    EXPECT_EQ(log[2].kind, UndoChange::Kind::Insert);

    // Revert in reverse order, as an undo manager does, and save.
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        switch (it->kind) {
        case UndoChange::Kind::Update:
            it->record->setValue(it->key, it->oldValue);
            break;
        case UndoChange::Kind::Insert:
            ctx->deleteObject(it->record);
            break;
        case UndoChange::Kind::Delete:
            EXPECT_TRUE(ctx->insertObject(it->record));
            break;
        }
    }
    ASSERT_TRUE(ctx->save());
    Context check(coordinator, Context::MergePolicy::StoreWins);
    FetchRequest all("Note");
    all.setSortDescriptors({ SortDescriptor::asc("noteid") });
    all.setResultType(FetchRequest::ResultType::Dictionaries);
    all.setPropertiesToFetch({ "noteid", "title" });
    // "gone" was added without a title, and a nil value is left out of the dictionary rather than
    // listed as null.
    EXPECT_EQ(check.fetchDictionaries(all),
        (QList<QVariantMap> { QVariantMap { { "noteid", "gone" } },
            QVariantMap { { "noteid", "keep" }, { "title", "before" } } }));
    EXPECT_EQ(check.existingObject(gone->objectId())->stringValue("noteid"), "gone")
        << "a deleted record put back keeps its id";
}

TEST_F(StoreRecord, RollbackResetAndRefreshDropPendingWork)
{
    RecordPtr a = addNote(*ctx, "a", "t", "saved");
    ASSERT_TRUE(ctx->save());
    a->setValue("title", "unsaved");
    RecordPtr b = addNote(*ctx, "b", "t");
    // Undoes both kinds of pending work: the saved record returns to its stored title, and the new
    // one loses its context.
    ctx->rollback();
    EXPECT_EQ(a->stringValue("title"), "saved");
    EXPECT_EQ(b->context(), nullptr);
    EXPECT_FALSE(ctx->hasChanges());

    a->setValue("body", "mine");
    // Goes around the coordinator and the context, so "outside" can only appear once the row is
    // read again.
    rawExec(path, "UPDATE e_Note SET title = 'outside', z_opt = z_opt + 1");
    ctx->refreshObject(a, true);
    EXPECT_EQ(a->stringValue("title"), "outside");
    EXPECT_EQ(a->stringValue("body"), "mine") << "refresh with merge keeps pending changes";
    ctx->refreshObject(a, false);
    EXPECT_TRUE(a->isFault());
    // body was never saved, so dropping the pending "mine" leaves nil.
    EXPECT_TRUE(a->isNil("body"));
    EXPECT_FALSE(ctx->hasChanges());

    ctx->reset();
    EXPECT_EQ(a->context(), nullptr);
    EXPECT_FALSE(ctx->registeredObject(a->objectId()));
}

TEST_F(StoreRecord, ExistingObjectFindsSavedRowsOnly)
{
    RecordPtr a = addNote(*ctx, "a", "t");
    EXPECT_FALSE(Context(coordinator, Context::MergePolicy::StoreWins).existingObject(a->objectId()))
        << "a temporary id means nothing to another context";
    ASSERT_TRUE(ctx->save());
    // Taken after the save, because saving replaces the temporary id.
    const ObjectId id = a->objectId();
    Context other(coordinator, Context::MergePolicy::StoreWins);
    EXPECT_TRUE(other.existingObject(id));
    ctx->deleteObject(a);
    ASSERT_TRUE(ctx->save());
    // A new context again, since `other` has already loaded the record and could answer from
    // memory.
    Context third(coordinator, Context::MergePolicy::StoreWins);
    EXPECT_FALSE(third.existingObject(id));
}

TEST(StoreObjectId, UriRoundTripsAndRejectsAnythingElse)
{
    const ObjectId id("Note", 42, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(ObjectId::fromUri(id.toUri()), id);
    // Each URI breaks a different part: a sign in the key, a quote in the entity name, text after
    // the key, no store identifier. "p1 OR 1=1" shows that parsing may not stop after the leading
    // digits.
    const char *bad[] = {
        "x-vl-store://0f8fad5b-d9cb-469f-a165-70867728950e/Note/p-1",
        "x-vl-store://0f8fad5b-d9cb-469f-a165-70867728950e/No'te/p1",
        "x-vl-store://0f8fad5b-d9cb-469f-a165-70867728950e/Note/p1 OR 1=1",
        "x-vl-store:///Note/p1",
        "",
    };
    for (const char *uri : bad) {
        SCOPED_TRACE(uri);
        EXPECT_TRUE(ObjectId::fromUri(uri).isNull());
    }
}
