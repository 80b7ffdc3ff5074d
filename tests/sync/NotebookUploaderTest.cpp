// The notebook upload on a service in memory: batches at the record limit and past about 1 MiB of
// media, whole records under the cached change tag, deletions, a refused record kept for the
// refetch, the journal present while a batch is out, and the dirty mark.
#include "sync/NotebookUploader.h"

#include "base/MD5Additions.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/UserDefaults.h"
#include "support/FakeRecordService.h"
#include "support/SyncWorkerStore.h"
#include "support/TestHome.h"
#include "sync/CloudSettings.h"
#include "sync/SyncErrorLog.h"

#include <gtest/gtest.h>

namespace {

using cloud::CloudDatabase;
using cloud::CloudError;

// Runs the uploader on a worker thread against a service in memory. The notes and the cache belong
// to that worker, so the tests touch them only inside its blocks, while the main thread waits.
class NotebookUploaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString folder = QString::fromStdString(vltest::makeTempDir("upload"));
        m_defaults = std::make_unique<fnd::UserDefaults>(folder + "/defaults.json");
        m_defaults->setObject("me@http://127.0.0.1:5984", cloud::keys::kCurrentUser);
        m_fake = std::make_shared<vltest::FakeRecordService>();
        m_errors = std::make_unique<cloud::SyncErrorLog>(cloud::SyncErrorLog::Hooks { [](int) {}, [] {} });
        m_worker = std::make_unique<vltest::SyncWorkerStore>(folder);
        ASSERT_TRUE(m_worker->isOpen());
        cloud::NotebookUploader::Parts parts;
        parts.defaults = m_defaults.get();
        // Asked for through a function, so a test can put a new fake in m_fake and the next upload
        // goes there.
        parts.service = [this] { return m_fake; };
        parts.performBlock = [this](std::function<void()> fn) { m_worker->performBlock(std::move(fn)); };
        parts.notes = [this] { return m_worker->notes.get(); };
        parts.cache = [this] { return m_worker->cache.get(); };
        parts.errors = m_errors.get();
        parts.currentUser = [] { return QString("me@http://127.0.0.1:5984"); };
        // The tests raise this count by hand to play an edit made during an upload.
        parts.changeCount = [this](const QString &) { return m_edits.load(); };
        m_uploader = std::make_unique<cloud::NotebookUploader>(parts);
        // An ASSERT that fails inside a worker block leaves only that block. The failure is
        // recorded, but the calling function goes on.
        m_worker->run([this] {
            auto t = store::recordCast<CvTopic>(m_worker->notes->insertNewObject("Topic"));
            t->setTopicid("T");
            t->setTitle("notebook");
            t->setLocalbookmd5("b1");
            t->setSyncdirty(true);
            ASSERT_TRUE(m_worker->notes->save());
        });
    }
    // Numbers are padded to three digits, so the first note is N000, and each date is one
    // millisecond after the one before.
    void notes(int count, const QString &prefix = "N")
    {
        m_worker->run([&] {
            for (int i = 0; i < count; ++i) {
                auto n = store::recordCast<CvBookNote>(m_worker->notes->insertNewObject("BookNote"));
                n->setNoteid(QString("%1%2").arg(prefix).arg(i, 3, 10, QChar('0')));
                n->setTopicid("T");
                n->setNotetitle("note");
                n->setNote_date(QDateTime::fromMSecsSinceEpoch(1700000000000 + i, Qt::UTC));
            }
            ASSERT_TRUE(m_worker->notes->save());
        });
    }
    // Starts on the worker and waits on the main thread. The result is written before the atomic
    // flag, so it is complete once the flag is seen. The completion refers to locals of this
    // function and has to run before it returns.
    CloudError upload()
    {
        std::atomic<bool> done = false;
        CloudError result;
        m_worker->performBlock([&] {
            m_uploader->syncNotebook("T", [&](const CloudError &error) {
                result = error;
                done = true;
            });
        });
        EXPECT_TRUE(vltest::waitUntil([&] { return done.load(); }, vltest::SyncWorkerStore::kWaitMs));
        return result;
    }
    // Resets the context before reading, so the mark is looked up afresh and not taken from
    // objects already loaded.
    bool dirty()
    {
        bool out = false;
        m_worker->run([&] {
            m_worker->notes->reset();
            out = CvModelTool::boundTo(*m_worker->notes)->getTopicFromId("T")->syncdirty();
        });
        return out;
    }
    QList<qsizetype> batchSizes()
    {
        QList<qsizetype> out;
        for (const auto &sent : m_fake->sent())
            out.append(sent.first.size());
        return out;
    }

    std::unique_ptr<fnd::UserDefaults> m_defaults;
    std::shared_ptr<vltest::FakeRecordService> m_fake;
    std::unique_ptr<cloud::SyncErrorLog> m_errors;
    std::unique_ptr<cloud::NotebookUploader> m_uploader;
    // Members are destroyed in reverse order of declaration, which is why this one has to stay
    // below the uploader.
    std::unique_ptr<vltest::SyncWorkerStore> m_worker; // stops first: its last blocks use the uploader
    std::atomic<quint64> m_edits = 0;
};

TEST_F(NotebookUploaderTest, BatchesStopAtTheRecordLimitAndTheChainSendsTheRest)
{
    struct Case
    {
        const char *why;
        bool errorHeld;
        // Each batch holds the limit plus the note that crosses it; the notebook rides in the first.
        QList<qsizetype> sizes;
    };
    // Both rows add up to 251 records. With an error held, the notebook and 100 notes make 101,
    // the next 101 notes follow, and 250 - 100 - 101 = 49 remain.
    const Case cases[] = {
        { "250 new notes: 200 and the notebook, then 50", false, { 201, 50 } },
        { "while an error is held: 100 at a time", true, { 101, 101, 49 } },
    };
    notes(250);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The error is not cleared afterwards, so the case that holds it has to come last.
        if (c.errorHeld)
            m_errors->report(CloudError::of(CloudError::NetworkFailure), "test");
        m_fake = std::make_shared<vltest::FakeRecordService>();
        // The new fake starts without records, so the cache is emptied to match. Otherwise the
        // second case would find the notes already known and send none of them. The notebook,
        // clean by then, goes out again because it has no entry.
        m_worker->run([&] {
            ASSERT_TRUE(m_worker->cache->removeAll());
            ASSERT_TRUE(m_worker->cache->save());
        });
        EXPECT_FALSE(upload().isError());
        EXPECT_EQ(batchSizes(), c.sizes);
        EXPECT_EQ(m_fake->records().size(), 251);
        EXPECT_FALSE(dirty());
    }

    // Here the fake and the cache are kept from the last case, so there is no difference left to
    // send. One save still goes out, with no records in it.
    const qsizetype before = m_fake->sent().size();
    EXPECT_FALSE(upload().isError()) << "nothing changed";
    ASSERT_EQ(m_fake->sent().size(), before + 1);
    EXPECT_TRUE(m_fake->sent().last().first.isEmpty()) << "an empty batch, and the notebook is clean";
    EXPECT_FALSE(dirty());
}

TEST_F(NotebookUploaderTest, ANotesMediaTravelWithItAndCloseTheBatchPastAboutOneMebibyte)
{
    QStringList md5s;
    m_worker->run([&] {
        const auto tool = CvModelTool::boundTo(*m_worker->notes);
        QVariantList items;
        for (char c : { 'a', 'b', 'c' }) {
            // A different fill byte for each item gives three different MD5 names, so none of them
            // stands in for another.
            const QByteArray bytes(400000, c);
            md5s.append(DataMD5Hex(bytes));
            tool->setMedia(bytes, md5s.last());
            items.append(QVariantMap { { "type", CvBookNote::kPaintNote }, { "paint", md5s.last() } });
        }
        auto n = store::recordCast<CvBookNote>(m_worker->notes->insertNewObject("BookNote"));
        n->setNoteid("A");
        n->setTopicid("T");
        n->setNotes(items);
        n->updateMediaList();
        ASSERT_TRUE(m_worker->notes->save());
    });
    notes(1, "B");
    EXPECT_FALSE(upload().isError());
    ASSERT_EQ(m_fake->sent().size(), 2);
    QStringList first;
    for (const CloudRecord &r : m_fake->sent().first().first)
        first.append(r.recordName);
    // A media record is named after its note and its MD5, joined by a bar, so the same picture in
    // two notes would make two records.
    for (const QString &md5 : md5s)
        EXPECT_TRUE(first.contains("A|" + md5)) << "all three in their note's batch";
    // Two items count 963,840, still under 1,048,576, so it takes the third to pass the mark. The
    // one record left for the second batch is the note B000.
    EXPECT_EQ(m_fake->sent().at(1).first.size(), 1) << "3 x (400,000 + 81,920) = 1,445,760 closes the batch";
    EXPECT_EQ(m_fake->records().value("A|" + md5s.first()).fields.value("data").toByteArray().size(), 400000);
}

TEST_F(NotebookUploaderTest, AnUpdateGoesWholeAndAStaleChangeTagIsKeptForTheRefetch)
{
    notes(2);
    EXPECT_FALSE(upload().isError());
    m_worker->run([&] {
        const auto tool = CvModelTool::boundTo(*m_worker->notes);
        auto n = tool->getNoteFromId("N000");
        n->setNotetitle("changed here");
        // The date moves along with the title because the local differences go by a note's date
        // and links. A new title alone would not show there.
        n->setNote_date(QDateTime::fromMSecsSinceEpoch(1800000000000, Qt::UTC));
        auto gone = tool->getNoteFromId("N001");
        m_worker->notes->deleteObject(gone);
        tool->getTopicFromId("T")->setSyncdirty(true);
        ASSERT_TRUE(m_worker->notes->save());
    });
    EXPECT_FALSE(upload().isError());
    const CloudRecord sent = m_fake->records().value("N000");
    EXPECT_EQ(sent.fields.value("notetitle").toString(), "changed here");
    EXPECT_EQ(sent.fields.value("topicid").toString(), "T")
        << "unchanged keys go too: the server keeps the whole";
    EXPECT_FALSE(m_fake->records().contains("N001")) << "deleted here, deleted there";

    // Someone else saved N000 meanwhile: our change tag is stale.
    CloudRecord theirs = sent;
    // The server's copy now has a tag that the cache has never seen, so the next save of N000 goes
    // out under the old one and is refused.
    theirs.changeTag = "99-theirs";
    m_fake->putRecord(theirs);
    m_worker->run([&] {
        auto n = CvModelTool::boundTo(*m_worker->notes)->getNoteFromId("N000");
        n->setNotetitle("again");
        n->setNote_date(QDateTime::fromMSecsSinceEpoch(1900000000000, Qt::UTC));
        ASSERT_TRUE(m_worker->notes->save());
    });
    const CloudError error = upload();
    EXPECT_EQ(error.code, CloudError::PartialFailure);
    QStringList missed;
    // Read on the worker, where the uploader runs.
    m_worker->run([&] { missed = m_uploader->missedRecordIDs; });
    EXPECT_EQ(missed, QStringList { "N000" }) << "refetched and merged before the next upload";
    // A refused record keeps the notebook dirty, so a later pass takes it up again.
    EXPECT_TRUE(dirty());
}

TEST_F(NotebookUploaderTest, TheJournalIsWrittenBeforeSendingAndRemovedAtCompletion)
{
    notes(1);
    // While held, the fake takes a batch but keeps back its answer, which gives the test time to
    // look at the journal.
    m_fake->hold(true);
    std::atomic<bool> done = false;
    m_worker->performBlock([&] { m_uploader->syncNotebook("T", [&](const CloudError &) { done = true; }); });
    ASSERT_TRUE(
        vltest::waitUntil([&] { return !m_fake->held().isEmpty(); }, vltest::SyncWorkerStore::kWaitMs));
    // The journal is two entries in the user defaults: the name of the batch, and a dictionary
    // with the names of its records as keys.
    const QString op = m_defaults->stringForKey(cloud::keys::kModifyRecordsOpId);
    EXPECT_FALSE(op.isEmpty());
    EXPECT_EQ(m_fake->sent().first().second, op) << "every document carries the batch's name";
    EXPECT_TRUE(m_defaults->dictionaryForKey(cloud::keys::kModifyRecordsOpCache).contains("N000"));

    // Raised in a worker block, so it falls between the uploader's own blocks: after the batch was
    // sent and before its completion is handled.
    m_worker->run([&] { m_edits = 1; }); // an edit while the batch is out
    // Holding ends before the release, so a save that follows the released one would be answered
    // at once.
    m_fake->hold(false);
    m_fake->releaseOne();
    ASSERT_TRUE(vltest::waitUntil([&] { return done.load(); }, vltest::SyncWorkerStore::kWaitMs));
    EXPECT_FALSE(m_defaults->objectForKey(cloud::keys::kModifyRecordsOpId).isValid());
    EXPECT_FALSE(m_defaults->objectForKey(cloud::keys::kModifyRecordsOpCache).isValid());
    // The batch itself succeeded. The mark stays only because the change count moved from 0 to 1
    // while it was out.
    EXPECT_TRUE(dirty()) << "edited during the upload: the next pass sends it";
}

} // namespace

TEST_F(NotebookUploaderTest, ABatchCutOffBeforeItsCompletionIsSettledThroughTheJournal)
{
    notes(2);
    m_fake->hold(true);
    // This completion captures nothing, since it is not expected to run and must not refer to
    // locals of the test.
    m_worker->performBlock([this] { m_uploader->syncNotebook("T", [](const CloudError &) {}); });
    ASSERT_TRUE(
        vltest::waitUntil([&] { return !m_fake->held().isEmpty(); }, vltest::SyncWorkerStore::kWaitMs));
    // The notebook and its two notes. The fake stores records when it receives them, not when it
    // answers.
    ASSERT_EQ(m_fake->records().size(), 3) << "the server saved the batch; its answer never arrives";
    // From here on new requests are answered, while the held batch is left without its answer.
    m_fake->hold(false);

    // The next start: the journal names the batch, and what the server holds of it is cached.
    std::atomic<bool> settled = false;
    // The same uploader plays the next start: all it needs to settle the batch is in the defaults
    // and on the server.
    m_worker->performBlock([&] { m_uploader->settleJournal([&] { settled = true; }); });
    ASSERT_TRUE(vltest::waitUntil([&] { return settled.load(); }, vltest::SyncWorkerStore::kWaitMs));
    EXPECT_FALSE(m_defaults->objectForKey(cloud::keys::kModifyRecordsOpId).isValid());
    bool cached = false;
    // Both kinds of record are looked up, a note and the notebook itself, since the journal has to
    // cover the whole batch.
    m_worker->run([&] {
        cached = m_worker->cache->recordForKey("N000", CloudDatabase::Private)
            && m_worker->cache->recordForKey("T", CloudDatabase::Private);
    });
    EXPECT_TRUE(cached);

    // Had settling not cached the records, they would count as new here and go out again without a
    // change tag.
    const qsizetype before = m_fake->sent().size();
    EXPECT_FALSE(upload().isError()) << "nothing is sent twice: no change tag is stale";
    ASSERT_EQ(m_fake->sent().size(), before + 1);
    EXPECT_TRUE(m_fake->sent().last().first.isEmpty());
    EXPECT_FALSE(dirty()) << "the notebook ends clean";
}
