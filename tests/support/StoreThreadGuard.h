#pragma once
// For the life of the object, a record value read or write on a thread that does not own the
// record's store context fails the running test (GoogleTest failures may be added from any
// thread). The first few accesses are reported one by one and the rest counted, so a worker
// looping over a record does not bury the log.
#include "platform/store/RecordThreadGuard.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vltest {

class StoreThreadGuard
{
public:
    StoreThreadGuard()
    {
        violations().store(0);
        store::RecordThreadGuard::switchOn(&fail);
    }
    ~StoreThreadGuard()
    {
        store::RecordThreadGuard::switchOff();
        if (const int n = violations().load(); n > kReported)
            ADD_FAILURE() << "store: " << n - kReported << " more record accesses off their context's thread";
    }
    StoreThreadGuard(const StoreThreadGuard &) = delete;
    StoreThreadGuard &operator=(const StoreThreadGuard &) = delete;

private:
    static constexpr int kReported = 3;
    static std::atomic<int> &violations()
    {
        static std::atomic<int> count { 0 };
        return count;
    }
    static void fail(const QString &description)
    {
        if (violations().fetch_add(1) < kReported)
            ADD_FAILURE() << description.toStdString();
    }
};

} // namespace vltest
