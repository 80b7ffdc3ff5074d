#include "epub/EpubPassThread.h"

#include "base/portability/Locks.h"
#include "base/portability/Threads.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/WorkerThread.h"

#include <QThread>
#include <atomic>

struct EpubPassThread::Pass
{
    Pass() { end = SemaphoreCreate(0); }
    ~Pass() { SemaphoreRelease(end); }
    std::atomic<bool> quit { false };
    std::atomic<int> done { 0 };
    std::atomic<bool> over { false };
    PortSemaphore *end = nullptr;
    // Main thread only: cleared when the pass stops, so its late steps find no owner.
    EpubPassSteps *steps = nullptr;
};

EpubPassThread::EpubPassThread(EpubPassSteps &steps)
    : m_steps(steps)
{
}

EpubPassThread::~EpubPassThread()
{
    stop();
}

void EpubPassThread::start(int count, int first)
{
    stop();
    auto pass = std::make_shared<Pass>();
    pass->steps = &m_steps;
    m_pass = pass;
    m_thread = QThread::create([pass, count, first] {
        for (int i = 0; i < count; ++i) {
            if (pass->quit.load())
                break;
            fnd::MainThread::async([pass, number = first + i] {
                if (pass->steps)
                    pass->steps->passLoadPage(number);
            });
            if (pass->quit.load()) {
                SleepMs(kPollMs);
                continue;
            }
            for (;;) {
                const int done = pass->done.load();
                SleepMs(kPollMs);
                if (done != i)
                    break;
                if (pass->quit.load()) {
                    SleepMs(kPollMs);
                    break;
                }
            }
        }
        if (!pass->quit.load()) {
            fnd::MainThread::async([pass] {
                if (pass->steps)
                    pass->steps->passOver();
            });
            while (!pass->over.load() && !pass->quit.load())
                SleepMs(kPollMs);
        }
        SemaphoreSignal(pass->end);
    });
    m_thread->start(fnd::WorkerThread::priorityForLevel(kPriorityLevel));
}

bool EpubPassThread::stop()
{
    if (!m_thread)
        return true;
    const std::shared_ptr<Pass> pass = std::move(m_pass);
    QThread *thread = m_thread;
    m_thread = nullptr;
    pass->steps = nullptr;
    pass->quit.store(true);
    bool ended = SemaphoreWait(pass->end, 0) == 0;
    for (int tries = 0; !ended && tries < kStopTries; ++tries) {
        SleepMs(kPollMs);
        ended = SemaphoreWait(pass->end, 0) == 0;
    }
    if (ended) {
        thread->wait();
        delete thread;
        return true;
    }
    SleepMs(kPollMs);
    // Let go: it ends at its next look at the flag, holding its own pass.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished())
        thread->deleteLater();
    return false;
}

void EpubPassThread::setFilesDone(int done)
{
    if (m_pass)
        m_pass->done.store(done);
}

int EpubPassThread::filesDone() const
{
    return m_pass ? m_pass->done.load() : 0;
}

void EpubPassThread::overDone()
{
    if (m_pass)
        m_pass->over.store(true);
}
