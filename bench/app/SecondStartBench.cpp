// What a second start costs the user: the binary started again with a file and a URL hands them to
// the running instance and ends. The reference is the same binary started without a display, which
// ends right after loading, so the difference is what the hand-over adds to loading (goal: under a
// second; a start that waited for the acknowledgement in vain would add the whole wait).
#include "bench/AgainstReference.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <sys/stat.h>

namespace {

// HOME, the XDG folders, the runtime folder of the instance socket and the temporary folder in
// one temporary folder, so the run meets no instance of the user's own.
QProcessEnvironment environmentIn(const QString &home)
{
    for (const char *dir : { "/.config", "/.local/share", "/.cache", "/Documents", "/run", "/tmp", "/work" })
        QDir().mkpath(home + dir);
    ::chmod(QFile::encodeName(home + "/run").constData(), 0700);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_DOCUMENTS_DIR", home + "/Documents");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("TMPDIR", home + "/tmp");
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

int runToEnd(const QProcessEnvironment &env, const QString &folder, const QStringList &args)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(VL_APP_BINARY), args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    return process.exitCode();
}

bool traceHas(const QString &trace, const QByteArray &kind)
{
    QFile file(trace);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"kind\":\"" + kind + "\"");
}

void BM_SecondStart(benchmark::State &state)
{
    QTemporaryDir home;
    const QProcessEnvironment env = environmentIn(home.path());
    const QString work = home.path() + "/work";
    QProcessEnvironment noDisplay = env;
    for (const char *name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
        noDisplay.remove(name);

    const QString trace = home.path() + "/first-trace.jsonl";
    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(home.path());
    first.start(QStringLiteral(VL_APP_BINARY), { "--trace", trace });
    for (int i = 0; i < 1000 && !traceHas(trace, "instance") && first.state() != QProcess::NotRunning; ++i)
        QThread::msleep(20);
    if (!traceHas(trace, "instance")) {
        state.SkipWithError("the first instance did not start listening");
        return;
    }

    bool wrong = false;
    const auto ours = [&] {
        wrong = wrong || runToEnd(env, work, { "book.pdf", "https://example.org/a?b=1&c=2" }) != 0;
    };
    const auto reference = [&] { wrong = wrong || runToEnd(noDisplay, work, {}) != 1; };
    vlbench::againstReference(state, ours, reference, "loading_ms");
    const double loadingMs = state.counters["loading_ms"];
    state.counters["added_ms"] = loadingMs * (double(state.counters["ratio"]) - 1);

    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
    first.waitForFinished(5000);
    if (wrong)
        state.SkipWithError("a start ended with the wrong status");
}

} // namespace

BENCHMARK(BM_SecondStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
