#pragma once
// A save panel that records what it was asked; complete() plays the user's answer.
// Thread contract: main thread.
#include "platform/services/SavePanel.h"

#include <QList>

namespace services {

class FakeSavePanel : public SavePanel
{
public:
    const QList<Request> &requests() const { return m_requests; }
    bool isOpen() const { return bool(m_pending); }
    // The user chooses `path` (empty: cancels); the panel closes.
    void complete(const QString &path)
    {
        Completion done = std::move(m_pending);
        m_pending = nullptr;
        if (done)
            done(path);
    }

protected:
    void show(const Request &request, Completion done) override
    {
        m_requests.append(request);
        m_pending = std::move(done);
    }

private:
    QList<Request> m_requests;
    Completion m_pending;
};

} // namespace services
