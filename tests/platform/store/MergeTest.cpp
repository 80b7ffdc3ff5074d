// Two contexts on two threads over one store: the main context (in-memory changes win) and a
// worker's context (store values win). Saves of one are merged into the other; saves over rows
// the other changed meanwhile follow the saver's policy, attribute by attribute.
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <thread>

using namespace store;
using namespace storetest;

namespace {

// Runs work on a new thread and joins it: the thread owns whatever context it makes. A plain
// std::thread, which Qt adopts (QThread::currentThread() works), so that thread sanitizer sees
// the start and the join.
void onWorker(const std::function<void()> &work)
{
    std::thread thread(work);
    thread.join();
}

// One value handed from one thread to another (mutex and condition variable, which thread
// sanitizer understands, unlike the futex waits inside std::future).
template <class T> class Handoff
{
public:
    void put(T value)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
        m_ready = true;
        m_cv.notify_all();
    }
    T take()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_ready; });
        return m_value;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    T m_value {};
    bool m_ready = false;
};

class StoreMerge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        coordinator = openStore(newStorePath());
        ASSERT_TRUE(coordinator);
        main = std::make_unique<Context>(coordinator, Context::MergePolicy::InMemoryWins);
        note = addNote(*main, "n1", "t1", "original");
        note->setValue("body", "original");
        ASSERT_TRUE(main->save());
        id = note->objectId();
    }

    // On a worker thread with its own store-wins context: changes the note and saves; answers the
    // did-save event, as a worker hands it to the main thread.
    SaveEvent workerSaves(const QVariantMap &changes)
    {
        SaveEvent event;
        onWorker([&] {
            Context worker(coordinator, Context::MergePolicy::StoreWins);
            worker.addDidSaveObserver([&](const SaveEvent &e) { event = e; });
            RecordPtr r = worker.existingObject(id);
            for (auto it = changes.begin(); it != changes.end(); ++it)
                r->setValue(it.key(), it.value());
            EXPECT_TRUE(worker.save());
        });
        return event;
    }

    std::shared_ptr<StoreCoordinator> coordinator;
    std::unique_ptr<Context> main;
    RecordPtr note;
    ObjectId id;
};

} // namespace

TEST_F(StoreMerge, MainContextKeepsItsUnsavedValueOnConflict)
{
    note->setValue("title", "main edit");
    const SaveEvent event = workerSaves({ { "title", "worker edit" }, { "body", "worker body" } });
    ASSERT_EQ(event.changedKeys.value(id), QStringList({ "title", "body" })) << "attribute order";
    main->mergeChangesFromContextDidSave(event);
    EXPECT_EQ(note->stringValue("title"), "main edit") << "in-memory change wins";
    EXPECT_EQ(note->stringValue("body"), "worker body") << "untouched attribute takes the saved value";
    EXPECT_EQ(note->changedValues(), (QVariantMap { { "title", "main edit" } }));
    ASSERT_TRUE(main->save());
    Context check(coordinator, Context::MergePolicy::StoreWins);
    EXPECT_EQ(check.existingObject(id)->stringValue("title"), "main edit");
}

TEST_F(StoreMerge, WorkerContextTakesTheSavedValueOnConflict)
{
    // The worker edits, the main thread saves the same attribute meanwhile, and the worker merges
    // that save: steps handed over through handoffs, each context used only on its own thread.
    Handoff<bool> workerEdited;
    Handoff<SaveEvent> mainSaved;
    std::thread thread([&] {
        Context worker(coordinator, Context::MergePolicy::StoreWins);
        RecordPtr r = worker.existingObject(id);
        r->setValue("title", "worker edit");
        r->setValue("zindex", 4);
        workerEdited.put(true);
        worker.mergeChangesFromContextDidSave(mainSaved.take());
        EXPECT_EQ(r->stringValue("title"), "main edit") << "store values win";
        EXPECT_EQ(r->intValue("zindex"), 4) << "a change only here is kept";
        EXPECT_TRUE(r->isUpdated());
    });
    workerEdited.take();
    SaveEvent event;
    main->addDidSaveObserver([&](const SaveEvent &e) { event = e; });
    note->setValue("title", "main edit");
    ASSERT_TRUE(main->save());
    mainSaved.put(event);
    thread.join();
}

TEST_F(StoreMerge, DeletedRecordsLeaveTheOtherContext)
{
    note->setValue("title", "pending");
    SaveEvent event;
    onWorker([&] {
        Context worker(coordinator, Context::MergePolicy::StoreWins);
        worker.addDidSaveObserver([&](const SaveEvent &e) { event = e; });
        worker.deleteObject(worker.existingObject(id));
        EXPECT_TRUE(worker.save());
    });
    main->mergeChangesFromContextDidSave(event);
    EXPECT_EQ(note->context(), nullptr);
    EXPECT_FALSE(main->hasChanges());
    EXPECT_EQ(main->count(FetchRequest("Note")), 0);
}

TEST_F(StoreMerge, SaveOverAChangedRowFollowsTheSaversPolicy)
{
    struct Case
    {
        const char *why;
        Context::MergePolicy policy;
        const char *title;
    };
    const Case cases[] = {
        { "in-memory wins: my title overwrites", Context::MergePolicy::InMemoryWins, "late" },
        { "store wins: the earlier save's title stays", Context::MergePolicy::StoreWins, "early" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Context late(coordinator, c.policy);
        RecordPtr mine = late.existingObject(id);
        ASSERT_TRUE(mine);
        workerSaves({ { "title", "early" } }); // written after `late` read the row
        mine->setValue("title", "late");
        mine->setValue("zindex", 9);
        ASSERT_TRUE(late.save());
        EXPECT_EQ(mine->stringValue("title"), c.title);
        Context check(coordinator, Context::MergePolicy::StoreWins);
        RecordPtr stored = check.existingObject(id);
        EXPECT_EQ(stored->stringValue("title"), c.title);
        EXPECT_EQ(stored->intValue("zindex"), 9) << "a change nobody else made is always written";
        workerSaves({ { "title", "original" }, { "zindex", QVariant() } });
    }
}

TEST_F(StoreMerge, ContextsRememberTheirThreadNotAThreadId)
{
    std::unique_ptr<Context> workerContext;
    pthread_t firstId {};
    onWorker([&] {
        firstId = pthread_self();
        workerContext = std::make_unique<Context>(coordinator, Context::MergePolicy::StoreWins);
        EXPECT_EQ(workerContext->ownerThread(), QThread::currentThread());
        EXPECT_TRUE(workerContext->isOwnedByCurrentThread());
        EXPECT_TRUE(workerContext->isOwnerThreadAlive());
    });
    EXPECT_FALSE(workerContext->isOwnerThreadAlive()) << "the owner has exited";
    EXPECT_FALSE(workerContext->isOwnedByCurrentThread());
    // POSIX reuses the id of a joined thread (glibc often at once). Whether or not it does here,
    // the later thread must never be taken for the owner.
    for (int i = 0; i < 4; ++i) {
        onWorker([&] {
            SCOPED_TRACE(pthread_equal(firstId, pthread_self()) ? "reused thread id" : "new thread id");
            EXPECT_FALSE(workerContext->isOwnedByCurrentThread());
            EXPECT_NE(workerContext->ownerThread(), QThread::currentThread());
        });
    }
    EXPECT_TRUE(main->isOwnedByCurrentThread());
    EXPECT_TRUE(main->isOwnerThreadAlive());
}
