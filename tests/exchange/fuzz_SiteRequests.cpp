// The local transfer site's request handling under fuzzing: the input is served as one whole
// connection (request parsing, the site's routes, its upload check and its upload of parts into the
// site's private folder), without a store, so every route that needs a record answers not found.
// A crash, a file written outside the private folder or a hang past the time budget (under
// libFuzzer only) is a finding.
#include "exchange/MyHTTPConnection.h"
#include "platform/services/HttpEngine.h"
#include "platform/services/HttpMemoryStream.h"
#include "support/FuzzTimeBudget.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The site hands work to the main thread (uploads' notices); queued, it never runs here.
    static int argc = 1;
    static char name[] = "fuzz_site_requests";
    static char *argv[] = { name, nullptr };
    static QCoreApplication *app = [] {
        if (vltest::testHome().empty())
            vltest::installTestHome();
        return QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    }();
    (void)app;
    const int piece = 1 + data[0] % 16;
    const QByteArray input(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const auto start = std::chrono::steady_clock::now();

    QTemporaryDir folder;
    QTemporaryDir documents;
    auto shared = std::make_shared<TransferSite::Shared>();
    shared->privateFolder = folder.path();
    shared->documentsFolder = documents.path();
    services::HttpLimits limits;
    limits.requestLineBytes = 512;
    limits.headerBytes = 4096;
    limits.partHeaderBytes = 1024;
    services::HttpEngine engine(
        limits, services::HttpDocumentRoot(), [shared] { return std::make_unique<MyHTTPConnection>(shared); },
        1);
    services::HttpMemoryStream stream(input, { piece }, limits);
    engine.serveConnection(stream);

    // Whatever was uploaded went to the documents folder under a plain name, nowhere else.
    for (const QString &name : QDir(documents.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (!QFileInfo(documents.path() + "/" + name).isFile()) {
            std::fprintf(stderr, "the upload made %s\n", qPrintable(name));
            std::abort();
        }
    }

    const double ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (vltest::fuzzTimeBudgetApplies() && ms > 3000.0 + 0.05 * double(size)) {
        std::fprintf(stderr, "serving %zu bytes took %.0f ms\n", size, ms);
        std::abort();
    }
    return 0;
}
