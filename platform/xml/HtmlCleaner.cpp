#include "platform/xml/HtmlCleaner.h"

#include "platform/xml/HtmlDocument.h"

#include <QByteArray>
#include <QSet>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

namespace ui {

namespace {

const QSet<QByteArray> &allowedElements()
{
    static const QSet<QByteArray> set { "a", "abbr", "b", "bdi", "bdo", "big", "blockquote", "br", "caption",
        "center", "cite", "code", "col", "colgroup", "dd", "del", "dfn", "div", "dl", "dt", "em",
        "figcaption", "figure", "font", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i", "img", "ins", "kbd",
        "li", "mark", "ol", "p", "pre", "q", "rp", "rt", "ruby", "s", "samp", "section", "small", "span",
        "strike", "strong", "sub", "sup", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "tt", "u",
        "ul", "var", "article", "aside", "header", "footer", "nav", "main", "hgroup", "address", "time",
        "wbr",
        // A stored rich comment names its pictures by the hash of their media (an inert element
        // until the note is shown, when the media folder's files take its place).
        "en-media" };
    return set;
}

// Removed with everything inside: their content is code, a frame, or a way to send data.
const QSet<QByteArray> &droppedElements()
{
    static const QSet<QByteArray> set { "script", "style", "iframe", "object", "embed", "applet", "frame",
        "frameset", "form", "input", "button", "select", "textarea", "option", "link", "meta", "base",
        "template", "noscript", "svg", "math", "audio", "video", "source", "track", "canvas", "portal",
        "head", "title", "param" };
    return set;
}

const QSet<QByteArray> &allowedAttributes()
{
    static const QSet<QByteArray> set { "href", "src", "alt", "title", "width", "height", "class", "id",
        "dir", "lang", "colspan", "rowspan", "align", "valign", "style", "name", "color", "face", "size",
        "start", "type", "span", "datetime", "cite", "hash" };
    return set;
}

bool isUrlAttribute(const QByteArray &name)
{
    return name == "href" || name == "src" || name == "cite";
}

bool isAllowedStyle(const QString &value)
{
    QString compact = value.toLower();
    compact.remove(QLatin1Char(' '));
    compact.remove(QLatin1Char('\\')); // CSS escapes could spell the words below
    return !compact.contains(QLatin1String("url(")) && !compact.contains(QLatin1String("@import"))
        && !compact.contains(QLatin1String("expression(")) && !compact.contains(QLatin1String("image-set("));
}

QString text(const xmlChar *s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

void cleanChildren(xmlNodePtr parent, HtmlCleaner::RemotePictures remote);

// Cleans one element in place; answers false when it must be removed.
void cleanAttributes(xmlNodePtr node, HtmlCleaner::RemotePictures remote)
{
    const QByteArray element(reinterpret_cast<const char *>(node->name));
    xmlAttrPtr attr = node->properties;
    while (attr) {
        xmlAttrPtr next = attr->next;
        const QByteArray name = QByteArray(reinterpret_cast<const char *>(attr->name)).toLower();
        bool keep = allowedAttributes().contains(name) && !attr->ns;
        if (keep) {
            xmlChar *raw = xmlNodeListGetString(node->doc, attr->children, 1);
            const QString value = text(raw);
            xmlFree(raw);
            if (isUrlAttribute(name))
                keep = HtmlCleaner::isAllowedUrl(value, element == "img" && name == "src", remote);
            else if (name == "style")
                keep = isAllowedStyle(value);
        }
        if (!keep)
            xmlRemoveProp(attr);
        attr = next;
    }
}

void cleanChildren(xmlNodePtr parent, HtmlCleaner::RemotePictures remote)
{
    xmlNodePtr node = parent->children;
    while (node) {
        xmlNodePtr next = node->next;
        if (node->type == XML_TEXT_NODE) {
            node = next;
            continue;
        }
        if (node->type != XML_ELEMENT_NODE) {
            // Comments, processing instructions, CDATA and entity references: nothing of them shows.
            xmlUnlinkNode(node);
            xmlFreeNode(node);
            node = next;
            continue;
        }
        const QByteArray name = QByteArray(reinterpret_cast<const char *>(node->name)).toLower();
        if (droppedElements().contains(name) || node->ns) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        } else if (allowedElements().contains(name)) {
            cleanAttributes(node, remote);
            cleanChildren(node, remote);
        } else {
            // An unknown element gives way to its content, cleaned, in its place.
            cleanChildren(node, remote);
            xmlNodePtr child = node->children;
            while (child) {
                xmlNodePtr nextChild = child->next;
                xmlUnlinkNode(child);
                xmlAddPrevSibling(node, child);
                child = nextChild;
            }
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        }
        node = next;
    }
}

xmlNodePtr findBody(xmlNodePtr node)
{
    for (xmlNodePtr n = node; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, BAD_CAST "body") == 0)
            return n;
        if (xmlNodePtr found = findBody(n->children))
            return found;
    }
    return nullptr;
}

} // namespace

bool HtmlCleaner::isAllowedUrl(const QString &value, bool picture, RemotePictures remote)
{
    // Browsers skip leading spaces and control characters and drop tabs and newlines anywhere
    // in a scheme ("java\tscript:"), so the scheme is read the same way.
    QString compact;
    for (const QChar c : value) {
        if (c.unicode() > 0x20)
            compact.append(c);
        else if (!compact.isEmpty() && c != QLatin1Char('\t') && c != QLatin1Char('\n')
            && c != QLatin1Char('\r'))
            compact.append(c);
    }
    if (compact.startsWith(QLatin1String("//")) || compact.startsWith(QLatin1String("\\\\"))
        || compact.startsWith(QLatin1String("/\\")) || compact.startsWith(QLatin1String("\\/")))
        return false; // protocol-relative: another host
    const qsizetype colon = compact.indexOf(QLatin1Char(':'));
    const qsizetype firstEnd = [&] {
        qsizetype end = compact.size();
        for (QChar stop : { QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#') }) {
            const qsizetype i = compact.indexOf(stop);
            if (i >= 0 && i < end)
                end = i;
        }
        return end;
    }();
    if (colon < 0 || colon > firstEnd)
        return true; // relative: resolved inside the page's own folder
    const QString scheme = compact.left(colon).toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !picture || remote == RemotePictures::Allowed;
    if (scheme == QLatin1String("mailto"))
        return !picture;
    return false;
}

QString HtmlCleaner::clean(const QString &html, RemotePictures remote)
{
    const xml::HtmlDocument parsed = xml::parseHtml(html);
    if (!parsed)
        return {};
    htmlDocPtr doc = parsed.get();
    xmlNodePtr body = findBody(xmlDocGetRootElement(doc));
    // Without a body the whole document is the content (fragments parse that way).
    xmlNodePtr root = body ? body : reinterpret_cast<xmlNodePtr>(doc);
    cleanChildren(root, remote);

    QString out;
    xmlBufferPtr buffer = xmlBufferCreate();
    for (xmlNodePtr n = root->children; n; n = n->next) {
        xmlBufferEmpty(buffer);
        htmlNodeDump(buffer, doc, n);
        out += QString::fromUtf8(
            reinterpret_cast<const char *>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    }
    xmlBufferFree(buffer);
    return out;
}

} // namespace ui
