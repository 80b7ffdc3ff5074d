// Fetches: order, slices, result types, grouping, pending changes of the context, and IN lists of
// thousands of keys.
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace store;
using namespace storetest;
using RT = FetchRequest::ResultType;

namespace {

// Holds a store with ten saved notes and the context that saved them, which has no pending changes
// when a test starts.
class StoreFetch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        coordinator = openStore(newStorePath());
        ASSERT_TRUE(coordinator);
        ctx = std::make_unique<Context>(coordinator, Context::MergePolicy::InMemoryWins);
        // Ten notes over three notebooks; zindex 0..9, title "n<i>" with two notes untitled.
        for (int i = 0; i < 10; ++i) {
            // The remainder puts n0, n3, n6, n9 in t0, n1, n4, n7 in t1 and n2, n5, n8 in t2.
            RecordPtr r = addNote(*ctx, QStringLiteral("n%1").arg(i), QStringLiteral("t%1").arg(i % 3));
            r->setValue("zindex", i);
            // Both untitled notes are in t1. The other eight share two titles, four notes each,
            // which gives the distinct fetch duplicates to fold.
            if (i != 4 && i != 7)
                r->setValue("title", QStringLiteral("title %1").arg(i % 2));
        }
        ASSERT_TRUE(ctx->save());
    }

    // Keeps the order of the records, so comparing the result checks the sort as well as the
    // matches.
    QStringList noteids(const QList<RecordPtr> &records)
    {
        QStringList ids;
        for (const RecordPtr &r : records)
            ids.append(r->stringValue("noteid"));
        return ids;
    }

    // The request answered twice: from SQL alone and with an unrelated pending change of the
    // entity, which sends it down the in-memory path. Both must agree.
    template <class F> void bothPaths(F check)
    {
        {
            SCOPED_TRACE("SQL path");
            check();
        }
        // The checks must hold with this note pending, so their predicates have to leave it out,
        // by its topicid "none" or by a condition it does not meet. A check runs twice and must
        // not leave changes of its own behind.
        RecordPtr scratch = addNote(*ctx, "scratch", "none");
        {
            SCOPED_TRACE("in-memory path");
            check();
        }
        // Takes the unsaved note back, so that it does not count in whatever the test does after
        // bothPaths().
        ctx->deleteObject(scratch);
    }

    std::shared_ptr<StoreCoordinator> coordinator;
    std::unique_ptr<Context> ctx;
};

} // namespace

TEST_F(StoreFetch, SortLimitAndOffsetSliceTheSortedMatches)
{
    bothPaths([&] {
        FetchRequest r("Note", Predicate::format("topicid != %@", QString("none")));
        r.setSortDescriptors({ SortDescriptor::asc("topicid"), SortDescriptor::desc("zindex") });
        // Notebooks ascend while zindex descends inside each: 9, 6, 3, 0 for t0, then 7, 4, 1 for
        // t1 and 8, 5, 2 for t2.
        EXPECT_EQ(noteids(ctx->fetchObjects(r)),
            QStringList({ "n9", "n6", "n3", "n0", "n7", "n4", "n1", "n8", "n5", "n2" }));
        // The slice is cut after sorting: n9 and n6 are skipped, and the three taken run from t0
        // into t1.
        r.setFetchOffset(2);
        r.setFetchLimit(3);
        EXPECT_EQ(noteids(ctx->fetchObjects(r)), QStringList({ "n3", "n0", "n7" }));
        // count() honours offset and limit too, so it is 3 and not the ten matches.
        EXPECT_EQ(ctx->count(r), 3);
        // The limit is still 3, but one match is left after nine; a short slice is no error.
        r.setFetchOffset(9);
        EXPECT_EQ(noteids(ctx->fetchObjects(r)), QStringList({ "n2" }));
    });
}

TEST_F(StoreFetch, NilSortsFirstAscending)
{
    bothPaths([&] {
        FetchRequest r("Note", Predicate::format("topicid != 'none'"));
        r.setSortDescriptors({ SortDescriptor::asc("title"), SortDescriptor::asc("zindex") });
        r.setFetchLimit(3);
        // The untitled n4 and n7 come first, ordered by zindex, and then n0 as the lowest zindex
        // with "title 0".
        EXPECT_EQ(noteids(ctx->fetchObjects(r)), QStringList({ "n4", "n7", "n0" }));
    });
}

TEST_F(StoreFetch, DictionariesIdsCountsAndGroups)
{
    bothPaths([&] {
        FetchRequest r("Note", Predicate::format("topicid = %@", QString("t1")));
        r.setSortDescriptors({ SortDescriptor::asc("zindex") });
        r.setResultType(RT::Dictionaries);
        r.setPropertiesToFetch({ "noteid", "title" });
        // Each dictionary carries its record's id under this key, which leads from a row back to
        // the record, as done with the third row below.
        r.setObjectIdKey("objectID");
        const auto rows = ctx->fetchDictionaries(r);
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0].value("noteid"), QVariant("n1"));
        EXPECT_FALSE(rows[1].contains("title")) << "nil values are left out (n4 has no title)";
        const ObjectId id = rows[2].value("objectID").value<ObjectId>();
        EXPECT_EQ(ctx->existingObject(id)->stringValue("noteid"), "n7");

        // The request is still set to dictionaries; the method called decides that ids come back.
        EXPECT_EQ(ctx->fetchObjectIds(r).size(), 3);
        EXPECT_EQ(ctx->count(FetchRequest("Note", Predicate::format("zindex >= 5"))), 5);

        FetchRequest distinct("Note", Predicate::format("topicid != 'none'"));
        distinct.setResultType(RT::Dictionaries);
        distinct.setPropertiesToFetch({ "title" });
        distinct.setReturnsDistinctResults(true);
        distinct.setSortDescriptors({ SortDescriptor::asc("title") });
        // n4 and n7 fold into one row, which is an empty map because nil values are left out, and
        // nil sorts it first.
        EXPECT_EQ(ctx->fetchDictionaries(distinct),
            (QList<QVariantMap> { QVariantMap {}, { { "title", "title 0" } }, { { "title", "title 1" } } }));

        FetchRequest grouped("Note", Predicate::format("topicid != 'none'"));
        grouped.setResultType(RT::Dictionaries);
        grouped.setPropertiesToFetch({ "topicid" });
        grouped.setPropertiesToGroupBy({ "topicid" });
        grouped.setGroupCountKey("count");
        grouped.setSortDescriptors({ SortDescriptor::desc("topicid") });
        // The counts 3, 3 and 4 add up to the ten saved notes, so the pending scratch note is in
        // no group.
        EXPECT_EQ(ctx->fetchDictionaries(grouped),
            (QList<QVariantMap> { { { "topicid", "t2" }, { "count", 3 } },
                { { "topicid", "t1" }, { "count", 3 } }, { { "topicid", "t0" }, { "count", 4 } } }));
    });
}

// A group has no single title to answer: t0 alone holds "title 0" from n0 and "title 1" from n3.
// The fetch is refused rather than picking one.
TEST_F(StoreFetch, GroupingRefusesUngroupedProperties)
{
    FetchRequest r("Note");
    r.setResultType(RT::Dictionaries);
    r.setPropertiesToFetch({ "topicid", "title" });
    r.setPropertiesToGroupBy({ "topicid" });
    StoreError error;
    EXPECT_TRUE(ctx->fetchDictionaries(r, &error).isEmpty());
    EXPECT_EQ(error.code, StoreError::Code::InvalidRequest);
}

TEST_F(StoreFetch, PendingInsertsChangesAndDeletesAreInTheAnswer)
{
    FetchRequest t0("Note", Predicate::format("topicid = %@", QString("t0")));
    t0.setSortDescriptors({ SortDescriptor::asc("zindex") });
    ASSERT_EQ(noteids(ctx->fetchObjects(t0)), QStringList({ "n0", "n3", "n6", "n9" }));

    RecordPtr fresh = addNote(*ctx, "new", "t0");
    // Puts the new note between n1 (1) and n9 (9), so pending records have to be sorted in with
    // the stored ones, not appended.
    fresh->setValue("zindex", 5);
    RecordPtr n1 = ctx->fetchObjects(FetchRequest("Note", Predicate::format("noteid = 'n1'"))).value(0);
    n1->setValue("topicid", "t0"); // moves into the notebook, unsaved
    RecordPtr n3 = ctx->fetchObjects(FetchRequest("Note", Predicate::format("noteid = 'n3'"))).value(0);
    n3->setValue("topicid", "t2"); // moves out
    RecordPtr n6 = ctx->fetchObjects(FetchRequest("Note", Predicate::format("noteid = 'n6'"))).value(0);
    ctx->deleteObject(n6);

    EXPECT_EQ(noteids(ctx->fetchObjects(t0)), QStringList({ "n0", "n1", "new", "n9" }));
    EXPECT_EQ(ctx->count(t0), 4);
    EXPECT_EQ(ctx->fetchObjects(t0)[2], fresh) << "the pending record itself, not a copy";
    FetchRequest page = t0;
    page.setFetchOffset(1);
    page.setFetchLimit(2);
    // Slicing the stored rows n0, n3, n6, n9 before the merge would have given n3 and n6.
    EXPECT_EQ(noteids(ctx->fetchObjects(page)), QStringList({ "n1", "new" })) << "slices the merged order";
    EXPECT_EQ(ctx->count(page), 2);
    page.setSortDescriptors({ SortDescriptor::desc("zindex") });
    page.setFetchOffset(0);
    page.setFetchLimit(1);
    EXPECT_EQ(noteids(ctx->fetchObjects(page)), QStringList({ "n9" }));

    FetchRequest storeOnly = t0;
    storeOnly.setIncludesPendingChanges(false);
    // The edits are unsaved, so the store answers as it did at the start.
    EXPECT_EQ(noteids(ctx->fetchObjects(storeOnly)), QStringList({ "n0", "n3", "n6", "n9" }));

    ASSERT_TRUE(ctx->save());
    Context other(coordinator, Context::MergePolicy::StoreWins);
    // A context that never saw the edits reads the same four from the store, so the merged answer
    // above foretold what saving would give.
    EXPECT_EQ(noteids(other.fetchObjects(t0)), QStringList({ "n0", "n1", "new", "n9" }));
}

TEST_F(StoreFetch, InListsOfThousandsOfKeysWork)
{
    // Adds 4990 notes to the ten of SetUp(), which makes 5000, and sets no zindex on them.
    for (int i = 10; i < 5000; ++i)
        addNote(*ctx, QStringLiteral("n%1").arg(i), "bulk");
    ASSERT_TRUE(ctx->save());
    QStringList ids;
    for (int i = 0; i < 5000; i += 1)
        ids.append(QStringLiteral("n%1").arg(i));
    // A key without a row must add nothing: 5001 keys, 5000 matches.
    ids.append("missing");
    bothPaths([&] {
        EXPECT_EQ(ctx->count(FetchRequest("Note", Predicate::format("noteid IN %@", ids))), 5000);
        // The first 4990 keys are n0 to n4989, which leaves n4990 to n4999. The second condition
        // drops the pending scratch note, which is in no list.
        EXPECT_EQ(ctx->count(FetchRequest("Note",
                      Predicate::format(
                          "NOT (noteid IN %@) AND topicid != %@", ids.mid(0, 4990), QString("none")))),
            10);
        QVariantList pages;
        for (int i = 0; i < 5000; ++i)
            pages.append(i);
        // Numbers this time: only the ten notes of SetUp() have a zindex, 0 to 9, so the other
        // 4990 keys find nothing.
        EXPECT_EQ(ctx->count(FetchRequest("Note", Predicate::format("zindex IN %@", pages))), 10);
    });
}

TEST_F(StoreFetch, UnknownEntityOrSortKeyIsAnError)
{
    StoreError error;
    EXPECT_TRUE(ctx->fetchObjects(FetchRequest("Nope"), &error).isEmpty());
    EXPECT_EQ(error.code, StoreError::Code::InvalidRequest);
    FetchRequest r("Note");
    // A sort key names an attribute and cannot be bound like a value, so text that is no attribute
    // of the entity must be refused before it reaches the SQL.
    r.setSortDescriptors({ SortDescriptor::asc("title; DROP TABLE e_Note") });
    // Without this the code left by the first fetch could satisfy the second check.
    error.clear();
    EXPECT_TRUE(ctx->fetchObjects(r, &error).isEmpty());
    EXPECT_EQ(error.code, StoreError::Code::InvalidRequest);
    EXPECT_EQ(ctx->count(FetchRequest("Note")), 10);
}
