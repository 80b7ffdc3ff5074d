#include "platform/store/RecordThreadGuard.h"

#include "platform/store/Context.h"
#include "platform/store/Record.h"

#include <QThread>

namespace store {

std::atomic<RecordThreadGuard::ViolationHandler> RecordThreadGuard::s_handler { nullptr };

void RecordThreadGuard::switchOn(ViolationHandler handler)
{
    s_handler.store(handler, std::memory_order_relaxed);
}

void RecordThreadGuard::switchOff()
{
    s_handler.store(nullptr, std::memory_order_relaxed);
}

void RecordThreadGuard::checkOwner(const Record &record, const char *operation, ViolationHandler handler)
{
    const Context *context = record.context();
    if (!context || context->isOwnedByCurrentThread())
        return;
    // Only what cannot change under the owner is described: the entity, never the id (a save
    // on the owner replaces a temporary id) nor the values.
    handler(QStringLiteral("store: a %1 record's value %2 on thread %3, which does not own its context")
                .arg(record.entityName(), QLatin1String(operation),
                    QString::number(quintptr(QThread::currentThreadId()), 16)));
}

} // namespace store
