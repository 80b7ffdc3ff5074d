#pragma once
// How a sync engine's worker save reaches the main context: on the main thread the main context is
// saved first, then the worker's changes are merged once no edit group is open there (the merge
// waits in steps of 0.2 s while the undo manager closes a group or the main context records one),
// then `merged` runs. A merge never becomes part of an undo step.
//
// Thread contract: post() from any thread; `merged` runs on the main thread.
#include "platform/store/Context.h"

#include <functional>

class QObject;

namespace cloud {

class WorkerSaveMerge
{
public:
    // Queues the save-and-merge on the main thread; dropped when `guard` (null: none) is gone by then.
    static void post(QObject *guard, const store::SaveEvent &event, std::function<void()> merged = {});
    // On the main thread: merges now, or once the open edit group closed.
    static void mergeWhenIdle(const store::SaveEvent &event, std::function<void()> merged = {});
};

} // namespace cloud
