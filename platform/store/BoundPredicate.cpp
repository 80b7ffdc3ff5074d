/*
 * Turns a predicate tree into a smaller tree of checked comparisons on one entity, then either
 * tests it against a row of values in memory or writes it as an SQL condition with parameters.
 * Binder resolves keys to attribute indexes, converts constants to the attribute's type and pushes
 * every NOT down to the leaves, so neither back end needs a NOT node. eval() and toSqlNode() walk
 * the same tree and must keep the same meaning for each kind, nil included; a change to one needs
 * its twin in the other. bind() has to succeed before evaluate() or toSql() is used, because an
 * empty tree matches everything.
 */
#include "platform/store/BoundPredicate.h"

#include "platform/store/AttributeValues.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/Predicate.h"
#include "platform/store/TextMatch.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace store {

namespace av = attributevalues;
using Op = PredicateNode::Op;

// The reduced comparison forms. Every form has a positive and a negated meaning; both are total
// (never "unknown"), in memory and in SQL.
struct BoundPredicate::Node
{
    enum class Kind {
        Constant, // value: result
        And, // children
        Or, // children
        IsNil, // attr is nil
        Equal, // attr == value (value not nil), native comparison
        Order, // attr <,<=,>,>= value (value not nil), native comparison
        Text, // textmatch op with options between attr text and value text
        In, // attr in list (nil members noted in hasNil)
        KeyEqual, // attr == attr2 (nil == nil)
        KeyOrder, // attr op attr2 (false when either is nil)
        KeyText, // textmatch between two string attributes (false when either is nil)
    };
    Kind kind = Kind::Constant;
    // Read for the comparison leaves only. Constants, AND and OR have the negation worked into
    // their result or kind while binding, so it stays false there.
    bool negated = false;
    bool result = false; // Constant
    std::vector<std::shared_ptr<const Node>> children;
    // Index of the attribute in the entity and, equally, in the value vector given to evaluate().
    // It stays -1 for Constant, And and Or, which must therefore never be used to look up a
    // column.
    int attr = -1;
    int attr2 = -1;
    // The type the comparison is made in. It is normally the attribute's own, but Double when an
    // integer attribute meets a fractional number.
    AttributeType type = AttributeType::String;
    Op op = Op::Equal;
    // The textmatch code for op, set for Text and KeyText only; the same number goes to
    // textmatch::match() and to the SQL function vl_text.
    int textOp = 0;
    int options = 0;
    QVariant value; // coerced to the attribute type
    // Coerced, non-nil members of an IN list; nil is recorded in hasNil instead, because SQL's IN
    // cannot match NULL.
    QVariantList list;
    bool hasNil = false;
};

namespace {

using Node = BoundPredicate::Node;
using NodePtr = std::shared_ptr<const Node>;

NodePtr constant(bool value)
{
    auto n = std::make_shared<Node>();
    n->kind = Node::Kind::Constant;
    n->result = value;
    return n;
}

// These operators exist for text attributes only and always go through textmatch, with or without
// options.
bool isTextOp(Op op)
{
    return op == Op::Contains || op == Op::BeginsWith || op == Op::EndsWith || op == Op::Like;
}

// Equality and order appear here too, because with options such as [c] they are text matches as
// well. In never gets this far: bindCompare() has handled or refused it before.
int textOpFor(Op op)
{
    switch (op) {
    case Op::Equal:
        return textmatch::Equal;
    case Op::NotEqual:
        return textmatch::NotEqual;
    case Op::Less:
        return textmatch::Less;
    case Op::LessEqual:
        return textmatch::LessEqual;
    case Op::Greater:
        return textmatch::Greater;
    case Op::GreaterEqual:
        return textmatch::GreaterEqual;
    case Op::Contains:
        return textmatch::Contains;
    case Op::BeginsWith:
        return textmatch::BeginsWith;
    case Op::EndsWith:
        return textmatch::EndsWith;
    case Op::Like:
        return textmatch::Like;
    case Op::In:
        break;
    }
    return textmatch::Equal;
}

// Mirrors the operator for swapped operands: 5 < n becomes n > 5. Equality is symmetric and stays
// as it is.
Op flipped(Op op)
{
    switch (op) {
    case Op::Less:
        return Op::Greater;
    case Op::LessEqual:
        return Op::GreaterEqual;
    case Op::Greater:
        return Op::Less;
    case Op::GreaterEqual:
        return Op::LessEqual;
    default:
        return op;
    }
}

bool isIntegerType(AttributeType type)
{
    return type == AttributeType::Integer16 || type == AttributeType::Integer32
        || type == AttributeType::Integer64;
}

// A number with a fractional part given for an integer attribute.
bool hasFraction(const QVariant &value, AttributeType type)
{
    if (!isIntegerType(type))
        return false;
    bool ok = false;
    const double d = value.toDouble(&ok);
    // Text counts as well, so "2.5" is treated like 2.5. A whole number such as 2.0 answers false
    // and is left to coerce(), as are infinities and NaN.
    const bool numeric = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float
        || value.typeId() == QMetaType::QString;
    return numeric && ok && std::isfinite(d) && d != std::floor(d);
}

// Lives for a single bind() call. A null NodePtr from its methods means failure, with the reason
// in *m_error; a predicate that can never match is a Constant node, not null.
class Binder
{
public:
    Binder(const EntityDescription &entity, QString *error)
        : m_entity(entity)
        , m_error(error)
    {
    }

    // Carries the pending negation down the tree and returns nodes that already include it. NOT (a
    // == 1 OR b < 2) becomes an And node over two leaves, a == 1 and b < 2, each with negated set.
    NodePtr bind(const PredicateNode &n, bool negated)
    {
        switch (n.kind) {
        case PredicateNode::Kind::True:
            return constant(!negated);
        case PredicateNode::Kind::False:
            return constant(negated);
        case PredicateNode::Kind::Not:
            return bind(*n.children.at(0), !negated);
        case PredicateNode::Kind::And:
        case PredicateNode::Kind::Or: {
            // De Morgan: NOT (a AND b) == (NOT a) OR (NOT b).
            const bool isAnd = (n.kind == PredicateNode::Kind::And) != negated;
            auto out = std::make_shared<Node>();
            out->kind = isAnd ? Node::Kind::And : Node::Kind::Or;
            for (const auto &c : n.children) {
                // One bad child fails the whole predicate; dropping it would silently change which
                // rows match.
                NodePtr b = bind(*c, negated);
                if (!b)
                    return nullptr;
                out->children.push_back(b);
            }
            return out;
        }
        case PredicateNode::Kind::Compare:
            return bindCompare(n, negated);
        }
        return nullptr;
    }

private:
    NodePtr fail(const QString &message)
    {
        // The first message is kept, so text already in *m_error when binding starts is not
        // replaced either.
        if (m_error->isEmpty())
            *m_error = message;
        return nullptr;
    }

    // Answers a negative index for an unknown key, with the error already recorded, so callers
    // just return null.
    int resolve(const QString &key)
    {
        const int index = m_entity.indexOf(key);
        if (index < 0)
            fail(QStringLiteral("%1 has no attribute \"%2\"").arg(m_entity.name(), key));
        return index;
    }

    // Brings a comparison to the form "key op operand" and then picks the node kind. The order
    // matters: the operator and sides are settled first, then the checks that hold for every
    // operand, and only then the cases of another key, an IN list, nil and a plain value.
    NodePtr bindCompare(const PredicateNode &n, bool negated)
    {
        Op op = n.op;
        // "a != b" is exactly "NOT (a == b)" in two-valued logic, nil included.
        if (op == Op::NotEqual) {
            op = Op::Equal;
            // Toggled, not set: under an outer NOT, "a != b" comes back to a plain a == b.
            negated = !negated;
        }
        const PredicateExpr *lhs = &n.lhs;
        const PredicateExpr *rhs = &n.rhs;
        if (lhs->kind != PredicateExpr::Kind::Key && rhs->kind == PredicateExpr::Kind::Key) {
            // These operators have no mirrored form: "'abc' CONTAINS key" does not mean "key
            // CONTAINS 'abc'", so swapping the sides would change the question.
            if (op == Op::In || isTextOp(op))
                return fail(QStringLiteral("the key must stand left of %1").arg(n.toString()));
            std::swap(lhs, rhs);
            op = flipped(op);
        }
        if (lhs->kind != PredicateExpr::Kind::Key)
            return fail(QStringLiteral("a comparison needs a key: %1").arg(n.toString()));
        const int attr = resolve(lhs->key);
        if (attr < 0)
            return nullptr;
        const AttributeType type = m_entity.attribute(attr).type;
        auto out = std::make_shared<Node>();
        out->negated = negated;
        out->attr = attr;
        out->type = type;
        out->op = op;
        out->options = n.options;
        const bool isString = type == AttributeType::String;
        if (n.options && !isString)
            return fail(QStringLiteral("[c] and [d] apply to text attributes only: %1").arg(n.toString()));
        if (isTextOp(op) && !isString)
            return fail(QStringLiteral("%1 needs a text attribute").arg(n.toString()));

        if (rhs->kind == PredicateExpr::Kind::Key) {
            out->attr2 = resolve(rhs->key);
            if (out->attr2 < 0)
                return nullptr;
            // Both sides are later compared under the one type stored in the node, so the types
            // must match exactly; even Integer16 against Integer32 is refused.
            if (m_entity.attribute(out->attr2).type != type)
                return fail(QStringLiteral("keys of different types compared: %1").arg(n.toString()));
            if (op == Op::In)
                return fail(QStringLiteral("IN needs a list: %1").arg(n.toString()));
            if (type == AttributeType::Transformable)
                return fail(QStringLiteral("archived values allow nil tests only: %1").arg(n.toString()));
            if (isString && (n.options || isTextOp(op))) {
                out->kind = Node::Kind::KeyText;
                out->textOp = textOpFor(op);
            } else {
                // The two kinds treat nil differently: two nil keys are equal under KeyEqual,
                // while KeyOrder is false as soon as one side is nil, even for <= and >=.
                out->kind = op == Op::Equal ? Node::Kind::KeyEqual : Node::Kind::KeyOrder;
            }
            return out;
        }

        if (op == Op::In) {
            // A value with listIsNil set passes and is read through its list; if that list is
            // empty, the comparison ends as a constant below.
            if (rhs->kind == PredicateExpr::Kind::Value && !rhs->listIsNil)
                return fail(QStringLiteral("IN needs a list: %1").arg(n.toString()));
            if (n.options)
                return fail(QStringLiteral("IN with [c] or [d] is not supported: %1").arg(n.toString()));
            if (type == AttributeType::Transformable)
                return fail(QStringLiteral("archived values allow nil tests only: %1").arg(n.toString()));
            out->kind = Node::Kind::In;
            // For an integer attribute, the list {1, "2", 2.5, nil} ends as list = [1, 2] with
            // hasNil set: "2" is converted, 2.5 is dropped.
            for (const QVariant &item : rhs->list) {
                QVariant v;
                if (!item.isValid() || item.isNull()) {
                    out->hasNil = true;
                } else if (!hasFraction(item, type) && av::coerce(item, type, &v) && v.isValid()) {
                    out->list.append(v);
                } // an item of another type (or 2.5 for an integer) can never be equal: left out
            }
            // Longer lists are sent as JSON by sqlList(), and JSON has no form for raw bytes. The
            // check is made here because toSql() has no way to report an error.
            if (type == AttributeType::Binary && out->list.size() > BoundPredicate::kInlineListLimit)
                return fail(QStringLiteral("IN over more than %1 binary values is not supported")
                                .arg(BoundPredicate::kInlineListLimit));
            // Nothing is left that could match, so IN is false and NOT IN is true for every row. A
            // list holding only nil is kept, as it still matches nil attributes.
            if (out->list.isEmpty() && !out->hasNil)
                return constant(negated);
            return out;
        }

        if (rhs->kind == PredicateExpr::Kind::List)
            return fail(QStringLiteral("a list needs IN: %1").arg(n.toString()));
        if (!rhs->value.isValid()) {
            // Comparisons with nil: only == (and !=, its negation) can be true.
            if (op != Op::Equal)
                return constant(negated);
            out->kind = Node::Kind::IsNil;
            return out;
        }
        if (type == AttributeType::Transformable)
            return fail(QStringLiteral("archived values allow nil tests only: %1").arg(n.toString()));
        if (type == AttributeType::Binary && op != Op::Equal)
            return fail(QStringLiteral("binary values allow == and != only: %1").arg(n.toString()));
        QVariant v;
        if (hasFraction(rhs->value, type)) {
            // 2.5 against an integer attribute: compare as numbers, never truncate.
            if (op == Op::Equal)
                return constant(negated);
            // Example: n < 2.5 must accept 2, and as doubles 2.0 < 2.5 holds. Cut down to n < 2,
            // the row would be lost.
            out->type = AttributeType::Double;
            v = QVariant(rhs->value.toDouble());
        } else if (!av::coerce(rhs->value, type, &v) || !v.isValid()) {
            return constant(negated); // a value of another type never compares true
        }
        out->value = v;
        // Plain == and order on text stay native comparisons, which SQLite can answer from an
        // index on the column; a call to vl_text has to run row by row.
        if (isString && (n.options || isTextOp(op))) {
            out->kind = Node::Kind::Text;
            out->textOp = textOpFor(op);
        } else {
            out->kind = op == Op::Equal ? Node::Kind::Equal : Node::Kind::Order;
        }
        return out;
    }

    const EntityDescription &m_entity;
    QString *m_error;
};

// Turns the three-way result c of compare() into a yes or no for op; any operator that is not an
// order asks for equality.
bool orderHolds(Op op, int c)
{
    switch (op) {
    case Op::Less:
        return c < 0;
    case Op::LessEqual:
        return c <= 0;
    case Op::Greater:
        return c > 0;
    case Op::GreaterEqual:
        return c >= 0;
    default:
        return c == 0;
    }
}

bool evalPositive(const Node &n, const std::vector<QVariant> &values);

// Tests a bound tree against one row. AND and OR stop at the first child that decides them.
bool eval(const Node &n, const std::vector<QVariant> &values)
{
    switch (n.kind) {
    case Node::Kind::Constant:
        return n.result;
    case Node::Kind::And:
        for (const auto &c : n.children) {
            if (!eval(*c, values))
                return false;
        }
        return true;
    case Node::Kind::Or:
        for (const auto &c : n.children) {
            if (eval(*c, values))
                return true;
        }
        return false;
    default:
        // Flips the positive answer when negated is set. A nil attribute makes n < 5 false, so NOT
        // (n < 5) is true for it, as in the SQL form.
        return evalPositive(n, values) != n.negated;
    }
}

// Answers a leaf as if it were not negated. Only comparison leaves may come here: the lookup below
// uses attr, and at() throws for the -1 of other kinds or for a row with too few values.
bool evalPositive(const Node &n, const std::vector<QVariant> &values)
{
    const QVariant &a = values.at(size_t(n.attr));
    switch (n.kind) {
    case Node::Kind::IsNil:
        return !a.isValid();
    case Node::Kind::Equal:
        return a.isValid() && av::equal(a, n.value, n.type);
    case Node::Kind::Order:
        // compare() must not see nil, which would read as 0 and make a nil attribute pass n < 5.
        return a.isValid() && orderHolds(n.op, av::compare(a, n.value, n.type));
    case Node::Kind::Text:
        return a.isValid() && textmatch::match(n.textOp, n.options, a.toString(), n.value.toString());
    case Node::Kind::In:
        if (!a.isValid())
            return n.hasNil;
        for (const QVariant &item : n.list) {
            if (av::equal(a, item, n.type))
                return true;
        }
        return false;
    case Node::Kind::KeyEqual:
        // No validity test here, since equal() itself counts two nils as equal.
        return av::equal(a, values.at(size_t(n.attr2)), n.type);
    case Node::Kind::KeyOrder: {
        const QVariant &b = values.at(size_t(n.attr2));
        return a.isValid() && b.isValid() && orderHolds(n.op, av::compare(a, b, n.type));
    }
    case Node::Kind::KeyText: {
        const QVariant &b = values.at(size_t(n.attr2));
        return a.isValid() && b.isValid()
            && textmatch::match(n.textOp, n.options, a.toString(), b.toString());
    }
    default:
        return false;
    }
}

QByteArray column(const EntityDescription &e, int attr)
{
    // Attribute names are letters, digits and '_' (checked when the model is built).
    return '"' + e.attribute(attr).name.toUtf8() + '"';
}

// The negated form is the opposite operator, such as >= for <. That is the full complement only
// for non-NULL columns, so the callers add the IS NULL part themselves.
const char *sqlOrder(Op op, bool negated)
{
    switch (op) {
    case Op::Less:
        return negated ? ">=" : "<";
    case Op::LessEqual:
        return negated ? ">" : "<=";
    case Op::Greater:
        return negated ? "<=" : ">";
    case Op::GreaterEqual:
        return negated ? "<" : ">=";
    default:
        return negated ? "<>" : "=";
    }
}

// Writes the right-hand side of IN and appends its parameters in the order of the question marks.
// Three items give (?,?,?) and three parameters.
void sqlList(const Node &n, QByteArray *sql, QVariantList *params)
{
    if (n.list.size() <= BoundPredicate::kInlineListLimit) {
        *sql += '(';
        for (qsizetype i = 0; i < n.list.size(); ++i) {
            *sql += i ? ",?" : "?";
            params->append(av::toSqlValue(n.list.at(i), n.type));
        }
        *sql += ')';
        return;
    }
    // A long list travels as one JSON text that json_each unpacks into rows, so the statement has
    // a single parameter however many items there are and stays within SQLite's limit on
    // variables.
    QJsonArray array;
    for (const QVariant &v : n.list) {
        const QVariant s = av::toSqlValue(v, n.type);
        switch (n.type) {
        case AttributeType::String:
            array.append(s.toString());
            break;
        case AttributeType::Double:
            array.append(s.toDouble());
            break;
        default:
            // Integers, dates in milliseconds and booleans as 0 or 1 arrive here. They are added
            // as qint64 because a double would lose digits above 2^53.
            array.append(qint64(s.toLongLong()));
            break;
        }
    }
    *sql += "(SELECT value FROM json_each(?))";
    params->append(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

void toSqlNode(const EntityDescription &e, const Node &n, QByteArray *sql, QVariantList *params);

// Children [from, to) of an AND or OR node, grouped in halves: SQLite nests "a AND b AND c" one
// level per term and refuses deep trees (expression depth, parser stack), so a long chain is
// written as a balanced tree whose depth grows with the logarithm of its length.
void toSqlChain(
    const EntityDescription &e, const Node &n, size_t from, size_t to, QByteArray *sql, QVariantList *params)
{
    // The range must not be empty: with from equal to to, the halving below would never reach this
    // end.
    if (to - from == 1) {
        toSqlNode(e, *n.children[from], sql, params);
        return;
    }
    // Five children split into 2 and 3, giving ((a AND b) AND (c AND (d AND e))), three levels
    // deep; a thousand need only ten.
    const size_t middle = from + (to - from) / 2;
    *sql += '(';
    toSqlChain(e, n, from, middle, sql, params);
    *sql += n.kind == Node::Kind::And ? " AND " : " OR ";
    toSqlChain(e, n, middle, to, sql, params);
    *sql += ')';
}

// Appends the condition for one node, with parameters in the order their question marks appear. A
// positive comparison such as "n" = ? yields NULL for a NULL column, which as a filter rejects the
// row just as false does. That works only because no NOT is ever put around such a fragment: the
// negated forms name the NULL case themselves.
void toSqlNode(const EntityDescription &e, const Node &n, QByteArray *sql, QVariantList *params)
{
    const bool neg = n.negated;
    switch (n.kind) {
    case Node::Kind::Constant:
        *sql += n.result ? "1" : "0";
        return;
    case Node::Kind::And:
    case Node::Kind::Or:
        // Same meaning as in eval(): an empty AND is true, an empty OR false. It also keeps
        // toSqlChain() from being called with an empty range.
        if (n.children.empty()) {
            *sql += n.kind == Node::Kind::And ? "1" : "0";
            return;
        }
        *sql += '(';
        toSqlChain(e, n, 0, n.children.size(), sql, params);
        *sql += ')';
        return;
    default:
        break;
    }
    // Fetched only after the kinds without an attribute have returned, as their attr is -1.
    const QByteArray col = column(e, n.attr);
    switch (n.kind) {
    case Node::Kind::IsNil:
        *sql += col + (neg ? " IS NOT NULL" : " IS NULL");
        return;
    case Node::Kind::Equal:
        // Negated: "IS NOT" is true for NULL columns, as nil != value is.
        *sql += col + (neg ? " IS NOT ?" : " = ?");
        params->append(av::toSqlValue(n.value, n.type));
        return;
    case Node::Kind::Order:
        // NOT (n < 5) becomes ("n" IS NULL OR "n" >= ?). Without the first part a NULL column
        // would give NULL and the row would be missed, though eval() accepts it.
        if (neg)
            *sql += "(" + col + " IS NULL OR " + col + ' ' + sqlOrder(n.op, true) + " ?)";
        else
            *sql += col + ' ' + sqlOrder(n.op, false) + " ?";
        params->append(av::toSqlValue(n.value, n.type));
        return;
    case Node::Kind::Text:
        // vl_text answers 0 for a NULL column, never NULL, so NOT is its exact complement.
        *sql += (neg ? "NOT vl_text(?, ?, " : "vl_text(?, ?, ") + col + ", ?)";
        // The order follows the question marks: operator and options stand before the column, the
        // text to match after it.
        params->append(n.textOp);
        params->append(n.options);
        params->append(n.value.toString());
        return;
    case Node::Kind::In:
        if (n.list.isEmpty()) { // only nil in the list
            *sql += col + (neg ? " IS NOT NULL" : " IS NULL");
            return;
        }
        // SQL answers NULL for a NULL column with both IN and NOT IN, so nil is spelled out. With
        // the list {1, nil}, IN gives ("n" IN (?) OR "n" IS NULL) and NOT IN gives ("n" IS NOT
        // NULL AND "n" NOT IN (?)). Without nil in the list, NOT IN accepts NULL columns instead.
        if (!neg) {
            *sql += '(' + col + " IN ";
            sqlList(n, sql, params);
            if (n.hasNil)
                *sql += " OR " + col + " IS NULL";
            *sql += ')';
        } else {
            *sql += '(' + col + (n.hasNil ? " IS NOT NULL AND " : " IS NULL OR ") + col + " NOT IN ";
            sqlList(n, sql, params);
            *sql += ')';
        }
        return;
    // IS compares like = but treats two NULLs as equal and never yields NULL, which matches
    // equal().
    case Node::Kind::KeyEqual:
        *sql += col + (neg ? " IS NOT " : " IS ") + column(e, n.attr2);
        return;
    case Node::Kind::KeyOrder: {
        const QByteArray col2 = column(e, n.attr2);
        // The negation must hold when either key is NULL, so both columns are tested before the
        // opposite operator is applied.
        if (neg)
            *sql += "(" + col + " IS NULL OR " + col2 + " IS NULL OR " + col + ' ' + sqlOrder(n.op, true)
                + ' ' + col2 + ')';
        else
            *sql += col + ' ' + sqlOrder(n.op, false) + ' ' + col2;
        return;
    }
    case Node::Kind::KeyText:
        *sql += (neg ? "NOT vl_text(?, ?, " : "vl_text(?, ?, ") + col + ", " + column(e, n.attr2) + ')';
        // Only two parameters here: both texts are columns named in the SQL itself.
        params->append(n.textOp);
        params->append(n.options);
        return;
    default:
        *sql += "0";
        return;
    }
}

} // namespace

// Replaces any earlier binding. On false the tree is left empty, which evaluate() and toSql() read
// as "matches everything", so the result must be checked before either is called.
bool BoundPredicate::bind(const Predicate &predicate, const EntityDescription &entity, QString *error)
{
    // Only the address is kept, and toSql() reads column names through it, so the entity must
    // outlive its use there.
    m_entity = &entity;
    m_root.reset();
    if (!predicate.isValid()) {
        *error = predicate.errorString();
        return false;
    }
    if (!predicate.root())
        return true; // matches everything
    Binder binder(entity, error);
    m_root = binder.bind(*predicate.root(), false);
    return m_root != nullptr;
}

// The values must be in normal form and stand in the entity's attribute order, one for each
// attribute index, with an invalid QVariant for nil.
bool BoundPredicate::evaluate(const std::vector<QVariant> &values) const
{
    return !m_root || eval(*m_root, values);
}

// Appends to both arguments and clears neither, so the condition can follow SQL already written,
// provided params already holds the values for the question marks before it.
void BoundPredicate::toSql(QByteArray *sql, QVariantList *params) const
{
    if (!m_root) {
        *sql += '1';
        return;
    }
    toSqlNode(*m_entity, *m_root, sql, params);
}

} // namespace store
