#pragma once
// A gate that admits one step at a time (the engine's setup gate and fetch gate). A step starts
// with a ticket; the gate stays closed until that ticket is released, which the step's completion
// does as its last act, in every outcome. The ticket is a scope guard: when the last copy of it is
// dropped unreleased (a completion path that forgot it, an exception while starting), the gate
// opens all the same. Steps asked for meanwhile wait in order and start one after the other.
//
// A step starts through the gate's executor (the engine's worker), never inside the call that
// asked for it, so asking never runs service work on the caller's stack.
//
// Thread contract: enqueue() and Ticket::release() from any thread.
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace cloud {

class StepGate : public std::enable_shared_from_this<StepGate>
{
public:
    class Ticket
    {
    public:
        ~Ticket();
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;
        // Opens the gate; later calls do nothing.
        void release();

    private:
        friend class StepGate;
        explicit Ticket(std::weak_ptr<StepGate> gate);
        std::weak_ptr<StepGate> m_gate;
        std::once_flag m_once;
    };
    using TicketPtr = std::shared_ptr<Ticket>;
    using Step = std::function<void(TicketPtr)>;
    using Executor = std::function<void(std::function<void()>)>;

    static std::shared_ptr<StepGate> create(QString label, Executor executor);

    const QString &label() const { return m_label; }
    void enqueue(Step step);
    // True while a step holds the gate.
    bool isBusy() const;

private:
    StepGate(QString label, Executor executor);
    void startNext();
    void opened();

    QString m_label;
    Executor m_executor;
    mutable std::mutex m_lock; // guards the queue and the busy flag
    std::deque<Step> m_waiting;
    bool m_busy = false;
};

} // namespace cloud
