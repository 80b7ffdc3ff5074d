// Column fetches: the chosen attributes of every match, typed, in the fetch's order, agreeing with
// the records a fetch of objects gives, pending changes included, without making any record.
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace store;
using namespace storetest;

namespace {

// Holds a store with six saved notes and the context that saved them. A test that must see the
// store's rows alone makes a second context over the same coordinator.
class ColumnFetch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        coordinator = openStore(newStorePath());
        ASSERT_TRUE(coordinator);
        ctx = std::make_unique<Context>(coordinator, Context::MergePolicy::InMemoryWins);
        // Five notes in t0 and one in t1; n1 and n4 leave every attribute but the keys nil.
        for (int i = 0; i < 6; ++i) {
            RecordPtr r = addNote(*ctx, QStringLiteral("n%1").arg(i), i == 5 ? "t1" : "t0");
            // Falls from 10 for n0 to 5 for n5, so an ascending sort reverses the insertion order
            // and a fetch that ignored the sort would show.
            r->setValue("zindex", 10 - i);
            if (i % 3 != 1) {
                r->setValue("title", QStringLiteral("tïtle %1").arg(i));
                // Starts at 2^32, so a value cut to 32 bits would not compare equal.
                r->setValue("startpage", qint64(1) << (32 + i));
                // Multiples of 0.25 are exact in binary, which lets the tests compare doubles with
                // plain equality.
                r->setValue("score", 0.25 * i - 1);
                r->setValue("flag", i % 2 == 0);
                r->setValue("note_date", QDateTime::fromMSecsSinceEpoch(1700000000123 + i, Qt::UTC));
                // The explicit length keeps the leading zero byte; read as a C string, the literal
                // would end there.
                r->setValue("blob", QByteArray("\0b", 2) + char('0' + i));
                r->setValue("notes", QVariantList { QVariantMap { { "type", "TextNote" }, { "text", i } } });
            }
        }
        ASSERT_TRUE(ctx->save());
    }

    // Gives n4, n3, n2, n1, n0, whose zindex runs 6, 7, 8, 9, 10. It names no properties, so a
    // test that wants certain columns sets them on the copy it gets.
    FetchRequest t0() const
    {
        FetchRequest r("Note", Predicate::format("topicid = %@", QString("t0")));
        r.setSortDescriptors({ SortDescriptor::asc("zindex") });
        return r;
    }

    // Every column of every row equals the value the matching record answers, and rows come in the
    // order of the records.
    void expectSameAsRecords(const FetchRequest &request)
    {
        const QList<RecordPtr> records = ctx->fetchObjects(request);
        const ColumnSet columns = ctx->fetchColumns(request);
        // The loops index both answers by the same row, so unequal counts must stop here. ASSERT
        // leaves only this helper; the calling test goes on.
        ASSERT_EQ(columns.rowCount(), records.size());
        // With no columns the inner loop would compare nothing and the check would pass.
        ASSERT_GT(columns.columnCount(), 0);
        for (qsizetype row = 0; row < records.size(); ++row) {
            EXPECT_EQ(columns.objectId(row), records[row]->objectId()) << row;
            for (int c = 0; c < columns.columnCount(); ++c) {
                SCOPED_TRACE(columns.key(c).toStdString());
                const QVariant expected = records[row]->value(columns.key(c));
                EXPECT_EQ(columns.value(c, row), expected) << row;
                // A record answers nil as an invalid QVariant, which the column has to report
                // through isNil().
                EXPECT_EQ(columns.isNil(c, row), !expected.isValid()) << row;
            }
        }
    }

    std::shared_ptr<StoreCoordinator> coordinator;
    std::unique_ptr<Context> ctx;
};

} // namespace

TEST_F(ColumnFetch, EveryTypeAgreesWithTheRecordsFromTheStore)
{
    // A fresh context: the answer comes from the store's rows alone.
    ctx = std::make_unique<Context>(coordinator, Context::MergePolicy::InMemoryWins);
    expectSameAsRecords(t0());
}

// Reads go by column index in the order of setPropertiesToFetch(), so 0 is noteid and 5 is
// note_date.
TEST_F(ColumnFetch, TypedReadsGivePlainValuesAndNilAsEmpty)
{
    FetchRequest r = t0();
    r.setPropertiesToFetch({ "noteid", "title", "startpage", "score", "flag", "note_date" });
    const ColumnSet c = ctx->fetchColumns(r);
    ASSERT_EQ(c.rowCount(), 5);
    ASSERT_EQ(c.columnCount(), 6);
    EXPECT_EQ(c.columnOf(u"note_date"), 5);
    EXPECT_EQ(c.columnOf(u"body"), -1) << "not fetched";
    // zindex ascending: n4, n3, n2, n1, n0.
    struct Case
    {
        const char *why;
        qsizetype row;
        QString noteid, title;
        qint64 startpage;
        double score;
        qint64 flag, date;
    };
    // The row is the place in the sort, not the note's number. Row 1 is n3: startpage 1 << (32 +
    // 3), score 0.25 * 3 - 1 = -0.25, flag 0 because 3 is odd, and a date of 1700000000123 + 3
    // milliseconds.
    const Case cases[] = {
        { "a full row", 2, "n2", "tïtle 2", qint64(1) << 34, -0.5, 1, 1700000000125 },
        { "booleans read 0 or 1", 1, "n3", "tïtle 3", qint64(1) << 35, -0.25, 0, 1700000000126 },
        { "nil reads as the empty value", 3, "n1", "", 0, 0, 0, 0 },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(c.text(0, k.row), k.noteid);
        EXPECT_EQ(c.text(1, k.row), k.title);
        EXPECT_EQ(c.integer(2, k.row), k.startpage);
        EXPECT_EQ(c.real(3, k.row), k.score);
        EXPECT_EQ(c.integer(4, k.row), k.flag);
        EXPECT_EQ(c.integer(5, k.row), k.date);
    }
    // text() gave "" for this title, so isNil() is what tells a missing value from empty text.
    EXPECT_TRUE(c.isNil(1, 3));
    EXPECT_FALSE(c.isNil(0, 3));
}

// One insert, one edit, one move out and one delete, all unsaved: 5 + 1 - 1 - 1 leaves four rows.
TEST_F(ColumnFetch, PendingChangesAreInTheColumnsAndNoRecordIsMade)
{
    const QList<RecordPtr> before = ctx->fetchObjects(t0());
    ASSERT_EQ(before.size(), 5);
    RecordPtr fresh = addNote(*ctx, "new", "t0", "pending title");
    // The same zindex as n3, which leaves t0 below, so there is no tie: the new note falls between
    // n4 (6) and n1 (9).
    fresh->setValue("zindex", 7);
    before[0]->setValue("title", "changed, unsaved"); // n4
    before[1]->setValue("topicid", "t1"); // n3 moves out
    ctx->deleteObject(before[2]); // n2

    FetchRequest r = t0();
    r.setPropertiesToFetch({ "noteid", "title" });
    const ColumnSet c = ctx->fetchColumns(r);
    QStringList ids, titles;
    for (qsizetype row = 0; row < c.rowCount(); ++row) {
        ids.append(c.text(0, row));
        titles.append(c.text(1, row));
    }
    EXPECT_EQ(ids, QStringList({ "n4", "new", "n1", "n0" }));
    EXPECT_EQ(titles, QStringList({ "changed, unsaved", "pending title", "", "tïtle 0" }));
    EXPECT_EQ(c.objectId(1), fresh->objectId()) << "a pending insert keeps its temporary id";
    expectSameAsRecords(t0());

    FetchRequest storeOnly = r;
    storeOnly.setIncludesPendingChanges(false);
    // Nothing was saved since SetUp(), so the store still has the five original rows.
    EXPECT_EQ(ctx->fetchColumns(storeOnly).rowCount(), 5);

    // Nothing registered: a context that fetched only columns holds no record of them.
    Context other(coordinator, Context::MergePolicy::StoreWins);
    // The request includes pending changes, but those belong to the other context; this one has
    // none and gets the five saved rows.
    const ColumnSet fromStore = other.fetchColumns(r);
    ASSERT_EQ(fromStore.rowCount(), 5);
    for (const ObjectId &id : fromStore.objectIds())
        EXPECT_EQ(other.registeredObject(id), nullptr);
}

TEST_F(ColumnFetch, SlicesAndRefusalsAsOtherFetches)
{
    FetchRequest r = t0();
    r.setPropertiesToFetch({ "noteid" });
    // Skips n4 and takes the next two of n4, n3, n2, n1, n0.
    r.setFetchOffset(1);
    r.setFetchLimit(2);
    const ColumnSet page = ctx->fetchColumns(r);
    ASSERT_EQ(page.rowCount(), 2);
    EXPECT_EQ(page.text(0, 0), "n3");
    EXPECT_EQ(page.text(0, 1), "n2");

    struct Case
    {
        const char *why;
        FetchRequest request;
    };
    FetchRequest unknown = t0();
    unknown.setPropertiesToFetch({ "noteid", "nope" });
    FetchRequest distinct = t0();
    distinct.setReturnsDistinctResults(true);
    FetchRequest grouped = t0();
    grouped.setPropertiesToFetch({ "topicid" });
    grouped.setPropertiesToGroupBy({ "topicid" });
    // The first three are copies of the good t0() request, altered just enough to be refused.
    const Case cases[] = {
        { "an attribute the entity lacks", unknown },
        { "distinct rows are for dictionaries", distinct },
        { "groups are for dictionaries", grouped },
        { "an unknown entity", FetchRequest("Nope") },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        StoreError error;
        const ColumnSet c = ctx->fetchColumns(k.request, &error);
        // An empty set alone would look like a fetch without matches, so the error code is checked
        // as well.
        EXPECT_EQ(c.rowCount(), 0);
        EXPECT_EQ(error.code, StoreError::Code::InvalidRequest);
    }
}
