/*
 * Checks how the web layer answers password questions and untrusted certificates, from the stores
 * alone up to whole page loads and downloads. A local server demands a password or speaks TLS with
 * a certificate made on the spot, and a scripted delegate records each question and gives the
 * prepared answer. Credentials and certificate exceptions are kept for the whole process, not per
 * view, so tests clear them to stay independent of each other. That sharing is also what lets a
 * second view or a download succeed without a new question.
 */
#include "platform/web/CertificateExceptions.h"
#include "platform/web/WebCredentialStore.h"
#include "platform/web/WebCredentials.h"
#include "platform/web/WebDownload.h"

#include "LocalHttpServer.h"
#include "WebTestSupport.h"
#include "platform/foundation/StandardFolders.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using webtest::HttpReply;
using webtest::HttpRequest;
using webtest::LocalHttpServer;

namespace {

// Stands in for the secret service: no test reads or writes the user's keyring.
class FakeStore : public ui::WebCredentialStore
{
public:
    std::optional<ui::WebCredential> find(const ui::WebProtectionSpace &space) override
    {
        ++finds;
        const auto it = kept.constFind(space.key());
        return it == kept.constEnd() ? std::nullopt : std::optional<ui::WebCredential>(*it);
    }
    bool save(const ui::WebProtectionSpace &space, const ui::WebCredential &credential) override
    {
        // A later save under the same key replaces the earlier credential.
        kept.insert(space.key(), credential);
        return true;
    }
    void remove(const ui::WebProtectionSpace &space) override { kept.remove(space.key()); }

    // Filed under the space's key() and untouched by clearSession(), so what is here outlives a
    // simulated restart.
    QHash<QString, ui::WebCredential> kept;
    int finds = 0;
};

// Installs a fake permanent store for one test and forgets the session around it.
struct CredentialFixture
{
    CredentialFixture()
    {
        auto owned = std::make_unique<FakeStore>();
        // The plain pointer is taken before ownership moves away, so that tests can still look
        // into the store.
        store = owned.get();
        ui::WebCredentials::setPermanentStore(std::move(owned));
        ui::WebCredentials::clearSession();
        ui::CertificateExceptions::clear();
    }
    ~CredentialFixture()
    {
        // Puts in an empty fake rather than leaving this test's store, so no kept password reaches
        // the next test and the real keyring stays out of use.
        ui::WebCredentials::setPermanentStore(std::make_unique<FakeStore>());
        ui::WebCredentials::clearSession();
        ui::CertificateExceptions::clear();
    }
    // Not owned: the object was handed to WebCredentials. Use it only while the fixture lives.
    FakeStore *store = nullptr;
};

// Answers from a script: credentials are used up from the front of `answers`, one per question,
// and certificate questions get the current value of `trust`. Every question is recorded before it
// is answered, so refused ones count too.
class ChallengeDelegate : public webtest::RecordingDelegate
{
public:
    std::optional<ui::WebCredential> webViewNeedsCredential(
        ui::WebView *, const ui::WebChallenge &challenge) override
    {
        challenges.push_back(challenge);
        // A script that has run out gives no credential, which cancels the challenge.
        if (answers.empty())
            return std::nullopt;
        ui::WebCredential answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void webViewCertificateProblem(
        ui::WebView *, const ui::WebCertificateProblem &problem, std::function<void(bool)> answer) override
    {
        problems.push_back(problem);
        // Answered before returning, with `trust` as it is now; a test can therefore change its
        // mind between two loads.
        answer(trust);
    }
    std::vector<ui::WebChallenge> challenges;
    std::vector<ui::WebCredential> answers;
    std::vector<ui::WebCertificateProblem> problems;
    bool trust = false;
};

// The header a browser sends for HTTP Basic: user and password joined by a colon, in Base64. It
// must match the right answer given in the tests below.
const QByteArray kGoodAuthorization = "Basic " + QByteArray("reader:s3cret").toBase64();

// Gives `reply` only to a request with the exact good header. Any other gets a 401 that names the
// realm "Shelf", which is what makes the engine ask. Content-Length must stay the length of the
// body, 9 for "refused!!".
HttpReply guarded(const HttpRequest &request, const HttpReply &reply)
{
    if (request.headers.value("authorization") == kGoodAuthorization)
        return reply;
    return { "HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"Shelf\"\r\nContent-Type: text/html\r\n"
             "Content-Length: 9\r\nConnection: close\r\n\r\nrefused!!" };
}

// The visible text of the page, or an empty string while the document has no body.
QString bodyText(ui::WebView &view)
{
    return webtest::evaluate(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

} // namespace

TEST(WebCredentials, PersistenceDecidesWhereAnAnswerIsKept)
{
    struct Case
    {
        ui::WebCredential::Persistence persistence;
        bool inSession;
        bool afterRestart;
        const char *why;
    };
    const Case cases[] = {
        { ui::WebCredential::Persistence::None, false, false, "used for the one answer only" },
        { ui::WebCredential::Persistence::Session, true, false, "gone with the process" },
        { ui::WebCredential::Persistence::Permanent, true, true, "the secret service keeps it" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        CredentialFixture fixture;
        const ui::WebProtectionSpace space { QStringLiteral("books.example"), 443, QStringLiteral("Shelf"),
            QStringLiteral("https"), false };
        ui::WebCredentials::keep(
            space, { QStringLiteral("reader"), QStringLiteral("s3cret"), c.persistence });
        EXPECT_EQ(ui::WebCredentials::find(space).has_value(), c.inSession);
        // Each copy differs from the kept space in one field, so a hit would show that this field
        // is left out of the match.
        ui::WebProtectionSpace otherRealm = space;
        otherRealm.realm = QStringLiteral("Attic");
        ui::WebProtectionSpace otherPort = space;
        otherPort.port = 8443;
        EXPECT_FALSE(ui::WebCredentials::find(otherRealm)) << "a password answers its own realm only";
        EXPECT_FALSE(ui::WebCredentials::find(otherPort)) << "and its own port";
        // Stands for a restart: the session's memory goes, the permanent store stays. Only the
        // Permanent case is then still found, through the fake store.
        ui::WebCredentials::clearSession();
        EXPECT_EQ(ui::WebCredentials::find(space).has_value(), c.afterRestart);
    }
}

TEST(CertificateExceptions, HoldOnlyForTheConfirmedHostAndCertificate)
{
    ui::CertificateExceptions::clear();
    const QByteArray cert(32, 'a');
    // Added in mixed case and looked up in lower case below, so the host must be compared without
    // regard to case.
    ui::CertificateExceptions::add(QStringLiteral("Books.Example"), cert);
    struct Case
    {
        QString host;
        QByteArray fingerprint;
        bool trusted;
        const char *why;
    };
    const Case cases[] = {
        { QStringLiteral("books.example"), cert, true, "the confirmed pair, host case aside" },
        { QStringLiteral("other.example"), cert, false, "the same certificate on another host" },
        { QStringLiteral("books.example"), QByteArray(32, 'b'), false, "another certificate on the host" },
        { QStringLiteral("books.example"), QByteArray(), false, "no certificate at all" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ui::CertificateExceptions::contains(c.host, c.fingerprint), c.trusted);
    }
    // The exceptions belong to the process; left in place, this one would still hold in later
    // tests.
    ui::CertificateExceptions::clear();
}

// A Basic challenge: the first question counts 0 failures, the one after a wrong password 1; the
// right one loads the page, is kept for the session (a second view is not asked), and the page's
// download carries it.
TEST(WebViewChallenges, BasicChallengeCountsFailuresAndItsAnswerServesDownloads)
{
    CredentialFixture fixture;
    const QByteArray book = QByteArray("%PDF-1.4\n").repeated(100);
    LocalHttpServer server([&](const HttpRequest &request) {
        if (request.path == "/book.pdf")
            return guarded(request, HttpReply::ok("application/pdf", book));
        return guarded(request, HttpReply::ok("text/html", "<p>inside</p>"));
    });
    ui::WebView view(QRectF(0, 0, 300, 200));
    ChallengeDelegate delegate;
    // The wrong password comes first and is not to be kept. The load then goes: no header, 401,
    // question with 0 failures; wrong header, 401, question with 1 failure; right header, page.
    delegate.answers = { { QStringLiteral("reader"), QStringLiteral("wrong"),
                             ui::WebCredential::Persistence::None },
        { QStringLiteral("reader"), QStringLiteral("s3cret"), ui::WebCredential::Persistence::Session } };
    view.setDelegate(&delegate);
    webtest::loadAndWait(view, delegate, [&] { view.loadRequest(server.url(QStringLiteral("/"))); });
    // Stops the test here if the count is off, since the next lines index both entries.
    ASSERT_EQ(delegate.challenges.size(), 2u);
    EXPECT_EQ(delegate.challenges[0].failures, 0);
    EXPECT_EQ(delegate.challenges[1].failures, 1);
    EXPECT_EQ(delegate.challenges[0].space.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(delegate.challenges[0].space.realm, QStringLiteral("Shelf"));
    EXPECT_EQ(delegate.challenges[0].space.scheme, QStringLiteral("http"));
    EXPECT_EQ(delegate.challenges[0].space.port, server.serverPort());
    EXPECT_EQ(bodyText(view), QStringLiteral("inside"));

    std::unique_ptr<ui::WebDownload> download = view.takeDownload({ server.url(QStringLiteral("/book.pdf")),
        QStringLiteral("application/pdf"), QStringLiteral("book.pdf"), -1 });
    ASSERT_TRUE(download->start(fnd::StandardFolders::temporaryFolder()));
    // Waits for any end, not just success, so that a failed download is reported at once with its
    // error text.
    ASSERT_TRUE(webtest::waitUntil([&] { return download->state() != ui::WebDownload::State::Running; }));
    EXPECT_EQ(download->state(), ui::WebDownload::State::Finished) << download->errorString().toStdString();
    // The download went to the shared temporary folder, which no QTemporaryDir cleans up.
    QFile::remove(download->filePath());
    EXPECT_TRUE(fixture.store->kept.isEmpty()) << "a session answer never reaches the secret service";
    // The delegate is declared after the view and destroyed before it, so the view has to let go
    // of it first.
    view.setDelegate(nullptr);

    ui::WebView second(QRectF(0, 0, 300, 200));
    // Has no answers: if the session's credential were not used, the question would be recorded
    // here and the page would show the refusal.
    ChallengeDelegate quiet;
    second.setDelegate(&quiet);
    webtest::loadAndWait(second, quiet, [&] { second.loadRequest(server.url(QStringLiteral("/again"))); });
    EXPECT_TRUE(quiet.challenges.empty());
    EXPECT_EQ(bodyText(second), QStringLiteral("inside"));
    second.setDelegate(nullptr);
}

TEST(WebViewChallenges, NoAnswerCancelsAndTheRefusalReachesThePage)
{
    CredentialFixture fixture;
    LocalHttpServer server(
        [&](const HttpRequest &request) { return guarded(request, HttpReply::ok("text/html", "x")); });
    ui::WebView view(QRectF(0, 0, 300, 200));
    ChallengeDelegate delegate;
    view.setDelegate(&delegate);
    webtest::loadAndWait(view, delegate, [&] { view.loadRequest(server.url(QStringLiteral("/"))); });
    // One question only: a cancelled challenge is not put again, and the body of the 401 becomes
    // the page.
    EXPECT_EQ(delegate.challenges.size(), 1u);
    EXPECT_EQ(bodyText(view), QStringLiteral("refused!!"));
    view.setDelegate(nullptr);
}

namespace {

struct SelfSigned
{
    QSslCertificate certificate;
    QSslKey key;
};

// Runs the openssl command line tool, which must be installed. The key is written without a
// passphrase so that it can be read back directly, and the certificate names the loopback address,
// so the host name fits and the unknown issuer is what remains to object to. If the tool fails,
// the certificate comes back null, which the caller checks.
SelfSigned makeSelfSigned(const QTemporaryDir &dir)
{
    const QString cert = dir.filePath(QStringLiteral("c.pem"));
    const QString key = dir.filePath(QStringLiteral("k.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
            QStringLiteral("-out"), cert, QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-addext"),
            QStringLiteral("subjectAltName=IP:127.0.0.1") });
    openssl.waitForFinished(60000);
    QFile c(cert);
    QFile k(key);
    c.open(QIODevice::ReadOnly);
    k.open(QIODevice::ReadOnly);
    return { QSslCertificate(c.readAll()), QSslKey(k.readAll(), QSsl::Rsa) };
}

} // namespace

// A self-signed server: refused, the page does not load; confirmed, it loads, and later loads and
// downloads of that host and certificate are not asked again this run.
TEST(WebViewChallenges, AnUntrustedCertificateLoadsOnlyAfterAConfirmedException)
{
    CredentialFixture fixture;
    QTemporaryDir dir;
    const SelfSigned tls = makeSelfSigned(dir);
    ASSERT_FALSE(tls.certificate.isNull());
    LocalHttpServer server([&](const HttpRequest &request) {
        if (request.path == "/b.pdf")
            return HttpReply::ok("application/pdf", "%PDF-1.4\n");
        return HttpReply::ok("text/html", "<p>secured</p>");
    });
    // From here on the server speaks TLS, so both the view and the downloads meet the certificate.
    server.useTls(tls.certificate, tls.key);

    // Made without a view, so there is no delegate to ask: with no exception on record the
    // download fails.
    ui::WebDownload early({ server.url(QStringLiteral("/b.pdf")), QStringLiteral("application/pdf"),
        QStringLiteral("b.pdf"), -1 });
    ASSERT_TRUE(early.start(fnd::StandardFolders::temporaryFolder()));
    ASSERT_TRUE(webtest::waitUntil([&] { return early.state() != ui::WebDownload::State::Running; }));
    EXPECT_EQ(early.state(), ui::WebDownload::State::Failed) << "no exception yet";

    ui::WebView view(QRectF(0, 0, 300, 200));
    ChallengeDelegate delegate;
    view.setDelegate(&delegate);
    // `trust` is still false, so the delegate refuses and the load reports failure.
    EXPECT_FALSE(
        webtest::loadAndWait(view, delegate, [&] { view.loadRequest(server.url(QStringLiteral("/"))); }));
    ASSERT_EQ(delegate.problems.size(), 1u);
    EXPECT_EQ(delegate.problems[0].host, QStringLiteral("127.0.0.1"));
    // The question carries the same fingerprint that CertificateExceptions computes from the
    // server's certificate, the value an exception is matched by.
    EXPECT_EQ(delegate.problems[0].fingerprint, ui::CertificateExceptions::fingerprint(tls.certificate));
    EXPECT_NE(bodyText(view), QStringLiteral("secured"));

    delegate.trust = true;
    EXPECT_TRUE(
        webtest::loadAndWait(view, delegate, [&] { view.loadRequest(server.url(QStringLiteral("/"))); }));
    // Two by now: the earlier refusal was not remembered, so the same host and certificate were
    // asked about again.
    EXPECT_EQ(delegate.problems.size(), 2u);
    EXPECT_EQ(bodyText(view), QStringLiteral("secured"));

    // Any new question would now be refused, so the next load can succeed only through the
    // exception confirmed before.
    delegate.trust = false;
    EXPECT_TRUE(
        webtest::loadAndWait(view, delegate, [&] { view.loadRequest(server.url(QStringLiteral("/next"))); }));
    EXPECT_EQ(delegate.problems.size(), 2u) << "a confirmed exception is not asked again this run";

    // The same kind of download that failed at the start. It finishes now, though it was not taken
    // from the view, because the exception holds across the process.
    ui::WebDownload later({ server.url(QStringLiteral("/b.pdf")), QStringLiteral("application/pdf"),
        QStringLiteral("b.pdf"), -1 });
    ASSERT_TRUE(later.start(fnd::StandardFolders::temporaryFolder()));
    ASSERT_TRUE(webtest::waitUntil([&] { return later.state() != ui::WebDownload::State::Running; }));
    EXPECT_EQ(later.state(), ui::WebDownload::State::Finished) << later.errorString().toStdString();
    QFile::remove(later.filePath());
    view.setDelegate(nullptr);
}
