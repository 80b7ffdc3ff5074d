#pragma once
// A rich note's HTML document as one self-contained block for an export page: the declarations
// of the head's style sheet are copied into the style attribute of every body element they
// select (replacing any style it had), class attributes are dropped, and the body's child
// elements are written again as XML inside one "div". Text directly in the body, comments and
// processing instructions are left out; text is escaped by the writer. Rules apply in source
// order, so a later rule wins a property two rules set.
// Thread contract: pure; any thread.
#include <QString>

namespace xml {

class StyleInliner
{
public:
    // A line break, then "<div>...</div>" holding the rewritten body elements.
    static QString stringByReplaceStyles(const QString &html);
};

} // namespace xml
