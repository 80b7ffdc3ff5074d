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
    Context &m_context;
};

} // namespace store
