#pragma once
// Makes a test file with a `mutool run` JavaScript program: the program is written to a file and
// run with its arguments (the program reads them as scriptArgs).
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace vltest {

// Writes `program` to `scriptPath` and runs it with `args`; a fatal failure when it cannot be
// written, does not finish within 30 seconds or fails (with its error output).
inline void runMutoolScript(const QString &scriptPath, const char *program, const QStringList &args)
{
    QFile script(scriptPath);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(program);
    script.close();
    QProcess mutool;
    mutool.start("mutool", QStringList { "run", scriptPath } + args);
    ASSERT_TRUE(mutool.waitForFinished(30000));
    ASSERT_EQ(mutool.exitCode(), 0) << mutool.readAllStandardError().toStdString();
}

} // namespace vltest
