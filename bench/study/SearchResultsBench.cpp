// The reader pane's result view taking a book search's hits: 10,000 hits with 20 KB pictures
// posted as "AppendSearchResult" (each picture appended to the result file, its range kept,
// grid reloads throttled on the replaceable clock, which moves 1 ms a hit), against writing the
// same bytes through a plain buffered file, in the same run.
//
// "file_ms" is the reference and "ratio" ours over it; goal: ratio within 1.5. "rss_growth_mb"
// is how much the resident size grew over the whole run, and "limit_mb" the size of 500
// pictures; goal: growth below the limit (every picture is a fresh buffer that the view must not
// keep). A run that keeps pictures, or loses a hit, fails.
//
// Both sides write 200 MB a pass, so a pass feels the dirty pages the other side just left more
// than its own work; twelve passes, alternating which side goes first, even that out.
#include "bench/AgainstReference.h"
#include "bench/TemporaryHome.h"
#include "support/FakeAppServices.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/CollectionView.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIView.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

constexpr int kHits = 10000;
constexpr int kPictureBytes = 20 * 1024;
constexpr int kKeptLimit = 500; // pictures' worth of growth allowed

// Resident size now, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// A fresh copy of the picture: nothing shares it once it is posted.
QByteArray freshPicture(const QByteArray &picture, int k)
{
    QByteArray copy(picture.constData(), picture.size());
    copy[0] = char(k);
    return copy;
}

void BM_AppendSearchResults(benchmark::State &state)
{
    vlbench::guiApplicationInTemporaryHome("bench_searchresults");
    vltest::FakeAppServices services;
    fnd::Clock::setManual(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    QByteArray picture(kPictureBytes, Qt::Uninitialized);
    for (char &c : picture)
        c = char(QRandomGenerator::global()->bounded(256));

    CvUIView view;
    auto grid = std::make_shared<ui::CollectionView>(QRectF(0, 0, 1000, 800));
    view.setContentsViews(nullptr, grid, nullptr, nullptr);
    const QString referencePath = QDir(fnd::StandardFolders::temporaryFolder()).filePath("reference.bin");
    auto &center = fnd::NotificationCenter::defaultCenter();
    bool failed = false;
    const qint64 before = residentBytes();

    // The first cell shown loads the image reader plugins, once a process: tens of milliseconds
    // that are no append's cost, so one hit and its reload go before the timing. The resident
    // size above is taken before them and still counts them.
    center.post(notif::kInitSearchResult);
    center.post(notif::kAppendSearchResult, nullptr,
        { { QStringLiteral("page"), 1 }, { QStringLiteral("image"), freshPicture(picture, 0) } });
    fnd::Clock::advance(1000);

    vlbench::againstReference(
        state,
        [&] {
            center.post(notif::kInitSearchResult);
            for (int k = 0; k < kHits; ++k) {
                center.post(notif::kAppendSearchResult, nullptr,
                    { { QStringLiteral("page"), k % 300 + 1 },
                        { QStringLiteral("rect"), QRectF(k % 50, 100, 80, 12) },
                        { QStringLiteral("image"), freshPicture(picture, k) } });
                fnd::Clock::advance(1);
            }
            fnd::Clock::advance(1000);
            failed |= view.fSearchResult().size() != kHits || grid->numberOfItemsInSection(0) != kHits
                || view.fSearchResult().last().imageRange().second != kPictureBytes;
        },
        [&] {
            QFile file(referencePath);
            QFile::remove(referencePath);
            if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
                failed = true;
                return;
            }
            for (int k = 0; k < kHits; ++k)
                file.write(freshPicture(picture, k));
            file.close();
        },
        "file_ms");

    const double growthMb = double(residentBytes() - before) / (1024 * 1024);
    const double limitMb = double(kKeptLimit) * kPictureBytes / (1024 * 1024);
    state.counters["rss_growth_mb"] = growthMb;
    state.counters["limit_mb"] = limitMb;
    fnd::Clock::setSystem();
    if (failed)
        state.SkipWithError("a pass lost hits or pictures");
    else if (growthMb >= limitMb)
        state.SkipWithError("the result view keeps pictures in memory");
}

} // namespace

BENCHMARK(BM_AppendSearchResults)->Iterations(12)->UseManualTime()->Unit(benchmark::kMillisecond);
