// The shelf badge's due count: CalcReviewCountOperation on a serial queue over 50,000 notes and
// 20,000 pending review rows (a fifth of them due later, some of hidden notes, of deleted notes
// and of notes with one part only), the count received on the main thread, against the same count
// as one raw SQLite query in the same run. Goal: within 2x of raw SQLite.
#include "bench/AgainstReference.h"
#include "model/AppStoreServices.h"
#include "model/CvModelTool.h"
#include "platform/foundation/OperationQueue.h"
#include "review/CalcReviewCountOperation.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

constexpr int kNotes = 50000;
constexpr int kRows = 20000;
const QString kBook = QString(32, QLatin1Char('a'));

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<AppStoreServices> services;
    int expected = 0;
    Fixture()
    {
        services = std::make_unique<AppStoreServices>(dir.path());
        AppStoreServices::setCurrent(services.get());
        auto context = services->managedObjectContext();
        auto t = context->insertNewObject("Topic");
        t->setValue("topicid", QStringLiteral("T"));
        t->setValue("localbookmd5", kBook);
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kNotes; ++i) {
            auto n = context->insertNewObject("BookNote");
            n->setValue("noteid", QStringLiteral("n%1").arg(i, 8, 10, QLatin1Char('0')));
            n->setValue("topicid", QStringLiteral("T"));
            n->setValue("bookmd5", kBook);
            n->setValue("highlight_text", QStringLiteral("passage %1").arg(i));
            // Every seventh note has no title (one part); every eleventh is hidden.
            if (i % 7 != 0)
                n->setValue("notetitle", QStringLiteral("question %1").arg(i));
            n->setValue("zindex", i % 11 == 0 ? qint32(0x80000000) : 0);
        }
        for (int i = 0; i < kRows; ++i) {
            // Rows of every other note; every thirteenth names a deleted note.
            const QString noteid = i % 13 == 0 ? QStringLiteral("gone%1").arg(i)
                                               : QStringLiteral("n%1").arg(2 * i, 8, 10, QLatin1Char('0'));
            const bool later = i % 5 == 0;
            auto a = context->insertNewObject("Activity");
            a->setValue("action", QStringLiteral("SpacedRepetition"));
            a->setValue("noteid", noteid);
            a->setValue("topicid", QStringLiteral("T"));
            a->setValue("time", later ? now.addDays(3) : now.addDays(-(i % 30)));
            if (i % 17 == 0)
                a->setValue("visited", false);
            const int n = 2 * i;
            if (i % 13 != 0 && !later && n % 7 != 0 && n % 11 != 0)
                ++expected;
        }
        CvModelTool::sharedInstance()->savedb();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_DueCount_AgainstRawSqlite(benchmark::State &state)
{
    Fixture &f = fixture();
    fnd::OperationQueue queue(QStringLiteral("search"));
    queue.setMaxConcurrentOperationCount(1);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(
        QFile::encodeName(f.services->storePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // The same rule: pending rows due by the end of today, of notes that exist, have two parts
    // (the notes here have no comments or children) and are not hidden.
    sqlite3_prepare_v2(db,
        "SELECT count(DISTINCT a.noteid) FROM e_Activity a JOIN e_BookNote n ON n.noteid = a.noteid "
        "WHERE a.action = 'SpacedRepetition' AND ifnull(a.visited, 0) = 0 AND a.time <= ?1 "
        "AND n.zindex >= 0 AND (ifnull(n.notetitle, '') <> '') + (ifnull(n.highlight_text, '') <> '' "
        "OR n.highlight_pic IS NOT NULL) >= 2",
        -1, &stmt, nullptr);
    const qint64 endOfToday = QDateTime(QDate::currentDate(), QTime(23, 59, 59, 999)).toMSecsSinceEpoch();
    int ours = -1, reference = -1;
    vlbench::againstReference(
        state,
        [&] {
            ours = -1;
            queue.addOperation(
                std::make_shared<CalcReviewCountOperation>(QString(), [&](int count) { ours = count; }));
            queue.waitUntilAllOperationsAreFinished();
            while (ours < 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        },
        [&] {
            sqlite3_bind_int64(stmt, 1, endOfToday);
            reference = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
            sqlite3_reset(stmt);
        },
        "sqlite_ms");
    if (ours != f.expected || reference != f.expected)
        state.SkipWithError("the counts differ from the fixture's");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

} // namespace

BENCHMARK(BM_DueCount_AgainstRawSqlite)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
