// Adopting the service's notebooks on a computer that lacks them, against the test service: which
// notebooks a cover note brings here (new, re-bound, with a fresh key), what stays unbound, that a
// shared notebook's cover never takes over a notebook of this computer, and that a rate limit
// midway keeps nothing.
#include "sync/evernote/NotebookBindingOperation.h"

#include "base/Localized.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/StoreQuery.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/store/Context.h"
#include "support/FakeNoteService.h"
#include "support/NoteServiceFakes.h"
#include "support/PngBytes.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using vltest::FakeNoteService;

// Puts notebooks, cover notes and shares on a fake note service, runs one NotebookBindingOperation
// over their guids and compares the topics in a temporary store with what the covers said. A test
// prepares the service and the store first, then calls bind(), which waits for the operation, and
// only afterwards looks topics up by id or by evernote id. The store is reached through the
// process-wide current AppStoreServices, so SetUp installs it and TearDown withdraws it.
class NotebookBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body but still run TearDown, which copes
        // with m_services being null.
        ASSERT_TRUE(m_service.isRunning());
        const QString home = QString::fromStdString(vltest::makeTempDir("noteservice-binding"));
        m_services = std::make_unique<AppStoreServices>(home + "/data");
        m_services->setErrorPresenter([](const AppStoreServices::PresentedError &) { return false; });
        // Only a raw pointer is handed over; m_services keeps ownership.
        AppStoreServices::setCurrent(m_services.get());
        m_tool = CvModelTool::sharedInstance();
        m_stack = localized("AppName").toStdString();
    }
    void TearDown() override
    {
        // Withdrawn before the reset, so that the global pointer never refers to a destroyed
        // object.
        AppStoreServices::setCurrent(nullptr);
        m_services.reset();
    }
    // A notebook of the application on the service, with a cover naming the book and key.
    std::string coveredNotebook(
        const std::string &name, const QVariantMap &app, const std::string &notebook = {})
    {
        // A guid passed in is used as it is, for a notebook that must lie outside the
        // application's stack; name then titles only the cover.
        const std::string guid = notebook.empty() ? m_service.addNotebook(name, m_stack) : notebook;
        const std::string cover = m_service.addNote(guid, name + "/Cover", "<en-note/>");
        // Writing through the member does not raise Thrift's presence flag, and an optional field
        // without its flag is left out when the note is sent, so the flag is set by hand.
        m_service.editNote(cover, [](edam::Note &n) {
            n.attributes.__set_contentClass(std::string(FakeNoteService::kConsumerKey) + ".Corvane.Cov");
            n.__isset.attributes = true;
        });
        m_service.addResource(cover, "image/png", vltest::solidPng(QSize(8, 12), Qt::red).toStdString());
        m_service.setAppDataEntry(cover, FakeNoteService::kConsumerKey,
            QJsonDocument(QJsonObject::fromVariantMap(app)).toJson().toStdString());
        return guid;
    }
    // The linked list takes guids of linked-notebook records, not of the notebooks they point to.
    void bind(const QStringList &own, const QStringList &linked = {})
    {
        fnd::OperationQueue queue;
        auto operation = std::make_shared<NotebookBindingOperation>(
            own, linked, m_reports, vltest::accountOf(m_service));
        queue.addOperation(operation);
        // EXPECT rather than ASSERT: after a timeout the code still goes on to wait for the queue,
        // which is a local and must not go away under running work.
        EXPECT_TRUE(vltest::waitUntil([&] { return operation->isFinished(); }, 60000));
        queue.waitUntilAllOperationsAreFinished();
        // Delivers events still posted to this thread, so that the test reads the store after they
        // have been handled.
        QCoreApplication::processEvents();
    }
    // The topic gets no evernote id, so it starts out unbound; its id doubles as its title.
    std::shared_ptr<CvTopic> addLocal(const QString &id)
    {
        auto topic
            = store::recordCast<CvTopic>(m_tool->managedObjectContext()->insertNewObject(entity::kTopic));
        topic->setTopicid(id);
        topic->setTitle(id);
        EXPECT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
        return topic;
    }
    // Tests compare this with a count taken earlier, not with a fixed number, so topics already in
    // the store do not matter.
    int topicCount()
    {
        return int(StoreQuery(m_tool->managedObjectContext(), entity::kTopic).objects().size());
    }

    FakeNoteService m_service;
    vltest::RecordedReports m_reports;
    std::unique_ptr<AppStoreServices> m_services;
    CvModelTool *m_tool = nullptr;
    std::string m_stack;
};

TEST_F(NotebookBindingTest, CoverNotesBringTheirNotebooksHere)
{
    addLocal("LOCAL-1");
    const std::string plain = m_service.addNotebook("Made elsewhere", m_stack);
    // LOCAL-1 already exists here, so this cover must bind that topic instead of making a second
    // one.
    const std::string rebinding
        = coveredNotebook("Optics", { { "bookmd5", "book-a" }, { "topicid", "LOCAL-1" } });
    const std::string fresh = coveredNotebook("Fresh", { { "bookmd5", "book-b" } });
    const std::string keyed
        = coveredNotebook("Keyed", { { "bookmd5", "book-missing" }, { "topicid", "NEW-KEY" } });
    const int before = topicCount();
    bind({ QString::fromStdString(plain), QString::fromStdString(rebinding), QString::fromStdString(fresh),
        QString::fromStdString(keyed) });

    EXPECT_FALSE(m_tool->getTopicFromEvernoteId(QString::fromStdString(plain))) << "no cover: unbound";
    EXPECT_EQ(m_tool->getTopicFromId("LOCAL-1")->string(attr::kEvernoteid), QString::fromStdString(rebinding))
        << "the cover's key re-binds that notebook";
    const auto made = m_tool->getTopicFromEvernoteId(QString::fromStdString(fresh));
    ASSERT_TRUE(made);
    // A UUID in text form has 32 hex digits and 4 hyphens, 36 characters without braces.
    EXPECT_EQ(made->topicid().size(), 36) << "no key: a new UUID";
    EXPECT_EQ(made->title(), QStringLiteral("Fresh"));
    EXPECT_TRUE(made->syncdirty());
    EXPECT_EQ(made->value(attr::kSyncmode).toInt(), 2);
    const auto missingBook = m_tool->getTopicFromId("NEW-KEY");
    ASSERT_TRUE(missingBook) << "a book not in the library still makes the notebook";
    EXPECT_EQ(missingBook->localbookmd5(), QStringLiteral("book-missing"));
    EXPECT_EQ(missingBook->listValue(attr::kThumbnails).size(), 1) << "the cover's picture";
    // The plain notebook adds nothing and Optics reuses LOCAL-1; Fresh and Keyed add one topic
    // each, hence two.
    EXPECT_EQ(topicCount(), before + 2);
}

TEST_F(NotebookBindingTest, ARateLimitMidwayKeepsNothing)
{
    QStringList guids;
    for (const char *name : { "One", "Two", "Three" })
        guids << QString::fromStdString(coveredNotebook(name, { { "bookmd5", "book" } }));
    // The 40 is the wait the service asks for, expected back unchanged in m_reports.rateLimit.
    m_service.failNext("getNotebook", { FakeNoteService::Failure::SystemError, 19, 40, 1 });
    const int before = topicCount();
    bind(guids);
    // A topic kept from a notebook handled before the failing call would raise the count above
    // before.
    EXPECT_EQ(topicCount(), before);
    EXPECT_EQ(m_reports.rateLimit, 40);
}

TEST_F(NotebookBindingTest, ASharedNotebooksCoverNeverTakesOverANotebookHere)
{
    addLocal("MINE");
    const std::string theirs = m_service.addNotebook("Their notebook", "");
    // The same kind of claim re-binds LOCAL-1 in the first test, where the notebook is the
    // account's own.
    coveredNotebook("Their notebook", { { "bookmd5", "book" }, { "topicid", "MINE" } }, theirs);
    FakeNoteService::Share share;
    share.notebookGuid = theirs;
    m_service.addShare("share-key", share);
    const std::string record = m_service.addLinkedNotebook("Shared with me", "share-key");
    bind({}, { QString::fromStdString(record) });
    // Still empty: the claim on MINE was not followed, though the id exists here.
    EXPECT_TRUE(m_tool->getTopicFromId("MINE")->string(attr::kEvernoteid).isEmpty());
    // The new topic is bound to the guid of the linked record, not to the guid in theirs.
    const auto linked = m_tool->getTopicFromEvernoteId(QString::fromStdString(record));
    ASSERT_TRUE(linked);
    EXPECT_NE(linked->topicid(), QStringLiteral("MINE"));
    EXPECT_TRUE(linked->boolValue(attr::kIslink));
}
