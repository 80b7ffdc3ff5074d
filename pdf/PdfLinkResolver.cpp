/*
 * Fills a PdfLinkRecord from a link dictionary or a file specification. FromDict takes a direct
 * destination first and otherwise picks one action, which fillFromAction sorts by its S name.
 * FromFileSpec goes straight to fillLaunch, which Launch actions use too. The record's setters
 * keep the library objects, so the record does not depend on the caller holding on to the
 * dictionaries read here.
 */
#include "pdf/PdfLinkResolver.h"

#include "pdf/MuCalls.h"
#include "pdf/PdfLinkRecord.h"
#include "pdf/PdfTextString.h"

namespace {

// A name or string is looked up among the named destinations; a dictionary becomes its "D".
pdf_obj *resolveDest(fz_context *ctx, pdf_document *doc, pdf_obj *dest)
{
    // The dictionary test comes second because a looked-up name may itself lead to a dictionary
    // that wraps the destination in D.
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
        dest = mu::lookupNamedDest(ctx, doc, dest);
    if (pdf_is_dict(ctx, dest))
        dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    return dest;
}

// File names have every "/" replaced by "\".
void setFileValue(fz_context *ctx, PdfLinkRecord &rec, pdf_obj *str)
{
    // Without a string, hasValue stays false and the link answers a null value rather than an
    // empty one.
    if (!pdf_is_string(ctx, str))
        return;
    rec.value = PdfTextString::Read(ctx, str);
    for (char16_t &c : rec.value)
        if (c == '/')
            c = '\\';
    rec.hasValue = true;
}

void fillLaunch(fz_context *ctx, PdfLinkRecord &rec, pdf_obj *fileSpec)
{
    rec.kind = PdfLinkRecord::Launch;
    rec.setDest(fileSpec);
    pdf_obj *ef = pdf_dict_get(ctx, fileSpec, PDF_NAME(EF));
    // Only a specification typed Filespec gives a file name; UF, the Unicode name, is preferred to
    // F.
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, fileSpec, PDF_NAME(Type)), PDF_NAME(Filespec))) {
        pdf_obj *uf = pdf_dict_get(ctx, fileSpec, PDF_NAME(UF));
        setFileValue(ctx, rec, pdf_is_string(ctx, uf) ? uf : pdf_dict_get(ctx, fileSpec, PDF_NAME(F)));
    }
    if (ef) {
        rec.destType = "LaunchEmbedded";
        // For an embedded file the answered object is the file's stream, while dest still holds
        // the whole specification.
        pdf_obj *stream = pdf_dict_get(ctx, ef, PDF_NAME(UF));
        rec.setDestObject(stream ? stream : pdf_dict_get(ctx, ef, PDF_NAME(F)));
    } else {
        rec.destType = "LaunchFile";
        rec.setDestObject(fileSpec);
    }
}

bool fillFromAction(fz_context *ctx, pdf_document *doc, PdfLinkRecord &rec, pdf_obj *action)
{
    pdf_obj *s = pdf_dict_get(ctx, action, PDF_NAME(S));
    if (pdf_name_eq(ctx, s, PDF_NAME(GoTo))) {
        rec.kind = PdfLinkRecord::GoTo;
        rec.destType = "ScrollTo";
        rec.setDest(resolveDest(ctx, doc, pdf_dict_get(ctx, action, PDF_NAME(D))));
        // A destination that resolved to null still gives a GoTo record, only with both objects
        // null.
        rec.setDestObject(rec.dest);
        return true;
    }
    if (pdf_name_eq(ctx, s, PDF_NAME(URI))) {
        pdf_obj *uri = pdf_dict_get(ctx, action, PDF_NAME(URI));
        const char *bytes = pdf_to_str_buf(ctx, uri);
        // The test runs on the raw bytes before the record is touched. A UTF-16 string starts with
        // its byte order mark, so it cannot match a scheme and gives no link.
        if (!pdf_is_string(ctx, uri) || !PdfLinkResolver::IsWebAddress(bytes))
            return false;
        rec.kind = PdfLinkRecord::Uri;
        rec.destType = "LaunchURL";
        rec.setDest(uri);
        rec.setDestObject(uri);
        rec.value = PdfTextString::Read(ctx, uri);
        rec.hasValue = true;
        return true;
    }
    if (pdf_name_eq(ctx, s, PDF_NAME(Launch))) {
        pdf_obj *f = pdf_dict_get(ctx, action, PDF_NAME(F));
        if (!f)
            return false;
        fillLaunch(ctx, rec, f);
        return true;
    }
    if (pdf_name_eq(ctx, s, PDF_NAME(Named))) {
        pdf_obj *n = pdf_dict_get(ctx, action, PDF_NAME(N));
        rec.kind = PdfLinkRecord::Named;
        rec.setDest(n);
        rec.setDestObject(n);
        // An N that is not a name still makes a link, but its type stays empty and GetDestType
        // answers null.
        if (pdf_is_name(ctx, n))
            rec.destType = pdf_to_name(ctx, n);
        return true;
    }
    if (pdf_name_eq(ctx, s, PDF_NAME(GoToR))) {
        rec.kind = PdfLinkRecord::GoToR;
        // The whole action is kept as dest, so that both the file and the place inside it can
        // still be reached from there.
        rec.setDest(action);
        pdf_obj *f = pdf_dict_get(ctx, action, PDF_NAME(F));
        // F is either a plain string or a file specification whose own F holds the name.
        if (pdf_is_dict(ctx, f))
            f = pdf_dict_get(ctx, f, PDF_NAME(F));
        setFileValue(ctx, rec, f);
        pdf_obj *d = pdf_dict_get(ctx, action, PDF_NAME(D));
        if (d) {
            rec.destType = "ScrollToEx";
            rec.setDestObject(d);
        } else {
            rec.setDestObject(action);
        }
        return true;
    }
    return false;
}

} // namespace

bool PdfLinkResolver::IsWebAddress(const char *uri)
{
    return uri && (strncasecmp(uri, "http://", 7) == 0 || strncasecmp(uri, "https://", 8) == 0);
}

std::shared_ptr<PdfLinkRecord> PdfLinkResolver::FromDict(fz_context *ctx, pdf_document *doc, pdf_obj *dict)
{
    auto rec = std::make_shared<PdfLinkRecord>();
    pdf_obj *dest = pdf_dict_get(ctx, dict, PDF_NAME(Dest));
    bool ok = false;
    // Dest wins even when it resolves to nothing; an action beside it is then not read.
    if (dest) {
        rec->kind = PdfLinkRecord::GoTo;
        rec->destType = "ScrollTo";
        rec->setDest(resolveDest(ctx, doc, dest));
        rec->setDestObject(rec->dest);
        ok = true;
    } else {
        pdf_obj *action = pdf_dict_get(ctx, dict, PDF_NAME(A));
        if (!action) {
            // U is the action for releasing the mouse button and D for pressing it. A missing AA
            // needs no test, as pdf_dict_get answers null for a null dictionary.
            pdf_obj *aa = pdf_dict_get(ctx, dict, PDF_NAME(AA));
            action = pdf_dict_get(ctx, aa, PDF_NAME(U));
            if (!action)
                action = pdf_dict_get(ctx, aa, PDF_NAME(D));
        }
        if (pdf_is_dict(ctx, action))
            ok = fillFromAction(ctx, doc, *rec, action);
    }
    if (!ok)
        return nullptr;
    pdf_obj *r = pdf_dict_get(ctx, dict, PDF_NAME(Rect));
    // Without a Rect, as in outline items, the rectangle keeps its zeros.
    if (pdf_is_array(ctx, r)) {
        const fz_rect box = mu::readRect(ctx, r);
        rec->rect[0] = box.x0;
        rec->rect[1] = box.y0;
        rec->rect[2] = box.x1;
        rec->rect[3] = box.y1;
    }
    return rec;
}

std::shared_ptr<PdfLinkRecord> PdfLinkResolver::FromFileSpec(
    fz_context *ctx, pdf_document *, pdf_obj *fileSpec)
{
    auto rec = std::make_shared<PdfLinkRecord>();
    fillLaunch(ctx, *rec, fileSpec);
    return rec;
}
