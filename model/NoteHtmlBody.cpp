/*
 * Parses the HTML into a libxml2 tree, finds the body and dumps its children one after another
 * into a buffer that becomes the result. The tree and the buffer are owned by smart pointers, so
 * the early returns release them too.
 */
#include "model/NoteHtmlBody.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

namespace {

struct DocFree
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
struct BufferFree
{
    void operator()(xmlBuffer *buffer) const { xmlBufferFree(buffer); }
};

xmlNode *childNamed(xmlNode *parent, const char *name)
{
    for (xmlNode *n = parent ? parent->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, BAD_CAST name) == 0)
            return n;
    }
    return nullptr;
}

} // namespace

QString NoteHtmlBody::innerXml(const QString &html)
{
    const QByteArray utf8 = html.toUtf8();
    // The parser takes its length as an int, so longer input is refused before the cast below.
    if (utf8.isEmpty() || utf8.size() > INT_MAX)
        return {};
    const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocFree> doc(
        htmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8", options));
    if (!doc)
        return {};
    xmlNode *root = xmlDocGetRootElement(doc.get());
    // The body may be the root itself; otherwise only the root's direct children are searched.
    xmlNode *body = root && xmlStrcasecmp(root->name, BAD_CAST "body") == 0 ? root : childNamed(root, "body");
    if (!body)
        return {};
    std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
    if (!buffer)
        return {};
    for (xmlNode *n = body->children; n; n = n->next) {
        // Level and format 0 add no indentation, which would otherwise show up as text.
        if (xmlNodeDump(buffer.get(), doc.get(), n, 0, 0) < 0)
            return {};
    }
    return QString::fromUtf8(
        reinterpret_cast<const char *>(xmlBufferContent(buffer.get())), xmlBufferLength(buffer.get()));
}
