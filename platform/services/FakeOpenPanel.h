#pragma once
// An open panel that records what it was asked; complete() plays the user's answer.
// Thread contract: main thread.
#include "platform/services/OpenPanel.h"

#include <QList>

namespace services {

class FakeOpenPanel : public OpenPanel
{
public:
    void open(const Request &request, Completion done) override
    {
        m_requests.append(request);
        m_pending = std::move(done);
    }
    void openFiles(const Request &request, FilesCompletion done) override
    {
        m_requests.append(request);
        m_pendingFiles = std::move(done);
    }
    void chooseFolder(const Request &request, Completion done) override { open(request, std::move(done)); }
    const QList<Request> &requests() const { return m_requests; }
    bool isOpen() const { return bool(m_pending) || bool(m_pendingFiles); }
    // The user chooses `path` (a file, or a folder in a folder panel; empty: cancels); the panel
    // closes.
    void complete(const QString &path)
    {
        Completion done = std::move(m_pending);
        m_pending = nullptr;
        if (done)
            done(path);
    }

    // The user chooses `paths` in a panel for several files (empty: cancels); the panel closes.
    void completeFiles(const QStringList &paths)
    {
        FilesCompletion done = std::move(m_pendingFiles);
        m_pendingFiles = nullptr;
        if (done)
            done(paths);
    }

private:
    QList<Request> m_requests;
    Completion m_pending;
    FilesCompletion m_pendingFiles;
};

} // namespace services
