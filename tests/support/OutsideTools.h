#pragma once
// Runs an outside command-line checker (unzip, zipinfo, cmp, sqlite3, qpdf, epubcheck) on a file a
// test wrote, the way a user's own tools would read it. scripts/install-deps installs them; a
// missing tool is a failed run, never a skipped check. Header-only: the tests link QtCore.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace vltest {

struct ToolRun
{
    bool ran = false; // the tool exists and finished
    int exitCode = -1;
    QString out; // standard output
    QString err; // standard error
    bool ok() const { return ran && exitCode == 0; }
};

inline ToolRun runOutsideTool(const QString &tool, const QStringList &args, int timeoutMs = 120000)
{
    ToolRun run;
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) {
        run.err = tool + QStringLiteral(" is not installed (scripts/install-deps)");
        return run;
    }
    QProcess p;
    p.start(exe, args);
    run.ran = p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit;
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

} // namespace vltest
