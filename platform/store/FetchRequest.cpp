/*
 * Builds fetch requests; a predicate given as text is turned into a Predicate by
 * Predicate::fromFormat() with its arguments.
 */
#include "platform/store/FetchRequest.h"

namespace store {

FetchRequest::FetchRequest(const QString &entityName, const Predicate &predicate)
    : m_entityName(entityName)
    , m_predicate(predicate)
{
}

void FetchRequest::setPredicate(const QString &format, const QVariantList &arguments)
{
    m_predicate = Predicate::fromFormat(format, arguments);
}

} // namespace store
