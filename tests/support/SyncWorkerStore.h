#pragma once
// A sync engine's worker for tests of its parts: the worker thread, a note store and a record cache
// made and used on it, and a way to run a block there and wait for it.
#include "model/CorvaneSchema.h"
#include "platform/store/Context.h"
#include "platform/store/StoreCoordinator.h"
#include "support/WaitUntil.h"
#include "sync/CloudRecordCache.h"
#include "sync/SyncThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace vltest {

class SyncWorkerStore
{
public:
    static constexpr int kWaitMs = 20000;

    explicit SyncWorkerStore(const QString &folder)
        : threads(std::make_unique<cloud::SyncThreads>())
    {
        run([&] {
            store::StoreError error;
            coordinator = store::StoreCoordinator::open(
                CorvaneSchema::mainModel(), folder + "/Vellorances.sqlite", {}, &error);
            if (coordinator)
                notes = std::make_unique<store::Context>(coordinator, store::Context::MergePolicy::StoreWins);
            cache = cloud::CloudRecordCache::open(folder).cache;
        });
    }
    ~SyncWorkerStore()
    {
        run([&] {
            cache.reset();
            notes.reset();
        });
        threads->stop();
    }
    bool isOpen() const { return notes && cache; }
    // Runs `fn` on the worker and waits for it.
    void run(const std::function<void()> &fn)
    {
        std::atomic<bool> done = false;
        threads->performBlock([&] {
            fn();
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done.load(); }, kWaitMs));
    }
    void performBlock(std::function<void()> fn) { threads->performBlock(std::move(fn)); }

    std::unique_ptr<cloud::SyncThreads> threads;
    std::shared_ptr<store::StoreCoordinator> coordinator;
    std::unique_ptr<store::Context> notes; // the worker's
    std::unique_ptr<cloud::CloudRecordCache> cache; // the worker's
};

} // namespace vltest
