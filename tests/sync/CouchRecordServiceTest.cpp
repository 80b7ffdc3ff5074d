// The service against a real CouchDB-compatible server on loopback: signing in, the own database
// with its members and marker, what a non-admin may not create, conflicts, unknown records, a
// database made again, and a server that dies in the middle.
#include "sync/CouchRecordService.h"
#include "sync/StepGate.h"
#include "sync/SyncThreads.h"

#include "support/CouchServer.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <gtest/gtest.h>

#include <optional>

namespace {

using cloud::CloudDatabase;
using cloud::CloudError;
using cloud::CouchAccount;
using cloud::CouchRecordService;

// Waits on the main loop for a completion called on the service's thread.
template <class T> class Answer
{
public:
    // The returned function holds a bare pointer to this Answer, so the Answer must outlive the
    // service's call to it. The flag is set in the same locked section as the value and the error,
    // so whoever sees it true finds both complete.
    std::function<void(const T &, const CloudError &)> callback()
    {
        return [this](const T &value, const CloudError &error) {
            QMutexLocker locker(&m_lock);
            m_value = value;
            m_error = error;
            m_done = true;
        };
    }
    // Gives up after 30 seconds, well beyond the 10-second request timeout set in service(), so a
    // request that times out there can still be read as its own error.
    bool wait()
    {
        return vltest::waitUntil(
            [this] {
                QMutexLocker locker(&m_lock);
                return m_done;
            },
            30000);
    }
    T value()
    {
        QMutexLocker locker(&m_lock);
        return m_value;
    }
    CloudError error()
    {
        QMutexLocker locker(&m_lock);
        return m_error;
    }

private:
    QMutex m_lock;
    bool m_done = false;
    T m_value {};
    CloudError m_error;
};

// Lets Answer serve completions that report an error and no value.
struct Nothing
{
};

// The result reaches the given Answer through the copied callback, so it must not be called once
// that Answer is gone.
std::function<void(const CloudError &)> errorOnly(Answer<Nothing> &answer)
{
    auto callback = answer.callback();
    return [callback](const CloudError &error) { callback(Nothing(), error); };
}

class CouchServiceTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(m_server.isRunning()) << m_server.error().toStdString(); }
    std::unique_ptr<CouchRecordService> service(const QString &user, const QString &password)
    {
        CouchAccount account { m_server.url(), user, password };
        CouchRecordService::Timing timing;
        timing.requestMs = 10000;
        return std::make_unique<CouchRecordService>(account, timing);
    }
    // Blocks until the answer is in, so callers can go on in sequence. The helper returns a value
    // and therefore uses EXPECT: the ASSERT macros need a function returning void.
    CloudError createZone(CouchRecordService &service)
    {
        Answer<Nothing> zone;
        service.createZone(errorOnly(zone));
        EXPECT_TRUE(zone.wait());
        return zone.error();
    }
    // GoogleTest builds a new fixture for each test, so a server killed in one test is not the one
    // the next test uses.
    vltest::CouchServer m_server;
};

TEST_F(CouchServiceTest, SignInAndTheOwnDatabase)
{
    ASSERT_TRUE(m_server.addUser("ann", "pw-ann"));
    struct Case
    {
        const char *why;
        QString user;
        QString password;
        int code;
    };
    const Case cases[] = {
        { "a wrong password", "ann", "nope", CloudError::NotAuthenticated },
        { "an unknown user", "zed", "pw", CloudError::NotAuthenticated },
        { "the right one", "ann", "pw-ann", CloudError::None },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        auto s = service(c.user, c.password);
        Answer<QString> user;
        s->fetchUserRecordID(user.callback());
        ASSERT_TRUE(user.wait());
        EXPECT_EQ(user.error().code, c.code);
        // The cases take None to be zero, and only the sign-in meant to succeed has an identifier
        // to compare. It joins the user name and the server's address, so the same name at another
        // address is another user.
        if (!c.code) {
            EXPECT_EQ(user.value(), QString("ann@http://127.0.0.1:%1").arg(m_server.port()));
        }
    }

    // A user who is no server admin: the missing database is named, not made, and the server lives.
    auto ann = service("ann", "pw-ann");
    const CloudError missing = createZone(*ann);
    EXPECT_EQ(missing.code, CloudError::ZoneNotFound);
    // The database name is "userdb-" and the bytes of the user name in hex: a is 61 and n is 6e,
    // so ann gives 616e6e. The error carries that name as its message.
    EXPECT_EQ(missing.message, "userdb-616e6e");
    EXPECT_EQ(m_server.request("GET", "/", {}, false).status, 200) << "the server is still up";
    EXPECT_EQ(m_server.request("GET", "/userdb-616e6e").status, 404) << "nothing was made";

    // The server admin syncing their own notebooks: the database is made with its members.
    auto admin = service(vltest::CouchServer::kAdmin, vltest::CouchServer::kAdminPassword);
    ASSERT_FALSE(createZone(*admin).isError());
    const QString db = "/userdb-" + QString::fromLatin1(QByteArray(vltest::CouchServer::kAdmin).toHex());
    const QJsonObject security = m_server.request("GET", db + "/_security").json().object();
    EXPECT_EQ(security.value("members").toObject().value("names").toArray(), QJsonArray { "admin" });
    const QString marker = m_server.request("GET", db + "/vl-db").json().object().value("uuid").toString();
    EXPECT_FALSE(marker.isEmpty());
    ASSERT_FALSE(createZone(*admin).isError()) << "found the second time";
    EXPECT_EQ(m_server.request("GET", db + "/vl-db").json().object().value("uuid").toString(), marker)
        << "the marker is kept";

    // A database a server administrator made for the user is used as found.
    ASSERT_EQ(m_server.request("PUT", "/userdb-616e6e").status, 201);
    ASSERT_EQ(m_server
                  .request("PUT", "/userdb-616e6e/_security",
                      R"({"members":{"names":["ann"],"roles":[]},"admins":{"names":[],"roles":[]}})")
                  .status,
        200);
    // The same service object was refused above. With the database in place it has to succeed,
    // though ann is listed as a member and not as an admin.
    EXPECT_FALSE(createZone(*ann).isError());
}

TEST_F(CouchServiceTest, RecordsConflictsAndTokens)
{
    auto admin = service(vltest::CouchServer::kAdmin, vltest::CouchServer::kAdminPassword);
    ASSERT_FALSE(createZone(*admin).isError());

    CloudRecord topic;
    topic.recordType = "Topic";
    topic.recordName = "T1";
    topic.fields = { { "title", "Cells" } };
    Answer<QList<CloudRecord>> saved;
    admin->saveRecords({ topic }, CloudDatabase::Private, "op-1", saved.callback());
    ASSERT_TRUE(saved.wait());
    ASSERT_FALSE(saved.error().isError()) << saved.error().message.toStdString();
    ASSERT_EQ(saved.value().size(), 1);
    const QString rev = saved.value().first().changeTag;
    EXPECT_FALSE(rev.isEmpty());

    // Saving again without the known change tag: a conflict of that record alone.
    CloudRecord other = topic;
    // Both records go out without a change tag, since the tag came back in the saved value and
    // topic was not updated with it. That suits T2, which is new, but not T1, which the server
    // already holds.
    other.recordName = "T2";
    Answer<QList<CloudRecord>> conflict;
    admin->saveRecords({ topic, other }, CloudDatabase::Private, "op-2", conflict.callback());
    ASSERT_TRUE(conflict.wait());
    EXPECT_EQ(conflict.error().code, CloudError::PartialFailure);
    EXPECT_EQ(conflict.error().itemErrors.value("T1").code, CloudError::ServerRecordChanged);
    ASSERT_EQ(conflict.value().size(), 1);
    EXPECT_EQ(conflict.value().first().recordName, "T2");

    Answer<QList<CloudRecord>> fetched;
    admin->fetchRecords({ "T1", "nobody" }, CloudDatabase::Private, fetched.callback());
    ASSERT_TRUE(fetched.wait());
    EXPECT_EQ(fetched.error().itemErrors.value("nobody").code, CloudError::UnknownItem);
    ASSERT_EQ(fetched.value().size(), 1);
    EXPECT_EQ(fetched.value().first().fields.value("title"), "Cells");
    // Still the revision of the first save: the refused one left T1 as it was.
    EXPECT_EQ(fetched.value().first().changeTag, rev);

    Answer<cloud::RecordChanges> first;
    admin->fetchChanges(CloudDatabase::Private, {}, first.callback());
    ASSERT_TRUE(first.wait());
    ASSERT_FALSE(first.error().isError());
    // T1 and T2. The marker document vl-db lies in the same database and has to be filtered out.
    EXPECT_EQ(first.value().changed.size(), 2) << "the marker is no record";
    const QByteArray token = first.value().token;

    // The database deleted and made again: the old token means nothing there.
    const QString db = "/userdb-" + QString::fromLatin1(QByteArray(vltest::CouchServer::kAdmin).toHex());
    ASSERT_EQ(m_server.request("DELETE", db).status, 200);
    Answer<cloud::RecordChanges> gone;
    admin->fetchChanges(CloudDatabase::Private, token, gone.callback());
    ASSERT_TRUE(gone.wait());
    // The same token gives two different errors: this one while the database is missing, and an
    // expired token once a new database stands under the old name.
    EXPECT_EQ(gone.error().code, CloudError::UserDeletedZone);
    ASSERT_FALSE(createZone(*admin).isError());
    Answer<cloud::RecordChanges> again;
    admin->fetchChanges(CloudDatabase::Private, token, again.callback());
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(again.error().code, CloudError::ChangeTokenExpired);
}

TEST_F(CouchServiceTest, AServerKilledMidRequestFailsAndReleasesTheGate)
{
    auto admin = service(vltest::CouchServer::kAdmin, vltest::CouchServer::kAdminPassword);
    ASSERT_FALSE(createZone(*admin).isError());
    cloud::SyncThreads threads;
    // The gate's blocks run on the threads object through a reference, so that object is declared
    // first and outlives the gate.
    auto gate = cloud::StepGate::create(
        "fetch", [&](std::function<void()> fn) { threads.performBlock(std::move(fn)); });
    Answer<cloud::RecordChanges> changes;
    auto callback = changes.callback();
    gate->enqueue([&, callback](cloud::StepGate::TicketPtr ticket) {
        // The completion holds the ticket, so the step lasts until the answer is in, whether it is
        // a result or an error.
        admin->fetchChanges(CloudDatabase::Private, {},
            [callback, ticket](const cloud::RecordChanges &c, const CloudError &e) {
                callback(c, e);
                ticket->release();
            });
    });
    // The kill is not synchronised with the queued step. The request may find no server or lose it
    // midway, so either network error is accepted below.
    m_server.kill();
    ASSERT_TRUE(changes.wait());
    EXPECT_TRUE(changes.error().code == CloudError::NetworkUnavailable
        || changes.error().code == CloudError::NetworkFailure)
        << changes.error().code;
    // The callback runs before the ticket is released, so the wait above can end while the gate is
    // still busy. Hence a second wait instead of a direct check.
    EXPECT_TRUE(vltest::waitUntil([&] { return !gate->isBusy(); }, 5000));
    // Stopped while the service and the gate that the queued blocks refer to still exist.
    threads.stop();
}

} // namespace
