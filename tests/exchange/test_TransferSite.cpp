// The local transfer site over real sockets on 127.0.0.1, driven by curl as a browser or a peer
// would: the pages (read back with xmllint), the files it serves (md5sum, sqlite3), what it refuses,
// uploads into the documents folder and the store, and its stop after the last transfer.
#include "model/ModelTestSupport.h"
#include "support/DocumentsFolder.h"
#include "support/OutsideTools.h"
#include "support/PngBytes.h"

#include "base/BookIdentity.h"
#include "exchange/MyHTTPConnection.h"
#include "exchange/TransferSite.h"
#include "library/BookCover.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvTopic.h"
#include "platform/foundation/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>

namespace sitetest {

// The site finds a notebook by this id at the end of a link, "title_id.vellorances"; the tests
// vary the title in front of it.
const QString kSiteTopic = QStringLiteral("5B0D4A52-3C1E-4D7A-9F00-1234567890AB");

// status stays 0 when curl prints no number, which matches no HTTP status a test expects. The file
// remains after the call, so outside tools can read exactly what was received.
struct Fetch
{
    int status = 0;
    QByteArray body;
    QString file; // where -o wrote the body, when asked
};

// Gives each test a store, an empty documents folder and a running site. Tests insert their
// records and call savedb() before the requests that depend on them.
class TransferSiteTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        library = vltest::emptyDocumentsFolder();
        downloads = QString::fromStdString(vltest::makeTempDir("got"));
        site = std::make_unique<TransferSite>();
        // Port 0 lets the system choose a free port, so runs side by side do not collide. The real
        // number comes from port().
        ASSERT_EQ(site->start({ QStringLiteral("127.0.0.1"), 0 }), services::HttpServer::Error::None);
        ASSERT_GT(site->port(), 0);
    }
    void TearDown() override
    {
        // The site goes before the store that its connections read from, the reverse of the order
        // in SetUp().
        site.reset();
        // A test's alert handler holds references to locals of its body, which are gone by now, so
        // it must not stay installed for the next test.
        CvModelTool::setReplaceAlert({});
        modeltest::StoreTest::TearDown();
    }

    // The path goes in last and unchanged. Put in first, a "%2F" in it would be taken as a place
    // marker by the next arg(). Callers do their own percent-encoding.
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(site->port()).arg(path);
    }
    // Runs curl while the main loop turns (the site's connections may reach the main thread).
    static vltest::ToolRun curl(const QStringList &args)
    {
        vltest::ToolRun run;
        QProcess p;
        p.start(QStringLiteral("curl"), args);
        // A missing curl gives a result that never counts as run, with a hint in err that the
        // callers' checks print.
        if (!p.waitForStarted()) {
            run.err = QStringLiteral("curl is not installed (scripts/install-deps)");
            return run;
        }
        modeltest::pumpUntil([&] { return p.state() == QProcess::NotRunning; });
        run.ran = p.exitStatus() == QProcess::NormalExit;
        run.exitCode = p.exitCode();
        run.out = QString::fromUtf8(p.readAllStandardOutput());
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }
    // GET of `path` exactly as written (curl sends it without normalising it).
    Fetch get(const QString &path)
    {
        Fetch fetch;
        // The counter gives each fetch its own file, so an earlier result stays readable and an
        // old body can't pass for a new one.
        fetch.file = downloads + QStringLiteral("/fetch-%1").arg(++m_fetches);
        // The body goes to the file and -w prints the status, so standard output holds just the
        // number. --path-as-is stops curl from resolving "/../" before sending, without which the
        // plain climbs would never reach the site.
        const vltest::ToolRun run
            = curl({ "-s", "--path-as-is", "-o", fetch.file, "-w", "%{http_code}", url(path) });
        EXPECT_TRUE(run.ok()) << qPrintable(path) << qPrintable(run.err);
        fetch.status = run.out.toInt();
        QFile f(fetch.file);
        if (f.open(QIODevice::ReadOnly))
            fetch.body = f.readAll();
        return fetch;
    }
    static QString md5sum(const QString &path)
    {
        const vltest::ToolRun run = vltest::runOutsideTool("md5sum", { path });
        EXPECT_TRUE(run.ok()) << qPrintable(run.err);
        // md5sum prints the sum, blanks and then the file name; the part before the first blank is
        // the sum.
        return run.out.section(QLatin1Char(' '), 0, 0);
    }
    // Repeatable content that depends on the seed: seed 3 starts with 21, 52, 83. The pattern
    // repeats after 251 bytes, and two seeds less than 251 apart differ at every position. The
    // array may start uninitialised because the loop sets each byte.
    static QByteArray bytes(int size, int seed)
    {
        QByteArray b(size, Qt::Uninitialized);
        for (int i = 0; i < b.size(); ++i)
            b[i] = char((i * 31 + seed * 7) % 251);
        return b;
    }
    // A failed ASSERT leaves this function but not the calling test. The file is closed on return,
    // so its content can be read at once.
    static void write(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
        f.write(data);
    }
    // A library book: its file in the documents folder and its record, with a cover picture.
    std::shared_ptr<CvBook> addBook(const QString &file, int seed)
    {
        // The file is written first because the identity is computed from it.
        const QString path = library + QLatin1Char('/') + file;
        write(path, bytes(3000 + seed, seed));
        // md5real is the long identity and its first 32 characters are the short one; the record
        // holds both, and links may use either.
        const QString md5real = BookFileMD5(path);
        // The seed also sets the blue part of the cover, so neighbouring books have different
        // pictures and a mixed-up cover would show.
        auto book = store::recordCast<CvBook>(insert(entity::kBook,
            { { attr::kMd5, md5real.left(32) }, { attr::kMd5long, md5real }, { attr::kFile, file },
                { attr::kPath, QString() }, { attr::kBookurl, path },
                { attr::kThumbnail, vltest::solidPng({ 20, 30 }, QColor(200, 10, seed % 255)) } }));
        return book;
    }
    // Adds a notebook with two notes whose ids are the topic id plus "-N1" and "-N2"; the replace
    // test looks a note up by that form. The records are not saved here.
    void addNotebook(
        const QString &topicId, const QString &title, const QString &bookmd5, const QString &author = {})
    {
        insert(entity::kTopic,
            { { attr::kTopicid, topicId }, { attr::kTitle, title }, { attr::kLocalbookmd5, bookmd5 },
                { attr::kAuthor, author } });
        insert(entity::kBookNote,
            { { attr::kNoteid, topicId + "-N1" }, { attr::kTopicid, topicId }, { attr::kBookmd5, bookmd5 },
                { attr::kNotetitle, "First note" }, { attr::kZindex, 0 } });
        insert(entity::kBookNote,
            { { attr::kNoteid, topicId + "-N2" }, { attr::kTopicid, topicId }, { attr::kBookmd5, bookmd5 },
                { attr::kNotetitle, "Second note" }, { attr::kZindex, 1 } });
    }
    // Reads the file with the sqlite3 program instead of the app's own model, so it shows what is
    // really on disk. Each row is one entry. Empty lines are skipped, so a row with an empty value
    // would not be seen.
    QStringList sql(const QString &file, const QString &query) const
    {
        const vltest::ToolRun run = vltest::runOutsideTool("sqlite3", { file, query });
        EXPECT_TRUE(run.ok()) << qPrintable(run.err);
        return run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Sorted by name and without folders, so a test can compare the whole list and notice a stray
    // file.
    QStringList libraryFiles() const
    {
        return QDir(library).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    QString library;
    QString downloads;
    std::unique_ptr<TransferSite> site;

private:
    int m_fetches = 0;
};

TEST_F(TransferSiteTest, PagesListTheBooksCoversAndNotebooksAtMostTenOnTheLibraryPage)
{
    QList<std::shared_ptr<CvBook>> books;
    // Twelve books are two more than the library page shows. Seeds 1 to 12 give each file its own
    // content and therefore its own identity and cover.
    for (int i = 0; i < 12; ++i)
        books << addBook(QStringLiteral("Book %1.pdf").arg(i), i + 1);
    addNotebook(kSiteTopic, "Chemistry", books.first()->md5real(), "Ann");
    ASSERT_TRUE(tool()->savedb());

    const Fetch home = get("/corvane_home.html");
    const Fetch all = get("/booksview.html");
    const Fetch files = get("/");
    ASSERT_EQ(home.status, 200);
    ASSERT_EQ(all.status, 200);
    ASSERT_EQ(files.status, 200);
    // The two pages list the same store, so 10 against 12 shows that the limit belongs to the
    // library page alone.
    EXPECT_EQ(home.body.count("<li>"), 10);
    EXPECT_EQ(all.body.count("<li>"), 12);
    // The link has the space encoded as %20, while the visible text in the file list below keeps
    // it.
    EXPECT_TRUE(all.body.contains("href=\"/books/Book%200.pdf\""));
    EXPECT_TRUE(files.body.contains("<a href=\"/books/Book%2011.pdf\">Book 11.pdf</a>"));
    EXPECT_TRUE(files.body.contains(
        ("href=\"notebooks/Chemistry_" + kSiteTopic + ".vellorances\">Notebook:(Chemistry Ann)").toUtf8()));

    // Every cover a page links to is served, and it is the book's thumbnail.
    const QString cover = BookCover::coverFileName(books.first()->md5real());
    // An ASSERT, because fetching the cover proves little if the page does not link to it.
    ASSERT_TRUE(all.body.contains(("src=\"/resource/" + cover + "\"").toUtf8()));
    const Fetch picture = get("/resource/" + cover);
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body, BookCover::thumbnailPng(*books.first()));
}

TEST_F(TransferSiteTest, TheBooksPageShowsAThousandCoversAtMost)
{
    // One book over the limit. These records have no file and no thumbnail. Their identities are
    // the index in hexadecimal, filled up to 32 digits: book 255 gets thirty zeros and "ff".
    for (int i = 0; i < 1001; ++i)
        insert(entity::kBook,
            { { attr::kMd5, QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')) },
                { attr::kFile, QStringLiteral("b%1.pdf").arg(i) }, { attr::kPath, QString() } });
    ASSERT_TRUE(tool()->savedb());
    EXPECT_EQ(get("/booksview.html").body.count("<li>"), 1000);
    EXPECT_EQ(get("/corvane_home.html").body.count("<li>"), 10);
}

TEST_F(TransferSiteTest, BooksAreServedByFileNameIdentityAndFromAPeersFullPath)
{
    const auto book = addBook("Notes.pdf", 3);
    // A second book, so that a lookup returning just any book would be noticed.
    addBook("Other.pdf", 4);
    ASSERT_TRUE(tool()->savedb());
    const QString original = md5sum(library + "/Notes.pdf");
    // In the second case the peer's path follows "/books/" and starts with a slash itself, hence
    // the double one. Its folders do not exist here, so the last part of the path has to be enough
    // to find the book.
    const struct
    {
        QString path;
        const char *why;
    } kCases[] = {
        { "/books/Notes.pdf", "the file list's link" },
        { "/books//Users/someone/Documents/Notes.pdf", "a peer announces its own full path" },
        { "/bookmd5s/" + book->md5real(), "the long identity" },
        { "/bookmd5s/" + book->md5real().left(32), "the short identity" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        const Fetch fetch = get(c.path);
        EXPECT_EQ(fetch.status, 200);
        // Compares the received file with the one on disk, since a status of 200 alone would not
        // show which book was sent.
        EXPECT_EQ(md5sum(fetch.file), original);
    }
}

TEST_F(TransferSiteTest, BothNotebookFormsServeAWholePackageOfTheNotebook)
{
    const auto book = addBook("Notes.pdf", 3);
    // The title holds a slash and a parent folder, so a package file named after it would end up
    // somewhere else. The id alone has to lead to the notebook.
    addNotebook(kSiteTopic, "Chemistry / ../x", book->md5real());
    ASSERT_TRUE(tool()->savedb());
    // The bare id, then the link form with the title encoded: "%2F" is the slash that belongs to
    // the title.
    for (const QString &path : { "/notebooks/" + kSiteTopic,
             "/notebooks/Chemistry%20%2F%20..%2Fx_" + kSiteTopic + ".vellorances" }) {
        SCOPED_TRACE(qPrintable(path));
        const Fetch fetch = get(path);
        ASSERT_EQ(fetch.status, 200);
        // A package is an SQLite database, so this check also shows that it arrived complete.
        EXPECT_EQ(sql(fetch.file, "PRAGMA integrity_check"), QStringList { "ok" });
        // One row expected: the package carries this notebook and no other.
        EXPECT_EQ(sql(fetch.file, "select topicid from e_Topic"), QStringList { kSiteTopic });
        EXPECT_EQ(sql(fetch.file, "select notetitle from e_BookNote order by notetitle"),
            (QStringList { "First note", "Second note" }));
    }
    EXPECT_TRUE(QDir(site->privateFolder()).entryList(QDir::Files).isEmpty())
        << "each package made for a request goes with its connection";
}

TEST_F(TransferSiteTest, TheStoreNamesClimbingPathsAndUnknownNamesAreNotFound)
{
    // A real book and notebook are in the store, so the 404s below do not simply come from an
    // empty library.
    const auto book = addBook("Notes.pdf", 3);
    addNotebook(kSiteTopic, "Chemistry", book->md5real());
    ASSERT_TRUE(tool()->savedb());
    // A file a client-named export would have deleted, and one a climbing name would reach.
    const QString victim = QDir::tempPath() + "/victim.vellorances";
    write(victim, "keep me");
    // Lies directly above the documents folder, where "..%2Fsecret.txt" would lead if the decoded
    // name were joined to that folder.
    write(library + "/../secret.txt", "private");
    // The two unknown ids have the length of real ones, 32 and 36 characters, so they are refused
    // for matching nothing and not for their length.
    const struct
    {
        QString path;
        const char *why;
    } kCases[] = {
        { "/Vellorances.sqlite", "the note database" },
        { "/Vellorances.sqlite-shm", "its shared memory" },
        { "/Vellorances.sqlite-wal", "its log" },
        { "/books/%2e%2e", "an encoded parent" },
        { "/books/..%2F", "an encoded climb" },
        { "/books/..%2Fsecret.txt", "an encoded climb to a file" },
        { "/books/../../secret.txt", "a plain climb" },
        { "/books/", "no name" },
        { "/books/Missing.pdf", "no such book" },
        { "/bookmd5s/" + QString(32, 'f'), "no book of that identity" },
        { "/bookmd5s/..%2F..%2Fsecret.txt", "no identity at all" },
        { "/resource/..%2F..%2Fsecret.txt", "a climb out of the covers" },
        { "/resource/media_" + QString(32, 'a') + ".xcache", "a cache file that is no cover" },
        { "/topics/Chemistry_" + kSiteTopic + ".vellorances", "nothing offered under that id" },
        { "/topics/..%2Fvictim.vellorances", "a climb into the temporary folder" },
        { "/notebooks/" + QString(36, 'x'), "an unknown notebook id" },
        { "/notebooks/..%2Fvictim.vellorances", "a client-named file is never deleted" },
        { "/secret.txt", "no static folder" },
        { "/localsearch", "no route of its own" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // An EXPECT, so one path that is served does not hide the results of those after it.
        EXPECT_EQ(get(c.path).status, 404) << qPrintable(c.path);
    }
    // A 404 is not enough here: the request might have removed or overwritten the file before
    // answering, so its content is read back.
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
}

TEST_F(TransferSiteTest, AnOfferedPackageIsServedByItsShareIdUntilTheSiteStops)
{
    const QString shareId = QStringLiteral("0F6B1E55-7A43-4C0B-9E4C-3D6E0A1B2C3D");
    // The package lies in the site's private folder and is named after the share id.
    const QString package = site->privateFolder() + "/" + shareId + ".vellorances";
    write(package, bytes(5000, 9));
    site->offerPackage(shareId, package);
    // The title in the link is made up and matches no notebook; the id after the underscore finds
    // the offer.
    const Fetch fetch = get("/topics/Any%20title_" + shareId + ".vellorances");
    EXPECT_EQ(fetch.status, 200);
    // Has to come before stop(), which removes the package.
    EXPECT_EQ(md5sum(fetch.file), md5sum(package));
    site->stop();
    EXPECT_FALSE(QFile::exists(package)) << "an offer lasts as long as its site";
}

TEST_F(TransferSiteTest, AnUploadedBookTakesAFreeNameAndLeavesTheOldFileAsItWas)
{
    addBook("Notes.pdf", 3);
    ASSERT_TRUE(tool()->savedb());
    // Taken before the upload, so the later comparison shows that the old file was not
    // overwritten.
    const QString before = md5sum(library + "/Notes.pdf");
    const QString upload = downloads + "/Notes.pdf";
    write(upload, bytes(7000, 11));
    // -F sends a multipart form, and ";filename=" replaces the name curl would send. The name
    // climbs two folders up, yet the book has to land in the documents folder under its last part.
    const vltest::ToolRun run = curl({ "-s", "-o", "/dev/null", "-w", "%{http_code}", "-F",
        "upload=@" + upload + ";filename=../../Notes.pdf", url("/index.html") });
    ASSERT_TRUE(run.ok()) << qPrintable(run.err);
    EXPECT_EQ(run.out, "200");
    // "Notes.pdf" is taken, so the upload becomes "Notes 2.pdf". It sorts first because a space
    // comes before a dot.
    EXPECT_EQ(libraryFiles(), (QStringList { "Notes 2.pdf", "Notes.pdf" }));
    EXPECT_EQ(md5sum(library + "/Notes.pdf"), before);
    EXPECT_EQ(md5sum(library + "/Notes 2.pdf"), md5sum(upload));
    // Uploads must leave nothing behind in the private folder once the book is in place.
    EXPECT_TRUE(QDir(site->privateFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(TransferSiteTest, AnUploadedPackageInCapitalsAsksReplaceOrMergeAndIsImported)
{
    const auto book = addBook("Notes.pdf", 3);
    addNotebook(kSiteTopic, "Chemistry", book->md5real());
    ASSERT_TRUE(tool()->savedb());
    // The capitals check that the ending is recognised regardless of case; otherwise the package
    // would be treated as a book.
    const QString upload = downloads + "/Chemistry.VELLORANCES";
    // Exported while the first note still has its old title, which makes the package differ from
    // the store after the change below.
    ASSERT_TRUE(tool()->exportNotebook(kSiteTopic, upload, false));
    // The live notebook changes, so that the upload's copy is what a replace brings back.
    tool()->getNoteFromId(kSiteTopic + "-N1")->setValue(attr::kNotetitle, "Changed here");
    ASSERT_TRUE(tool()->savedb());

    QStringList asked;
    // Answers the question at once with the first button, so the import goes on without a user.
    // `asked` also records how often the question came.
    CvModelTool::setReplaceAlert([&](const QString &title, const QString &, const QString &,
                                     const QStringList &, std::function<void(int)> tapped) {
        asked << title;
        tapped(0); // ReplaceButton
    });
    const vltest::ToolRun run = curl(
        { "-s", "-o", "/dev/null", "-w", "%{http_code}", "-F", "file=@" + upload, url("/index.html") });
    ASSERT_TRUE(run.ok()) << qPrintable(run.err);
    EXPECT_EQ(run.out, "200");
    // The answer to the upload may arrive before the import is done, so curl's end is no sign of
    // it. The question must have been asked and the uploaded copy must be gone from the private
    // folder.
    modeltest::pumpUntil([&] { return !asked.isEmpty() && QDir(site->privateFolder()).isEmpty(); });
    EXPECT_EQ(asked, QStringList { "ReplaceWarningTitle" });
    // "First note" is back in place of "Changed here", and two rows mean that the notes were
    // replaced and not added a second time.
    EXPECT_EQ(sql(m_services->storePath(),
                  "select notetitle from e_BookNote where topicid = '" + kSiteTopic + "' order by notetitle"),
        (QStringList { "First note", "Second note" }));
    // The store has a single book, so one row is expected; the import made the notebook its
    // current one.
    EXPECT_EQ(sql(m_services->storePath(), "select currenttopicid from e_Book"), QStringList { kSiteTopic });
    EXPECT_EQ(libraryFiles(), QStringList { "Notes.pdf" }) << "the package never lands among the books";
    EXPECT_TRUE(QFile::exists(upload)) << "the user's own file stays";
}

TEST_F(TransferSiteTest, APostWithoutAReadableBoundaryIsRefused)
{
    const QString upload = downloads + "/Notes.pdf";
    write(upload, bytes(7000, 11));
    // In the third case no blank follows the semicolon. The parser steps over one character there,
    // so it sees "oundary=XyZ" and finds no boundary.
    const struct
    {
        QString type;
        const char *why;
    } kCases[] = {
        { "multipart/form-data", "no parameters" },
        { "multipart/form-data;", "a semicolon and nothing after it" },
        { "multipart/form-data;boundary=XyZ", "the parameter's first letter is skipped" },
        { "text/plain; boundary=XyZ", "not a form" },
        { "multipart/form-data; charset=utf-8", "no boundary" },
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.why);
        // Checks the parser by itself first, then the same header in a real request, so a failure
        // shows which of the two is at fault.
        EXPECT_TRUE(MyHTTPConnection::uploadBoundary(c.type.toLatin1()).isEmpty());
        // --data-binary sends the file unchanged as a POST, and -H replaces the content type curl
        // would otherwise set. The body is no form in any of the cases.
        const vltest::ToolRun run = curl({ "-s", "-o", "/dev/null", "-w", "%{http_code}", "-H",
            "Content-Type: " + c.type, "--data-binary", "@" + upload, url("/index.html") });
        EXPECT_EQ(run.out, "400");
    }
    // The counterpart: with a blank after the semicolon the same parameter is read, so the empty
    // results above are not the parser's only answer.
    EXPECT_EQ(MyHTTPConnection::uploadBoundary("multipart/form-data; boundary=XyZ"), "XyZ");
    // Checked once at the end, so it covers the refused posts together.
    EXPECT_TRUE(libraryFiles().isEmpty());
}

TEST_F(TransferSiteTest, ScriptInNamesTitlesAndAuthorsIsTextOnEveryPage)
{
    // The closing tag is written with a backslash because a slash can't be part of a file name.
    const auto book = addBook("<script>alert(1)<\\script>.pdf", 3);
    // The author begins with a quote and ">", which would end an attribute and its tag if the text
    // went into the page unescaped. The numbers in the alerts tell a failure's source: 1 file
    // name, 3 title, 4 author, 5 account.
    addNotebook(kSiteTopic, "<script>alert(3)</script>", book->md5real(), "\"><script>alert(4)</script>");
    ASSERT_TRUE(tool()->savedb());
    site->setAccountName("<script>alert(5)</script>");
    for (const char *page : { "/", "/index.html", "/corvane_home.html", "/booksview.html" }) {
        SCOPED_TRACE(page);
        const Fetch fetch = get(page);
        ASSERT_EQ(fetch.status, 200);
        // The pages themselves contain no plain "<script>", so finding one means that a name got
        // through as markup.
        EXPECT_FALSE(fetch.body.contains("<script>")) << fetch.body.constData();
        // Shows that the text is really on the page; without this, a page leaving the names out
        // would pass.
        EXPECT_TRUE(fetch.body.contains("&lt;script&gt;alert("));
        // xmllint reads the page as HTML and prints nothing but errors, so markup broken by the
        // escaping would show as well.
        const vltest::ToolRun lint = vltest::runOutsideTool("xmllint", { "--html", "--noout", fetch.file });
        EXPECT_TRUE(lint.ok()) << qPrintable(lint.err);
    }
    // "%3C", "%3E" and "%5C" stand for "<", ">" and the backslash of the file name.
    EXPECT_EQ(get("/books/%3Cscript%3Ealert(1)%3C%5Cscript%3E.pdf").status, 200)
        << "the escaped link still leads to the book";
}

TEST_F(TransferSiteTest, AThousandRequestsFromEightClientsAreAllAnswered)
{
    addBook("Notes.pdf", 3);
    ASSERT_TRUE(tool()->savedb());
    // Held by shared pointers, because a QProcess can't be copied into a list.
    QList<std::shared_ptr<QProcess>> clients;
    for (int c = 0; c < 8; ++c) {
        QStringList args { "-s", "--path-as-is" };
        // Three kinds of request take turns by i % 3: the book, the library page and a path that
        // is not found. The 125 requests of a client split into 42, 42 and 41.
        for (int i = 0; i < 125; ++i)
            args << "-o"
                 << "/dev/null"
                 << "-w"
                 << "%{http_code}\\n"
                 << url(i % 3 == 0       ? "/books/Notes.pdf"
                            : i % 3 == 1 ? "/corvane_home.html"
                                         : "/books/..%2F");
        auto p = std::make_shared<QProcess>();
        p->start("curl", args);
        clients << p;
    }
    // The clients are started before the first wait, so their requests overlap.
    modeltest::pumpUntil([&] {
        return std::all_of(clients.cbegin(), clients.cend(),
            [](const auto &p) { return p->state() == QProcess::NotRunning; });
    });
    int answered = 0;
    for (const auto &p : clients) {
        const QStringList codes
            = QString::fromLatin1(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // curl handles its addresses in order and prints one status line for each, so line i
        // belongs to request i and i % 3 gives the expected status again.
        for (int i = 0; i < codes.size(); ++i) {
            EXPECT_EQ(codes[i], i % 3 == 2 ? "404" : "200");
            ++answered;
        }
    }
    // The loop above checks only the lines that were printed; this total, 8 times 125, catches
    // requests that got no answer.
    EXPECT_EQ(answered, 1000);
}

TEST_F(TransferSiteTest, ASiteAskedToStopServesItsOpenTransferAndStopsAfterIt)
{
    // A connection that sends no request is enough to count as an open transfer, and the test
    // decides when it ends.
    QTcpSocket open;
    open.connectToHost(QHostAddress::LocalHost, quint16(site->port()));
    ASSERT_TRUE(open.waitForConnected(10000));
    // The socket may be connected before the site has taken it on. Asking the site to stop earlier
    // could find no open connection and end it at once.
    modeltest::pumpUntil([&] { return site->openConnections() == 1; });
    // False because the site could not stop yet; the request to stop stays in force until the
    // connection closes.
    EXPECT_FALSE(site->stopAfterLastTransfer());
    EXPECT_TRUE(site->isRunning());
    // This fetch opens and closes a connection of its own, and the site must not take its end for
    // the last one while the other is still open.
    EXPECT_EQ(get("/corvane_home.html").status, 200) << "still serving while the transfer runs";
    open.disconnectFromHost();
    modeltest::pumpUntil([&] { return !site->isRunning(); });
    // Port 0 again marks a site that is not listening.
    EXPECT_EQ(site->port(), 0);
}

} // namespace sitetest
