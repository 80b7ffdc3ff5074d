#include "sync/StepGate.h"

#include "sync/SyncThreads.h"

namespace cloud {

StepGate::Ticket::Ticket(std::weak_ptr<StepGate> gate)
    : m_gate(std::move(gate))
{
}

StepGate::Ticket::~Ticket()
{
    release();
}

void StepGate::Ticket::release()
{
    std::call_once(m_once, [this] {
        if (auto gate = m_gate.lock())
            gate->opened();
    });
}

std::shared_ptr<StepGate> StepGate::create(QString label, Executor executor)
{
    return std::shared_ptr<StepGate>(new StepGate(std::move(label), std::move(executor)));
}

StepGate::StepGate(QString label, Executor executor)
    : m_label(std::move(label))
    , m_executor(std::move(executor))
{
}

void StepGate::enqueue(Step step)
{
    {
        std::lock_guard lock(m_lock);
        m_waiting.push_back(std::move(step));
        if (m_busy)
            return;
        m_busy = true;
    }
    startNext();
}

bool StepGate::isBusy() const
{
    std::lock_guard lock(m_lock);
    return m_busy;
}

// Called with the gate taken by the caller (m_busy set): hands the first waiting step to the
// executor with a fresh ticket.
void StepGate::startNext()
{
    std::weak_ptr<StepGate> weak = weak_from_this();
    m_executor([weak] {
        auto gate = weak.lock();
        if (!gate)
            return;
        Step step;
        {
            std::lock_guard lock(gate->m_lock);
            if (gate->m_waiting.empty()) {
                gate->m_busy = false;
                return;
            }
            step = std::move(gate->m_waiting.front());
            gate->m_waiting.pop_front();
        }
        auto ticket = TicketPtr(new Ticket(weak));
        // An exception while starting is caught and logged; dropping the ticket opens the gate.
        SyncThreads::execBlock([&] { step(std::move(ticket)); });
    });
}

void StepGate::opened()
{
    {
        std::lock_guard lock(m_lock);
        if (m_waiting.empty()) {
            m_busy = false;
            return;
        }
    }
    startNext();
}

} // namespace cloud
