// What a long afternoon costs in memory: the real application binary, on a private profile of two
// books (the first with a notebook of question cards), runs a scripted session of twenty rounds.
// Each round closes the book to the library, opens the other book and reads on in it, opens the
// first again, reads in two readers, zooms, shows the notebook's mind map, reviews cards, opens
// the card editor three times and the user guide once. The resident memory of the process (VmRSS)
// is read at the start (the book shown), after the first round and after the twentieth. Goal:
// round 20 within 10 % of round 1 (what a round keeps is kept for the rest of the session).
#include "support/AppRun.h"
#include "support/PdfBuilder.h"
#include "support/SeedBook.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <cstdio>

namespace {

constexpr int kRounds = 20;
// Three cards rated and the card editor opened three times a round: 60 of each in the session.
constexpr int kRatedPerRound = 3;
constexpr int kEditorsPerRound = 3;
constexpr int kCards = kRounds * kRatedPerRound + 10;
constexpr double kGrowthGoal = 0.10;
const QString kOpen = QStringLiteral("browseHistoryChanged");

// The resident size of process `pid` in MB (VmRSS), 0 when it cannot be read.
double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Waits until `file` exists (the script's mark that a round is over) or the process ended.
bool waitForMark(const QString &file, QProcess &process, int patienceMs)
{
    QDeadlineTimer deadline(patienceMs);
    while (!deadline.hasExpired()) {
        if (QFile::exists(file))
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(50);
    }
    return false;
}

// One round. The library lists the books most recently read first, so its second cover is always
// the other book: two clicks on it open the other book, read on in it and come back. Then two
// readers scroll side by side, the page is zoomed in and out, the notebook's mind map shows whole,
// Ctrl+4 reviews the notebook's due cards, its Edit opens the card editor where a rich comment is
// typed, Escape closes them; the card editor opens twice more, and the user guide opens and closes.
QStringList roundSteps()
{
    const QStringList library { "key Ctrl+Shift+L", "wait 3000", "click 870 205",
        "waitfor " + kOpen + " 20000", "wait 2000" };
    QStringList steps = library;
    for (int i = 0; i < 8; ++i)
        steps += { "wheel 600 400 -600", "wait 300" };
    steps += library;
    steps += { "tap Readers", "wait 800", "tap Two readers", "wait 2500" };
    for (int i = 0; i < 4; ++i)
        steps += { "wheel 600 300 -600", "wait 300", "wheel 600 700 -600", "wait 300" };
    steps += { "tap Readers", "wait 800", "tap One reader", "wait 2000" };
    steps += { "key Ctrl+=", "wait 1000", "key Ctrl+=", "wait 1500", "key Ctrl+-", "wait 1000", "key Ctrl+-",
        "wait 1000" };
    steps += { "key Ctrl+7", "wait 2500", "key Ctrl+2", "wait 2000" };
    steps += { "key Ctrl+4", "waitfor NoteEditPopup 5000", "wait 1500" };
    for (int card = 0; card < kRatedPerRound; ++card)
        steps += { "key Space", "wait 800", "key 2", "waitfor RecalcDueCount 3000", "wait 800" };
    steps += { "tap Edit", "wait 2000", "key Ctrl+N", "wait 3000", "type Lamp words", "wait 1000", "tap Done",
        "wait 2000", "key Escape", "waitfor CancelEditNote 5000", "wait 1500" };
    for (int again = 1; again < kEditorsPerRound; ++again)
        steps += { "key Ctrl+4", "waitfor NoteEditPopup 5000", "wait 1200", "tap Edit",
            "waitfor PopupEditNote 5000", "wait 1500", "key Escape", "waitfor CancelEditNote 5000",
            "wait 1000" };
    steps += { "menu User Guide", "wait 2000", "tap Close", "wait 1500", "key Ctrl+1", "wait 1500" };
    return steps;
}

void BM_SessionMemory(benchmark::State &state)
{
    vltest::AppRun app;
    vltest::seedBookWithCards(app, QStringLiteral("Orchard Book.pdf"),
        { QStringLiteral("Vellum quinces ripen"), QStringLiteral("Foxes under the lamp") },
        QStringLiteral("SESSION"), QStringLiteral("Session"), kCards, 100);
    if (!vltest::PdfBuilder::writeFile((app.documentsFolder() + "/Kitchen Book.pdf").toStdString(),
            vltest::PdfBuilder::textDocument(120))) {
        state.SkipWithError("the second book cannot be written");
        return;
    }

    // A shot marks the start and the end of each round (a pause first, so what the round let go
    // has gone); the resident size is read as each mark appears.
    QStringList script { "waitfor " + kOpen + " 60000", "wait 3000", "shot " + app.outputPath("start.png"),
        "wait 2000" };
    for (int round = 1; round <= kRounds; ++round) {
        script += roundSteps();
        script += { "wait 1500", "shot " + app.outputPath(QStringLiteral("round-%1.png").arg(round)),
            "wait 2000" };
    }
    script += "quit";
    const QString scriptFile = app.home() + "/session.txt";
    app.writeFile(scriptFile, (script.join('\n') + '\n').toUtf8());

    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(app.environment());
        process.setWorkingDirectory(app.home());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(app.home() + "/stderr.txt");
        process.start(
            vltest::AppRun::binaryPath(), { "--trace", app.home() + "/trace.jsonl", "--script", scriptFile });
        if (!process.waitForStarted(30000)) {
            state.SkipWithError("the application did not start");
            return;
        }
        double start = 0, first = 0, last = 0;
        bool marked = waitForMark(app.outputPath("start.png"), process, 120000);
        start = residentMb(process.processId());
        for (int round = 1; marked && round <= kRounds; ++round) {
            marked = waitForMark(app.outputPath(QStringLiteral("round-%1.png").arg(round)), process, 180000);
            const double mb = residentMb(process.processId());
            if (round == 1)
                first = mb;
            last = mb;
            std::fprintf(stderr, "round %d: %.1f MB\n", round, mb);
        }
        const bool ended = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        if (!ended) {
            process.kill();
            process.waitForFinished(5000);
        }
        // An error hides the counters: the figures are printed too.
        std::fprintf(stderr, "resident: start %.1f MB, round 1 %.1f MB, round %d %.1f MB (%+.1f %%)\n", start,
            first, kRounds, last, first > 0 ? 100 * (last / first - 1) : 0);
        state.counters["rss_start_mb"] = start;
        state.counters["rss_round1_mb"] = first;
        state.counters["rss_round20_mb"] = last;
        state.counters["growth"] = first > 0 ? last / first - 1 : 0;
        if (!marked || !ended) {
            QFile errors(app.home() + "/stderr.txt");
            if (errors.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%s\n", errors.readAll().right(2000).constData());
            state.SkipWithError("the scripted session did not run to its end");
            return;
        }
        if (last > first * (1 + kGrowthGoal))
            state.SkipWithError("round 20 holds more than 10 % above round 1");
    }
}

} // namespace

BENCHMARK(BM_SessionMemory)->Iterations(1)->Unit(benchmark::kSecond);
