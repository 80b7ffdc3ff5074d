// A pass killed (SIGKILL) halfway through 300 notes leaves nothing half done: the next pass
// completes, every note is in the folder once under its own name, the status's notes hash matches
// its table, and no half-written file stands under a real name.
#include "platform/foundation/ArchiveCodec.h"
#include "sync/dropbox/TwoStores.h"

#include <QDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kNotes = 300;

int noteFiles(const QString &folder)
{
    return QDir(folder).entryList({ "*.vellorance.opf" }, QDir::Files).size();
}

} // namespace

TEST(SyncedFolderKill, APassKilledHalfwayIsCompletedByTheNextOne)
{
    const QString shared = QString::fromStdString(vltest::makeTempDir("killshared"));
    const QString topicFolder = shared + "/Vellorance/T1";
    auto side = std::make_unique<vltest::SyncSide>("killed", shared);
    side->notebook("T1");
    {
        CvModelTool &tool = side->use();
        for (int i = 0; i < kNotes; ++i)
            tool.makeNote(QString("N%1").arg(i, 3, 10, QChar('0')), "T1", vltest::kBook)
                ->setValue(attr::kHighlightText, QString("passage %1 ").arg(i).repeated(40));
        ASSERT_TRUE(EditCommit::save(EditCommit::Notice::ByCaller).isStored());
    }
    const QString home = side->services->storePath();
    AppStoreServices::setCurrent(nullptr);
    side.reset(); // the store is closed before the child opens it

    const pid_t child = fork();
    if (child == 0) {
        // The child: the pass, killed by its own watcher once half the notes are written.
        vltest::SyncSide run("killed-run", shared);
        run.services = std::make_unique<AppStoreServices>(QFileInfo(home).absolutePath());
        std::thread([topicFolder] {
            while (noteFiles(topicFolder) < kNotes / 2)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ::raise(SIGKILL);
        }).detach();
        run.pass("T1");
        _exit(3); // the pass ended before the kill: the test cannot show what it must
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was killed mid-pass";
    const int written = noteFiles(topicFolder);
    ASSERT_GE(written, kNotes / 2);
    ASSERT_LT(written, kNotes) << "killed before the last note";

    // The next pass, on the same store and folder, a moment later.
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc().addSecs(5));
    vltest::SyncSide next("killed-next", shared);
    next.services = std::make_unique<AppStoreServices>(QFileInfo(home).absolutePath());
    next.pass("T1");
    EXPECT_FALSE(next.state.dirtySyncSet.contains("T1")) << "the pass completes";

    const QVariantMap statusFile = next.status("T1");
    const QVariantMap table = statusFile.value("notesTable").toMap();
    EXPECT_EQ(table.size(), kNotes);
    EXPECT_EQ(statusFile.value("noteshash").toString(), dropbox::SyncFiles::notesHash(table));
    const QStringList files = QDir(topicFolder).entryList({ "*.vellorance.opf" }, QDir::Files);
    EXPECT_EQ(files.size(), kNotes) << "each note once";
    for (const QString &name : files) {
        QFile file(topicFolder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QVariantMap archived = fnd::ArchiveCodec::decode(bytes).toMap();
        const QString id = *dropbox::SyncFiles::noteIdOfFile(name);
        ASSERT_EQ(archived.value("noteid").toString(), id) << "a whole archive under " << name.toStdString();
        EXPECT_EQ(table.value(id).toMap().value("filehash").toString(), dropbox::SyncFiles::fileHash(bytes));
    }

    // A minute on, the killed run's temporary (if it left one) goes with the next pass.
    fnd::Clock::advance(61000);
    next.pass("T1");
    EXPECT_TRUE(QDir(topicFolder).entryList({ ".vl-*" }, QDir::Files | QDir::Hidden).isEmpty());
    AppStoreServices::setCurrent(nullptr);
    fnd::Clock::setSystem();
}
