// PdfObjectValues: a PDF object as Qt values, for the reader's annotation info and raw object
// views. Indirect reference: {"Numgen": [num, gen], "Indirect": target} ("Indirect" left out when
// the target gives nothing); boolean: bool; integer: int; real: float; name: its bytes as UTF-8;
// string: UTF-16 when it starts with a UTF-16 byte order mark (FE FF big-endian, FF FE
// little-endian), else its bytes as UTF-8; array: QVariantList; dictionary (also a stream's):
// QVariantMap without the key "Parent"; anything else, and a name or string that is not valid
// UTF-8, gives an invalid QVariant ("nothing"). Elements and values that give nothing are left out.
//
// Cycles and sharing: `visited` collects the (resolved) dictionaries and arrays met so far; an
// element or value that resolves to one of them is left out, so a reference back to an object
// being converted (an annotation's page listing the annotation) ends there and a shared object
// appears once. Names, booleans and null are shared constants in MuPDF, so only containers are
// collected: a repeated /Type or `true` is not lost.
//
// Depth: a value more than kMaxDepth references, arrays and dictionaries below the object gives
// nothing, so an object nested or chained without end (a hostile file) costs bounded stack; the
// values readers look for lie a dozen levels down at most.
//
// A page's annotations: each one's values reach its page (/P) and through it every other
// annotation of the page, so converting them one by one costs time and memory that grow with the
// square of their number. ConvertPageAnnots gives the same tree for each but converts every
// annotation and the rest of the page once and shares those values between the trees. Only where
// the plain conversion would meet a value twice does it differ: a value an annotation shares with
// its page (or the page with another annotation) appears in both places.
// Thread contract: the caller's MuPDF context, under the owning document's lock.
#pragma once

#include <QSet>
#include <QVariant>

#include <vector>

struct fz_context;
struct pdf_obj;

class PdfObjectValues
{
public:
    static QVariant Convert(fz_context *ctx, pdf_obj *obj, QSet<quintptr> *visited);
    // The values of each of `annots` (annotation dictionaries of `page`), in their order.
    static std::vector<QVariant> ConvertPageAnnots(
        fz_context *ctx, pdf_obj *page, const std::vector<pdf_obj *> &annots);
    // The string rules above for raw string bytes (tests and the engine's other readers).
    static QVariant StringValue(const char *bytes, size_t length);

    static constexpr int kMaxDepth = 256;

private:
    static QVariant convert(fz_context *ctx, pdf_obj *obj, QSet<quintptr> *visited, int depth);
};
