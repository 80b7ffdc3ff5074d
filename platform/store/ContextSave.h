#pragma once
// Internal to the store: one save of a context, as a single SQLite transaction.
//
// Invariant: the context and its records are not touched until COMMIT has succeeded. Every
// outcome (new keys, new committed values, versions) is planned during the transaction and
// applied afterwards, so a failure at any statement leaves the file with the old data (SQLite
// rolls back) and the context with exactly the pending changes it had.
//
// Conflicts: an update is written with "WHERE z_opt = <version read>". When another context wrote
// the row since, the row is read again inside the transaction and the attributes both sides
// changed follow the context's merge policy; a row deleted meanwhile stays deleted.
#include "platform/store/StoreError.h"

namespace store {

class Context;

class ContextSave
{
public:
    explicit ContextSave(Context &context)
        : m_context(context)
    {
    }
    bool run(StoreError *error);

private:
    Context &m_context;
};

} // namespace store
