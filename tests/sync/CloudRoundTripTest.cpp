// Two computers of one account against a real CouchDB-compatible server on loopback: a note made
// on one arrives on the other and an edit comes back; an upload that meets a record changed
// meanwhile saves the others, refetches the refused one, merges it (both edits kept) and sends it
// again. Each computer is the engine's parts over its own store and cache.
#include "sync/CloudFetcher.h"
#include "sync/CloudMerger.h"
#include "sync/CouchRecordService.h"
#include "sync/NotebookUploader.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/UserDefaults.h"
#include "support/CouchServer.h"
#include "support/SyncWorkerStore.h"
#include "sync/CloudSettings.h"
#include "sync/SyncErrorLog.h"

#include <gtest/gtest.h>

namespace {

using cloud::CloudDatabase;
using cloud::CloudError;

QDateTime at(int minutes)
{
    return QDateTime::fromMSecsSinceEpoch(1700000000000 + minutes * 60000LL, Qt::UTC);
}

// One computer: its store, cache and defaults, and the engine's parts over the account's service.
class Computer
{
public:
    Computer(const QUrl &server, const QString &name)
        : m_folder(QString::fromStdString(vltest::makeTempDir(name.toStdString())))
        , m_defaults(m_folder + "/defaults.json")
        , m_service(std::make_shared<cloud::CouchRecordService>(cloud::CouchAccount {
              server, vltest::CouchServer::kAdmin, vltest::CouchServer::kAdminPassword }))
        , m_errors(cloud::SyncErrorLog::Hooks { [](int) {}, [] {} })
        , worker(m_folder)
    {
        m_user = QString("%1@http://127.0.0.1:%2").arg(vltest::CouchServer::kAdmin).arg(server.port());
        m_defaults.setObject(m_user, cloud::keys::kCurrentUser);
        const auto notes = [this] { return worker.notes.get(); };
        const auto cache = [this] { return worker.cache.get(); };
        const auto perform = [this](std::function<void()> fn) { worker.performBlock(std::move(fn)); };
        cloud::CloudMerger::Parts merge { notes, cache, &m_defaults, [this] { return m_user; }, {}, {}, {} };
        m_merger = std::make_unique<cloud::CloudMerger>(merge);
        cloud::CloudFetcher::Parts fetch;
        fetch.defaults = &m_defaults;
        fetch.service = [this] { return m_service; };
        fetch.fetchGate = cloud::StepGate::create("fetch", perform);
        fetch.performBlock = perform;
        fetch.merger = m_merger.get();
        fetch.notes = notes;
        fetch.cache = cache;
        fetch.errors = &m_errors;
        fetch.setFetchStatus = [](const QString &) {};
        fetch.post = [](const QString &) {};
        fetcher = std::make_unique<cloud::CloudFetcher>(fetch);
        cloud::NotebookUploader::Parts up;
        up.defaults = &m_defaults;
        up.service = [this] { return m_service; };
        up.performBlock = perform;
        up.notes = notes;
        up.cache = cache;
        up.errors = &m_errors;
        up.currentUser = [this] { return m_user; };
        uploader = std::make_unique<cloud::NotebookUploader>(up);
    }
    ~Computer()
    {
        worker.run([] {});
    }

    CloudError createZone()
    {
        std::atomic<bool> done = false;
        CloudError result;
        m_service->createZone([&](const CloudError &error) {
            result = error;
            done = true;
        });
        EXPECT_TRUE(vltest::waitUntil([&] { return done.load(); }, 30000));
        return result;
    }
    CloudError upload(const QString &topicid)
    {
        std::atomic<bool> done = false;
        CloudError result;
        worker.performBlock([&] {
            uploader->syncNotebook(topicid, [&](const CloudError &error) {
                result = error;
                done = true;
            });
        });
        EXPECT_TRUE(vltest::waitUntil([&] { return done.load(); }, 30000));
        return result;
    }
    int fetch()
    {
        std::atomic<int> result = -1;
        fetcher->fetchRecordChanges([&](int r) { result = r; });
        EXPECT_TRUE(vltest::waitUntil([&] { return result >= 0; }, 30000));
        return result;
    }
    CloudError refetchMissed()
    {
        std::atomic<bool> done = false;
        CloudError result;
        worker.performBlock([&] {
            auto names = std::make_shared<QStringList>(uploader->missedRecordIDs);
            fetcher->refetchMissedRecordIDs(names, CloudDatabase::Private, [&](const CloudError &error) {
                result = error;
                done = true;
            });
        });
        EXPECT_TRUE(vltest::waitUntil([&] { return done.load(); }, 30000));
        return result;
    }
    // Changes a note (made when missing) the way an edit does: new values, a new date, the
    // notebook dirty, saved.
    void edit(const QString &noteid, const QVariantMap &values, const QDateTime &date)
    {
        worker.run([&] {
            const auto tool = CvModelTool::boundTo(*worker.notes);
            auto topic = tool->getTopicFromId("T");
            if (!topic) {
                topic = store::recordCast<CvTopic>(worker.notes->insertNewObject("Topic"));
                topic->setTopicid("T");
                topic->setTitle("shared between computers");
                topic->setLocalbookmd5("b1");
            }
            auto note = tool->getNoteFromId(noteid);
            if (!note) {
                note = store::recordCast<CvBookNote>(worker.notes->insertNewObject("BookNote"));
                note->setNoteid(noteid);
                note->setTopicid("T");
            }
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                note->setValue(it.key(), it.value());
            note->updateMediaList();
            note->setNote_date(date);
            topic->setSyncdirty(true);
            ASSERT_TRUE(worker.notes->save());
        });
    }
    QVariant value(const QString &noteid, const QString &key)
    {
        QVariant out;
        worker.run([&] {
            worker.notes->reset();
            if (const auto note = CvModelTool::boundTo(*worker.notes)->getNoteFromId(noteid))
                out = key == "text" ? QVariant(note->getNoteText()) : note->value(key);
        });
        return out;
    }

private:
    QString m_folder;
    fnd::UserDefaults m_defaults;
    QString m_user;
    std::shared_ptr<cloud::CouchRecordService> m_service;
    cloud::SyncErrorLog m_errors;
    std::unique_ptr<cloud::CloudMerger> m_merger;

public:
    std::unique_ptr<cloud::CloudFetcher> fetcher;
    std::unique_ptr<cloud::NotebookUploader> uploader;
    vltest::SyncWorkerStore worker; // stops first: its last blocks use the parts above
};

QVariantList comment(const QString &text)
{
    return { QVariantMap { { "type", CvBookNote::kTextNote }, { "text", text } } };
}

TEST(CloudRoundTrip, ANoteTravelsBothWaysAndAConflictKeepsBothEdits)
{
    vltest::CouchServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    Computer a(server.url(), "computer-a");
    Computer b(server.url(), "computer-b");
    ASSERT_FALSE(a.createZone().isError());

    a.edit("N1", { { "notetitle", "made on A" }, { "notes", comment("first words") } }, at(1));
    ASSERT_FALSE(a.upload("T").isError());
    EXPECT_EQ(b.fetch(), cloud::CloudFetcher::NewData);
    EXPECT_EQ(b.value("N1", "notetitle").toString(), "made on A");
    EXPECT_EQ(b.value("N1", "text").toString(), "first words");

    b.edit("N1", { { "notes", comment("B's comment") } }, at(2));
    ASSERT_FALSE(b.upload("T").isError());
    a.fetch();
    EXPECT_EQ(a.value("N1", "text").toString(), "B's comment") << "and back";

    // B edits the comment again while A retitles the note and makes another: A's stale change tag
    // is refused (409) for N1 alone; N2 is saved all the same.
    b.edit("N1", { { "notes", comment("B again") } }, at(3));
    ASSERT_FALSE(b.upload("T").isError());
    a.edit("N1", { { "notetitle", "retitled on A" } }, at(4));
    a.edit("N2", { { "notetitle", "second note" } }, at(4));
    const CloudError refused = a.upload("T");
    ASSERT_EQ(refused.code, CloudError::PartialFailure);
    EXPECT_EQ(refused.itemErrors.keys(), QStringList { "N1" });
    b.fetch();
    EXPECT_EQ(b.value("N2", "notetitle").toString(), "second note") << "the others were saved";

    EXPECT_FALSE(a.refetchMissed().isError());
    EXPECT_EQ(a.value("N1", "notetitle").toString(), "retitled on A");
    EXPECT_EQ(a.value("N1", "text").toString(), "B again") << "the merge keeps both edits";
    ASSERT_FALSE(a.upload("T").isError()) << "sent again over the server's version";
    b.fetch();
    EXPECT_EQ(b.value("N1", "notetitle").toString(), "retitled on A");
    EXPECT_EQ(b.value("N1", "text").toString(), "B again");
}

} // namespace
