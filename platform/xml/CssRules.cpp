/*
 * Turns CSS text into a list of rules in sheet order and tests their selectors against libxml2
 * elements. Parsing strips comments first, then cuts the text at braces and keeps each selector as
 * raw text beside its declarations. Selectors are taken apart only when matched: split at commas,
 * then into compounds, which are checked from the rightmost one at the element itself up through
 * its ancestors. Selector syntax outside types, classes, ids, descendant and child combinators
 * matches nothing. Specificity is not computed, so a caller has only the order of the rules to go
 * by.
 */
#include "platform/xml/CssRules.h"

#include <QRegularExpression>
#include <libxml/tree.h>

namespace xml {

namespace {

QString withoutComments(const QString &sheet)
{
    QString out;
    out.reserve(sheet.size());
    for (qsizetype i = 0; i < sheet.size(); ++i) {
        if (sheet.at(i) == QLatin1Char('/') && i + 1 < sheet.size() && sheet.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sheet.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                break;
            // Stops on the closing slash; the loop's own increment then steps past it.
            i = end + 1;
            continue;
        }
        out += sheet.at(i);
    }
    return out;
}

CssRules::Declarations parseDeclarations(const QString &block)
{
    CssRules::Declarations out;
    for (const QString &part : block.split(QLatin1Char(';'))) {
        // Splits at the first colon, so later colons stay in the value. A part with no colon, or
        // starting with one, is skipped.
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString property = part.left(colon).trimmed().toLower();
        const QString value = part.mid(colon + 1).trimmed();
        if (property.isEmpty() || value.isEmpty())
            continue;
        // A repeated property keeps its last value and moves to the end:
        // "color:red;margin:0;color:blue" gives margin, then color blue.
        out.removeIf([&](const auto &d) { return d.first == property; });
        out.append({ property, value });
    }
    return out;
}

// One compound selector: optional type, then classes and ids.
struct Compound
{
    QString type; // empty or "*": any
    QStringList classes;
    QStringList ids;
    bool valid = true;
};

Compound parseCompound(const QString &text)
{
    // Anchored at both ends, so one unsupported piece such as ":hover" or "[href]" invalidates the
    // whole compound. "p.note#x" gives type p, class note, id x.
    static const QRegularExpression part(
        QStringLiteral("\\A([a-zA-Z][a-zA-Z0-9-]*|\\*)?((?:[.#][a-zA-Z_-][a-zA-Z0-9_-]*)*)\\z"));
    Compound c;
    const QRegularExpressionMatch m = part.match(text);
    // Both parts of the pattern are optional, so empty text would match it and has to be refused
    // separately.
    if (!m.hasMatch() || text.isEmpty()) {
        c.valid = false;
        return c;
    }
    c.type = m.captured(1).toLower();
    static const QRegularExpression piece(QStringLiteral("([.#])([a-zA-Z_-][a-zA-Z0-9_-]*)"));
    for (auto it = piece.globalMatch(m.captured(2)); it.hasNext();) {
        const QRegularExpressionMatch p = it.next();
        (p.captured(1) == QLatin1String(".") ? c.classes : c.ids) << p.captured(2);
    }
    return c;
}

QString attribute(const xmlNode *element, const char *name)
{
    xmlChar *value = xmlGetProp(element, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return {};
    const QString out = QString::fromUtf8(reinterpret_cast<const char *>(value));
    // xmlGetProp returns an allocated copy that the caller must free.
    xmlFree(value);
    return out;
}

bool matchesCompound(const Compound &c, const xmlNode *element)
{
    // A null element is a normal input here: the child combinator passes one when the root has no
    // parent element.
    if (!element || element->type != XML_ELEMENT_NODE)
        return false;
    if (!c.type.isEmpty() && c.type != QLatin1String("*")
        && QString::fromUtf8(reinterpret_cast<const char *>(element->name)).toLower() != c.type)
        return false;
    if (!c.classes.isEmpty()) {
        const QStringList has = attribute(element, "class")
                                    .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString &cls : c.classes)
            if (!has.contains(cls))
                return false;
    }
    for (const QString &id : c.ids)
        if (attribute(element, "id") != id)
            return false;
    return true;
}

const xmlNode *parentElement(const xmlNode *node)
{
    const xmlNode *parent = node ? node->parent : nullptr;
    // The root's parent is the document node, which is not an element, so upward walks end there.
    return parent && parent->type == XML_ELEMENT_NODE ? parent : nullptr;
}

// Matches `compounds[k]` at `element` and everything left of it through the combinators.
bool matchesFrom(
    const QList<Compound> &compounds, const QList<QChar> &combinators, qsizetype k, const xmlNode *element)
{
    if (!matchesCompound(compounds.at(k), element))
        return false;
    if (k == 0)
        return true;
    const QChar combinator = combinators.at(k - 1);
    if (combinator == QLatin1Char('>'))
        return matchesFrom(compounds, combinators, k - 1, parentElement(element));
    // Tries every ancestor, not just the nearest match: for "a > b c", a near b outside a must not
    // hide a farther b directly inside one.
    for (const xmlNode *up = parentElement(element); up; up = parentElement(up))
        if (matchesFrom(compounds, combinators, k - 1, up))
            return true;
    return false;
}

bool matchesOne(const QString &selector, const xmlNode *element)
{
    // Split into compounds and combinators ("a > b c").
    QString spaced = selector;
    // Padding lets "a>b" split into the same tokens as "a > b".
    spaced.replace(QLatin1Char('>'), QStringLiteral(" > "));
    const QStringList tokens = spaced.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QList<Compound> compounds;
    QList<QChar> combinators;
    QChar pending = QLatin1Char(' ');
    for (const QString &token : tokens) {
        if (token == QLatin1String(">")) {
            if (compounds.isEmpty() || pending == QLatin1Char('>'))
                return false;
            pending = QLatin1Char('>');
            continue;
        }
        const Compound c = parseCompound(token);
        if (!c.valid)
            return false;
        // Keeps combinators one shorter than compounds: entry k - 1 joins compounds k - 1 and k,
        // as matchesFrom() expects.
        if (!compounds.isEmpty())
            combinators << pending;
        compounds << c;
        pending = QLatin1Char(' ');
    }
    if (compounds.isEmpty() || pending == QLatin1Char('>'))
        return false;
    return matchesFrom(compounds, combinators, compounds.size() - 1, element);
}

} // namespace

QList<CssRules::Rule> CssRules::parse(const QString &sheet)
{
    QList<Rule> rules;
    const QString text = withoutComments(sheet);
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), at);
        if (open < 0)
            break;
        const QString selector = text.mid(at, open - at).trimmed();
        // A block ends at its matching brace (at-rules nest blocks, which are skipped whole).
        qsizetype depth = 1;
        qsizetype close = open + 1;
        for (; close < text.size() && depth > 0; ++close) {
            if (text.at(close) == QLatin1Char('{'))
                ++depth;
            else if (text.at(close) == QLatin1Char('}'))
                --depth;
        }
        // After the closing brace, close is one past it: for "a{b:c}", open is 1 and close 6, so
        // three characters are taken.
        const QString block = text.mid(open + 1, close - open - 2);
        at = close;
        if (selector.isEmpty() || selector.startsWith(QLatin1Char('@')))
            continue;
        rules.append({ selector, parseDeclarations(block) });
    }
    return rules;
}

bool CssRules::matches(const QString &selector, const _xmlNode *element)
{
    for (const QString &part : selector.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (matchesOne(part.trimmed(), element))
            return true;
    return false;
}

} // namespace xml
