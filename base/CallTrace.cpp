#include "base/CallTrace.h"

#include <QMutex>
#include <memory>

namespace {

QMutex &sinkLock()
{
    static QMutex lock;
    return lock;
}

// Shared so a record that copied the sink keeps it alive while a new one is installed.
std::shared_ptr<CallTrace::Sink> &sinkSlot()
{
    static std::shared_ptr<CallTrace::Sink> sink;
    return sink;
}

} // namespace

void CallTrace::setSink(Sink sink)
{
    QMutexLocker locker(&sinkLock());
    sinkSlot() = sink ? std::make_shared<Sink>(std::move(sink)) : nullptr;
}

void CallTrace::record(const QString &name, const QVariantMap &info)
{
    std::shared_ptr<Sink> sink;
    {
        QMutexLocker locker(&sinkLock());
        sink = sinkSlot();
    }
    if (sink)
        (*sink)(name, info);
}
