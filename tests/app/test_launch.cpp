// Launch and quit of the real binary: the order of the launch steps, what a fresh profile leaves,
// the seeded and one-way defaults, the launch prompts and the language override.
#include "platform/foundation/ArchiveCodec.h"
#include "support/AppRun.h"
#include "support/PdfBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Index of the first trace line with this name (-1 when none).
int traceIndex(const vltest::AppRun::Result &result, const QString &name)
{
    for (int i = 0; i < result.trace.size(); ++i) {
        if (result.trace.at(i).value("name").toString() == name)
            return i;
    }
    return -1;
}

qint64 traceTime(const vltest::AppRun::Result &result, const QString &name)
{
    const int i = traceIndex(result, name);
    return i < 0 ? -1 : qint64(result.trace.at(i).value("t").toDouble());
}

int bookRows(const QString &storePath)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt *stmt = nullptr;
    int rows = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM e_Book", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        rows = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

} // namespace

TEST(Launch, FreshProfileRunsTheStepsInOrderAndQuitsCleanly)
{
    vltest::AppRun app;
    // One book waits in the documents folder: the library scan takes it in and announces the
    // home page's new contents (RefreshHomeWebView).
    ASSERT_TRUE(app.writeFile(app.documentsFolder() + "/Scanned.pdf",
        QByteArray::fromStdString(vltest::PdfBuilder::simpleDocument(1))));
    // The successor prompt is answered and the user guide it leads to closed: delayed calls wait
    // while either is open. Then the run waits for the menu refresh and the library scan, however
    // late a loaded machine runs their timers.
    const auto result = app.run({},
        "tap Not Now\ntap Close\nwaitfor refreshMenuItems 30000\n"
        "waitfor RefreshHomeWebView 30000\n"
        "key Ctrl+Q\n");
    ASSERT_FALSE(result.timedOut);
    ASSERT_EQ(result.exitCode, 0) << result.stderrText.toStdString();

    // The touch launch builds the root's panes in order, then the workspace's and the reader
    // pane's, and shows the library; the library scan follows 0.05 s later.
    const char *ordered[] = { "evernoteSyncManager", "asyncTaskManager", "dropboxSyncManager",
        "icloudSyncManager", "rovudozevApp", "UpdateTopicTitle", "touchLaunch",
        "CvUINotebookShareController::init", "CvUIBookShelfViewController::init",
        "CvUITopicSwitchController::init", "CvUITopicSelectController::init", "CvUIHomeNotesController::init",
        "CvBookTagViewController::init", "CvUIEvernoteSettingController::init",
        "CvUIFileImportViewController::init", "CvBookTagViewController::setEditBtn",
        "ExportPDFViewController::init", "ExportAnkiViewController::init",
        "CvUIFileExportViewController::init", "CvUIBookStyleController::init",
        "CvUIBookSwitchController::init", "CvUIUserSwitchController::init", "UpgradeComments",
        "AppWalkThrough", "refreshMenuItems", "shouldTerminate", "willTerminate",
        "iCloudSyncManager::saveStatus" };
    int previous = -1;
    for (const char *name : ordered) {
        SCOPED_TRACE(name);
        const int at = traceIndex(result, name);
        ASSERT_GE(at, 0);
        EXPECT_GT(at, previous);
        previous = at;
    }
    // The library populates after the touch launch and before quit; against the menu refresh, timed
    // from the title on its own, its order depends on how late a loaded machine runs the timers.
    const int populate = traceIndex(result, "RefreshHomeWebView");
    EXPECT_GT(populate, traceIndex(result, "AppWalkThrough"));
    EXPECT_LT(populate, traceIndex(result, "shouldTerminate"));
    // The touch interface starts 0.1 s after the title was posted, the menu refresh 1 s after.
    EXPECT_GE(traceTime(result, "touchLaunch") - traceTime(result, "UpdateTopicTitle"), 90);
    EXPECT_GE(traceTime(result, "refreshMenuItems") - traceTime(result, "UpdateTopicTitle"), 990);
    EXPECT_GE(traceTime(result, "RefreshHomeWebView") - traceTime(result, "touchLaunch"), 45);

    EXPECT_TRUE(QFileInfo(app.documentsFolder()).isDir());
    EXPECT_EQ(bookRows(app.dataFolder() + "/Vellorances.sqlite"), 1) << "the scanned book is in the library";
    const QVariantMap d = app.readDefaults();
    ASSERT_TRUE(d.contains("corvane_apprunning"));
    EXPECT_FALSE(d.value("corvane_apprunning").toBool());
    EXPECT_EQ(d.value("corvane_colorqueue").toList(), (QVariantList { 0, 1, 2, 3 }));
    EXPECT_TRUE(d.value("corvane_nouppercasetitle").toBool());
    EXPECT_EQ(fnd::ArchiveCodec::decode(d.value("corvane_hashtags").toByteArray()).toList(),
        (QVariantList { "#Important", "#GreatReads", "#Definition", "#Question" }));
}

TEST(Launch, DefaultsTheUserChangedSurviveARestart)
{
    vltest::AppRun app;
    const QByteArray noTags = fnd::ArchiveCodec::encode(QVariantList {});
    ASSERT_TRUE(app.seedDefaults({ { "corvane_hashtags", noTags },
        { "corvane_colorqueue", QVariantList { 2 } }, { "corvane_nouppercasetitle", false } }));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(app.run({}, "quit\n").exitCode, 0);
        const QVariantMap d = app.readDefaults();
        EXPECT_EQ(d.value("corvane_hashtags").toByteArray(), noTags);
        EXPECT_EQ(d.value("corvane_colorqueue").toList(), QVariantList { 2 });
        EXPECT_FALSE(d.value("corvane_nouppercasetitle").toBool());
    }
}

TEST(Launch, InitialSyncModeIsChosenOnce)
{
    struct Case
    {
        QVariantMap seeded;
        int mode;
        const char *why;
    };
    const Case cases[] = {
        { {}, 1, "a new install starts in the cloud mode" },
        { { { "corvane_startversion", "1.0" } }, 1, "a known earlier start with mode 0 switches" },
        { { { "corvane_syncmode", 2 } }, 2, "a chosen mode other than 0 is kept" },
        { { { "corvane_syncmodeinit", true } }, 0, "the choice is one-way: once made it never runs again" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        vltest::AppRun app;
        ASSERT_TRUE(app.seedDefaults(c.seeded));
        ASSERT_EQ(app.run({}, "quit\n").exitCode, 0);
        const QVariantMap d = app.readDefaults();
        EXPECT_EQ(d.value("corvane_syncmode").toInt(), c.mode);
        EXPECT_TRUE(d.value("corvane_syncmodeinit").toBool());
    }
}

TEST(Launch, PromptsFollowTheDefaultsAsTheyStoodAtLaunch)
{
    struct Case
    {
        QVariantMap seeded;
        const char *prompt; // "" for none
        const char *why;
    };
    const Case cases[] = {
        { {}, "prompt:successorFirstStart", "the very first start" },
        { { { "corvane_isappstarted", true }, { "corvane_newcloudmodeset0", true } }, "prompt:successor",
            "a started install that has not seen the successor" },
        { { { "corvane_isappstarted", true } }, "prompt:icloud",
            "an update from a version before the cloud mode (the flag is read before it is written)" },
        { { { "corvane_isappstarted", true }, { "corvane_newcloudmodeset0", true },
              { "corvane_showvl3", true } },
            "", "the successor prompt was answered" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        vltest::AppRun app;
        ASSERT_TRUE(app.seedDefaults(c.seeded));
        const auto result = app.run({}, "quit\n");
        ASSERT_EQ(result.exitCode, 0);
        QStringList prompts;
        for (const QJsonObject &line : result.trace) {
            if (line.value("name").toString().startsWith("prompt:"))
                prompts << line.value("name").toString();
        }
        EXPECT_EQ(prompts, *c.prompt ? QStringList { c.prompt } : QStringList {});
    }
}

TEST(Launch, ForcedEnglishSetsAndThenRemovesTheLanguageOverride)
{
    vltest::AppRun app;
    ASSERT_TRUE(app.seedDefaults({ { "corvane_forceenglish", true } }));
    ASSERT_EQ(app.run({}, "quit\n").exitCode, 0);
    EXPECT_EQ(app.readDefaults().value("AppleLanguages").toList(), QVariantList { "en" });
    ASSERT_TRUE(app.seedDefaults({ { "corvane_forceenglish", false } }));
    ASSERT_EQ(app.run({}, "quit\n").exitCode, 0);
    EXPECT_FALSE(app.readDefaults().contains("AppleLanguages"));
}

TEST(Launch, ACorruptDefaultsFileIsSetAsideAndTheStartGoesOn)
{
    vltest::AppRun app;
    ASSERT_TRUE(app.writeFile(app.defaultsFile(), "{ not json"));
    const auto result = app.run({}, "quit\n");
    EXPECT_EQ(result.exitCode, 0) << result.stderrText.toStdString();
    EXPECT_TRUE(QFileInfo::exists(app.defaultsFile() + ".bad"));
    EXPECT_EQ(app.readDefaults().value("corvane_colorqueue").toList(), (QVariantList { 0, 1, 2, 3 }));
}
