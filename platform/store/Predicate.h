#pragma once
// A filter over the records of one entity, parsed from a predicate format string.
//
// Grammar (keywords in any case):
//   predicate  := or ; or := and (("OR" | "||") and)* ; and := not (("AND" | "&&") not)*
//   not        := ("NOT" | "!") not | "(" predicate ")" | "TRUEPREDICATE" | "FALSEPREDICATE" | cmp
//   cmp        := expr op["[c]" | "[d]" | "[cd]"] expr | expr "NOT" "IN" expr
//   op         := "=" "==" "!=" "<>" "<" "<=" "=<" ">" ">=" "=>" "IN" "CONTAINS" "BEGINSWITH"
//                 "ENDSWITH" "LIKE"
//   expr       := key | "%K" | "%@" | "%d" "%i" "%ld" "%lld" "%u" "%f" "%lf" | "nil" | "NULL"
//                 | "YES" "NO" "TRUE" "FALSE" | number | 'text' | "text" | "{" expr, ... "}"
// Arguments are taken in order. %K names a key; every other argument is a value. A value never
// becomes SQL text: the store binds it as a parameter, so an argument (or a quoted literal) can
// only ever be compared, never change what the query does. Keys are checked against the entity
// when the fetch runs; an unknown key fails the fetch.
//
// Semantics (the same in the store and in memory, for pending changes):
//   - nil = nil is true; nil compared with a value by = < <= > >= is false; != is true.
//   - "IN" takes a list (QVariantList, QStringList or {...}); a nil list matches nothing.
//   - CONTAINS, BEGINSWITH, ENDSWITH, LIKE compare text literally ('%', '_', '\' and quotes are
//     ordinary characters); LIKE knows only '*' (any run) and '?' (one character).
//   - [c] ignores case (Unicode case folding), [d] ignores diacritics (marks after canonical
//     decomposition); [cd] both.
//   - Transformable attributes allow only nil tests; binary attributes = != and nil tests.
//
// Thread contract: a Predicate is an immutable value; copies share the parsed tree.
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace store {

class PredicateNode;
class Record;

class Predicate
{
public:
    // The predicate that matches every record.
    Predicate();

    // Parses format with its arguments. On a syntax error or a missing argument the predicate is
    // invalid (isValid() false, errorString() says where) and a fetch with it fails.
    static Predicate fromFormat(const QString &format, const QVariantList &arguments = {});
    template <class... Args> static Predicate format(const QString &format, const Args &...args)
    {
        return fromFormat(format, QVariantList { argument(args)... });
    }

    bool isValid() const { return m_error.isEmpty(); }
    const QString &errorString() const { return m_error; }
    bool matchesAll() const { return !m_root; }

    // Evaluates against a record's current (in-memory) values. An invalid predicate, or a key
    // the record's entity lacks, answers false.
    bool evaluate(const Record &record) const;

    // A readable form for logs (values shown, not re-parsable).
    QString toString() const;

    const std::shared_ptr<const PredicateNode> &root() const { return m_root; }

private:
    // Arguments of format(): text literals become QString, nullptr nil, the rest QVariant values.
    template <class T> static QVariant argument(const T &value) { return QVariant::fromValue(value); }
    static QVariant argument(const QVariant &value) { return value; }
    static QVariant argument(const char *value) { return QVariant(QString::fromUtf8(value)); }
    static QVariant argument(std::nullptr_t) { return QVariant(); }

    std::shared_ptr<const PredicateNode> m_root;
    QString m_error;
};

} // namespace store
