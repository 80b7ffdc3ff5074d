#pragma once
// A small CSS reader for style sheets in rich notes: rules in source order, each a selector text
// with its declarations (property -> value, in order, a later one replacing an earlier one), and
// a matcher of selectors over libxml2's parsed HTML tree. Selectors understood: type, class, id
// and their compounds ("p.note#a"), the universal "*", descendant and child combinators, and
// groups ("h1, h2"). A selector with anything else (attributes, pseudo classes, sibling
// combinators) matches nothing. Comments and at-rules are skipped.
// Thread contract: pure; any thread.
#include <QList>
#include <QString>

#include <utility>

struct _xmlNode;

namespace xml {

class CssRules
{
public:
    using Declarations = QList<std::pair<QString, QString>>;
    struct Rule
    {
        QString selector;
        Declarations declarations;
    };
    static QList<Rule> parse(const QString &sheet);
    // Whether the element matches the selector (a group matches when any of its parts does).
    static bool matches(const QString &selector, const _xmlNode *element);
};

} // namespace xml
