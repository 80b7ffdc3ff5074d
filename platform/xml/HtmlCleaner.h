#pragma once
// The one cleaner of outside HTML (notes, EPUB chapters, covers, imports) before it is shown or
// stored: an allow-list over libxml2's HTML parser.
//
// Kept: text, the elements and attributes of the allow-lists below (among them our own "en-media"
// picture references with their "hash"), links to http(s), mailto, fragments and relative paths,
// relative pictures (and http(s) pictures when the caller allows them, for web-captured books). Dropped with
// their content: script, style, iframe, object, embed, applet, frames, forms and their controls, link, meta,
// base, template, noscript, svg and math. Dropped alone: any other attribute (every event attribute among
// them), style values that reach out (url(, @import, expression), URLs of any other scheme (javascript:,
// data:, file:, vbscript:), protocol-relative URLs. Unknown elements give way to their content. Thread
// contract: pure; any thread (libxml2's parser keeps no shared state we change).
#include <QString>

namespace ui {

class HtmlCleaner
{
public:
    enum class RemotePictures { Refused, Allowed };

    // The cleaned content of the document's body, as HTML.
    static QString clean(const QString &html, RemotePictures remote = RemotePictures::Refused);

    // Whether a URL attribute value may stay (`picture`: an img source).
    static bool isAllowedUrl(const QString &value, bool picture, RemotePictures remote);
};

} // namespace ui
