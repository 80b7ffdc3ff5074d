// Receiving announced notebooks from a fake peer: a web server of the test's own on 127.0.0.1
// that answers the pulls with prepared packages and books. What the user is asked and told, what
// the store holds afterwards (sqlite3) and which files the library folder holds (md5sum).
#include "model/ModelTestSupport.h"
#include "support/DocumentsFolder.h"
#include "support/OutsideTools.h"

#include "app/SharingReceive.h"
#include "app/SharingReceiveHost.h"
#include "base/BookIdentity.h"
#include "exchange/BookImport.h"
#include "model/CorvaneSchema.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/services/HttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTcpServer>

namespace receivetest {

// What the fake peer answers for one path.
struct Answer
{
    QString file; // empty: the status alone
    QString name; // the download name it suggests
    // Counts only while `file` is empty; a file answer goes out without looking at it.
    int status = 200;
};

// What the tests prepare and what the peer was asked, shared between the fixture and the server's
// hooks. Both sides take the mutex before they touch either container.
struct PeerRoutes
{
    QMutex mutex;
    QMap<QString, Answer> answers;
    // Request paths in order of arrival, including those that have no route.
    QStringList asked;
};

// Answers from the shared routes. It keeps a share of them, so the routes live at least as long as
// any hooks object.
class PeerHooks : public services::HttpConnectionHooks
{
public:
    explicit PeerHooks(std::shared_ptr<PeerRoutes> routes)
        : m_routes(std::move(routes))
    {
    }
    // The path is logged before it is looked up, so a pull without a route is still seen by the
    // tests: it gets a 404 and stays in `asked`. The lookup is an exact match on request.path.
    std::optional<services::HttpResponse> response(const services::HttpRequest &request) override
    {
        // Held until the response is built, because `found` points into the map up to the return.
        QMutexLocker lock(&m_routes->mutex);
        m_routes->asked << request.path;
        const auto found = m_routes->answers.constFind(request.path);
        if (found == m_routes->answers.cend())
            return services::HttpResponse::notFound();
        if (found->file.isEmpty())
            return services::HttpResponse::data("no", "text/plain", found->status);
        // The suggested name is independent of the file sent, so a test can offer the bytes of
        // Real.pdf under the name "../../x.pdf".
        return services::HttpResponse::file(found->file, "application/octet-stream", found->name);
    }

private:
    std::shared_ptr<PeerRoutes> m_routes;
};

// Plays the user: questions are answered from a prepared list, and everything asked, told or sent
// is kept for the test to compare.
class FakeReceiveHost : public SharingReceiveHost
{
public:
    // Unless questions are held, the answer callback runs inside this call, so the receiver goes
    // on before ask() returns.
    void ask(const QString &title, const QString &, const QStringList &buttons,
        std::function<void(int)> answer) override
    {
        asked << title;
        if (holdQuestions) {
            // The callback is copied into the closure and so can be called after ask() has
            // returned. It will answer with the first button.
            held = [answer] { answer(0); };
            return;
        }
        // Prepared answers are used front to back, one a question. Once they run out the last
        // button is taken: with two buttons that is index 1. An unexpected question therefore gets
        // the last choice instead of blocking the test.
        answer(answers.isEmpty() ? int(buttons.size()) - 1 : answers.takeFirst());
    }
    // Title and text are joined into one string, so a test can check the title with
    // startsWith("IAPNetworkPrompt: ").
    void tell(const QString &title, const QString &message) override { told << title + ": " + message; }
    void showProgress(const QString &label, qint64, qint64) override { labels << label; }
    void hideProgress() override { }
    QHostAddress peerAddress() const override { return peer; }
    void sendUserMsg(const QString &name) override { sent << name; }
    // Runs the real import, so the library folder and the e_Book table show what receiving a book
    // does to them.
    QString importBook(const QString &path, const QString &topicId) override
    {
        return BookImport::importBook(path, topicId, {});
    }

    // Button indexes; 0 is the first button.
    QList<int> answers;
    bool holdQuestions = false;
    // Set by ask() only while holdQuestions is true; calling it answers the question that was held
    // last.
    std::function<void()> held;
    QStringList asked, told, labels, sent;
    QHostAddress peer = QHostAddress(QStringLiteral("127.0.0.1"));
};

// Gives each test an empty library, a work folder for the peer's files, a running peer and a
// receiver that is pointed at it.
class SharingReceiveTest : public modeltest::StoreTest
{
protected:
    // The order matters: the receiver is given the port, which is known only once the peer has
    // started.
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        library = vltest::emptyDocumentsFolder();
        work = QString::fromStdString(vltest::makeTempDir("peer"));
        routes = std::make_shared<PeerRoutes>();
        // The factory captures the shared pointer by value and not `this`, so hooks made for a
        // connection do not depend on the fixture to keep the routes.
        peer
            = std::make_unique<services::HttpServer>([r = routes] { return std::make_unique<PeerHooks>(r); });
        services::HttpServer::Settings settings;
        settings.host = QStringLiteral("127.0.0.1");
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // peer->port() tells which one it was.
        settings.port = 0;
        // A failure here leaves `receive` null, and the test body is then not run. TearDown still
        // runs and copes with the null pointer.
        ASSERT_EQ(peer->start(settings), services::HttpServer::Error::None);
        receive = std::make_unique<SharingReceive>(host, peer->port());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the receiver goes while the server it pulls
        // from still exists, and the store's own part comes last.
        receive.reset();
        peer.reset();
        modeltest::StoreTest::TearDown();
    }

    // A second route for the same path replaces the first. The lock is needed because the server
    // is already running when tests add routes.
    void route(const QString &path, const Answer &answer)
    {
        QMutexLocker lock(&routes->mutex);
        routes->answers.insert(path, answer);
    }
    // Returns a copy taken under the lock, so the caller can compare it without holding the mutex.
    QStringList asked()
    {
        QMutexLocker lock(&routes->mutex);
        return routes->asked;
    }
    // A book file outside the library; answers its identity.
    QString book(const QString &name, int seed)
    {
        const QString path = work + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The seed changes the length as well as the content, so two seeds never give the same
        // book: seed 5 makes 5005 bytes. The array may start uninitialized because the loop fills
        // every byte.
        QByteArray bytes(5000 + seed, Qt::Uninitialized);
        // With seed 1 the bytes start 5, 18, 31.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 13 + seed * 5) % 251);
        f.write(bytes);
        // Closed first so that the identity is computed from the complete file and not from what
        // is still buffered.
        f.close();
        return BookFileMD5(path);
    }
    // A package of notebook `topicId` with two notes, made by the store's export; the notebook is
    // then taken out of the live store again unless `keep`.
    QString package(
        const QString &topicId, const QString &mainBook, const QString &booklist = {}, bool keep = false)
    {
        // The main book and the booklist are two separate ways to name a book; several identities
        // in the booklist are joined with "|".
        auto topic = insert(entity::kTopic,
            { { attr::kTopicid, topicId }, { attr::kTitle, "Sent " + topicId },
                { attr::kLocalbookmd5, mainBook }, { attr::kBooklist, booklist } });
        QList<store::RecordPtr> notes;
        // Gives the ids <topicId>-N1 and <topicId>-N2, so a notebook that was received counts as
        // two rows in e_BookNote.
        for (int n = 1; n <= 2; ++n)
            notes << insert(entity::kBookNote,
                { { attr::kNoteid, topicId + "-N" + QString::number(n) }, { attr::kTopicid, topicId },
                    { attr::kBookmd5, mainBook }, { attr::kNotetitle, "Note " + QString::number(n) },
                    { attr::kZindex, n } });
        // Saved before the export, so the package is made from a store that already holds the
        // notebook and both notes.
        EXPECT_TRUE(tool()->savedb());
        const QString file = work + "/" + topicId + ".vellorances";
        EXPECT_TRUE(tool()->exportNotebook(topicId, file, false));
        // Without `keep` the store no longer knows the notebook, and any row found later must have
        // come from the peer. With `keep` the notebook counts as already here, which is what leads
        // to the replace question.
        if (!keep) {
            for (const auto &note : notes)
                main()->deleteObject(note);
            main()->deleteObject(topic);
            EXPECT_TRUE(tool()->savedb());
        }
        return file;
    }
    // Builds the message a peer sends for several notebooks. The booksonly key is left out
    // altogether unless it is wanted.
    static QString announce(const QStringList &topicIds, bool booksOnly = false)
    {
        QJsonObject message { { "message", "share_notebooks" },
            { "notebooks", QJsonArray::fromStringList(topicIds) }, { "sharename", "Sending notebooks" } };
        if (booksOnly)
            message.insert("booksonly", true);
        return QString::fromUtf8(QJsonDocument(message).toJson());
    }
    // The pulls go on after processShareNotebook() has returned, so the wait lasts until the
    // receiver is no longer busy. The answers must be set before this call.
    void receiveAndWait(const QString &message)
    {
        receive->processShareNotebook(message);
        modeltest::pumpUntil([&] { return !receive->isBusy(); });
    }
    // Reads the store's file from a separate process, so it sees what was saved and not what is
    // only in memory. It gives one string for each output line; empty lines are dropped, including
    // the one after the final newline.
    QStringList sql(const QString &query) const
    {
        const vltest::ToolRun run = vltest::runOutsideTool("sqlite3", { m_services->storePath(), query });
        EXPECT_TRUE(run.ok()) << qPrintable(run.err);
        return run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Sorted by name so that the result can be compared with a fixed list. Files with other
    // endings are not listed.
    QStringList libraryFiles() const
    {
        return QDir(library).entryList({ "*.pdf", "*.epub" }, QDir::Files, QDir::Name);
    }
    // md5sum prints the sum, then blanks and the path; the first section is the sum alone.
    static QString md5sum(const QString &path)
    {
        return vltest::runOutsideTool("md5sum", { path }).out.section(' ', 0, 0);
    }

    QString library, work;
    std::shared_ptr<PeerRoutes> routes;
    std::unique_ptr<services::HttpServer> peer;
    FakeReceiveHost host;
    std::unique_ptr<SharingReceive> receive;
};

// Three distinct notebook ids, which also form the last part of the paths under /notebooks/.
const QString kA = "AAAAAAAA-0000-4000-8000-000000000001";
const QString kB = "BBBBBBBB-0000-4000-8000-000000000002";
const QString kC = "CCCCCCCC-0000-4000-8000-000000000003";

// Alpha is the main book of A, stands in A's booklist as well and is the main book of C, so it is
// needed in three places. Only C is in the store beforehand, so there is one replace question for
// the whole run.
TEST_F(SharingReceiveTest, ThreeNotebooksOneOfThemHereAskOnceAndBringTheirMissingBooks)
{
    const QString bookA = book("Alpha.pdf", 1);
    const QString bookB = book("Beta.epub", 2);
    route("/notebooks/" + kA, { package(kA, bookA, bookA), "a.vellorances" });
    route("/notebooks/" + kB, { package(kB, bookB), "b.vellorances" });
    route("/notebooks/" + kC, { package(kC, bookA, {}, /*keep*/ true), "c.vellorances" });
    route("/bookmd5s/" + bookA, { work + "/Alpha.pdf", "Alpha.pdf" });
    route("/bookmd5s/" + bookB, { work + "/Beta.epub", "Beta.epub" });
    host.answers = { 0, 0 }; // Yes, then Replace

    receiveAndWait(announce({ kA, kB, kC }));
    EXPECT_EQ(host.asked, (QStringList { "ShareAcceptTitle", "ReplaceWarningTitle" }));
    EXPECT_TRUE(host.told.isEmpty()) << qPrintable(host.told.join('\n'));
    // Three notebooks with two notes each. C was here before, so a replacement that left its old
    // notes beside new ones would give more than six.
    EXPECT_EQ(sql("select topicid from e_BookNote order by topicid, noteid").size(), 6);
    EXPECT_EQ(libraryFiles(), (QStringList { "Alpha.pdf", "Beta.epub" }));
    // Compares the bytes with an outside tool, since the right name alone would not prove the
    // right content.
    EXPECT_EQ(md5sum(library + "/Alpha.pdf"), md5sum(work + "/Alpha.pdf"));
    EXPECT_EQ(asked().count("/bookmd5s/" + bookA), 1)
        << "a book listed twice, and needed twice, is pulled once";
}

// The notebook stays in the store and names one book that is here (Have) and one that is not
// (Lack), so the list of missing books can come from the store itself.
TEST_F(SharingReceiveTest, BooksOnlyPullsTheMissingBooksWithoutAQuestionOfReplacing)
{
    const QString have = book("Have.pdf", 3);
    const QString lack = book("Lack.pdf", 4);
    // Must come before the announcement: this is what makes Have a book that needs no pull.
    ASSERT_FALSE(BookImport::importBook(work + "/Have.pdf", {}, {}).isNull());
    package(kA, have, lack, /*keep*/ true);
    route("/bookmd5s/" + lack, { work + "/Lack.pdf", "Lack.pdf" });
    host.answers = { 0 };
    receiveAndWait(announce({ kA }, /*booksOnly*/ true));
    EXPECT_EQ(host.asked, QStringList { "ShareAcceptTitle" });
    // One request in all: neither the notebook's package nor the book that is already here is
    // asked for.
    EXPECT_EQ(asked(), QStringList { "/bookmd5s/" + lack });
    EXPECT_EQ(libraryFiles(), (QStringList { "Have.pdf", "Lack.pdf" }));
}

// The first question is held open while the second announcement arrives. That one must neither
// raise a question of its own nor be kept for later.
TEST_F(SharingReceiveTest, AnAnnouncementWhileAQuestionIsOpenIsDropped)
{
    // The main book is an identity with no route, so its pull ends in a 404 but still shows in
    // asked().
    route("/notebooks/" + kA, { package(kA, QString(32, 'a')), "a.vellorances" });
    host.holdQuestions = true;
    receive->processShareNotebook(announce({ kA }));
    receive->processShareNotebook(announce({ kB }));
    EXPECT_EQ(host.asked, QStringList { "ShareAcceptTitle" });
    // Switched off before the held answer is given, so that a later question would be answered at
    // once and not be held again.
    host.holdQuestions = false;
    host.held();
    modeltest::pumpUntil([&] { return !receive->isBusy(); });
    // No path of kB appears even after the first run has ended, which shows that its announcement
    // was dropped and not queued.
    EXPECT_EQ(asked(), (QStringList { "/notebooks/" + kA, "/bookmd5s/" + QString(32, 'a') }));
}

// An answer with an error status is treated differently from a connection that fails: the notebook
// is left out, the next one is pulled and the user is told nothing.
TEST_F(SharingReceiveTest, AStatusOf400SkipsItsNotebookAndTheRunGoesOn)
{
    route("/notebooks/" + kA, { {}, {}, 400 });
    route("/notebooks/" + kB, { package(kB, QString(32, 'b')), "b.vellorances" });
    host.answers = { 0 };
    receiveAndWait(announce({ kA, kB }));
    EXPECT_EQ(sql("select distinct topicid from e_BookNote"), QStringList { kB });
    EXPECT_TRUE(host.told.isEmpty()) << "a refusal is no failure";
}

TEST_F(SharingReceiveTest, TwoTransportFailuresAreToldInOneAlert)
{
    // Listening and closing again yields a port on which nothing listens, so the connection itself
    // fails and no status is received.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const int port = closed.serverPort();
    closed.close();
    // Replaces the fixture's receiver, which points at the running peer.
    receive = std::make_unique<SharingReceive>(host, port);
    host.answers = { 0 };
    receiveAndWait(announce({ kA, kB }));
    // Two notebooks fail but one alert is expected. The assertion stops the test here because
    // first() needs an entry.
    ASSERT_EQ(host.told.size(), 1) << qPrintable(host.told.join('\n'));
    EXPECT_TRUE(host.told.first().startsWith("IAPNetworkPrompt: "));
}

// Each answer breaks one rule: a package with another notebook's id, a book name with folders in
// it, bytes that do not match the identity, and a file that is neither pdf nor epub. The one valid
// package is still taken, without its books.
TEST_F(SharingReceiveTest, AWrongNotebookIdentityOrNameIsRefusedAndNothingChanges)
{
    const QString real = book("Real.pdf", 5);
    const QString other = book("Other.pdf", 6);
    const QString text = book("Real.txt", 7);
    route("/notebooks/" + kA, { package(kB, real), "b.vellorances" }); // holds another notebook
    // Names three books: the main one, and two in the booklist.
    route("/notebooks/" + kC, { package(kC, real, other + "|" + text), "c.vellorances" });
    route("/bookmd5s/" + real, { work + "/Real.pdf", "../../x.pdf" }); // a name with folders
    route("/bookmd5s/" + other, { work + "/Real.pdf", "Other.pdf" }); // another book's bytes
    route("/bookmd5s/" + text, { work + "/Real.txt", "Real.txt" }); // no book
    host.answers = { 0 };
    receiveAndWait(announce({ kA, kC }));
    EXPECT_EQ(sql("select distinct topicid from e_BookNote"), QStringList { kC })
        << "only the notebook asked for";
    // Two packages and three books make five requests, so the refusals come after the pull and one
    // refusal does not end the run.
    EXPECT_EQ(asked().size(), 5) << "every book was pulled and looked at";
    EXPECT_TRUE(libraryFiles().isEmpty());
    // The place the suggested name would lead to if it were simply appended to the library folder.
    EXPECT_FALSE(QFile::exists(library + "/../../x.pdf"));
    // A refused book must leave no record behind either; this also covers the text file, which
    // libraryFiles() would not list.
    EXPECT_EQ(sql("select count(*) from e_Book"), QStringList { "0" });
}

// The older message describes one notebook by name and guid and lists its books itself, so the
// paths are formed differently: the package lies under /topics/ and the books under /books/ by
// file name.
TEST_F(SharingReceiveTest, AnOldPeersSinglePackageIsTakenWithItsBooksAndAReceipt)
{
    const QString real = book("Real.pdf", 5);
    const QString guid = "0F6B1E55-7A43-4C0B-9E4C-3D6E0A1B2C3D";
    // Made before the message, because the message states the package's real size.
    const QString file = package(kA, real);
    // The name and the guid are joined by an underscore. The space is written plainly because the
    // peer compares the path exactly as request.path gives it.
    route("/topics/Chem istry_" + guid + ".vellorances", { file, "x.vellorances" });
    route("/books/Real.pdf", { work + "/Real.pdf", "Real.pdf" });
    // The book's path is one on the sender's machine; only its last part, Real.pdf, is used for
    // the pull. The size 5005 is what book() writes for seed 5.
    const QJsonObject message { { "message", "share_notebook" }, { "sharename", "Chem istry" },
        { "share_guid", guid }, { "share_filesize", double(QFileInfo(file).size()) },
        { "currentversion", "1.0" },
        { "bookfiles",
            QJsonArray { QJsonObject {
                { "md5", real }, { "file", "/Users/ann/Documents/Real.pdf" }, { "size", 5005 } } } } };
    host.answers = { 0 };
    receiveAndWait(QString::fromUtf8(QJsonDocument(message).toJson()));
    // The message never mentions kA, so the notebook's id comes from the package.
    EXPECT_EQ(sql("select distinct topicid from e_BookNote"), QStringList { kA });
    EXPECT_EQ(libraryFiles(), QStringList { "Real.pdf" });
    EXPECT_EQ(host.sent, QStringList { "share_notebook_succeeded" });
}

} // namespace receivetest
