// The fetch pass on a service in memory: the token stored after each saved batch, an expired
// token forgotten, a partial failure retried, deletions by the type the cache knows, the retry in
// batches of 20, and the pass result across its stages. What is checked is the store and the cache
// read back, and what was asked of the server.
#include "sync/CloudFetcher.h"

#include "base/MD5Additions.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookConfig.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/StoreCoordinator.h"
#include "support/FakeRecordService.h"
#include "support/SyncWorkerStore.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"
#include "sync/CloudMerger.h"
#include "sync/CloudRecordCache.h"
#include "sync/CloudRecordFormat.h"
#include "sync/CloudSettings.h"
#include "sync/SyncErrorLog.h"
#include "sync/SyncThreads.h"

#include <gtest/gtest.h>

namespace {

using cloud::CloudDatabase;
using cloud::CloudError;
using cloud::CloudFetcher;
using cloud::RecordChanges;

// A note as the server would send it. The change tag is built from the title, so title "a" gives
// "1-a", and the default topic "T" is the one SetUp stores.
CloudRecord fetchedNote(const QString &id, const QString &title, const QString &topicid = "T")
{
    CloudRecord r;
    r.recordType = "BookNote";
    r.recordName = id;
    r.changeTag = "1-" + title;
    r.creatorUserRecordName = cloud::CloudRecordFormat::kDefaultOwner;
    r.fields = { { "topicid", topicid }, { "notetitle", title } };
    return r;
}

// One answer of the server's change feed. With `more` true the fetcher asks again in the same
// pass, starting from `token`; with false the feed ends there unless the batch carries a partial
// failure.
RecordChanges batch(
    const QList<CloudRecord> &changed, const QByteArray &token, bool more, const QStringList &deleted = {})
{
    RecordChanges c;
    c.changed = changed;
    c.deleted = deleted;
    c.token = token;
    c.moreComing = more;
    return c;
}

// Wires a real fetcher and merger to a fake server and a store on a worker. Tests queue server
// answers, run pass(), then read back the store, the cache and the saved token. Store and cache
// are touched only through onWorker.
class CloudFetcherTest : public ::testing::Test
{
protected:
    // The defaults, worker and error log come first because the parts below take raw pointers to
    // them or reach them through `this`.
    void SetUp() override
    {
        m_folder = QString::fromStdString(vltest::makeTempDir("fetch"));
        m_defaults = std::make_unique<fnd::UserDefaults>(m_folder + "/defaults.json");
        // The same account string that merge.currentUser returns below; change both together.
        m_defaults->setObject("me@http://127.0.0.1:5984", cloud::keys::kCurrentUser);
        m_fake = std::make_shared<vltest::FakeRecordService>();
        m_worker = std::make_unique<vltest::SyncWorkerStore>(m_folder);
        m_errors = std::make_unique<cloud::SyncErrorLog>(cloud::SyncErrorLog::Hooks { [](int) {}, [] {} });
        ASSERT_TRUE(m_worker->isOpen());
        cloud::CloudMerger::Parts merge;
        merge.notes = [this] { return m_worker->notes.get(); };
        merge.cache = [this] { return m_worker->cache.get(); };
        merge.defaults = m_defaults.get();
        merge.currentUser = [] { return QString("me@http://127.0.0.1:5984"); };
        merge.tell = [this](const QString &key) { m_told.append(key); };
        m_merger = std::make_unique<cloud::CloudMerger>(merge);
        CloudFetcher::Parts parts;
        parts.defaults = m_defaults.get();
        parts.service = [this] { return m_fake; };
        // The gate and performBlock both hand their blocks to the one worker, the same place where
        // onWorker reads the results.
        parts.fetchGate = cloud::StepGate::create(
            "fetch", [this](std::function<void()> fn) { m_worker->performBlock(std::move(fn)); });
        parts.performBlock = [this](std::function<void()> fn) { m_worker->performBlock(std::move(fn)); };
        parts.merger = m_merger.get();
        parts.notes = [this] { return m_worker->notes.get(); };
        parts.cache = [this] { return m_worker->cache.get(); };
        parts.errors = m_errors.get();
        parts.setFetchStatus = [](const QString &) {};
        parts.post = [this](const QString &name) { m_posted.append(name); };
        m_fetcher = std::make_unique<CloudFetcher>(parts);
        // The topic that fetchedNote and storedNote refer to by default.
        onWorker([this] {
            auto t = store::recordCast<CvTopic>(m_worker->notes->insertNewObject("Topic"));
            t->setTopicid("T");
            t->setLocalbookmd5("b1");
            ASSERT_TRUE(m_worker->notes->save());
        });
    }
    // Callers capture locals by reference and read them on the next line, so fn must have finished
    // when this returns.
    void onWorker(const std::function<void()> &fn) { m_worker->run(fn); }
    // Runs one whole fetch pass and returns its result code. -1 stands for "no answer yet", so the
    // wait ends on a code of 0 or more; a timeout fails the test and returns -1.
    int pass()
    {
        std::atomic<int> result = -1;
        m_fetcher->fetchRecordChanges([&](int r) { result = r; });
        EXPECT_TRUE(vltest::waitUntil([&] { return result >= 0; }, vltest::SyncWorkerStore::kWaitMs));
        return result;
    }
    // Seeds a stored record with a cache entry of that type (on the worker).
    void cached(const QString &type, const QString &name, bool share = false)
    {
        // An ASSERT in a lambda leaves only that lambda, so the caller's next lines still run
        // after a failure here.
        onWorker([&] {
            CloudRecord r;
            r.recordType = type;
            r.recordName = name;
            r.changeTag = "1";
            r.isShare = share;
            ASSERT_TRUE(m_worker->cache->setRecord(r, {}, name, CloudDatabase::Private));
            ASSERT_TRUE(m_worker->cache->save());
        });
    }
    void storedNote(const QString &id)
    {
        onWorker([&] {
            auto n = store::recordCast<CvBookNote>(m_worker->notes->insertNewObject("BookNote"));
            n->setNoteid(id);
            n->setTopicid("T");
            ASSERT_TRUE(m_worker->notes->save());
        });
    }
    // What the store and the cache hold now, read on the worker.
    bool hasNote(const QString &id)
    {
        bool found = false;
        onWorker([&] {
            // Reset before the lookup, so that the answer comes from the saved rows and not from
            // objects an earlier step left in the context.
            m_worker->notes->reset();
            found = bool(CvModelTool::boundTo(*m_worker->notes)->getNoteFromId(id));
        });
        return found;
    }
    // Looks in the private database under the plain record name, the same key that cached()
    // writes.
    bool inCache(const QString &name)
    {
        bool found = false;
        onWorker([&] { found = m_worker->cache->recordForKey(name, CloudDatabase::Private).has_value(); });
        return found;
    }
    // A token that was removed reads as an empty array, which equals "" in the checks.
    QByteArray token() { return m_defaults->dataForKey(cloud::keys::kPrevServerChangeToken); }

    QString m_folder;
    std::unique_ptr<fnd::UserDefaults> m_defaults;
    std::shared_ptr<vltest::FakeRecordService> m_fake;
    std::unique_ptr<cloud::SyncErrorLog> m_errors;
    std::unique_ptr<cloud::CloudMerger> m_merger;
    std::unique_ptr<CloudFetcher> m_fetcher;
    std::unique_ptr<vltest::SyncWorkerStore> m_worker; // stops first: its last blocks use the parts
    // Message keys in the order the merger told them. The failed-save test compares the whole
    // list, so an extra message fails it too.
    QStringList m_told;
    QStringList m_posted;
};

TEST_F(CloudFetcherTest, EachSavedBatchStoresItsTokenAndTheNextStartsFromIt)
{
    // Three batches make one pass: two with a note and more to come, then an empty one that ends
    // it. The empty last batch must not turn the result back into NoData.
    m_fake->queueChanges(batch({ fetchedNote("A", "a") }, "t1", true));
    m_fake->queueChanges(batch({ fetchedNote("B", "b") }, "t2", true));
    m_fake->queueChanges(batch({}, "t3", false));
    EXPECT_EQ(pass(), CloudFetcher::NewData);
    // Fresh defaults hold no token, so the first question carries an empty one; t1 and t2 then
    // each lead to the next question, and t3 is only stored.
    EXPECT_EQ(m_fake->tokensAsked(), (QList<QByteArray> { "", "t1", "t2" }));
    EXPECT_EQ(token(), "t3");
    EXPECT_TRUE(hasNote("A"));
    EXPECT_TRUE(hasNote("B"));

    // A batch without records still moves the token, from t3 to t4.
    m_fake->queueChanges(batch({}, "t4", false));
    EXPECT_EQ(pass(), CloudFetcher::NoData) << "nothing new: the result handed in stays";
    EXPECT_EQ(m_fake->tokensAsked().last(), "t3");
    EXPECT_EQ(token(), "t4");
}

TEST_F(CloudFetcherTest, AFailedSaveKeepsTheOldTokenSoTheBatchComesAgain)
{
    // A token set beforehand tells "the old one was kept" apart from "none was ever stored", which
    // would read as empty.
    m_defaults->setObject(QByteArray("t0"), cloud::keys::kPrevServerChangeToken);
    m_fake->queueChanges(batch({ fetchedNote("A", "a") }, "t1", false));
    // Only the statements that begin with COMMIT fail, so the merge does its work and breaks at
    // the very end, when the note would become permanent.
    m_worker->coordinator->setFaultInjector([](const QByteArray &sql) { return sql.startsWith("COMMIT"); });
    EXPECT_EQ(pass(), CloudFetcher::Failed);
    // Cleared before the checks so that the second pass can commit.
    m_worker->coordinator->setFaultInjector(nullptr);
    EXPECT_EQ(token(), "t0");
    EXPECT_EQ(m_told, QStringList { "CloudMergeNotSaved" }) << "the user is told";
    EXPECT_FALSE(hasNote("A"));

    // The first pass used up the queued answer, so the server's repeat has to be queued again.
    m_fake->queueChanges(batch({ fetchedNote("A", "a") }, "t1", false));
    EXPECT_EQ(pass(), CloudFetcher::NewData);
    EXPECT_EQ(m_fake->tokensAsked().last(), "t0") << "the same batch again";
    EXPECT_TRUE(hasNote("A"));
    EXPECT_EQ(token(), "t1");
}

TEST_F(CloudFetcherTest, AnErrorKeepsTheTokenAndAnExpiredOneIsForgotten)
{
    struct Case
    {
        const char *why;
        int code;
        QByteArray tokenAfter;
    };
    // The order matters: the expired token comes last because the pass after the loop relies on no
    // token being left.
    const Case cases[] = {
        { "a network failure: the token stays", CloudError::NetworkFailure, "old" },
        { "an expired token is removed", CloudError::ChangeTokenExpired, "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_defaults->setObject(QByteArray("old"), cloud::keys::kPrevServerChangeToken);
        // The answer carries a record and a new token along with the error. Neither may be taken:
        // note X must stay out and "new" must not be stored.
        m_fake->queueChanges(batch({ fetchedNote("X", "x") }, "new", false), CloudError::of(c.code));
        EXPECT_EQ(pass(), CloudFetcher::Failed);
        EXPECT_EQ(token(), c.tokenAfter);
        EXPECT_FALSE(hasNote("X")) << "nothing of a failed batch is applied";
    }
    m_fake->queueChanges(batch({}, "t1", false));
    pass();
    EXPECT_EQ(m_fake->tokensAsked().last(), "") << "after expiry the next pass starts from the beginning";
}

TEST_F(CloudFetcherTest, APartialFailureRunsOneMoreBatchAndTheRetryAsksForEveryFailedName)
{
    // Failed names are kept between passes as a map from record name to error code. KNOWN is left
    // from an earlier pass, while LOST fails in this one; the retry must merge the two sources.
    m_defaults->setObject(
        QVariantMap { { "KNOWN", CloudError::NetworkFailure } }, cloud::keys::kFailedFetches);
    cached("BookNote", "KNOWN");
    m_fake->putRecord(fetchedNote("KNOWN", "known"));
    m_fake->putRecord(fetchedNote("LOST", "lost"));
    CloudError partial = CloudError::of(CloudError::PartialFailure);
    partial.itemErrors.insert("LOST", CloudError::of(CloudError::NetworkFailure));
    // The batch says nothing more is coming, so the second question, with t1, can only be due to
    // the partial failure.
    m_fake->queueChanges(batch({ fetchedNote("A", "a") }, "t1", false), partial);
    m_fake->queueChanges(batch({}, "t2", false));

    EXPECT_EQ(pass(), CloudFetcher::NoData) << "a batch that ended in a partial failure brings no new data";
    EXPECT_EQ(m_fake->tokensAsked(), (QList<QByteArray> { "", "t1" })) << "one more batch always follows";
    EXPECT_EQ(token(), "t2");
    ASSERT_EQ(m_fake->fetchBatches().size(), 1);
    // Sorted because the order of names within a retry batch is not part of the check.
    QStringList asked = m_fake->fetchBatches().first();
    asked.sort();
    EXPECT_EQ(asked, (QStringList { "KNOWN", "LOST" })) << "also the name the cache knows";
    // Unlike a batch that failed outright, a partly failed one has its good records applied, here
    // note A.
    EXPECT_TRUE(hasNote("A"));
    EXPECT_TRUE(hasNote("LOST"));
    EXPECT_FALSE(m_defaults->objectForKey(cloud::keys::kFailedFetches).isValid());
}

TEST_F(CloudFetcherTest, ADeletionFollowsTheTypeTheCacheKnows)
{
    struct Case
    {
        const char *why;
        QString type; // of the cache entry; empty: none
        bool share;
        QString name;
        bool storeRowGone;
        bool entryGone;
    };
    // The long hash has 64 characters and its first 32 serve as the short md5, both here and in
    // the rows seeded below.
    const QString bookInLibrary = QString(64, 'a');
    const QString bookGone = QString(64, 'b');
    const QString media = "N|" + DataMD5Hex("picture");
    const Case cases[] = {
        { "a note goes with its entry", "BookNote", false, "N1", true, true },
        { "a share: only the entry", "Share", true, "S1", false, true },
        { "a media item: only the entry, the bytes stay", "Media", false, media, false, true },
        { "a book link: only the entry", "TopicBookLink", false, "T|m", false, true },
        { "settings of a book still here stay, entry too", "BookConfig", false, bookInLibrary, false, false },
        { "settings of a book gone go", "BookConfig", false, bookGone, true, true },
        { "a name the cache does not know changes nothing", "", false, "GHOST", false, false },
    };
    // Both books get settings but only bookInLibrary gets a Book row. That row is the sole
    // difference between the case where settings stay and the case where they go.
    onWorker([&] {
        const auto tool = CvModelTool::boundTo(*m_worker->notes);
        tool->setMedia("picture", DataMD5Hex("picture"));
        auto book = m_worker->notes->insertNewObject("Book");
        book->setValue("md5", bookInLibrary.left(32));
        book->setValue("md5long", bookInLibrary);
        for (const QString &md5 : { bookInLibrary, bookGone }) {
            auto config = store::recordCast<CvBookConfig>(m_worker->notes->insertNewObject("BookConfig"));
            config->setMd5(md5.left(32));
            config->setMd5long(md5);
        }
        ASSERT_TRUE(m_worker->notes->save());
    });
    storedNote("N1");
    // GHOST has a row in the store but no cache entry, so its deletion arrives without a known
    // type and the row must survive.
    storedNote("GHOST");
    QStringList deleted;
    for (const Case &c : cases) {
        if (!c.type.isEmpty())
            cached(c.type, c.name, c.share);
        deleted.append(c.name);
    }
    // All seven deletions arrive in one batch, so one case must not disturb another; the loop
    // below checks each afterwards.
    m_fake->queueChanges(batch({}, "t1", false, deleted));
    EXPECT_EQ(pass(), CloudFetcher::NewData);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        bool row = false;
        onWorker([&] {
            m_worker->notes->reset();
            const auto tool = CvModelTool::boundTo(*m_worker->notes);
            // Each type has its own lookup. Shares and book links have no seeded row, so for them
            // `row` is simply true and only the cache entry is really checked.
            if (c.type == "BookNote" || c.type.isEmpty())
                row = bool(tool->getNoteFromId(c.name));
            else if (c.type == "BookConfig")
                row = bool(tool->getBookConfigFromMd5(c.name, false));
            else if (c.type == "Media")
                row = bool(tool->getMediaObjectFromHash(DataMD5Hex("picture")));
            else
                row = true;
        });
        EXPECT_EQ(!row, c.storeRowGone);
        // GHOST never had a cache entry, so it is absent although its entryGone is false; the
        // empty type covers that case.
        EXPECT_EQ(!inCache(c.name), c.entryGone || c.type.isEmpty());
    }
}

TEST_F(CloudFetcherTest, TheRetryRunsInTwentiesAndAnUnknownNameLeavesTheCacheNotTheStore)
{
    QVariantMap failed;
    // The names run from R00 to R44, padded to two digits. 45 names in batches of at most 20 make
    // 20, 20 and 5, and R44 being stored shows that a later name is fetched too.
    for (int i = 0; i < 45; ++i) {
        const QString name = QString("R%1").arg(i, 2, 10, QChar('0'));
        failed.insert(name, CloudError::NetworkFailure);
        m_fake->putRecord(fetchedNote(name, name));
    }
    m_defaults->setObject(failed, cloud::keys::kFailedFetches);
    m_fake->queueChanges(batch({}, "t1", false));
    // The notes a retry brings do not count as new data: 45 arrive and the result is still NoData.
    EXPECT_EQ(pass(), CloudFetcher::NoData);
    QList<qsizetype> sizes;
    for (const QStringList &b : m_fake->fetchBatches())
        sizes.append(b.size());
    EXPECT_EQ(sizes, (QList<qsizetype> { 20, 20, 5 }));
    EXPECT_TRUE(hasNote("R44"));

    // This name is never put on the fake server, so the retry cannot get a record for it. It must
    // leave the cache and the failed list, or each later pass would ask for it again.
    storedNote("UNKNOWN");
    cached("BookNote", "UNKNOWN");
    m_defaults->setObject(
        QVariantMap { { "UNKNOWN", CloudError::NetworkFailure } }, cloud::keys::kFailedFetches);
    m_fake->queueChanges(batch({}, "t2", false));
    pass();
    EXPECT_FALSE(inCache("UNKNOWN"));
    EXPECT_TRUE(hasNote("UNKNOWN")) << "the store keeps its note";
    EXPECT_FALSE(m_defaults->objectForKey(cloud::keys::kFailedFetches).isValid());
}

TEST_F(CloudFetcherTest, ThePassResultCombinesTheStageAndTheRetry)
{
    struct Case
    {
        const char *why;
        QList<CloudRecord> changed;
        int fetchError; // of the own-database stage
        int retryError; // of the retry's fetch
        int result;
        bool failedNameKept;
    };
    // Either failure makes the whole pass Failed, but only a failed retry keeps the names. In the
    // third case the stage fails and the retry still fetches F2 and clears it from the list.
    const Case cases[] = {
        { "changes and a good retry", { fetchedNote("C1", "c") }, 0, 0, CloudFetcher::NewData, false },
        { "no changes", {}, 0, 0, CloudFetcher::NoData, false },
        { "the stage fails, the retry still runs", {}, CloudError::NetworkFailure, 0, CloudFetcher::Failed,
            false },
        { "a failed retry keeps its names", { fetchedNote("C2", "c") }, 0, CloudError::NetworkFailure,
            CloudFetcher::Failed, true },
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Each case has its own name, F0 to F3, because the store is shared by all cases and a
        // note from an earlier one would satisfy the check.
        const QString name = QString("F%1").arg(i++);
        m_fake->putRecord(fetchedNote(name, name));
        m_defaults->setObject(
            QVariantMap { { name, CloudError::NetworkFailure } }, cloud::keys::kFailedFetches);
        // Code 0 stands for no error, so the first, second and fourth cases have a stage that
        // succeeds.
        m_fake->queueChanges(batch(c.changed, "t", false), CloudError::of(c.fetchError));
        // Armed only when the case asks for it, since a failure left waiting would hit the retry
        // of a later case.
        if (c.retryError)
            m_fake->failNext("fetchRecords", c.retryError);
        EXPECT_EQ(pass(), c.result);
        EXPECT_EQ(m_defaults->dictionaryForKey(cloud::keys::kFailedFetches).contains(name), c.failedNameKept);
        // The note is in the store exactly when its name has left the failed list: F3 stays listed
        // and has no note, the others are the reverse.
        EXPECT_EQ(hasNote(name), !c.failedNameKept);
    }
}

} // namespace
