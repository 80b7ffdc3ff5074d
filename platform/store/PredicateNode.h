#pragma once
// Internal to the store: the parsed form of a predicate, independent of any entity. Values stay
// values here (never text that could become SQL); BoundPredicate checks keys and types later.
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace store {

struct PredicateExpr
{
    enum class Kind { Key, Value, List };
    Kind kind = Kind::Value;
    QString key; // Key
    QVariant value; // Value (invalid for nil)
    QVariantList list; // List ({...} literal or a list argument)
    bool listIsNil = false; // List: the argument was nil
};

class PredicateNode
{
public:
    enum class Kind { True, False, And, Or, Not, Compare };
    enum class Op {
        Equal,
        NotEqual,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        In,
        Contains,
        BeginsWith,
        EndsWith,
        Like
    };

    Kind kind = Kind::True;
    // And, Or: two or more, a whole chain of the same operator in one node; Not: one.
    std::vector<std::shared_ptr<const PredicateNode>> children;
    Op op = Op::Equal;
    int options = 0; // textmatch::Option bits
    PredicateExpr lhs;
    PredicateExpr rhs;

    QString toString() const;
};

// The most comparisons and constants one predicate may hold. Far above what a person types; it
// keeps the statement a predicate becomes within SQLite's limits on bound values (32,766), and
// lets a caller that builds predicates from input refuse the excess with a clear error.
constexpr int kMaxPredicateTerms = 10000;

// Parses a predicate format; answers null and fills *error on failure (also when it holds more
// than kMaxPredicateTerms terms).
std::shared_ptr<const PredicateNode> parsePredicate(
    const QString &format, const QVariantList &arguments, QString *error);

} // namespace store
