// Where a save panel starts: the folder the user saved into last while it exists, else the documents
// folder, else home; never a folder that is missing (a file dialog would then show the folder the
// program was started from). A chosen file's folder is remembered; a cancel remembers nothing.
#include "platform/foundation/UserDefaults.h"
#include "platform/services/FakeSavePanel.h"
#include "support/TestHome.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Asked anew at each use, and the folder need not exist: one case below removes it on purpose.
QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

class SavePanelTest : public ::testing::Test
{
protected:
    // The remembered folder lives in the shared standard defaults, not in a panel, so it is
    // cleared before and after each test.
    void SetUp() override { defaults().removeObjectForKey(services::SavePanel::kLastFolderKey); }
    void TearDown() override
    {
        defaults().removeObjectForKey(services::SavePanel::kLastFolderKey);
        // The case without a documents folder deletes it, so it is made again for whatever runs
        // next.
        QDir().mkpath(documents());
    }
    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }
};

} // namespace

TEST_F(SavePanelTest, ThePanelStartsWhereTheUserSavedLastElseInDocumentsElseAtHome)
{
    const QString saved = QString::fromStdString(vltest::makeTempDir("saved"));
    // Made and then removed, so the remembered path is well formed but names no folder.
    const QString gone = QString::fromStdString(vltest::makeTempDir("gone"));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    struct Case
    {
        const char *why;
        QString last; // the remembered folder
        bool documentsExist;
        QString expected;
    };
    // Each case takes away one more choice: the remembered folder, then the documents folder,
    // until home is left. Only the last case has no documents folder.
    const Case cases[] = {
        { "the folder saved into last", saved, true, saved },
        { "nothing saved yet: the documents folder", {}, true, documents() },
        { "the last folder was removed: the documents folder", gone, true, documents() },
        { "no documents folder either: home", gone, false, QDir::homePath() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // An empty value stands for nothing saved yet, so the key is removed instead of being set
        // to an empty string.
        if (c.last.isEmpty())
            defaults().removeObjectForKey(services::SavePanel::kLastFolderKey);
        else
            defaults().setObject(c.last, services::SavePanel::kLastFolderKey);
        if (c.documentsExist)
            ASSERT_TRUE(QDir().mkpath(documents()));
        else
            ASSERT_TRUE(QDir(documents()).removeRecursively());
        // A new panel per case, opened after the defaults and folders are in place, so the
        // starting folder can come only from those.
        services::FakeSavePanel panel;
        // The empty third field names no folder, which leaves the choice to the panel. No callback
        // is needed, since the panel is never completed.
        panel.open({ QStringLiteral("vellorances"), QStringLiteral("Notes"), {} }, {});
        ASSERT_EQ(panel.requests().size(), 1);
        EXPECT_EQ(panel.requests().first().folder, c.expected);
        EXPECT_TRUE(QFileInfo(panel.requests().first().folder).isDir());
    }
}

TEST_F(SavePanelTest, AChosenFilesFolderIsWhereTheNextPanelStartsAndACancelChangesNothing)
{
    const QString chosen = QString::fromStdString(vltest::makeTempDir("chosen"));
    services::FakeSavePanel panel;
    QStringList answers;
    // Records each answer, cancels included, so the list at the end shows both how often and with
    // what the callback ran.
    const auto answered = [&answers](const QString &path) { answers << path; };

    panel.open({ QStringLiteral("pdf"), QStringLiteral("Book"), {} }, answered);
    // What is remembered is the folder of the chosen path, without the file name. The file itself
    // is never written here.
    panel.complete(chosen + QStringLiteral("/Book.pdf"));
    panel.open({ QStringLiteral("pdf"), QStringLiteral("Book"), {} }, answered);
    EXPECT_EQ(panel.requests().last().folder, chosen) << "where the user saved last";
    // An empty path is the cancel. The callback still runs, and gets the empty string.
    panel.complete(QString());
    panel.open({ QStringLiteral("pdf"), QStringLiteral("Book"), {} }, answered);
    EXPECT_EQ(panel.requests().last().folder, chosen) << "a cancel remembers nothing";
    EXPECT_EQ(answers, (QStringList { chosen + QStringLiteral("/Book.pdf"), QString() }));

    // A folder the caller names wins.
    panel.open({ QStringLiteral("pdf"), QStringLiteral("Book"), QDir::homePath() }, answered);
    // The remembered folder is still the chosen one at this point, so the named folder is shown to
    // win over it.
    EXPECT_EQ(panel.requests().last().folder, QDir::homePath());
}
