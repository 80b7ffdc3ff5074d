#pragma once
// Outside HTML parsed by libxml2's HTML parser the one way this folder reads it: as UTF-8, broken
// markup recovered as far as it goes, no network access and no error output.
// Thread contract: pure; any thread.
#include <QString>

#include <memory>

struct _xmlDoc;

namespace xml {

struct HtmlDocumentFree
{
    void operator()(_xmlDoc *doc) const;
};
using HtmlDocument = std::unique_ptr<_xmlDoc, HtmlDocumentFree>;

// Null for an empty text or one the parser gives up on.
HtmlDocument parseHtml(const QString &html);

} // namespace xml
