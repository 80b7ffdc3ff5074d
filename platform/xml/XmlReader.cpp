#include "platform/xml/XmlReader.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <climits>

namespace xml {

namespace {

// What the hooks below share with read(), kept in the parser context's private pointer.
struct ParseState
{
    int maxDepth = 0;
    int depth = 0;
    XmlReader::Status refusal = XmlReader::Status::Ok;
};

ParseState *stateOf(void *ctx)
{
    return static_cast<ParseState *>(static_cast<xmlParserCtxt *>(ctx)->_private);
}

void refuse(void *ctx, XmlReader::Status why)
{
    ParseState *state = stateOf(ctx);
    if (state->refusal == XmlReader::Status::Ok)
        state->refusal = why;
    xmlStopParser(static_cast<xmlParserCtxt *>(ctx));
}

// Any document type declaration ends the parse before its subset is read.
void onInternalSubset(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    refuse(ctx, XmlReader::Status::DoctypeRefused);
}

void onExternalSubset(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    refuse(ctx, XmlReader::Status::DoctypeRefused);
}

void onEntityDecl(void *ctx, const xmlChar *, int, const xmlChar *, const xmlChar *, xmlChar *)
{
    refuse(ctx, XmlReader::Status::DoctypeRefused);
}

void onStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri,
    int namespaceCount, const xmlChar **namespaces, int attributeCount, int defaultedCount,
    const xmlChar **attributes)
{
    ParseState *state = stateOf(ctx);
    if (++state->depth > state->maxDepth) {
        refuse(ctx, XmlReader::Status::TooDeep);
        return;
    }
    xmlSAX2StartElementNs(
        ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount, attributes);
}

void onEndElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri)
{
    --stateOf(ctx)->depth;
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
}

struct ContextFree
{
    void operator()(xmlParserCtxt *ctxt) const { xmlFreeParserCtxt(ctxt); }
};

} // namespace

XmlReader::Result XmlReader::read(const QByteArray &xml, const Limits &limits)
{
    Result result;
    if (xml.isEmpty()) {
        result.status = Status::Empty;
        return result;
    }
    if (xml.size() > limits.maxBytes || xml.size() > INT_MAX) {
        result.status = Status::TooLarge;
        return result;
    }
    std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(
        xmlCreateMemoryParserCtxt(xml.constData(), int(xml.size())));
    if (!ctxt || !ctxt->sax) {
        result.status = Status::Malformed; // defensive: out of memory
        return result;
    }
    // No XML_PARSE_NOENT, DTDLOAD, DTDATTR or HUGE: entities stay unexpanded, no DTD is read and
    // libxml2's own depth and size guards stay on. The handler table is the context's own copy.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    ParseState state;
    state.maxDepth = limits.maxDepth;
    ctxt->_private = &state;
    ctxt->sax->internalSubset = onInternalSubset;
    ctxt->sax->externalSubset = onExternalSubset;
    ctxt->sax->entityDecl = onEntityDecl;
    ctxt->sax->startElementNs = onStartElement;
    ctxt->sax->endElementNs = onEndElement;

    xmlParseDocument(ctxt.get());
    xmlDoc *doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    std::shared_ptr<xmlDoc> owned(doc, [](xmlDoc *d) {
        if (d)
            xmlFreeDoc(d);
    });
    if (state.refusal != Status::Ok) {
        result.status = state.refusal;
        return result;
    }
    if (!doc || !ctxt->wellFormed) {
        const xmlError *error = xmlCtxtGetLastError(ctxt.get());
        // The parser's own nesting guard (deeper than it reads without the huge option).
        result.status = error && error->code == XML_ERR_INTERNAL_ERROR && error->message
                && QByteArray(error->message).contains("depth")
            ? Status::TooDeep
            : Status::Malformed;
        return result;
    }
    xmlNode *root = xmlDocGetRootElement(doc);
    if (!root) {
        result.status = Status::Malformed;
        return result;
    }
    result.root = XmlElement(owned, root);
    return result;
}

} // namespace xml
