#pragma once
// A check, for tests, of Record's thread contract: a record's values are read and written only on
// the thread that owns the record's context. The application never switches it on; while it is
// off, a value read or write pays one relaxed atomic load and nothing else changes.
//
// Switched on, a read or write of a record's values on any other thread calls the handler on that
// thread before the access goes on (the access itself is not made safe: the handler is there to
// fail the test run). Records that have left their context are not checked: they answer frozen
// values and refuse writes. Switch on before starting the threads under test and off after
// joining them; the handler must be callable from any thread.
#include <QString>

#include <atomic>

namespace store {

class Record;

class RecordThreadGuard
{
public:
    using ViolationHandler = void (*)(const QString &description);

    static void switchOn(ViolationHandler handler);
    static void switchOff();
    static bool isOn() { return s_handler.load(std::memory_order_relaxed) != nullptr; }

    // Called by Record's value reads and writes; operation names the access for the message.
    static void check(const Record &record, const char *operation)
    {
        if (const ViolationHandler handler = s_handler.load(std::memory_order_relaxed)) [[unlikely]]
            checkOwner(record, operation, handler);
    }

private:
    static void checkOwner(const Record &record, const char *operation, ViolationHandler handler);
    static std::atomic<ViolationHandler> s_handler;
};

} // namespace store
