#pragma once
// The shell's answers to the file intake (exchange/FileOpeningHost.h) the import menu and the sample import:
// the touch interface, the library root and the study workspace as the application delegate holds them, and
// an alert for a file that could not be opened. Thread contract: main thread only.
#include "exchange/FileImportMenuHost.h"
#include "exchange/FileOpeningHost.h"
#include "exchange/SampleNotebookHost.h"

class AppDelegate;

class AppFileOpeningHost : public FileOpeningHost, public FileImportMenuHost, public SampleNotebookHost
{
public:
    explicit AppFileOpeningHost(AppDelegate &app)
        : m_app(app)
    {
    }

    bool hasWindow() const override;
    void setHasOpenFiles() override;
    QString importBook(const QString &path) override;
    bool workspaceShows() const override;
    void goRootInner() override;
    int displayMode() const override;
    void setDisplayMode(int mode) override;
    void populate() override;
    void delayOpenBook(const QVariantMap &info) override;
    void fileFailed(const QString &path) override;
    void showWait() override;
    void stopWait() override;
    void changeCurrentTopic(const QString &topicId, const QString &bookmd5) override;
    // The import menu's file row.
    void importBooks() override;
    // The root's table of pending notebooks.
    void topicSetPending(const QString &bookmd5, const QString &topicId) override;

private:
    AppDelegate &m_app;
};
