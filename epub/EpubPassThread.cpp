#include "epub/EpubPassThread.h"

#include "base/portability/Locks.h"
#include "base/portability/Threads.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/WorkerThread.h"

#include <QThread>
#include <atomic>
#include <deque>
#include <mutex>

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

namespace {

// The steps pass threads ask of the main thread, in the order asked. They go through this queue
// under its own lock rather than inside the queued call, so the hand-over is one a race checker
// sees; the queued call itself carries nothing.
struct Request
{
    std::shared_ptr<EpubPassThread::Pass> pass;
    int number; // the file to load; -1: finish the pass
};
std::mutex requestsLock;
std::deque<Request> requests;

void runRequests()
{
    for (;;) {
        Request request;
        {
            std::lock_guard<std::mutex> lock(requestsLock);
            if (requests.empty())
                return;
            request = std::move(requests.front());
            requests.pop_front();
        }
        EpubPassSteps *steps = request.pass->steps;
        if (!steps)
            continue; // a stopped pass
        if (request.number >= 0)
            steps->passLoadPage(request.number);
        else
            steps->passOver();
    }
}

void ask(const std::shared_ptr<EpubPassThread::Pass> &pass, int number)
{
    {
        std::lock_guard<std::mutex> lock(requestsLock);
        requests.push_back({ pass, number });
    }
    fnd::MainThread::async(&runRequests);
}

} // namespace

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
            ask(pass, first + i);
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
            ask(pass, -1);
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
