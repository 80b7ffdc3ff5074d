/*
 * Parses format strings into shared predicate trees and tells whether one record matches, binding
 * the tree to the record's entity anew on each call and evaluating it over values collected in
 * attribute order.
 */
#include "platform/store/Predicate.h"

#include "platform/store/BoundPredicate.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/PredicateNode.h"
#include "platform/store/Record.h"

namespace store {

Predicate::Predicate() = default;

Predicate Predicate::fromFormat(const QString &format, const QVariantList &arguments)
{
    Predicate p;
    QString error;
    p.m_root = parsePredicate(format, arguments, &error);
    if (!p.m_root)
        p.m_error = error;
    return p;
}

bool Predicate::evaluate(const Record &record) const
{
    // A record without an entity answers false even for the match-all predicate, because binding
    // needs an entity.
    if (!isValid() || !record.entity())
        return false;
    BoundPredicate bound;
    QString error;
    if (!bound.bind(*this, *record.entity(), &error))
        return false;
    // Filled by attribute index, so position i holds attribute i.
    std::vector<QVariant> values;
    values.reserve(size_t(record.entity()->attributeCount()));
    for (int i = 0; i < record.entity()->attributeCount(); ++i)
        values.push_back(record.value(i));
    return bound.evaluate(values);
}

QString Predicate::toString() const
{
    if (!isValid())
        return QStringLiteral("<invalid: ") + m_error + QLatin1Char('>');
    return m_root ? m_root->toString() : QStringLiteral("TRUEPREDICATE");
}

} // namespace store
