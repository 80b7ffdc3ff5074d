// What a user waits for in the in-app browser, against a plain client doing the same in the same
// run, with the pages and the file served by HttpServer on 127.0.0.1 (its workers answer while
// either side waits):
//   Download: a 50 MB book fetched through the download dialog into our temporary folder (first
//             part hashed and offered, the progress display over a window), against
//             `curl -s -o FILE` of the same address. Goal: within 1.3 x (counter "ratio").
//   PageShown: a 200 KB article opened in a new browser until its page has loaded, against a new
//             bare QWebEngineView loading the same address until loadFinished. Goal: within 1.2 x.
#include "bench/AgainstReference.h"
#include "bench/WebBenchRun.h"
#include "epub/CIALBrowserViewController.h"
#include "epub/TKADownloadDialog.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/services/HttpServer.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "platform/web/DownloadFileName.h"
#include "platform/web/WebDownloadCandidate.h"
#include "platform/web/WebView.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineView>

namespace {

// It equals 50 × 1024 × 1024 = 52,428,800 bytes, a whole number of the 1 MiB blocks Site writes,
// so the file has exactly this size. BM_Download compares curl's file with it, so the two must
// stay in step.
constexpr qint64 kBookBytes = 50LL * 1024 * 1024;

// Both benchmarks share one Site for the run. `root` is declared before `server`, so on
// destruction the server goes first and the folder it serves is removed after it.
struct Site
{
    QTemporaryDir root;
    services::HttpServer server;
    QString curlFile;

    // The files are written before the server starts, so its first request can already find them.
    // A failed step ends the run at once, since timings over a missing file would mean nothing.
    Site()
    {
        QFile book(root.filePath(QStringLiteral("book.pdf")));
        if (!book.open(QIODevice::WriteOnly))
            qFatal("cannot write the book");
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < kBookBytes; written += block.size()) {
            // The block number shifts the pattern, so blocks differ from one another: in block 1,
            // byte 7 is (31 + 917 + 1) & 0xff = 949 & 0xff = 181. The bytes are the same in every
            // run.
            for (int i = 0; i < block.size(); ++i)
                block[i] = char((written / block.size() * 31 + i * 131 + i / 7) & 0xff);
            book.write(block);
        }
        book.close();
        QByteArray article = "<html><head><title>Article</title></head><body>";
        // Paragraphs are added until the text reaches 204,800 bytes, so the article ends up a
        // little over 200 KB once the closing tags follow.
        for (int i = 0; article.size() < 200 * 1024; ++i)
            article += "<p id='p" + QByteArray::number(i)
                + "'>The river runs past the old mill and the town beyond it, under the bridge and on "
                  "to the sea, as it did when the first houses stood on its banks.</p>";
        article += "</body></html>";
        QFile page(root.filePath(QStringLiteral("article.html")));
        if (!page.open(QIODevice::WriteOnly) || page.write(article) != article.size())
            qFatal("cannot write the article");
        page.close();
        services::HttpServer::Settings settings;
        settings.host = QStringLiteral("127.0.0.1");
        // Port 0 asks for a free port, so the benchmark does not collide with another server.
        // url() therefore reads the real port from the running server, and is of use only after
        // start().
        settings.port = 0;
        settings.documentRoot = root.path();
        if (server.start(settings) != services::HttpServer::Error::None)
            qFatal("the server did not start");
        curlFile = root.filePath(QStringLiteral("curl.pdf"));
        // Only this machine's server.
        CIALBrowserViewController::setAddressGate(
            [](const QUrl &url) { return url.host() == QLatin1String("127.0.0.1"); });
    }
    // The gate is set on the class and not on one browser, so it would outlast this Site. An empty
    // function takes it away again.
    ~Site() { CIALBrowserViewController::setAddressGate({}); }
    // `path` is relative to the served root and has no leading slash, as the format already
    // supplies it.
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server.port()).arg(path));
    }
};

// Stands in for the user's yes, so the download goes on without anyone at the screen.
struct Accept : TKADownloadDialogDelegate
{
    bool willDownloadFile(const QString &) override { return true; }
};

// The view, the window and the delegate are made once and outlive each dialog. Only the dialog is
// made anew in the timed part, so its construction and teardown count as part of the user's wait.
void BM_Download(benchmark::State &state)
{
    Site &site = vlbench::keptForTheRun<Site>();
    ui::WebView view(QRectF(0, 0, 200, 200));
    ui::Window window(QRectF(0, 0, 800, 600));
    Accept accept;
    const QString folder = fnd::StandardFolders::temporaryFolder();
    QString landed;
    vlbench::againstReference(
        state,
        [&] {
            TKADownloadDialog dialog(view,
                { site.url(QStringLiteral("book.pdf")), QStringLiteral("application/pdf"),
                    ui::DownloadFileName::safeName(QStringLiteral("book.pdf")), -1 });
            dialog.setDelegate(&accept);
            dialog.setDisplayHost(&window);
            if (!dialog.DownloadToFile(folder))
                qFatal("the download failed: %s", qPrintable(dialog.lastError()));
            // The path is kept outside the lambda because the dialog chooses it and is gone by the
            // time the file must be removed.
            landed = dialog.filePath();
        },
        [&] {
            QProcess curl;
            curl.start(QStringLiteral("curl"),
                { QStringLiteral("-s"), QStringLiteral("-o"), site.curlFile,
                    site.url(QStringLiteral("book.pdf")).toString() });
            // Exit code 0 is not enough: without a fail option curl also succeeds when it saves an
            // HTTP error page. The size check catches that and a short file. The wait is limited
            // to 120,000 ms, two minutes.
            if (!curl.waitForFinished(120000) || curl.exitCode() != 0
                || QFileInfo(site.curlFile).size() != kBookBytes)
                qFatal("curl failed");
        },
        "curl_ms",
        [&] {
            // Neither side's earlier copy may be there when a new round starts. `landed` is still
            // empty before the first download, so there is nothing of ours to remove then.
            if (!landed.isEmpty())
                QFile::remove(landed);
            QFile::remove(site.curlFile);
        });
    // The preparation step removes a file only ahead of another round, so the last download is
    // left to this line. curl's copy lies in the Site's temporary folder and goes with it.
    if (!landed.isEmpty())
        QFile::remove(landed);
    // The book counts once an iteration, though curl fetches it as well: 4 iterations give
    // 209,715,200 bytes.
    state.SetBytesProcessed(state.iterations() * kBookBytes);
}
BENCHMARK(BM_Download)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_PageShown(benchmark::State &state)
{
    Site &site = vlbench::keptForTheRun<Site>();
    const QUrl article = site.url(QStringLiteral("article.html"));
    vlbench::againstReference(
        state,
        [&] {
            // The window and the browser are built inside the timed part, as the goal covers
            // opening a new browser. The reference likewise builds its view each time.
            auto window = std::make_shared<ui::Window>(QRectF(0, 0, 900, 700));
            auto browser = std::make_shared<CIALBrowserViewController>(article);
            browser->view()->setFrame(QRectF(0, 0, 800, 700));
            window->addSubview(browser->sharedView());
            // The web view may not exist yet, hence the null test. Comparing the address matters
            // too: a view that has not begun to load is also "not loading" and would end the wait
            // too early.
            if (!vlbench::waitForPage([&] {
                    return browser->webView() && browser->webView()->url() == article
                        && !browser->webView()->isLoading();
                }))
                qFatal("the browser did not show the article");
            browser->view()->removeFromSuperview();
        },
        [&] {
            QWebEngineView bare;
            bare.resize(800, 612);
            bool loaded = false;
            // Only a successful load sets the flag. After a failed one the wait below cannot be
            // satisfied, and the run stops instead of timing an error page.
            QObject::connect(&bare, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
            bare.load(article);
            if (!vlbench::waitForPage([&] { return loaded; }))
                qFatal("the bare view did not load the article");
        },
        "bare_view_ms");
}
BENCHMARK(BM_PageShown)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return vlbench::runWebBenchmarksInTemporaryHome(argc, argv);
}
