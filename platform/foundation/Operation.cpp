/*
 * Carries one piece of work through an atomic state: start() claims it, calls main() unless
 * cancelled, marks it finished and queues the completion.
 */
#include "platform/foundation/Operation.h"

#include "platform/foundation/MainThread.h"

namespace fnd {

Operation::Operation() = default;

Operation::Operation(std::function<void()> body)
    : m_body(std::move(body))
{
}

Operation::~Operation() = default;

void Operation::cancel()
{
    m_cancelled = true;
}

bool Operation::isCancelled() const
{
    return m_cancelled.load();
}

bool Operation::isExecuting() const
{
    return m_state.load() == 1;
}

bool Operation::isFinished() const
{
    return m_state.load() == 2;
}

void Operation::setThreadPriority(QThread::Priority priority)
{
    m_priority = priority;
}

QThread::Priority Operation::threadPriority() const
{
    return m_priority;
}

void Operation::setCompletionOnMain(std::function<void()> completion)
{
    m_completion = std::move(completion);
}

void Operation::start()
{
    // Only the caller that swaps 0 for 1 goes on, so a second start() neither reruns the work nor
    // repeats the completion.
    int expected = 0;
    if (!m_state.compare_exchange_strong(expected, 1))
        return; // already ran or running
    if (!m_cancelled.load())
        main();
    // Set first, so the completion already sees isFinished() true.
    m_state = 2;
    if (m_completion)
        MainThread::async(m_completion);
}

void Operation::main()
{
    if (m_body)
        m_body();
}

} // namespace fnd
