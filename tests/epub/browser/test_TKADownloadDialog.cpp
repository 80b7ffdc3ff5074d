// The blocking download dialog and the book download built on it, against a server on this
// machine: the first part's hash offered before the file counts, refusals, bodies that end short
// or carry no length, one download at a time, and books placed in the library beside what is
// there.
#include "epub/TKADownloadDialog.h"
#include "epub/WebBookDownload.h"

#include "base/BookIdentity.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/web/DownloadFileName.h"
#include "platform/web/LocalHttpServer.h"
#include "platform/web/WebTestSupport.h"
#include "platform/web/WebView.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using webtest::HttpReply;
using webtest::LocalHttpServer;

// The same size gives the same bytes, so sent and stored data can be compared. Index 7 gives 7 *
// 131 + 1 = 918, kept as 150. The i / 7 term stops the pattern from repeating every 256 bytes, so
// a block lost or moved by that much would show.
QByteArray bytes(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 131 + i / 7) & 0xff);
    return data;
}

// `head -c 61440 FILE | md5sum` for a file of 65,536 bytes or more, else the whole file's.
QString firstPartHash(const QByteArray &body)
{
    // At 65,535 bytes the whole body is hashed, at 65,536 just the first 61,440 bytes.
    const QByteArray part = body.size() >= 65536 ? body.left(61440) : body;
    return QString::fromLatin1(QCryptographicHash::hash(part, QCryptographicHash::Md5).toHex());
}

// A delegate whose verdict is fixed beforehand and which records the hashes it was asked about, so
// a test can check both the number of questions and their content.
struct Answer : TKADownloadDialogDelegate
{
    bool allow = true;
    QStringList asked;
    // Runs inside the question, after the hash is noted and before the verdict is given, so a test
    // can act while the download is still pending. Left empty, it is skipped.
    std::function<void()> whileAsked;
    bool willDownloadFile(const QString &md5) override
    {
        asked << md5;
        if (whileAsked)
            whileAsked();
        // Read after the hook, so the verdict reflects what the hook may have changed.
        return allow;
    }
};

// Returns bare names in QDir's default name order, so two listings of an unchanged folder compare
// equal; a missing folder gives an empty list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files);
}

// The server's answers are cut from `body` when a request arrives, so a test has to fill `body`
// before it starts a download and leave it alone until the download has ended.
class DownloadTest : public ::testing::Test
{
protected:
    DownloadTest()
        : server([this](const webtest::HttpRequest &request) { return reply(request.path); })
    {
    }
    HttpReply reply(const QByteArray &path)
    {
        // Announces 200,000 bytes, sends 100,000 at most and closes, so the client can tell from
        // the length that the body is incomplete.
        if (path == "/short")
            return { "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 200000\r\n"
                     "Connection: close\r\n\r\n"
                + body.left(100000) };
        // Without a length the end of the connection is the one mark of the body's end, which is
        // why the reply announces that it closes.
        if (path == "/nolength")
            return { "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nConnection: close\r\n\r\n" + body };
        // Announces 900,000 bytes but carries at most 70,000: enough to hash the first 61,440 and
        // ask the delegate, yet never enough to finish. The download then has to be ended from the
        // client's side.
        if (path == "/stall")
            return { "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 900000\r\n\r\n"
                    + body.left(70000),
                true };
        return HttpReply::ok("application/pdf", body);
    }
    ui::WebDownloadCandidate candidate(const char *path, const QString &name = QStringLiteral("b.pdf"))
    {
        // The suggested name is made fit for the file system here, before it becomes part of the
        // candidate.
        return { server.url(QString::fromLatin1(path)), QStringLiteral("application/pdf"),
            ui::DownloadFileName::safeName(name), -1 };
    }
    QString folder() const { return fnd::StandardFolders::temporaryFolder(); }

    LocalHttpServer server;
    QByteArray body;
    ui::WebView view { QRectF(0, 0, 100, 100) };
    Answer answer;
};

TEST_F(DownloadTest, TheFirstPartsHashIsOfferedAndTheFileCountsOnlyWhenAccepted)
{
    struct Case
    {
        const char *why;
        const char *path;
        int size;
        bool allow;
        bool ok;
    };
    // The sizes lie on both sides of the two limits. With 64,000 bytes the body is longer than the
    // hashed part but below the 65,536 from which a part is used, so all of it is hashed.
    const Case kCases[] = {
        { "a long file, hashed from its first part", "/b", 300000, true, true },
        { "a file shorter than the first part, hashed whole", "/b", 1000, true, true },
        { "between 61,440 and 65,536 bytes: hashed whole", "/b", 64000, true, true },
        { "a refusal leaves nothing", "/b", 300000, false, false },
        { "a refusal of a short file leaves nothing", "/b", 1000, false, false },
        { "no length announced: complete once the connection ended", "/nolength", 150000, true, true },
        { "a body that ends short of its length", "/short", 300000, true, false },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        body = bytes(c.size);
        // A fresh delegate for the row, or hashes from earlier rows would still be in `asked` and
        // the check for a single question would fail.
        answer = Answer();
        answer.allow = c.allow;
        const QStringList before = filesIn(folder());
        TKADownloadDialog dialog(view, candidate(c.path));
        dialog.setDelegate(&answer);
        // Blocks until the download has ended, so the file, the hash and the folder can be checked
        // straight away.
        EXPECT_EQ(dialog.DownloadToFile(folder()), c.ok) << dialog.lastError().toStdString();
        if (QByteArray(c.path) != "/short") {
            EXPECT_EQ(answer.asked, QStringList { firstPartHash(body) })
                << "asked once, with the first part's hash";
            EXPECT_EQ(dialog.FileMD5(), firstPartHash(body));
        }
        if (!c.ok) {
            EXPECT_EQ(filesIn(folder()), before) << "nothing stays";
            EXPECT_TRUE(dialog.filePath().isEmpty());
            continue;
        }
        QFile file(dialog.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), body);
        // An MD5 in hex has 32 characters, so the longer identity is cut to that length before the
        // two are compared.
        EXPECT_EQ(dialog.FileMD5(), BookFileMD5(dialog.filePath()).left(32))
            << "the short form of its identity";
        // An accepted file stays in the folder after the dialog is done with it, so the test
        // deletes it.
        file.remove();
    }
}

TEST_F(DownloadTest, ASecondDownloadWhileOneRunsIsRefusedAtOnce)
{
    // More than the 70,000 bytes that the stalling reply takes from it, so the first part is
    // complete and the question is reached.
    body = bytes(100000);
    TKADownloadDialog first(view, candidate("/stall"));
    // Starts as true, so the test also fails if the hook never runs and the second download is
    // never tried.
    bool secondResult = true;
    QString secondError;
    answer.allow = false; // ends the stalled first download once the second was tried
    // The first download is waiting for its verdict while this runs, so the second is started from
    // within the first one's call.
    answer.whileAsked = [&] {
        TKADownloadDialog second(view, candidate("/b"));
        secondResult = second.DownloadToFile(folder());
        secondError = second.lastError();
    };
    first.setDelegate(&answer);
    const QStringList before = filesIn(folder());
    EXPECT_FALSE(first.DownloadToFile(folder()));
    EXPECT_FALSE(secondResult) << "never started inside the first one's wait";
    EXPECT_FALSE(secondError.isEmpty());
    EXPECT_EQ(filesIn(folder()), before);
    // The running mark has to be gone after a refusal as well, or later downloads would be turned
    // down.
    EXPECT_FALSE(TKADownloadDialog::isRunning());
}

TEST_F(DownloadTest, ACancelledDownloadLeavesNoFile)
{
    body = bytes(100000);
    TKADownloadDialog dialog(view, candidate("/stall"));
    // The verdict stays at its default, true, so it is the cancel and not a refusal that ends the
    // stalled download.
    answer.whileAsked = [&] { dialog.cancel(); };
    dialog.setDelegate(&answer);
    const QStringList before = filesIn(folder());
    EXPECT_FALSE(dialog.DownloadToFile(folder()));
    EXPECT_EQ(filesIn(folder()), before);
}

TEST_F(DownloadTest, BooksLandUnderSafeNamesBesideTheLibrarysFiles)
{
    const QString docs = fnd::StandardFolders::documentsFolder();
    ASSERT_TRUE(QDir().mkpath(docs));
    // Above 65,536 bytes, so the hash checked below covers the first part and not the whole file.
    body = bytes(70000);
    // Takes the name "x.pdf" before the first download, which makes the first two rows clash with
    // a file already in the library.
    QFile old(docs + "/x.pdf");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the library's own x.pdf");
    old.close();
    const QString cjk = QString(134, QChar(0x66F8)) + QStringLiteral(".pdf"); // 400 bytes in UTF-8
    struct Case
    {
        const char *why;
        QString suggested;
    };
    // The first row comes down to "x.pdf", which is taken, so the book lands as "x (2).pdf". The
    // second row comes down to "x.pdf" too and has to find yet another free name.
    const Case kCases[] = {
        { "folders up are dropped", QStringLiteral("../../x.pdf") },
        { "an absolute path is dropped", QStringLiteral("/etc/x.pdf") },
        { "a name past the length limit is shortened", cjk },
        { "a NUL never reaches the file system", QStringLiteral("a") + QChar(0) + QStringLiteral("b.pdf") },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        const QStringList before = filesIn(docs);
        // No delegate is set, and the book is placed all the same: without one, nobody has to
        // agree.
        WebBookDownload download(view, candidate("/b", c.suggested));
        const WebBookDownload::Outcome outcome = download.run();
        // Asserted because the checks after it rely on the path of a placed book.
        ASSERT_EQ(outcome.result, WebBookDownload::Result::Placed);
        EXPECT_EQ(QFileInfo(outcome.path).absolutePath(), QDir(docs).absolutePath())
            << "in the documents folder";
        const QString name = QFileInfo(outcome.path).fileName();
        EXPECT_FALSE(name.contains(QChar(0)));
        EXPECT_LE(name.toUtf8().size(), ui::DownloadFileName::kMaxNameBytes);
        EXPECT_TRUE(name.endsWith(".pdf"));
        // Counted against the listing taken in this row, since the books of earlier rows stay in
        // the folder.
        EXPECT_EQ(filesIn(docs).size(), before.size() + 1) << "a new file, nothing replaced";
        EXPECT_EQ(outcome.md5, firstPartHash(body));
    }
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "the library's own x.pdf") << "the clash kept both files";
    EXPECT_TRUE(filesIn(docs).contains("x (2).pdf"));
    EXPECT_TRUE(QDir(folder()).entryList({ "*.pdf" }, QDir::Files).isEmpty()) << "the temporary copies went";
}

TEST_F(DownloadTest, ARefusedBookAndAFailedOneLeaveTheLibraryAsItWas)
{
    const QString docs = fnd::StandardFolders::documentsFolder();
    ASSERT_TRUE(QDir().mkpath(docs));
    body = bytes(90000);
    struct Case
    {
        const char *why;
        const char *path;
        bool allow;
        WebBookDownload::Result result;
    };
    // The two ways to fail have results of their own: a verdict against the book gives Refused,
    // while an accepted book whose body breaks off gives Failed.
    const Case kCases[] = {
        { "refused by its first part", "/b", false, WebBookDownload::Result::Refused },
        { "ended short", "/short", true, WebBookDownload::Result::Failed },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        answer = Answer();
        answer.allow = c.allow;
        const QStringList before = filesIn(docs);
        WebBookDownload download(view, candidate(c.path, QStringLiteral("kept.pdf")));
        download.setDelegate(&answer);
        EXPECT_EQ(download.run().result, c.result);
        EXPECT_EQ(filesIn(docs), before);
    }
    // The same path serves a book elsewhere in these tests; here the name ending in ".zip" is what
    // makes the result NotABook.
    WebBookDownload archive(view, candidate("/b", QStringLiteral("a.zip")));
    EXPECT_EQ(archive.run().result, WebBookDownload::Result::NotABook);
}

} // namespace
