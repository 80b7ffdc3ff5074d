#pragma once
// The content of the body of a rich comment's HTML, re-serialised as XML so that it nests inside a
// note rendering as well-formed markup.
//
// The comment HTML comes from notes that sync between devices, so it is untrusted: it is parsed
// by libxml2's HTML parser with network access off and no external entities, and nothing it
// names (images, style sheets, frames) is ever loaded here.
// Thread contract: plain function, any thread.
#include <QString>

class NoteHtmlBody
{
public:
    // The XML text of the children of the body of `html` parsed as HTML; a null string when the
    // parser gives up, the empty string when the body is empty.
    static QString innerXml(const QString &html);
};
