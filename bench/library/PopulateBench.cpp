// A first library populate against the same work done directly, in the same run:
//   ours:      LibraryPopulate over a documents folder of 2,000 small PDFs without sidecars, into a
//              fresh store, then the save;
//   reference: the folder listed, BookFileMD5 of each file, its sidecar written atomically, and
//              its book, settings and notebook rows inserted with raw SQLite in one transaction
//              into a fresh store of the same schema.
// Goal: ours within 2x of the reference. Counters: the reference's time, the ratio and our time
// per book.
#include "base/BookIdentity.h"
#include "library/LibraryPopulate.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "support/PdfBuilder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUuid>

#include <chrono>
#include <sqlite3.h>

namespace {

constexpr int kBooks = 2000;

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Library
{
    QTemporaryDir root;
    QString docs;
    int stores = 0;
    Library()
    {
        docs = root.path() + "/docs";
        QDir().mkpath(docs);
        const std::string pdf = vltest::PdfBuilder::simpleDocument(1);
        for (int i = 0; i < kBooks; ++i) {
            // Distinct bytes per file, so every file has its own identity.
            vltest::PdfBuilder::writeFile(QStringLiteral("%1/b%2.pdf").arg(docs).arg(i).toStdString(),
                pdf + "%" + std::to_string(i) + "\n");
        }
    }
    void removeSidecars()
    {
        for (const QString &name : QDir(docs).entryList({ "*.md5" }, QDir::Files))
            QFile::remove(docs + "/" + name);
    }
    // A fresh store folder with the schema made and the store open.
    std::unique_ptr<AppStoreServices> freshStore()
    {
        auto services
            = std::make_unique<AppStoreServices>(QStringLiteral("%1/store%2").arg(root.path()).arg(++stores));
        AppStoreServices::setCurrent(services.get());
        services->managedObjectContext();
        return services;
    }
};

void exec(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The reference: the same files, identities, sidecars and rows, written directly.
void directPopulate(const QString &docs, const QString &storePath)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(storePath).constData(), &db);
    exec(db, "BEGIN");
    sqlite3_stmt *book = nullptr, *config = nullptr, *topic = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO e_Book (z_opt, md5, md5long, file, path, author, bookurl, currenttopicid, lastvisit) "
        "VALUES (1, ?, ?, ?, '', '', ?, ?, ?)",
        -1, &book, nullptr);
    sqlite3_prepare_v2(
        db, "INSERT INTO e_BookConfig (z_opt, md5, md5long) VALUES (1, ?, ?)", -1, &config, nullptr);
    sqlite3_prepare_v2(db,
        "INSERT INTO e_Topic (z_opt, topicid, localbookmd5, title, date, lastvisit) VALUES (1, ?, ?, ?, ?, "
        "?)",
        -1, &topic, nullptr);
    const double now = QDateTime::currentDateTimeUtc().toSecsSinceEpoch();
    for (const QString &name : QDir(docs).entryList({ "*.pdf" }, QDir::Files)) {
        const QString path = docs + "/" + name;
        const QString identity = BookFileMD5(path);
        QSaveFile sidecar(identitySidecarPath(path));
        if (sidecar.open(QIODevice::WriteOnly)) {
            sidecar.write(identity.toUtf8());
            sidecar.commit();
        }
        const QByteArray md5 = identity.left(32).toLatin1(), md5long = identity.toLatin1();
        const QByteArray topicId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
        const QByteArray file = name.toUtf8(), url = path.toUtf8();
        sqlite3_bind_text(book, 1, md5.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(book, 2, md5long.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(book, 3, file.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(book, 4, url.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(book, 5, topicId.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(book, 6, now);
        sqlite3_step(book);
        sqlite3_reset(book);
        sqlite3_bind_text(config, 1, md5.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(config, 2, md5long.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(config);
        sqlite3_reset(config);
        sqlite3_bind_text(topic, 1, topicId.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(topic, 2, md5long.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(topic, 3, file.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(topic, 4, now);
        sqlite3_bind_double(topic, 5, now);
        sqlite3_step(topic);
        sqlite3_reset(topic);
    }
    sqlite3_finalize(book);
    sqlite3_finalize(config);
    sqlite3_finalize(topic);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

void BM_FirstPopulate(benchmark::State &state)
{
    Library library;
    double mine = 0, theirs = 0;
    long passes = 0;
    for (auto _ : state) {
        // Setup, untimed: no sidecars, fresh stores of the same schema.
        library.removeSidecars();
        auto ours = library.freshStore();
        const double e = seconds([&] {
            LibraryPopulate::run({ library.docs, {} }, {});
            CvModelTool::sharedInstance()->savedb();
        });
        const int rows = CvModelTool::sharedInstance()->getBooksCount();
        ours.reset();
        AppStoreServices::setCurrent(nullptr);
        if (rows != kBooks)
            state.SkipWithError("the pass did not make every book");

        library.removeSidecars();
        auto reference = library.freshStore();
        const QString storePath = reference->storePath();
        reference.reset();
        AppStoreServices::setCurrent(nullptr);
        const double r = seconds([&] { directPopulate(library.docs, storePath); });

        state.SetIterationTime(e);
        mine += e;
        theirs += r;
        ++passes;
    }
    state.counters["direct_ms"] = passes ? 1000 * theirs / double(passes) : 0;
    state.counters["ratio"] = theirs > 0 ? mine / theirs : 0;
    state.counters["us_per_book"] = passes ? 1e6 * mine / double(passes) / kBooks : 0;
}
BENCHMARK(BM_FirstPopulate)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Everything the store stack touches (defaults, caches) stays in a temporary home.
    QTemporaryDir home;
    for (const char *var :
        { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR" })
        qputenv(var, QFile::encodeName(home.path()));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
