// A link of our scheme opened from outside, end to end under a real X server: the desktop entry of
// desktop/ is installed into the run's private XDG folders (scripts/install-desktop), and
// `gio open revuvivudivud://note/<id>` starts `vellorance` as the desktop would, which hands the
// URL to the running instance; its trace shows the dispatch and what it posted.
#include "model/AppStoreServices.h"
#include "platform/store/Context.h"
#include "support/AppRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString kNoteId = QStringLiteral("6F1C2A4E-0B7D-4C55-9E31-AB12CD34EF56");

// Runs `program` with `args` in `env`; answers its exit code (-1 when it did not end in time).
// Its output goes to `logFile`, not a pipe: what it starts (gio starts the application) inherits
// the output and must not lose it (and die of a broken pipe) when the tool ends.
int runTool(const QString &program, const QStringList &args, const QProcessEnvironment &env,
    const QString &logFile, QString *output)
{
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.setStandardOutputFile(logFile, QIODevice::Append);
    tool.start(program, args);
    const bool ended = tool.waitForFinished(30000);
    if (!ended) {
        tool.kill();
        tool.waitForFinished(5000);
    }
    QFile log(logFile);
    if (output && log.open(QIODevice::ReadOnly))
        *output = QString::fromLocal8Bit(log.readAll());
    return ended && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

bool traceHas(const QString &file, const QByteArray &needle)
{
    QFile trace(file);
    return trace.open(QIODevice::ReadOnly) && trace.readAll().contains(needle);
}

} // namespace

TEST(DisplayGioOpen, ANoteLinkOpenedByTheDesktopReachesTheRunningInstancesDispatch)
{
    ASSERT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "xcb")
        << "needs X (ctest runs it under Xvfb with the xvfb label)";
    vltest::AppRun app;
    {
        AppStoreServices store(app.dataFolder());
        auto context = store.managedObjectContext();
        ASSERT_TRUE(context);
        context->insertNewObject("Topic")->setValue("topicid", "T-e2e");
        auto note = context->insertNewObject("BookNote");
        note->setValue("noteid", kNoteId);
        note->setValue("topicid", "T-e2e");
        ASSERT_TRUE(context->save());
    }
    ASSERT_TRUE(app.seedDefaults(vltest::AppRun::promptsSeen()));

    // `vellorance` on PATH is this build's binary; the desktop entry names it so.
    QProcessEnvironment env = app.environment();
    env.remove("XDG_CURRENT_DESKTOP"); // the generic lookup through the user's own mimeapps.list
    const QString bin = app.home() + "/bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::link(vltest::AppRun::binaryPath(), bin + "/vellorance"));
    env.insert("PATH", bin + ":" + env.value("PATH"));
    QString output;
    ASSERT_EQ(runTool(QStringLiteral(VL_SOURCE_DIR "/scripts/install-desktop"), {}, env,
                  app.home() + "/install.log", &output),
        0)
        << output.toStdString();
    ASSERT_TRUE(QFile::exists(app.dataHome() + "/applications/vellorance.desktop"));

    const QString trace = app.home() + "/trace-1.jsonl"; // the first run's
    int gioStatus = -2;
    const auto result = app.run({}, "waitfor FocusNoteInDigestView 60000\nwait 300\nquit\n", 90000, [&] {
        QDeadlineTimer listening(30000);
        while (!listening.hasExpired() && !traceHas(trace, "\"listening\""))
            QThread::msleep(50);
        gioStatus = runTool(
            "gio", { "open", "revuvivudivud://note/" + kNoteId }, env, app.home() + "/gio.log", &output);
    });
    ASSERT_FALSE(result.timedOut) << result.stderrText.toStdString();
    EXPECT_EQ(gioStatus, 0) << output.toStdString();
    EXPECT_TRUE(QFile::exists(trace));
    EXPECT_EQ(result.exitCode, 0) << result.stderrText.toStdString();

    // What the running instance was handed, and what its dispatch did with it, in order.
    QStringList seen;
    QStringList all; // for the failure message
    for (const QJsonObject &line : result.trace) {
        all << line.value("kind").toString() + ":" + line.value("name").toString();
        const QString kind = line.value("kind").toString();
        const QString name = line.value("name").toString();
        const QJsonObject info = line.value("info").toObject();
        if (kind == "open" && name.startsWith("revuvivudivud:"))
            seen << "open " + name;
        else if (name == "appCallFromUrl")
            seen << "dispatch " + info.value("url").toString();
        else if (name == "OpenBookDigestView" || name == "FocusNoteInDigestView")
            seen << name + (info.contains("noteid") ? " " + info.value("noteid").toString() : QString());
    }
    const QString url = "revuvivudivud://note/" + kNoteId;
    EXPECT_EQ(seen,
        (QStringList {
            "open " + url, "dispatch " + url, "OpenBookDigestView " + kNoteId, "FocusNoteInDigestView" }))
        << all.join(' ').toStdString() << "\ngio: " << output.toStdString();
}
