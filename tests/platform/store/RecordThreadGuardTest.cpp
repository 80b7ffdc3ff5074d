// The record thread guard: switched on, a record value read or write on a thread that does not
// own the record's context is reported; on the owner thread, and on a worker with its own
// context, nothing is; switched off, nothing is reported and the access behaves as before.
#include "StoreTestSupport.h"
#include "support/StoreThreadGuard.h"

#include "platform/store/RecordThreadGuard.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace store;
using namespace storetest;

namespace {

std::mutex reportsMutex;
QStringList reports;

void record(const QString &description)
{
    std::lock_guard lock(reportsMutex);
    reports.append(description);
}

QStringList takeReports()
{
    std::lock_guard lock(reportsMutex);
    return std::exchange(reports, {});
}

enum class Access { OwnerReads, WorkerReadsMain, WorkerWritesMain, WorkerComparesMain, WorkerUsesOwn };

struct GuardCase
{
    const char *name;
    Access access;
    bool guardOn;
    QStringList expected; // report fragments, in order
};

// Does one access of the case on the thread the case names; answers the title read.
QString run(Access access, const std::shared_ptr<StoreCoordinator> &coordinator, const RecordPtr &mainNote)
{
    QString title;
    auto onWorker = [&](auto work) {
        std::thread worker(work);
        worker.join();
    };
    switch (access) {
    case Access::OwnerReads:
        title = mainNote->stringValue("title");
        break;
    case Access::WorkerReadsMain:
        onWorker([&] { title = mainNote->stringValue("title"); });
        break;
    case Access::WorkerWritesMain:
        onWorker([&] { mainNote->setValue("body", "from a worker"); });
        break;
    case Access::WorkerComparesMain:
        onWorker([&] {
            mainNote->committedValues({ "title" });
            mainNote->changedValues();
        });
        break;
    case Access::WorkerUsesOwn:
        onWorker([&] {
            Context own(coordinator, Context::MergePolicy::StoreWins);
            RecordPtr mine = own.existingObject(mainNote->objectId());
            if (!mine)
                return;
            mine->setValue("body", "its own copy");
            title = mine->stringValue("title");
        });
        break;
    }
    return title;
}

// A worker reads a record of a context made on this thread, under the tests' guard.
void workerReadsAnotherContextsRecord()
{
    auto coordinator = openStore(newStorePath());
    Context main(coordinator, Context::MergePolicy::InMemoryWins);
    RecordPtr note = addNote(main, "n1", "t1", "a title");
    vltest::StoreThreadGuard guard;
    std::thread worker([&] { note->stringValue("title"); });
    worker.join();
}

} // namespace

TEST(RecordThreadGuard, ReportsOnlyAccessesOffTheContextsThread)
{
    const GuardCase cases[] = {
        { "owner thread reads", Access::OwnerReads, true, {} },
        { "worker reads a main record", Access::WorkerReadsMain, true, { "Note record's value read" } },
        { "worker writes a main record", Access::WorkerWritesMain, true, { "Note record's value write" } },
        { "worker compares a main record", Access::WorkerComparesMain, true,
            { "Note record's value read", "Note record's value read" } },
        { "worker uses its own context", Access::WorkerUsesOwn, true, {} },
        { "guard off: worker reads a main record", Access::WorkerReadsMain, false, {} },
    };
    for (const GuardCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto coordinator = openStore(newStorePath());
        ASSERT_TRUE(coordinator);
        Context main(coordinator, Context::MergePolicy::InMemoryWins);
        RecordPtr note = addNote(main, "n1", "t1", "a title");
        ASSERT_TRUE(main.save());
        takeReports();
        if (c.guardOn)
            RecordThreadGuard::switchOn(&record);
        const QString title = run(c.access, coordinator, note);
        RecordThreadGuard::switchOff();
        const QStringList got = takeReports();
        ASSERT_EQ(got.size(), c.expected.size()) << got.join('\n').toStdString();
        for (int i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i].contains(c.expected[i])) << got[i].toStdString();
        // The guard never changes what the access does.
        if (c.access != Access::WorkerWritesMain && c.access != Access::WorkerComparesMain) {
            EXPECT_EQ(title, "a title");
        }
        if (c.access == Access::WorkerWritesMain) {
            EXPECT_EQ(note->stringValue("body"), "from a worker");
        }
    }
    EXPECT_FALSE(RecordThreadGuard::isOn());
}

TEST(RecordThreadGuard, TheTestsGuardFailsTheRunningTestFromAWorker)
{
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        workerReadsAnotherContextsRecord(), "Note record's value read on thread");
    EXPECT_FALSE(RecordThreadGuard::isOn());
}
