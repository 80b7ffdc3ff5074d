// The check that starts a pass, against the test service: which of the account's notebooks it
// lists as changed, the linked notebooks whose state moved, the link map, the local linked
// notebooks it gives up, and what a failure answers.
#include "sync/evernote/SyncCheckOperation.h"

#include "base/Localized.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/store/Context.h"
#include "support/FakeNoteService.h"
#include "support/NoteServiceFakes.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using vltest::FakeNoteService;

namespace {

// Brings a fake note service into a known state, runs one SyncCheckOperation against it and
// compares the answer map. The answer and the side reports (link map, topics given up, rate limit)
// arrive in m_host, which check() waits on. A test can chain checks by passing the usn of one
// answer as the lastsyncusn of the next. Lists whose order is not under test are sorted on both
// sides before they are compared.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

// Gives each test its own service, store and report recorder. Between checks within a test only
// the result is cleared; the map, the deleted ids and the rate limit in m_host carry over, so a
// test that repeats checks has to reset those itself.
class SyncCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.isRunning());
        const QString home = QString::fromStdString(vltest::makeTempDir("noteservice-check"));
        m_services = std::make_unique<AppStoreServices>(home + "/data");
        m_services->setErrorPresenter([](const AppStoreServices::PresentedError &) { return false; });
        AppStoreServices::setCurrent(m_services.get());
        m_stack = localized("AppName").toStdString();
    }
    void TearDown() override
    {
        // The global pointer is cleared while the object it refers to still exists.
        AppStoreServices::setCurrent(nullptr);
        m_services.reset();
    }
    NoteServiceAccount account() const { return vltest::accountOf(m_service); }
    QVariantMap check(const QVariantMap &info)
    {
        // Without this a second check in the same test would find the earlier answer and return it
        // at once.
        m_host.result.reset();
        fnd::OperationQueue queue;
        queue.addOperation(std::make_shared<SyncCheckOperation>(info, m_host, account()));
        EXPECT_TRUE(vltest::waitUntil([this] { return m_host.result.has_value(); }, 20000));
        // The answer can arrive before the operation has ended, and the queue is a local, so its
        // work must be over before it is destroyed.
        queue.waitUntilAllOperationsAreFinished();
        // After a timeout this yields an empty map, so the caller's expectations fail instead of
        // an empty optional being read.
        return m_host.result.value_or(QVariantMap());
    }
    // Stores a topic in the state of an adopted linked notebook: its evernote id is the guid of
    // the linked record, and the link flag is set.
    void addLinkedTopic(const QString &id, const std::string &evernoteid)
    {
        CvModelTool &tool = *CvModelTool::sharedInstance();
        auto topic = store::recordCast<CvTopic>(tool.managedObjectContext()->insertNewObject(entity::kTopic));
        topic->setTopicid(id);
        topic->setValue(attr::kEvernoteid, q(evernoteid));
        topic->setValue(attr::kIslink, true);
        // A fatal assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    }

    FakeNoteService m_service;
    vltest::RecordedReports m_host;
    std::unique_ptr<AppStoreServices> m_services;
    std::string m_stack;
};

TEST_F(SyncCheckTest, FirstCheckAndFullChunkListEveryNotebookOfTheStack)
{
    const std::string a = m_service.addNotebook("A", m_stack);
    const std::string b = m_service.addNotebook("B", m_stack);
    m_service.addNotebook("Elsewhere", "Other stack");
    // No lastsyncusn is given, which makes this a first check: both notebooks of the stack are
    // listed and the one elsewhere is not.
    const QVariantMap first = check({ { "requestUserInfo", true } });
    EXPECT_EQ(first.value("usn").toInt(), m_service.updateCount());
    EXPECT_EQ(sorted(first.value("notebooks").toStringList()), sorted({ q(a), q(b) }));
    EXPECT_EQ(
        first.value("userinfo").toMap().value("username").toString(), QString(FakeNoteService::kUserName));

    // 100 changed notes, all in a notebook outside the stack: a full chunk lists the stack's.
    const int before = m_service.updateCount();
    // Made after before was read, so this notebook and its notes all count as changes since then,
    // while A and B have none.
    const std::string other = m_service.addNotebook("Other", "Other stack");
    for (int i = 0; i < 100; ++i)
        m_service.addNote(other, "note");
    const QVariantMap full = check({ { "lastsyncusn", before } });
    EXPECT_EQ(sorted(full.value("notebooks").toStringList()), sorted({ q(a), q(b) }));
    // The user info comes only on request, and the second check did not ask for it.
    EXPECT_FALSE(full.contains("userinfo"));
}

TEST_F(SyncCheckTest, ChangedNotebooksOfAChunk)
{
    const std::string mine = m_service.addNotebook("Mine", m_stack);
    const std::string outside = m_service.addNotebook("Outside", "Other stack");
    const std::string outsideNote = m_service.addNote(outside, "out");
    const std::string mineNote = m_service.addNote(mine, "in");
    // Read after the setup, so that the first case does not see the notebooks and notes made above
    // as changes.
    const int before = m_service.updateCount();
    struct Case
    {
        const char *name;
        std::function<void()> change;
        QStringList listed;
    };
    // A change to a notebook itself lists it whatever its stack, while a note or resource counts
    // only if its notebook is in the stack.
    const Case cases[] = {
        { "a renamed notebook outside the stack is listed",
            [&] { m_service.renameNotebook(outside, "Renamed"); }, { q(outside) } },
        { "a resource whose note lies outside the stack adds nothing",
            [&] { m_service.addResource(outsideNote, "image/png", "png"); }, {} },
        { "a resource of a note in the stack lists its notebook",
            [&] { m_service.addResource(mineNote, "image/png", "png"); }, { q(mine) } },
        { "a note outside the stack adds nothing", [&] { m_service.addNote(outside, "more"); }, {} },
    };
    int last = before;
    for (const Case &c : cases) {
        c.change();
        const QVariantMap result = check({ { "lastsyncusn", last } });
        // The key must be there even when the list is empty: that means changes were read and none
        // concerned the stack. With an unchanged count the key is absent, as checked after the
        // loop.
        EXPECT_TRUE(result.contains("notebooks")) << c.name;
        EXPECT_EQ(result.value("notebooks").toStringList(), c.listed) << c.name;
        // Moves the starting point past this case's change. If the rename took the count from 12
        // to 13, the next case would start at 13 and not see the rename again.
        last = result.value("usn").toInt();
    }
    const QVariantMap unchanged = check({ { "lastsyncusn", last } });
    EXPECT_FALSE(unchanged.contains("notebooks")) << "an unchanged count lists nothing";
    EXPECT_TRUE(unchanged.contains("linkednotebooks")) << "linked notebooks are still looked at";
}

TEST_F(SyncCheckTest, DuplicateLinkedRecordsKeepTheHigherUsn)
{
    FakeNoteService::Share share;
    share.notebookGuid = "their-notebook";
    m_service.addShare("key-1", share);
    // Both records carry key-1 and so lead to one shared notebook; they differ in their usn, 5
    // against 9.
    const std::string low = m_service.addLinkedNotebook("Shared", "key-1", {}, {}, 5);
    const std::string high = m_service.addLinkedNotebook("Shared again", "key-1", {}, {}, 9);
    m_service.setLinkedUpdateCount("s2", 3);
    // Passing the current count means that nothing in the account itself has changed, so the
    // answer turns on the linked notebooks alone.
    const QVariantMap result = check({ { "lastsyncusn", m_service.updateCount() } });
    EXPECT_EQ(result.value("linkednotebooks").toStringList(), QStringList { q(high) });
    // The dropped duplicate still gets its entry in the map, although only the record with usn 9
    // is listed.
    EXPECT_EQ(m_host.maps.value(q(low)).toString(), QString("their-notebook"));
    EXPECT_EQ(m_host.maps.value(q(high)).toString(), QString("their-notebook"));
    // Up to date with its last note pass: nothing changed.
    const QVariantMap again = check({ { "lastsyncusn", m_service.updateCount() },
        { "lastlinksyninfo", QVariantMap { { q(high), 3 } } } });
    // The 3 remembered for this record equals the update count set above, so it is not listed
    // again.
    EXPECT_TRUE(again.value("linkednotebooks").toStringList().isEmpty());
}

TEST_F(SyncCheckTest, LostLinksGoButAShareFailingOnFirstSightKeepsItsNotebook)
{
    // No share was added under this key, so the record is listed by the account but cannot be
    // opened.
    const std::string failing = m_service.addLinkedNotebook("Not open yet", "no-such-key");
    addLinkedTopic("T-failing", failing);
    addLinkedTopic("T-gone", "record-no-longer-listed");
    const QVariantMap result = check({ { "lastsyncusn", m_service.updateCount() } });
    EXPECT_TRUE(result.value("linkednotebooks").toStringList().isEmpty());
    EXPECT_FALSE(m_host.maps.contains(q(failing))) << "a share that did not open stays out of the map";
    // Deletions are reported by topic id. T-failing stays because its record is still listed;
    // T-gone names a record the service does not have.
    EXPECT_EQ(m_host.deleted, QStringList { "T-gone" });
}

TEST_F(SyncCheckTest, FailuresAnswerTheOldCount)
{
    m_service.addNotebook("A", m_stack);
    struct Case
    {
        const char *name;
        FakeNoteService::Failure failure;
        double rateLimit;
    };
    const Case cases[] = {
        { "a dropped connection", { FakeNoteService::Failure::Dropped }, -1 },
        { "a user error", { FakeNoteService::Failure::UserError, 8 }, -1 },
        { "the rate limit", { FakeNoteService::Failure::SystemError, 19, 25 }, 25 },
    };
    for (const Case &c : cases) {
        // m_host outlives the iteration, so a limit reported for one case would otherwise show up
        // in the next; -1 stands for no report.
        m_host.rateLimit = -1;
        m_service.failNext("getFilteredSyncChunk", c.failure);
        const QVariantMap result = check({ { "lastsyncusn", 1 } });
        // The answer repeats the count that was passed in, so a caller that hands it back asks for
        // the same changes again.
        EXPECT_EQ(result.value("usn").toInt(), 1) << c.name;
        // The key is absent, not an empty list, which would read as a successful check without
        // changes.
        EXPECT_FALSE(result.contains("notebooks")) << c.name;
        EXPECT_EQ(m_host.rateLimit, c.rateLimit) << c.name;
    }
}
