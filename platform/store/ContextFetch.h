#pragma once
// Internal to the store: runs one fetch request for a context.
//
// Two paths with one meaning. When the context holds no pending change of the entity (or the
// request excludes pending changes), everything happens in SQL: WHERE from the bound predicate,
// ORDER BY, LIMIT/OFFSET, DISTINCT, GROUP BY, count(*). Otherwise the store's rows that no
// pending change touches are read, the context's inserted and changed records of the entity are
// judged in memory by the same bound predicate, and sorting, slicing, distinct and grouping happen
// in memory with the store's order rules (nil first, text by code point, then store key).
#include "platform/store/Context.h"

namespace store {

class ContextFetch
{
public:
    explicit ContextFetch(Context &context)
        : m_context(context)
    {
    }
    FetchResult run(const FetchRequest &request, StoreError *error);

private:
    // One request checked against its entity, with the pending changes it must reflect and the
    // rows of the in-memory path (defined in the source).
    struct Query;

    // The pending inserts and changes of the request's entity, and the store keys whose rows
    // pending changes and deletes replace.
    void collectPending(Query *query) const;
    // Answers everything in SQL: the context holds no pending change the answer must reflect.
    FetchResult fetchInSql(const Query &query, StoreError *error);
    // Counts the untouched store rows in SQL and the matching pending records in memory.
    static FetchResult countMerged(const Query &query, StoreError *error);
    // Reads the untouched store rows that can be in the answer; false on a store error.
    static bool readStoreRows(Query *query, StoreError *error);
    // Adds the pending records that match the predicate, then sorts all rows in store order.
    static void mergePending(Query *query);
    // Distinct or grouped dictionaries of the sorted rows, sliced by offset and limit.
    static QList<QVariantMap> collapse(const Query &query);
    // The sorted rows, sliced, in the request's result type.
    FetchResult project(Query *query);

    Context &m_context;
};

} // namespace store
