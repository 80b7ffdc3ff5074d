#pragma once
// Internal to the store: a predicate bound to one entity. Keys are resolved to attribute indexes,
// values converted to the attribute's type, and each comparison reduced to a small set of cases
// that have one meaning in two forms: evaluate() over in-memory values and toSql() as a WHERE
// clause whose every value is a bound parameter. NOT is pushed down to the comparisons, and each
// comparison has an explicit negated form, so that SQL's NULL logic never differs from memory.
#include "platform/store/PredicateNode.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace store {

class EntityDescription;
class Predicate;

class BoundPredicate
{
public:
    // Binds predicate to entity. Answers false and fills *error for an unknown key, a type the
    // operator does not allow, or an invalid predicate.
    bool bind(const Predicate &predicate, const EntityDescription &entity, QString *error);

    bool evaluate(const std::vector<QVariant> &values) const;
    // Appends the WHERE condition over columns of the entity's table (unqualified) to *sql and
    // its parameters, in order, to *params (plain values for attributevalues::bindPlain).
    void toSql(QByteArray *sql, QVariantList *params) const;

    // Lists longer than this are bound as one JSON array parameter (json_each) instead of one
    // parameter per item, so an IN of any length stays far below SQLite's parameter limit.
    static constexpr int kInlineListLimit = 50;

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
    const EntityDescription *m_entity = nullptr;
};

} // namespace store
