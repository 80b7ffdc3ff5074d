#include "platform/store/StoreCoordinator.h"

#include "platform/store/StoreConnection.h"

namespace store {

std::shared_ptr<StoreCoordinator> StoreCoordinator::open(std::shared_ptr<const StoreModel> model,
                                                         const QString &path, const StoreOptions &options,
                                                         StoreError *error)
{
    StoreError::set(error, StoreError::Code::CannotOpen, QStringLiteral("not implemented"));
    return nullptr;
}

StoreCoordinator::~StoreCoordinator() = default;

void StoreCoordinator::setFaultInjector(FaultInjector injector)
{
    if (m_connection)
        m_connection->faultInjector = std::move(injector);
}

} // namespace store
