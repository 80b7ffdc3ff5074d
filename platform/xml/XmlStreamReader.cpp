#include "platform/xml/XmlStreamReader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstring>
#include <memory>

namespace xml {

namespace {

// What the callbacks share with read(): the parser's user data. Character data comes from the
// parser in pieces (split at references and buffer ends); it is joined and handed on at the next
// element boundary.
struct StreamState
{
    XmlStreamReader::Handler *handler = nullptr;
    QByteArray pending;
};

StreamState *stateOf(void *ctx)
{
    return static_cast<StreamState *>(ctx);
}

void flush(StreamState *state)
{
    if (state->pending.isEmpty())
        return;
    const QString text = QString::fromUtf8(state->pending);
    state->pending.clear();
    state->handler->characters(text);
}

QString qualifiedName(const xmlChar *localname, const xmlChar *prefix)
{
    const QString local = QString::fromUtf8(reinterpret_cast<const char *>(localname));
    if (!prefix)
        return local;
    return QString::fromUtf8(reinterpret_cast<const char *>(prefix)) + QLatin1Char(':') + local;
}

void onStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *, int,
    const xmlChar **, int attributeCount, int, const xmlChar **attributes)
{
    StreamState *state = stateOf(ctx);
    flush(state);
    XmlStreamReader::Attributes list;
    list.reserve(size_t(attributeCount));
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar **a = attributes + 5 * i;
        const char *begin = reinterpret_cast<const char *>(a[3]);
        const char *end = reinterpret_cast<const char *>(a[4]);
        // Without entity substitution the parser hands an "&" of a value on as "&#38;"; every
        // "&" of the value is written that way, so undoing it is exact.
        QByteArray value(begin, qsizetype(end - begin));
        value.replace("&#38;", "&");
        list.emplace_back(qualifiedName(a[0], a[1]), QString::fromUtf8(value));
    }
    state->handler->startElement(qualifiedName(localname, prefix), list);
}

void onEndElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *)
{
    StreamState *state = stateOf(ctx);
    flush(state);
    state->handler->endElement(qualifiedName(localname, prefix));
}

void onCharacters(void *ctx, const xmlChar *text, int length)
{
    stateOf(ctx)->pending.append(reinterpret_cast<const char *>(text), length);
}

// The document type declaration is read past and kept nowhere: no DTD node, no external subset
// loaded, no entity or parameter entity recorded, so none can ever be found or substituted.
void onInternalSubset(void *, const xmlChar *, const xmlChar *, const xmlChar *) { }
void onExternalSubset(void *, const xmlChar *, const xmlChar *, const xmlChar *) { }
void onEntityDecl(void *, const xmlChar *, int, const xmlChar *, const xmlChar *, xmlChar *) { }
xmlEntity *onGetEntity(void *, const xmlChar *)
{
    return nullptr;
}
xmlParserInput *onResolveEntity(void *, const xmlChar *, const xmlChar *)
{
    return nullptr;
}
void onReference(void *, const xmlChar *) { }
void onStructuredError(void *, xmlErrorPtr) { }

struct ContextFree
{
    void operator()(xmlParserCtxt *ctxt) const { xmlFreeParserCtxt(ctxt); }
};

} // namespace

XmlStreamReader::Status XmlStreamReader::read(const QByteArray &xml, Handler &handler, const Limits &limits)
{
    if (xml.isEmpty())
        return Status::Empty;
    if (xml.size() > limits.maxBytes || xml.size() > INT_MAX)
        return Status::TooLarge;
    std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(
        xmlCreateMemoryParserCtxt(xml.constData(), int(xml.size())));
    if (!ctxt || !ctxt->sax)
        return Status::Malformed; // defensive: out of memory
    // No XML_PARSE_NOENT, DTDLOAD, DTDATTR or HUGE: libxml2's own depth and size guards stay on.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The context's handler table is its own copy: replace it whole, so no tree is built.
    xmlSAXHandler *sax = ctxt->sax;
    std::memset(sax, 0, sizeof(*sax));
    sax->initialized = XML_SAX2_MAGIC;
    sax->startElementNs = onStartElement;
    sax->endElementNs = onEndElement;
    sax->characters = onCharacters;
    sax->cdataBlock = onCharacters;
    sax->internalSubset = onInternalSubset;
    sax->externalSubset = onExternalSubset;
    sax->entityDecl = onEntityDecl;
    sax->getEntity = onGetEntity;
    sax->getParameterEntity = onGetEntity;
    sax->resolveEntity = onResolveEntity;
    sax->reference = onReference;
    sax->serror = onStructuredError;
    StreamState state;
    state.handler = &handler;
    // The user data is not the context: libxml2 then never falls back to looking an entity up in
    // the declarations it keeps on its own (it records them in a stand-in document when no handler
    // builds one), so getEntity above is the only answer, and it knows none.
    ctxt->userData = &state;

    xmlParseDocument(ctxt.get());
    const bool ok = ctxt->wellFormed;
    if (ctxt->myDoc) { // defensive: no handler above makes one
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    if (ok)
        flush(&state);
    return ok ? Status::Ok : Status::Malformed;
}

} // namespace xml
