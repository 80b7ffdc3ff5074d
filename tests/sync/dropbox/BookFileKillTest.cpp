// The application killed (SIGKILL) while it copies a 50 MB book from the synced folder: no file
// stands under the book's name, and the next pass copies it whole. A program of its own: fork()
// in a process with threads is out of the ThreadSanitizer run.
#include "sync/dropbox/BookFiles.h"

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using vltest::bookBytes;
using vltest::BookFiles;

TEST_F(BookFiles, ACopyKilledHalfwayLeavesNoBookAndTheNextPassCopiesItWhole)
{
    const QByteArray bytes = bookBytes("Large", 50 * 1024 * 1024);
    put("/Course/Large.pdf", bytes);
    const QString home = m_side->services->storePath();
    AppStoreServices::setCurrent(nullptr);
    m_side->services.reset(); // the store is closed before the child opens it
    const QString docs = m_docs;
    const pid_t child = fork();
    if (child == 0) {
        m_side->services = std::make_unique<AppStoreServices>(QFileInfo(home).absolutePath());
        std::thread([docs] {
            for (;;) {
                for (const QFileInfo &fi : QDir(docs).entryInfoList(QDir::Files | QDir::Hidden)) {
                    if (fi.fileName().startsWith(".vl-") && fi.size() > 4 * 1024 * 1024)
                        ::raise(SIGKILL);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }).detach();
        pass();
        _exit(3); // the copy ended before the kill: the test cannot show what it must
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed mid-copy";
    EXPECT_FALSE(QFileInfo::exists(m_docs + "/Large.pdf")) << "no half book under its name";

    m_side->services = std::make_unique<AppStoreServices>(QFileInfo(home).absolutePath());
    m_tables = std::make_unique<dropbox::BookFileTables>(*m_side->defaults);
    m_tables->addSyncPath("/Course");
    pass();
    EXPECT_EQ(documents(), QStringList { "Large.pdf" }) << "whole, and the killed run's temporary is gone";
    EXPECT_EQ(document("Large.pdf"), bytes);
}
