/*
 * Checks the model tool against real store files: saving and its date, rollback and lock handling,
 * the single settings row, the archived UI status, dirty marking and lookups by id. Records are
 * inserted straight into a context, saved through the tool, then read back through it. The shared
 * tool, tools bound to a context by shared pointer and tools bound by reference are compared for
 * which store they reach and whether they keep the context alive. Time stands still unless a test
 * advances it, so save dates can be compared exactly.
 */
#include "ModelTestSupport.h"

#include "model/CvBookNote.h"
#include "model/CvBookNoteSync.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <QPointF>
#include <QTimeZone>
#include <sqlite3.h>

#include <chrono>

using fnd::Clock;
using store::FetchRequest;

namespace {

class ModelTool : public modeltest::StoreTest
{
protected:
    // The clock is frozen before the stores are made, so a date taken during their set-up already
    // comes from it. A fatal failure here makes the test framework skip the test body, so the
    // tests may use `main()` without checking it.
    void SetUp() override
    {
        Clock::setManual(QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), QTimeZone::utc()));
        StoreTest::SetUp();
        ASSERT_TRUE(main());
    }
    // Undoes the set-up in reverse: the stores go while the clock is still frozen, then real time
    // returns for whatever test runs next in the process.
    void TearDown() override
    {
        StoreTest::TearDown();
        Clock::setSystem();
    }
};

} // namespace

TEST_F(ModelTool, SavedbDatesOnlyRealAttempts)
{
    auto bound = CvModelTool::sharedInstanceWith(main());
    // A fresh tool starts with its creation time as the save date. The first advance is followed
    // by a save with nothing pending, which succeeds but leaves that date; after the second, with
    // a topic pending, the date moves by the full 2000.
    const QDateTime made = bound->lastSaveDate();
    EXPECT_EQ(made, Clock::now());
    Clock::advance(1000);
    EXPECT_TRUE(bound->savedb()) << "nothing to save";
    EXPECT_EQ(bound->lastSaveDate(), made) << "no changes: date unchanged";
    insert("Topic", { { "topicid", "T1" } });
    Clock::advance(1000);
    EXPECT_TRUE(bound->savedb());
    EXPECT_EQ(bound->lastSaveDate(), Clock::now());
}

TEST_F(ModelTool, FailedSaveIsReportedAndRollsBack)
{
    auto kept = insert("Topic", { { "topicid", "T-saved" }, { "title", "before" } });
    ASSERT_TRUE(tool()->savedb());
    kept->setValue("title", "unsaved edit");
    insert("Topic", { { "topicid", "T-new" } });
    // The pending changes are one update and one insert, and just statements starting with INSERT
    // are made to fail. The edit of `kept` is therefore lost because of the other record's
    // failure, which shows that a save is all or nothing.
    main()->coordinator()->setFaultInjector([](const QByteArray &sql) { return sql.startsWith("INSERT"); });
    // Moves time past the first save, so the date checked below can come from the failed attempt
    // alone.
    Clock::advance(5000);
    store::StoreError error;
    EXPECT_FALSE(tool()->savedb(&error)) << "the caller learns the save failed";
    EXPECT_TRUE(error.isError());
    main()->coordinator()->setFaultInjector({});
    EXPECT_EQ(tool()->lastSaveDate(), Clock::now()) << "a failed attempt still counts";
    EXPECT_FALSE(main()->hasChanges()) << "every unsaved change is discarded";
    EXPECT_EQ(kept->stringValue("title"), "before");
    EXPECT_FALSE(tool()->getTopicFromId("T-new"));
}

// Another process holding the write lock for a moment must neither freeze the main thread for the
// whole busy timeout nor cost the user's edit: the save fails soon, keeps the change, and the save
// after the lock is gone writes it.
TEST_F(ModelTool, SaveUnderAForeignWriteLockFailsSoonAndKeepsTheChange)
{
    auto topic = insert("Topic", { { "topicid", "T" }, { "title", "before" } });
    ASSERT_TRUE(tool()->savedb());
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(m_services->storePath().toUtf8().constData(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would take none until its first write,
    // and the save below would go through.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    topic->setValue("title", "edited");
    store::StoreError error;
    // Real elapsed time is needed here, and the frozen test clock would measure zero.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(tool()->savedb(&error));
    // Far below the ten seconds a background save may wait, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(error.isBusy()) << error.message.toStdString();
    // Unlike the failed insert in the test above, which rolls back, a busy store leaves the change
    // pending so that a later save can write it.
    EXPECT_TRUE(main()->hasChanges()) << "a lock costs no edit";
    EXPECT_EQ(topic->stringValue("title"), "edited");

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(tool()->savedb());
    EXPECT_FALSE(main()->hasChanges());
    // Drops what the context holds in memory, so the title compared next has to come from the
    // store and not from the object edited above.
    main()->reset();
    EXPECT_EQ(tool()->getTopicFromId("T")->stringValue("title"), "edited");
}

TEST_F(ModelTool, SettingRowStaysSingle)
{
    auto first = tool()->getSetting();
    ASSERT_TRUE(first);
    EXPECT_EQ(tool()->getSetting(), first) << "a pending insert is found again";
    ASSERT_TRUE(tool()->savedb());
    // Makes duplicates on purpose: the row from `getSetting` plus these two gives three. The next
    // `getSetting` settles on one and deletes the others, and the save after it brings the count
    // to one.
    insert("Setting", { { "lastsyncusn", 2 } });
    insert("Setting", { { "lastsyncusn", 3 } });
    ASSERT_TRUE(tool()->savedb());
    EXPECT_EQ(main()->count(FetchRequest("Setting")), 3);
    auto answer = tool()->getSetting();
    ASSERT_TRUE(answer);
    ASSERT_TRUE(tool()->savedb());
    EXPECT_EQ(main()->count(FetchRequest("Setting")), 1);
    EXPECT_FALSE(answer->isDeleted());
    EXPECT_EQ(answer->context(), main().get()) << "the answered row is the one kept";
}

TEST_F(ModelTool, UiStatusSurvivesANewRun)
{
    // The defaults are not part of the store stack rebuilt for each test, so a status left by an
    // earlier test is cleared first.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("corvane_uistatus");
    EXPECT_FALSE(tool()->getUiStatus());
    // Nested maps, a list mixing an integer, a fraction and text, a point and a date: the
    // comparison below holds only if the archive gives back each type as it went in.
    const QVariantMap status { { "BookViewStatus", QVariantMap { { "T1", QVariantList { 1, 2.5, "x" } } } },
        { "MindMapScrollPosEx", QVariantMap { { "T1", QPointF(3, 4) } } }, { "when", Clock::now() } };
    ASSERT_TRUE(tool()->setUiStatus(status));
    // A second defaults object on the same file sees what reached the disk, not what the shared
    // one holds in memory.
    fnd::UserDefaults nextRun(fnd::UserDefaults::defaultFilePath());
    ASSERT_FALSE(nextRun.dataForKey("corvane_uistatus").isEmpty()) << "written through at once";
    EXPECT_EQ(tool()->getUiStatus(), status);
    EXPECT_FALSE(tool()->setUiStatus({ { "bad", QVariant::fromValue(QTimeZone::utc()) } }));
    EXPECT_EQ(tool()->getUiStatus(), status) << "an unarchivable status writes nothing";
    fnd::UserDefaults::standardUserDefaults().setObject(QByteArray("not an archive"), "corvane_uistatus");
    EXPECT_FALSE(tool()->getUiStatus());
}

TEST_F(ModelTool, SetTopicDirty)
{
    insert("Topic", { { "topicid", "T1" } });
    ASSERT_TRUE(tool()->savedb());
    QList<fnd::Notification> posted;
    auto &centre = fnd::NotificationCenter::defaultCenter();
    const auto id
        = centre.addHandler(notif::kTopicSetDirty, nullptr, [&](const fnd::Notification &n) { posted << n; });
    auto bound = CvModelTool::sharedInstanceWith(main());

    struct Case
    {
        QString id;
        int posts;
        bool dirty;
        const char *why;
    };
    // The order matters: nothing is saved between cases, so once "T1" is marked the context stays
    // changed. The two cases that expect no change must come first.
    const Case cases[] = {
        { QString(), 0, false, "nil: nothing marked, nothing posted" },
        { "missing", 1, false, "unknown id: posted, nothing changed" },
        { "T1", 1, true, "known id: marked and posted" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        posted.clear();
        bound->setTopicDirty(c.id);
        // Fatal on purpose, since `posted.first()` below needs an entry.
        ASSERT_EQ(posted.size(), c.posts);
        if (c.posts) {
            EXPECT_EQ(posted.first().value("topicid").toString(), c.id);
            EXPECT_EQ(posted.first().sender(), static_cast<const void *>(bound.get()));
        }
        EXPECT_EQ(main()->hasChanges(), c.dirty);
    }
    EXPECT_TRUE(tool()->getTopicFromId("T1")->syncdirty());
    // The handler writes to the local list by reference, so it must not outlive this function.
    centre.removeObserverById(id);
}

TEST_F(ModelTool, OutsideValuesNeverChangeAQuery)
{
    // Each value would alter a query if pasted into its text: closing a quote, adding a condition,
    // acting as a placeholder or wildcard, or naming an attribute. Bound as data, each is just an
    // id that matches nothing, except the first, which is stored below as a real note id.
    const QString hostile[] = {
        "x' OR '1'='1",
        "\" or noteid != nil or noteid = \"",
        "%@",
        "*",
        "N1' --",
        "noteid",
    };
    insert("BookNote", { { "noteid", "N1" }, { "topicid", "T1" } });
    insert("BookNote", { { "noteid", "N2" }, { "topicid", "T1" } });
    insert("Topic", { { "topicid", "T1" }, { "evernoteid", "E1" } });
    insert("BookNote", { { "noteid", hostile[0] }, { "topicid", "T1" } });
    ASSERT_TRUE(tool()->savedb());
    for (const QString &value : hostile) {
        SCOPED_TRACE(value.toStdString());
        auto note = tool()->getNoteFromId(value);
        if (value == hostile[0]) {
            ASSERT_TRUE(note) << "an id with quotes is found exactly";
            EXPECT_EQ(note->noteid(), value);
        } else {
            EXPECT_FALSE(note);
        }
        EXPECT_FALSE(tool()->getTopicFromId(value));
        EXPECT_FALSE(tool()->getTopicFromEvernoteId(value));
        EXPECT_FALSE(tool()->getNoteSyncFromId(value));
        EXPECT_TRUE(tool()->getTopicInfoFromId(value, { "topicid" }).isEmpty());
        EXPECT_LE(tool()->getNotesFromIds({ value }).size(), value == hostile[0] ? 1 : 0);
    }
    // The unknown id is skipped without leaving a gap, so three ids give two notes. They are
    // sorted before comparing because the lookup's order is not part of what is tested.
    const auto notes = tool()->getNotesFromIds({ "N2", "nope", "N1" });
    QStringList ids;
    for (const auto &n : notes)
        ids << n->noteid();
    ids.sort();
    EXPECT_EQ(ids, (QStringList { "N1", "N2" }));
    EXPECT_TRUE(tool()->getNotesFromIds({}).isEmpty());
    EXPECT_FALSE(tool()->getNoteFromId(QString())) << "nil id";
}

TEST_F(ModelTool, TopicLookupsAndVisibleList)
{
    const QDateTime t0 = Clock::now();
    // The hidden notebook has the latest visit, two days after "old", so it would head the list if
    // it were not filtered out. The other two are inserted oldest first, so insertion order cannot
    // pass for the expected one.
    insert("Topic", { { "topicid", "old" }, { "title", "Old" }, { "lastvisit", t0 } });
    insert("Topic", { { "topicid", "new" }, { "title", "New" }, { "lastvisit", t0.addDays(1) } });
    insert("Topic",
        { { "topicid", "hist" }, { "title", "History" }, { "historydate", t0 },
            { "lastvisit", t0.addDays(2) } });
    insert("BookNoteSync", { { "noteid", "N1" } });
    ASSERT_TRUE(tool()->savedb());

    const auto info = tool()->getTopicsInfo({ "topicid", "title" });
    ASSERT_EQ(info.size(), 2) << "the hidden history notebook is left out";
    EXPECT_EQ(info[0].value("topicid").toString(), "new") << "newest visit first";
    EXPECT_EQ(info[1].value("topicid").toString(), "old");
    EXPECT_FALSE(info[0].contains("lastvisit")) << "only the asked attributes";

    EXPECT_EQ(tool()->getTopicInfoFromId("hist", { "title" }).value("title").toString(), "History");
    EXPECT_TRUE(tool()->getTopicFromId("hist")) << "hidden notebooks are still found by id";
    EXPECT_TRUE(tool()->getNoteSyncFromId("N1"));

    auto topic = tool()->getTopicFromId("old");
    // Taken while the record exists, because after the delete the id is all there is to ask with.
    const store::ObjectId id = topic->objectId();
    EXPECT_EQ(tool()->getObjectByID(id), topic);
    main()->deleteObject(topic);
    ASSERT_TRUE(tool()->savedb());
    EXPECT_FALSE(tool()->getObjectByID(id)) << "a deleted record";
}

TEST_F(ModelTool, BoundToolUsesItsOwnStore)
{
    const QString path = QString::fromStdString(vltest::makeTempDir("pkg")) + "/package.vellorances";
    store::StoreOptions options;
    // With a rollback journal the package stays one file, without the companion files of
    // write-ahead logging.
    options.journalMode = store::StoreOptions::JournalMode::Delete;
    store::StoreError error;
    auto coordinator = store::StoreCoordinator::open(m_services->managedObjectModel(), path, options, &error);
    ASSERT_TRUE(coordinator) << error.message.toStdString();
    auto package = std::make_shared<store::Context>(coordinator, store::Context::MergePolicy::StoreWins);
    auto bound = CvModelTool::sharedInstanceWith(package);
    EXPECT_EQ(bound->managedObjectContext(), package);
    package->insertNewObject("Topic")->setValue("topicid", "P1");
    EXPECT_TRUE(bound->savedb());
    EXPECT_TRUE(bound->getTopicFromId("P1"));
    EXPECT_FALSE(tool()->getTopicFromId("P1")) << "the main store is untouched";
    // The bound tool shares ownership of the context, so the local pointer is dropped first and
    // the tool second; the context can expire only once both are gone.
    std::weak_ptr<store::Context> weak = package;
    package.reset();
    bound.reset();
    EXPECT_TRUE(weak.expired()) << "dropping the tool releases its hold on the context";
}

TEST_F(ModelTool, BorrowedContextReachesTheRightFacade)
{
    const auto onMain = CvModelTool::boundTo(*main());
    EXPECT_EQ(onMain.get(), tool()) << "the calling thread's context: saves and flags stay the shared ones";

    const QString path = QString::fromStdString(vltest::makeTempDir("pkg")) + "/package.vellorances";
    store::StoreError error;
    auto coordinator = store::StoreCoordinator::open(m_services->managedObjectModel(), path, {}, &error);
    ASSERT_TRUE(coordinator) << error.message.toStdString();
    auto package = std::make_shared<store::Context>(coordinator, store::Context::MergePolicy::StoreWins);
    package->insertNewObject("Topic")->setValue("topicid", "P1");
    // Passed by reference, so the tool gets no share in ownership. `package` stays the only owner,
    // and its reset below ends the context while `onPackage` still exists; from then on that tool
    // must not be used.
    const auto onPackage = CvModelTool::boundTo(*package);
    ASSERT_NE(onPackage.get(), tool());
    EXPECT_TRUE(onPackage->getTopicFromId("P1")) << "another store's context gets a tool of its own";
    EXPECT_FALSE(tool()->getTopicFromId("P1"));
    std::weak_ptr<store::Context> weak = package;
    package.reset();
    EXPECT_TRUE(weak.expired()) << "the borrowing tool does not keep the context alive";
}
