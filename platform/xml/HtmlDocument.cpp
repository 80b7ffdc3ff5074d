/*
 * Turns a QString into an owned libxml2 tree that the unique_ptr releases through its deleter.
 */
#include "platform/xml/HtmlDocument.h"

#include <QByteArray>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>

namespace xml {

void HtmlDocumentFree::operator()(_xmlDoc *doc) const
{
    xmlFreeDoc(doc);
}

HtmlDocument parseHtml(const QString &html)
{
    const QByteArray bytes = html.toUtf8();
    if (bytes.isEmpty())
        return nullptr;
    // The parser takes its length as an int, so longer input is cut at INT_MAX bytes.
    return HtmlDocument(htmlReadMemory(bytes.constData(), int(qMin<qsizetype>(bytes.size(), INT_MAX)),
        nullptr, "UTF-8", HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
}

} // namespace xml
