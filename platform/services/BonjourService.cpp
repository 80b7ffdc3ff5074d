/*
 * Compares services so that "local." and "Local" are one domain, while names and types must match
 * in case; only one trailing dot is dropped.
 */
#include "platform/services/BonjourService.h"

namespace services {

QString BonjourService::withoutTrailingDot(const QString &text)
{
    return text.endsWith(u'.') ? text.chopped(1) : text;
}

bool BonjourService::sameService(const BonjourService &other) const
{
    return name == other.name && withoutTrailingDot(type) == withoutTrailingDot(other.type)
        && withoutTrailingDot(domain).compare(withoutTrailingDot(other.domain), Qt::CaseInsensitive) == 0;
}

} // namespace services
