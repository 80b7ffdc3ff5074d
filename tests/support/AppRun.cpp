/*
 * Starts the application's binary as a child process inside a home folder made for one AppRun, and
 * collects what it leaves behind. The constructor builds the folders and seeds the defaults, the
 * helpers change files there between runs, and run() passes the matching environment to the
 * process. Defaults go through the application's own store class, opened on the home's file for
 * each call. The runs of one object share that home, while each has its own numbered trace and
 * script.
 */
#include "support/AppRun.h"

#include "platform/foundation/UserDefaults.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <sys/stat.h>

namespace vltest {

QString AppRun::binaryPath()
{
    return QStringLiteral(VL_APP_BINARY);
}

AppRun::AppRun()
    : m_home(QString::fromStdString(makeTempDir("apphome")))
{
    for (const QString &dir : { configHome(), dataHome(), cacheHome(), documentsHome(), m_home + "/run",
             m_home + "/tmp", m_home + "/out" })
        QDir().mkpath(dir);
    ::chmod(QFile::encodeName(m_home + "/run").constData(), 0700);
    // A fresh home is marked as already having the samples; withSamplesToInstall() takes this mark
    // away again.
    seedDefaults({ { kSampleVersionKey, kSampleVersion } });
}

bool AppRun::withSamplesToInstall() const
{
    fnd::UserDefaults store(defaultsFile());
    store.removeObjectForKey(kSampleVersionKey);
    return store.synchronize();
}

bool AppRun::writeFile(const QString &path, const QByteArray &bytes) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure, just like a file that cannot be opened.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool AppRun::seedDefaults(const QVariantMap &values) const
{
    fnd::UserDefaults store(defaultsFile());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!store.setObject(it.value(), it.key()))
            return false;
    }
    return store.synchronize();
}

QVariantMap AppRun::readDefaults() const
{
    return fnd::UserDefaults(defaultsFile()).dictionaryRepresentation();
}

QProcessEnvironment AppRun::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", m_home);
    env.insert("XDG_CONFIG_HOME", configHome());
    env.insert("XDG_DATA_HOME", dataHome());
    env.insert("XDG_CACHE_HOME", cacheHome());
    env.insert("XDG_DOCUMENTS_DIR", documentsHome());
    env.insert("XDG_RUNTIME_DIR", m_home + "/run");
    env.insert("TMPDIR", m_home + "/tmp");
    // A platform set by the caller wins, such as xcb under Xvfb; otherwise no display is needed.
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

AppRun::Result AppRun::run(
    const QStringList &args, const QString &script, int timeoutMs, const std::function<void()> &whileRunning)
{
    // The first run writes trace-1.jsonl and the second trace-2.jsonl, so a run never reads the
    // lines of an earlier one.
    const int runIndex = ++m_runs;
    const QString traceFile = m_home + QStringLiteral("/trace-%1.jsonl").arg(runIndex);
    QStringList all = { QStringLiteral("--trace"), traceFile };
    if (!script.isEmpty()) {
        const QString scriptFile = m_home + QStringLiteral("/script-%1.txt").arg(runIndex);
        writeFile(scriptFile, script.toUtf8());
        all << QStringLiteral("--script") << scriptFile;
    }
    all << args;

    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(m_home);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(binaryPath(), all);
    Result result;
    if (!process.waitForStarted(timeoutMs)) {
        result.stderrText = QStringLiteral("cannot start %1: %2").arg(binaryPath(), process.errorString());
        return result;
    }
    // The process finds the end of its input at once instead of waiting for more.
    process.closeWriteChannel();
    if (whileRunning)
        whileRunning();
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
    }
    // A killed process also reports a crash exit, so a timeout is ruled out first.
    result.crashed = !result.timedOut && process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.stderrText = QString::fromLocal8Bit(process.readAllStandardError());

    QFile trace(traceFile);
    if (trace.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : trace.readAll().split('\n')) {
            // Splitting after the last newline leaves an empty piece, which is skipped.
            if (!line.trimmed().isEmpty())
                result.trace.append(QJsonDocument::fromJson(line).object());
        }
    }
    return result;
}

} // namespace vltest
