#pragma once
// Runs one of the poppler command-line tools (pdftotext, pdffonts, pdfimages) on a file a test
// wrote, as a reader of the page would see it. Header-only: the tests that use it link QtCore.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace vltest {

// Whether poppler-utils is installed (scripts/install-deps installs it).
inline bool hasPopplerTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The tool's standard output; empty when the tool is missing; "FAILED: " and its error output
// when it could not read the file.
inline QString runPopplerTool(const QString &tool, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return {};
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace vltest
