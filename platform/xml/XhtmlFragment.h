#pragma once
// The body of an HTML text written again as well-formed XML under a narrower grammar (a note
// format's allowed elements and attributes), for peers that validate what they receive.
//
// The HTML is first cleaned by ui::HtmlCleaner (no script, style, frames, objects, event
// attributes or outside URLs survive), then parsed by libxml2's HTML parser and walked: an element
// the rules allow is written with the attributes they allow; an element they drop goes with its
// content; any other element gives way to its content. Text is escaped by the XML writer, so the
// answer is always well-formed. Thread contract: pure; any thread.
#include <QSet>
#include <QString>

namespace xml {

class XhtmlFragment
{
public:
    struct Rules
    {
        QSet<QString> elements; // lower-case names kept
        QSet<QString> droppedWithContent; // lower-case names dropped together with their content
        QSet<QString> attributes; // lower-case attribute names kept (on any kept element)
        QSet<QString> emptyElements; // written as <name/> when they have no content
    };

    // The body's content as XML text; empty for an empty or unreadable text.
    static QString fromHtml(const QString &html, const Rules &rules);
};

} // namespace xml
