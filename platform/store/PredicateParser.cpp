// The predicate format parser: a hand-written tokenizer and recursive-descent parser for the
// grammar documented in Predicate.h. Every literal and argument becomes a value node; only
// identifiers and %K become keys, and those are checked against the entity later.
#include "platform/store/PredicateNode.h"
#include "platform/store/TextMatch.h"

#include <QStringList>

namespace store {

namespace {

// One lexical unit passed from Lexer to Parser. The parser holds a single one as its lookahead, so
// text and pos describe the current token only and the next advance() overwrites them.
struct Token
{
    enum class Type { End, Ident, String, Number, Arg, Op, LParen, RParen, LBrace, RBrace, Comma, Modifier };
    Type type = Type::End;
    QString text; // Ident, String, Number, Op, Modifier (inside the brackets), Arg (the letters after %)
    // Zero-based offset of the token's first character, after any space: in "x = %d" the tokens
    // start at 0, 2 and 4. Parser messages quote it.
    qsizetype pos = 0;
};

// Splits the format into tokens on demand, with m_i as its only moving state. Keywords are not
// recognized here: AND, IN or nil come out as Ident and the parser decides what they mean. The
// string is read by reference, so it must outlive the lexer.
class Lexer
{
public:
    explicit Lexer(const QString &s)
        : m_s(s)
    {
    }

    // Answers false only on a lexical error, with *error filled. The end of input is a success of
    // type End, and asking again gives End again. A successful call leaves m_i on the first
    // character after the token.
    bool next(Token *t, QString *error)
    {
        skipSpace();
        t->pos = m_i;
        t->text.clear();
        if (m_i >= m_s.size()) {
            t->type = Token::Type::End;
            return true;
        }
        const QChar c = m_s.at(m_i);
        if (c == QLatin1Char('('))
            return single(t, Token::Type::LParen);
        if (c == QLatin1Char(')'))
            return single(t, Token::Type::RParen);
        if (c == QLatin1Char('{'))
            return single(t, Token::Type::LBrace);
        if (c == QLatin1Char('}'))
            return single(t, Token::Type::RBrace);
        if (c == QLatin1Char(','))
            return single(t, Token::Type::Comma);
        // The first ']' ends the modifier. Its text is lowered, so "[CD]" arrives as "cd";
        // parseComparison() checks the letters, and a space between them is refused there.
        if (c == QLatin1Char('[')) {
            const qsizetype close = m_s.indexOf(QLatin1Char(']'), m_i);
            if (close < 0) {
                *error = QStringLiteral("unclosed '[' at %1").arg(m_i);
                return false;
            }
            t->type = Token::Type::Modifier;
            t->text = m_s.mid(m_i + 1, close - m_i - 1).toLower();
            m_i = close + 1;
            return true;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            return quoted(t, c, error);
        if (c == QLatin1Char('%')) {
            ++m_i;
            qsizetype start = m_i;
            // At most three letters, the length of the longest specs "lld" and "llu". Letters are
            // taken greedily, so a spec needs a non-letter behind it: "%d AND" gives "d", but
            // "%dAND" gives "dAN", which parseExpr() refuses.
            while (m_i < m_s.size() && m_s.at(m_i).isLetter() && m_i - start < 3)
                ++m_i;
            // "%@" is not a letter: take it alone.
            if (m_i == start && m_i < m_s.size() && m_s.at(m_i) == QLatin1Char('@'))
                ++m_i;
            t->type = Token::Type::Arg;
            t->text = m_s.mid(start, m_i - start);
            if (t->text.isEmpty()) {
                *error = QStringLiteral("bad argument at %1").arg(start - 1);
                return false;
            }
            return true;
        }
        // A minus sign belongs to a number only when a digit follows directly; there is no
        // arithmetic. "-5" is one token, while "- 5" ends as an unexpected character.
        if (c.isDigit() || (c == QLatin1Char('-') && m_i + 1 < m_s.size() && m_s.at(m_i + 1).isDigit())
            || (c == QLatin1Char('.') && m_i + 1 < m_s.size() && m_s.at(m_i + 1).isDigit())) {
            const qsizetype start = m_i++;
            // Collects what could belong to a number and leaves the checking to parseExpr(). A
            // sign continues the token only after an exponent letter, so "1e-5" is one token.
            // "1.2.3" is one token too and fails later as a bad number.
            while (m_i < m_s.size()
                && (m_s.at(m_i).isDigit() || m_s.at(m_i) == QLatin1Char('.')
                    || m_s.at(m_i) == QLatin1Char('e') || m_s.at(m_i) == QLatin1Char('E')
                    || ((m_s.at(m_i) == QLatin1Char('-') || m_s.at(m_i) == QLatin1Char('+'))
                        && (m_s.at(m_i - 1) == QLatin1Char('e') || m_s.at(m_i - 1) == QLatin1Char('E')))))
                ++m_i;
            t->type = Token::Type::Number;
            t->text = m_s.mid(start, m_i - start);
            return true;
        }
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#')) {
            const qsizetype start = m_i;
            if (c == QLatin1Char('#')) // "#key" escapes a reserved word used as a key
                ++m_i;
            // Dots are part of an identifier, so "a.b" is one token and one key. The '#' stays in
            // the text, which keeps "#in" from matching the keyword IN; parseExpr() strips it.
            while (m_i < m_s.size()
                && (m_s.at(m_i).isLetterOrNumber() || m_s.at(m_i) == QLatin1Char('_')
                    || m_s.at(m_i) == QLatin1Char('.')))
                ++m_i;
            t->type = Token::Type::Ident;
            t->text = m_s.mid(start, m_i - start);
            return true;
        }
        // Tried in order, so two-character operators must stay ahead of their one-character
        // prefixes. With "<" first, "<=" would split into "<" and "=", and the comparison would
        // fail for want of a right-hand value.
        static const char *const ops[]
            = { "==", "!=", "<>", "<=", "=<", ">=", "=>", "&&", "||", "=", "<", ">", "!" };
        for (const char *op : ops) {
            const QLatin1String o(op);
            if (QStringView(m_s).mid(m_i).startsWith(o)) {
                t->type = Token::Type::Op;
                t->text = o;
                m_i += o.size();
                return true;
            }
        }
        *error = QStringLiteral("unexpected character '%1' at %2").arg(c).arg(m_i);
        return false;
    }

private:
    void skipSpace()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
    }
    bool single(Token *t, Token::Type type)
    {
        t->type = type;
        ++m_i;
        return true;
    }
    // Called with m_i on the opening quote. Only the same character closes the text, so the other
    // kind needs no escape: "it's" and 'it\'s' give the same value.
    bool quoted(Token *t, QChar quote, QString *error)
    {
        const qsizetype start = m_i++;
        // Empty, never null: "" is the empty text, which nil does not equal.
        QString out = QLatin1String("");
        while (m_i < m_s.size()) {
            const QChar c = m_s.at(m_i++);
            if (c == quote) {
                t->type = Token::Type::String;
                t->text = out;
                return true;
            }
            // A backslash that is the very last character has nothing to escape. It is added as
            // plain text, and the loop then ends in the unterminated error.
            if (c == QLatin1Char('\\') && m_i < m_s.size()) {
                const QChar e = m_s.at(m_i++);
                switch (e.unicode()) {
                case 'n':
                    out += QLatin1Char('\n');
                    break;
                case 't':
                    out += QLatin1Char('\t');
                    break;
                case 'r':
                    out += QLatin1Char('\r');
                    break;
                default:
                    out += e;
                    break; // \" \' \\ and anything else: the character itself
                }
                continue;
            }
            out += c;
        }
        *error = QStringLiteral("unterminated text starting at %1").arg(start);
        return false;
    }

    const QString &m_s;
    qsizetype m_i = 0;
};

using NodePtr = std::shared_ptr<PredicateNode>;

// Builds the tree with one token of lookahead, m_tok. Each parse method expects m_tok on the first
// token of its construct and, on success, leaves it on the first token behind it. A failure is
// passed straight up and nothing is retried, so counters need no repair on the error paths. One
// Parser serves one parse() call, since the argument index and the counters are not reset.
class Parser
{
public:
    Parser(const QString &format, const QVariantList &args)
        : m_lexer(format)
        , m_args(args)
    {
    }

    // Reads one whole predicate and insists that neither text nor arguments are left over. An
    // empty format is an error, because parseExpr() meets End where it wants a key or value.
    NodePtr parse(QString *error)
    {
        // Must be set before the first advance(), which hands this pointer to the lexer.
        m_error = error;
        if (!advance())
            return nullptr;
        NodePtr node = parseOr();
        if (!node)
            return nullptr;
        // Reached with text such as "x = 1 y = 2": y continues no chain, so the first comparison
        // would otherwise stand for the whole format.
        if (m_tok.type != Token::Type::End)
            return fail(QStringLiteral("unexpected text at %1").arg(m_tok.pos));
        // takeArgument() catches too few arguments and this check too many, so a tree is returned
        // only when format and list agree in number.
        if (m_argIndex != m_args.size())
            return fail(QStringLiteral("%1 arguments given, %2 used").arg(m_args.size()).arg(m_argIndex));
        return node;
    }

private:
    // Keeps the first message if one is already set. The null result lets methods that return a
    // node write "return fail(...)"; the bool methods call it and return false themselves.
    NodePtr fail(const QString &message)
    {
        if (m_error->isEmpty())
            *m_error = message;
        return nullptr;
    }
    bool advance() { return m_lexer.next(&m_tok, m_error); }
    bool isWord(const char *word) const
    {
        return m_tok.type == Token::Type::Ident
            && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isOp(const char *op) const
    {
        return m_tok.type == Token::Type::Op && m_tok.text == QLatin1String(op);
    }

    // A chain "a AND b AND c ..." becomes one node with every term as a child: no nesting per term,
    // so neither building, binding, evaluating, freeing nor the SQL grows deeper with its length.
    NodePtr parseChain(PredicateNode::Kind kind, const char *word, const char *op, NodePtr (Parser::*term)())
    {
        NodePtr first = (this->*term)();
        // A lone term is handed up as it is, so an And or Or node has at least two children. The
        // terms of parseOr() are whole parseAnd() results, which makes AND bind tighter: "x = 1 OR
        // y = 2 AND z = 3" becomes an Or of the first comparison and an And of the other two.
        if (!first || !(isWord(word) || isOp(op)))
            return first;
        auto chain = std::make_shared<PredicateNode>();
        chain->kind = kind;
        chain->children.push_back(std::move(first));
        while (isWord(word) || isOp(op)) {
            if (!advance())
                return nullptr;
            NodePtr next = (this->*term)();
            if (!next)
                return nullptr;
            // A parenthesized group is not merged into the chain: "(x = 1 AND y = 2) AND z = 3"
            // gives an And with two children, the first an And itself.
            chain->children.push_back(std::move(next));
        }
        return chain;
    }

    NodePtr parseOr() { return parseChain(PredicateNode::Kind::Or, "OR", "||", &Parser::parseAnd); }
    NodePtr parseAnd() { return parseChain(PredicateNode::Kind::And, "AND", "&&", &Parser::parseNot); }

    // Every comparison and constant counts against the bound.
    bool countTerm()
    {
        // Exactly kMaxPredicateTerms terms pass and the next one fails. Counting while parsing
        // stops an oversized format before the rest of it is read.
        if (++m_terms <= kMaxPredicateTerms)
            return true;
        fail(QStringLiteral("the predicate has more than %1 terms").arg(kMaxPredicateTerms));
        return false;
    }

    // Each NOT and each opening parenthesis comes back through here, so m_depth bounds the
    // parser's recursion and with it the depth of the tree that toString() walks. A comparison
    // inside 199 parentheses sits at depth 200 and passes; one more pair fails. Neighbouring terms
    // do not add up, because the count drops again on return.
    NodePtr parseNot()
    {
        if (++m_depth > 200)
            return fail(QStringLiteral("predicate nested too deeply"));
        NodePtr result = parseNotInner();
        --m_depth;
        return result;
    }

    NodePtr parseNotInner()
    {
        if (isWord("NOT") || isOp("!")) {
            if (!advance())
                return nullptr;
            // The operand is a single parseNot() term, so "NOT x = 1 AND y = 2" negates the first
            // comparison only. Repeated NOTs nest, one node each.
            NodePtr inner = parseNot();
            if (!inner)
                return nullptr;
            auto n = std::make_shared<PredicateNode>();
            n->kind = PredicateNode::Kind::Not;
            n->children = { inner };
            return n;
        }
        // A group starts again at the lowest precedence and leaves no node of its own. A
        // parenthesis here opens a predicate, never a value, so "(x) = 1" fails at the ')' where
        // an operator is expected.
        if (m_tok.type == Token::Type::LParen) {
            if (!advance())
                return nullptr;
            NodePtr inner = parseOr();
            if (!inner)
                return nullptr;
            if (m_tok.type != Token::Type::RParen)
                return fail(QStringLiteral("')' expected at %1").arg(m_tok.pos));
            if (!advance())
                return nullptr;
            return inner;
        }
        // NOT and groups have returned by now, so only the leaves of the tree are counted.
        if (!countTerm())
            return nullptr;
        if (isWord("TRUEPREDICATE") || isWord("FALSEPREDICATE")) {
            auto n = std::make_shared<PredicateNode>();
            n->kind = isWord("TRUEPREDICATE") ? PredicateNode::Kind::True : PredicateNode::Kind::False;
            if (!advance())
                return nullptr;
            return n;
        }
        return parseComparison();
    }

    // Either side may be a key, a value or a list, and nothing here checks that the sides suit the
    // operator or each other: "5 = x" parses just as "x = 5" does.
    NodePtr parseComparison()
    {
        auto n = std::make_shared<PredicateNode>();
        n->kind = PredicateNode::Kind::Compare;
        if (!parseExpr(&n->lhs))
            return nullptr;
        bool negate = false;
        if (isWord("NOT")) { // "key NOT IN list"
            if (!advance())
                return nullptr;
            // IN is only checked here and stays the current token, because parseOperator() must
            // still read it.
            if (!isWord("IN"))
                return fail(QStringLiteral("IN expected after NOT at %1").arg(m_tok.pos));
            negate = true;
        }
        if (!parseOperator(n.get()))
            return nullptr;
        if (m_tok.type == Token::Type::Modifier) {
            // Letters only set bits, so order and repetition do not matter: "[dc]" equals "[cd]",
            // and "[]" sets nothing.
            for (QChar c : m_tok.text) {
                if (c == QLatin1Char('c'))
                    n->options |= textmatch::CaseInsensitive;
                else if (c == QLatin1Char('d'))
                    n->options |= textmatch::DiacriticInsensitive;
                else if (c != QLatin1Char('n')) // [n] (normalized) changes nothing here
                    return fail(QStringLiteral("unknown modifier [%1]").arg(m_tok.text));
            }
            if (!advance())
                return nullptr;
        }
        if (!parseExpr(&n->rhs))
            return nullptr;
        if (!negate)
            return n;
        // "x NOT IN {1, 2}" gives the same tree as "NOT x IN {1, 2}", so Op needs no negated form
        // of In.
        auto notNode = std::make_shared<PredicateNode>();
        notNode->kind = PredicateNode::Kind::Not;
        notNode->children = { n };
        return notNode;
    }

    bool parseOperator(PredicateNode *n)
    {
        using Op = PredicateNode::Op;
        struct Entry
        {
            const char *text;
            Op op;
            bool word;
        };
        // Several spellings share one Op. Order is free here, unlike in the lexer, because whole
        // tokens are compared. The word flag selects the match: words are Ident tokens in any
        // case, symbols are Op tokens. A new symbol must also join the lexer's list, or it does
        // not arrive as one token.
        static const Entry entries[] = {
            { "==", Op::Equal, false },
            { "=", Op::Equal, false },
            { "!=", Op::NotEqual, false },
            { "<>", Op::NotEqual, false },
            { "<=", Op::LessEqual, false },
            { "=<", Op::LessEqual, false },
            { ">=", Op::GreaterEqual, false },
            { "=>", Op::GreaterEqual, false },
            { "<", Op::Less, false },
            { ">", Op::Greater, false },
            { "IN", Op::In, true },
            { "CONTAINS", Op::Contains, true },
            { "BEGINSWITH", Op::BeginsWith, true },
            { "ENDSWITH", Op::EndsWith, true },
            { "LIKE", Op::Like, true },
        };
        for (const Entry &e : entries) {
            if (e.word ? isWord(e.text) : isOp(e.text)) {
                n->op = e.op;
                return advance();
            }
        }
        fail(QStringLiteral("operator expected at %1").arg(m_tok.pos));
        return false;
    }

    // Arguments are consumed strictly in the order of their placeholders, each once; parse()
    // compares the final index with the list size.
    bool takeArgument(QVariant *out)
    {
        if (m_argIndex >= m_args.size()) {
            fail(QStringLiteral("missing argument for %%%1 at %2").arg(m_tok.text).arg(m_tok.pos));
            return false;
        }
        *out = m_args.at(m_argIndex++);
        return true;
    }

    static bool isList(const QVariant &v)
    {
        return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
    }

    // Fills *e from the current token and moves past it. Callers pass a fresh PredicateExpr,
    // because fields that do not belong to the chosen kind are left as they were.
    bool parseExpr(PredicateExpr *e)
    {
        switch (m_tok.type) {
        case Token::Type::Arg: {
            const QString spec = m_tok.text.toLower();
            QVariant v;
            if (!takeArgument(&v))
                return false;
            if (spec == QLatin1String("k")) {
                // Requires an actual QString, with no conversion, so a number or nil given for %K
                // fails instead of turning into a key name.
                if (v.typeId() != QMetaType::QString) {
                    fail(QStringLiteral("%K needs a key name"));
                    return false;
                }
                e->kind = PredicateExpr::Kind::Key;
                e->key = v.toString();
            } else if (spec == QLatin1String("@")) {
                // The argument's type picks the kind: with "x IN %@" a QStringList of two texts
                // becomes a List of two values.
                if (isList(v)) {
                    e->kind = PredicateExpr::Kind::List;
                    e->list = v.toList();
                } else {
                    e->kind = PredicateExpr::Kind::Value;
                    e->value = (v.isValid() && !v.isNull()) ? v : QVariant();
                    // A nil argument stays a Value but sets listIsNil, just as the word nil does
                    // below. That keeps a nil list distinct from an empty one.
                    e->listIsNil = !e->value.isValid();
                }
            } else if (spec == QLatin1String("d") || spec == QLatin1String("i") || spec == QLatin1String("ld")
                || spec == QLatin1String("lld") || spec == QLatin1String("u") || spec == QLatin1String("lu")
                || spec == QLatin1String("llu")) {
                // Convertibility decides, not the type: the text "42" is accepted and stored as
                // the integer 42, while nil or "abc" is refused. The integer specs all end as
                // qlonglong, whatever their width.
                bool ok = false;
                const qlonglong n = v.toLongLong(&ok);
                if (!ok) {
                    fail(QStringLiteral("%%%1 needs an integer").arg(m_tok.text));
                    return false;
                }
                e->kind = PredicateExpr::Kind::Value;
                e->value = QVariant(n);
            } else if (spec == QLatin1String("f") || spec == QLatin1String("lf")
                || spec == QLatin1String("g")) {
                bool ok = false;
                // An integer argument is accepted and becomes a double, so 3 given for %f is
                // stored as 3.0.
                const double d = v.toDouble(&ok);
                if (!ok) {
                    fail(QStringLiteral("%%%1 needs a number").arg(m_tok.text));
                    return false;
                }
                e->kind = PredicateExpr::Kind::Value;
                e->value = QVariant(d);
            } else {
                fail(QStringLiteral("unknown argument %%%1").arg(m_tok.text));
                return false;
            }
            return advance();
        }
        case Token::Type::String:
            e->kind = PredicateExpr::Kind::Value;
            e->value = QVariant(m_tok.text);
            return advance();
        case Token::Type::Number: {
            e->kind = PredicateExpr::Kind::Value;
            bool ok = false;
            // Integer first, so whole numbers keep full precision: "10" becomes an integer, "2.5"
            // a double. Digits beyond the 64-bit range also fall back to double, so
            // 99999999999999999999 is held as about 1e20.
            const qlonglong n = m_tok.text.toLongLong(&ok);
            if (ok) {
                e->value = QVariant(n);
            } else {
                const double d = m_tok.text.toDouble(&ok);
                if (!ok) {
                    fail(QStringLiteral("bad number %1").arg(m_tok.text));
                    return false;
                }
                e->value = QVariant(d);
            }
            return advance();
        }
        case Token::Type::LBrace: {
            e->kind = PredicateExpr::Kind::List;
            if (!advance())
                return false;
            // "{}" gives an empty list, and a comma before '}' is accepted, so "{1, 2,}" holds two
            // items. An unclosed list cannot loop forever, since End is neither an item nor a
            // separator and fails.
            while (m_tok.type != Token::Type::RBrace) {
                if (m_tok.type == Token::Type::LBrace) { // lists do not nest (and cannot recurse)
                    fail(QStringLiteral("a list holds values only"));
                    return false;
                }
                PredicateExpr item;
                if (!parseExpr(&item))
                    return false;
                // Keys and list arguments are refused as items: "{%@}" takes a single value or
                // nil, but not a QStringList.
                if (item.kind != PredicateExpr::Kind::Value) {
                    fail(QStringLiteral("a list holds values only"));
                    return false;
                }
                e->list.append(item.value);
                if (m_tok.type == Token::Type::Comma) {
                    if (!advance())
                        return false;
                } else if (m_tok.type != Token::Type::RBrace) {
                    fail(QStringLiteral("',' or '}' expected at %1").arg(m_tok.pos));
                    return false;
                }
            }
            return advance();
        }
        case Token::Type::Ident: {
            // Upper-cased for the word tests only; a key keeps the spelling it has in the format.
            const QString word = m_tok.text.toUpper();
            e->kind = PredicateExpr::Kind::Value;
            if (word == QLatin1String("NIL") || word == QLatin1String("NULL")) {
                e->value = QVariant();
                e->listIsNil = true;
            } else if (word == QLatin1String("YES") || word == QLatin1String("TRUE")) {
                e->value = QVariant(true);
            } else if (word == QLatin1String("NO") || word == QLatin1String("FALSE")) {
                e->value = QVariant(false);
            } else {
                // An operator word in operand position, as in "AND = 1", is refused rather than
                // read as a key. "#and" is compared with its '#', matches none of these words and
                // becomes the key "and".
                static const QStringList reserved = { QStringLiteral("AND"), QStringLiteral("OR"),
                    QStringLiteral("NOT"), QStringLiteral("IN"), QStringLiteral("CONTAINS"),
                    QStringLiteral("BEGINSWITH"), QStringLiteral("ENDSWITH"), QStringLiteral("LIKE") };
                if (reserved.contains(word)) {
                    fail(QStringLiteral("unexpected %1 at %2").arg(m_tok.text).arg(m_tok.pos));
                    return false;
                }
                e->kind = PredicateExpr::Kind::Key;
                e->key = m_tok.text.startsWith(QLatin1Char('#')) ? m_tok.text.mid(1) : m_tok.text;
            }
            return advance();
        }
        default:
            fail(QStringLiteral("key or value expected at %1").arg(m_tok.pos));
            return false;
        }
    }

    Lexer m_lexer;
    // Borrowed, like the format inside the lexer. Both belong to the caller of parsePredicate(),
    // where the Parser is a local, so they outlast it; nodes hold their own copies.
    const QVariantList &m_args;
    qsizetype m_argIndex = 0;
    Token m_tok;
    QString *m_error = nullptr;
    int m_depth = 0;
    int m_terms = 0;
};

QString exprText(const PredicateExpr &e)
{
    switch (e.kind) {
    case PredicateExpr::Kind::Key:
        return e.key;
    case PredicateExpr::Kind::Value:
        if (!e.value.isValid())
            return QStringLiteral("nil");
        // The quotes tell the text "5" from the number 5 in a log. List items are joined without
        // them.
        if (e.value.typeId() == QMetaType::QString)
            return QLatin1Char('"') + e.value.toString() + QLatin1Char('"');
        return e.value.toString();
    case PredicateExpr::Kind::List: {
        QStringList items;
        for (const QVariant &v : e.list)
            items.append(v.toString());
        return QLatin1Char('{') + items.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    }
    return QString();
}

} // namespace

// Recurses into the children with parentheses around each, so the grouping shows without knowing
// the precedence: "x = 1 and y = 2" reads "(x == 1) AND (y == 2)".
QString PredicateNode::toString() const
{
    switch (kind) {
    case Kind::True:
        return QStringLiteral("TRUEPREDICATE");
    case Kind::False:
        return QStringLiteral("FALSEPREDICATE");
    case Kind::Not:
        return QStringLiteral("NOT (") + children.at(0)->toString() + QLatin1Char(')');
    case Kind::And:
    case Kind::Or: {
        QStringList parts;
        for (const auto &c : children)
            parts.append(QLatin1Char('(') + c->toString() + QLatin1Char(')'));
        return parts.join(kind == Kind::And ? QLatin1String(" AND ") : QLatin1String(" OR "));
    }
    case Kind::Compare: {
        // Indexed by int(op), so the order must match the declaration of Op; a new operator goes
        // in at the same position in both.
        static const char *const names[]
            = { "==", "!=", "<", "<=", ">", ">=", "IN", "CONTAINS", "BEGINSWITH", "ENDSWITH", "LIKE" };
        QString mod;
        if (options)
            mod = QLatin1Char('[') + QLatin1String((options & textmatch::CaseInsensitive) ? "c" : "")
                + QLatin1String((options & textmatch::DiacriticInsensitive) ? "d" : "") + QLatin1Char(']');
        return exprText(lhs) + QLatin1Char(' ') + QLatin1String(names[int(op)]) + mod + QLatin1Char(' ')
            + exprText(rhs);
    }
    }
    return QString();
}

std::shared_ptr<const PredicateNode> parsePredicate(
    const QString &format, const QVariantList &arguments, QString *error)
{
    Parser parser(format, arguments);
    QString message;
    NodePtr node = parser.parse(&message);
    // Predicate::isValid() goes by the error text alone, so a failure must carry a non-empty one.
    // On success *error is left untouched.
    if (!node) {
        *error = message.isEmpty() ? QStringLiteral("invalid predicate") : message;
        return nullptr;
    }
    // Becomes a pointer to const here: the tree is complete, and copies of a Predicate can share
    // it from now on.
    return node;
}

} // namespace store
