#include "platform/store/Predicate.h"

namespace store {

Predicate::Predicate() = default;

Predicate Predicate::fromFormat(const QString &format, const QVariantList &arguments)
{
    Predicate p;
    p.m_error = QStringLiteral("not implemented");
    return p;
}

bool Predicate::evaluate(const Record &record) const
{
    return false;
}

QString Predicate::toString() const
{
    return QString();
}

} // namespace store
