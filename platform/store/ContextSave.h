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
#include "platform/store/Record.h"
#include "platform/store/SaveEvent.h"
#include "platform/store/StoreError.h"

#include <vector>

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
    class Transaction;
    struct InsertPlan;
    struct UpdatePlan;
    // What the transaction wrote, applied to the context only after COMMIT.
    struct Outcome;

    // Writes every pending change and commits; false (rolled back, *error filled) on failure.
    bool writeAndCommit(Outcome *outcome, StoreError *error);
    bool writeInserts(Transaction &tx, Outcome *outcome);
    bool writeUpdates(Transaction &tx, Outcome *outcome);
    // Writes one changed record; when another context wrote its row since it was read, the row is
    // read again and the conflicting attributes follow the merge policy.
    bool writeUpdate(Transaction &tx, const RecordPtr &record, Outcome *outcome);
    bool writeDeletes(Transaction &tx, const Outcome &outcome);
    // After COMMIT: the records take their new keys, values and versions; deleted and vanished
    // records leave the context. Answers what changed for the observers.
    SaveEvent applyToContext(Outcome &outcome);
    void notifyObservers(const SaveEvent &event);

    Context &m_context;
};

} // namespace store
