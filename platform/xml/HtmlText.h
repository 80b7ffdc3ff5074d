#pragma once
// Plain text of an HTML fragment by simple tag rules (unlike Qt's rich-text layout): br, p and li
// start a new line; the inline tags a, b, i, q, span, em, strong, cite, abbr, acronym and label
// vanish; html, head and body (which the parser may imply) vanish; any other tag is one space;
// comments are dropped; each run of white space is one space, and no space stands next to a line
// break; nothing is added at the very start or end. Entities are decoded by the parser. Tag names
// are compared without a namespace prefix ("xhtml:p" is p).
// Thread contract: pure; any thread.
#include <QString>

namespace xml {

class HtmlText
{
public:
    static QString plainText(const QString &html);
};

} // namespace xml
