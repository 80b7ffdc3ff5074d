#pragma once
// The thread of a pass over an EPUB book's spine files (page counting, search): it walks the list
// positions one after another at low priority, asks the main thread to load each file (without
// waiting) and polls every kPollMs until the owner says the file is done; at the end it asks the
// main thread to finish the pass and waits until that ran. It touches no view and no record.
//
// stop() sets the quit flag and waits about a second for the thread's end; a thread that does not
// confirm it is let go and ends at its next look at the flag. Steps a stopped pass asked for are
// dropped. The state a thread reads (flag, counters, its end signal) is its own pass's, shared
// with it, so a thread let go reads nothing freed.
// Thread contract: every operation on the main thread; the steps run there too.
#include <memory>

class QThread;

class EpubPassSteps
{
public:
    virtual ~EpubPassSteps() = default;
    // Load the file of request `number` (first + list position).
    virtual void passLoadPage(int number) = 0;
    // Every file is done: finish the pass (then call EpubPassThread::overDone()).
    virtual void passOver() = 0;
};

class EpubPassThread
{
public:
    static constexpr int kPollMs = 50;
    static constexpr int kStopTries = 20; // after the first: about 1 s in all
    static constexpr double kPriorityLevel = 0.2;

    explicit EpubPassThread(EpubPassSteps &steps);
    ~EpubPassThread(); // stop()
    EpubPassThread(const EpubPassThread &) = delete;
    EpubPassThread &operator=(const EpubPassThread &) = delete;

    // Starts a thread over `count` files, requesting `first` + position (stops a running one).
    void start(int count, int first);
    // Stops the pass; true when no thread was running or it confirmed its end.
    bool stop();
    bool running() const { return m_thread != nullptr; }

    // Files done in this pass: the thread waits for file i until this is no longer i.
    void setFilesDone(int done);
    int filesDone() const;
    // The finishing step ran: the thread ends.
    void overDone();

    struct Pass; // one pass's state, shared with its thread

private:
    EpubPassSteps &m_steps;
    std::shared_ptr<Pass> m_pass;
    QThread *m_thread = nullptr;
};
