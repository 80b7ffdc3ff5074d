// The wire: a loopback TLS server with certificates made by openssl answers when its authority is
// trusted and is refused when it is not, with no token in the log; hostile answers (cut short, a
// 2 GB length, only unknown fields) end in Thrift's errors, never a crash or a huge allocation.
#include "support/FakeNoteService.h"
#include "support/TestHome.h"
#include "sync/evernote/Evernote.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

using vltest::FakeNoteService;

namespace {

// A self-signed certificate for 127.0.0.1 made by openssl; false when it could not be made.
bool makeCertificate(const QString &folder, const QString &name)
{
    QProcess openssl;
    openssl.start("openssl",
        { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
            "subjectAltName=IP:127.0.0.1", "-keyout", folder + "/" + name + ".key", "-out",
            folder + "/" + name + ".pem" });
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

QStringList g_logged;

void keepLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged << message;
}

NoteServiceAccount tlsAccount(const FakeNoteService &service, const QString &caFile)
{
    NoteServiceAccount account;
    account.config.host = QStringLiteral("127.0.0.1:%1").arg(service.port());
    account.config.consumerKey = FakeNoteService::kConsumerKey;
    account.config.consumerSecret = FakeNoteService::kConsumerSecret;
    account.transport.caFile = caFile;
    account.transport.timeoutMs = 10000;
    account.token = FakeNoteService::kToken;
    account.noteStoreUrl
        = QUrl(QStringLiteral("https://127.0.0.1:%1/shard/s1/notestore").arg(service.port()));
    return account;
}

// A getUser answer written field by field by `body`, read back by the generated client.
void readReply(const std::function<void(apache::thrift::protocol::TProtocol &)> &body)
{
    using namespace apache::thrift;
    auto buffer = std::make_shared<transport::TMemoryBuffer>();
    protocol::TBinaryProtocol writer(buffer);
    writer.writeMessageBegin("getUser", protocol::T_REPLY, 0);
    body(writer);
    auto reader = std::make_shared<protocol::TBinaryProtocol>(
        buffer, NoteServiceTransport::kStringLimit, NoteServiceTransport::kContainerLimit, true, true);
    edam::UserStoreClient client(reader);
    edam::User user;
    client.recv_getUser(user);
}

} // namespace

TEST(NoteServiceTransport, TlsPeerIsCheckedAgainstTheTrustedAuthority)
{
    const QString folder = QString::fromStdString(vltest::makeTempDir("noteservice-tls"));
    ASSERT_TRUE(makeCertificate(folder, "service"));
    ASSERT_TRUE(makeCertificate(folder, "stranger"));
    FakeNoteService service(folder + "/service.pem", folder + "/service.key");
    ASSERT_TRUE(service.isRunning());
    service.addNotebook("Reading", "Vellorance");

    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    Evernote trusted(tlsAccount(service, folder + "/service.pem"));
    std::vector<edam::Notebook> notebooks;
    EXPECT_NO_THROW(notebooks = trusted.listNotebooks());
    EXPECT_EQ(notebooks.size(), 1u);

    Evernote unknown(tlsAccount(service, folder + "/stranger.pem"));
    EXPECT_THROW(unknown.listNotebooks(), apache::thrift::TException);
    qInstallMessageHandler(previous);
    for (const QString &line : g_logged)
        EXPECT_FALSE(line.contains(FakeNoteService::kToken)) << line.toStdString();
    EXPECT_EQ(service.served().size(), 1u) << "the refused peer never got the token";
}

TEST(NoteServiceTransport, PlainHttpOnlyToLoopback)
{
    QString error;
    EXPECT_EQ(NoteServiceTransport::open(QUrl("http://notes.example.org/edam/user"), {}, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(NoteServiceTransport::open(QUrl("ftp://127.0.0.1/edam/user"), {}, &error), nullptr);
}

TEST(NoteServiceTransport, HostileAnswersEndInErrors)
{
    using namespace apache::thrift;
    // Cut short: the message begins, the struct never ends.
    EXPECT_THROW(readReply([](protocol::TProtocol &p) {
        p.writeStructBegin("result");
        p.writeFieldBegin("success", protocol::T_STRUCT, 0);
        p.writeStructBegin("User");
        p.writeFieldBegin("username", protocol::T_STRING, 2);
    }),
        TException);
    // A 2 GB string length: refused before anything is allocated.
    EXPECT_THROW(readReply([](protocol::TProtocol &p) {
        p.writeStructBegin("result");
        p.writeFieldBegin("success", protocol::T_STRUCT, 0);
        p.writeStructBegin("User");
        p.writeFieldBegin("username", protocol::T_STRING, 2);
        p.writeI32(0x7fffffff);
    }),
        protocol::TProtocolException);
    // A 2 G-entry list of notebooks inside a user field the reader skips.
    EXPECT_THROW(readReply([](protocol::TProtocol &p) {
        p.writeStructBegin("result");
        p.writeFieldBegin("success", protocol::T_STRUCT, 0);
        p.writeStructBegin("User");
        p.writeFieldBegin("unknown", protocol::T_LIST, 77);
        p.writeListBegin(protocol::T_STRUCT, 0x7fffffff);
    }),
        TException);
    // Only an unknown field: no result.
    EXPECT_THROW(readReply([](protocol::TProtocol &p) {
        p.writeStructBegin("result");
        p.writeFieldBegin("surprise", protocol::T_I32, 99);
        p.writeI32(7);
        p.writeFieldEnd();
        p.writeFieldStop();
        p.writeStructEnd();
        p.writeMessageEnd();
    }),
        TException);
}
