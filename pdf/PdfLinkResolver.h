// PdfLinkResolver: turns a link annotation or an outline item into a PdfLinkRecord: its kind and
// destination from "Dest", else from the action "A" (or, without "A", the "U" then "D" entry of
// "AA"), and the value, type name and object a PdfLink answers.
// Only web addresses (http, https) survive as URI links: any other scheme (javascript:, file:,
// custom schemes) gives no link, so nothing but a web address reaches an opener.
// Thread contract: the caller holds the document lock.
#pragma once

#include <memory>

struct fz_context;
struct pdf_document;
struct pdf_obj;
struct PdfLinkRecord;

class PdfLinkResolver
{
public:
    // A record for the dictionary (annotation or outline item), or null when it yields no link.
    static std::shared_ptr<PdfLinkRecord> FromDict(fz_context *ctx, pdf_document *doc, pdf_obj *dict);
    // A launch record over an embedded file's specification.
    static std::shared_ptr<PdfLinkRecord> FromFileSpec(fz_context *ctx, pdf_document *doc, pdf_obj *fileSpec);
    // Whether a URI may be handed on (http:// or https://, letters folded).
    static bool IsWebAddress(const char *uri);
};
