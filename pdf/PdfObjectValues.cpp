/*
 * Walks PDF objects recursively into Qt variants. Convert starts one walk with the caller's
 * visited set, and the private convert calls itself for each reference target, element and value.
 * ConvertPageAnnots walks every annotation and the page separately, then joins these parts into
 * one tree per annotation, using Convert where the parts do not fit. Visited sets and the hash
 * hold object addresses, so the objects must stay alive and unchanged while these are in use.
 */
#include "pdf/PdfObjectValues.h"

#include <QHash>
#include <QStringDecoder>

#include <cstring>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace {

bool isContainer(fz_context *ctx, pdf_obj *resolved)
{
    return pdf_is_array(ctx, resolved) || pdf_is_dict(ctx, resolved);
}

// True when the element resolves to a container already converted (it is then left out).
bool seen(fz_context *ctx, pdf_obj *element, const QSet<quintptr> &visited)
{
    // A reference has an address of its own, while the set holds those of resolved containers, so
    // the lookup needs the target.
    pdf_obj *resolved = pdf_resolve_indirect(ctx, element);
    return resolved && isContainer(ctx, resolved) && visited.contains(quintptr(resolved));
}

QVariant utf8Value(const char *bytes, size_t length)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(bytes, qsizetype(length)));
    if (decoder.hasError())
        return {};
    return text;
}

QVariant utf16Value(const unsigned char *bytes, size_t length, bool bigEndian)
{
    QString text;
    text.reserve(qsizetype(length / 2));
    // Starts behind the two-byte mark and drops an odd last byte: of 7 bytes, 2 to 5 give two
    // units and byte 6 is ignored. A mark alone gives an empty string, which is still a valid
    // value.
    for (size_t i = 2; i + 1 < length; i += 2) {
        const char16_t unit
            = bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1]) : char16_t(bytes[i + 1] << 8 | bytes[i]);
        text.append(QChar(unit));
    }
    return text;
}

// {"Numgen", "Indirect"} around a value reached through the reference `ref`; the value itself when
// `ref` is a direct object.
QVariant referenced(fz_context *ctx, pdf_obj *ref, const QVariant &value)
{
    if (!pdf_is_indirect(ctx, ref))
        return value;
    QVariantMap map;
    map.insert(QStringLiteral("Numgen"), QVariantList { pdf_to_num(ctx, ref), pdf_to_gen(ctx, ref) });
    if (value.isValid())
        map.insert(QStringLiteral("Indirect"), value);
    return map;
}

} // namespace

QVariant PdfObjectValues::StringValue(const char *bytes, size_t length)
{
    const auto *u = reinterpret_cast<const unsigned char *>(bytes);
    if (length >= 2 && u[0] == 0xFE && u[1] == 0xFF)
        return utf16Value(u, length, true);
    if (length >= 2 && u[0] == 0xFF && u[1] == 0xFE)
        return utf16Value(u, length, false);
    return utf8Value(bytes, length);
}

QVariant PdfObjectValues::Convert(fz_context *ctx, pdf_obj *obj, QSet<quintptr> *visited)
{
    if (!ctx || !obj || !visited)
        return {};
    return convert(ctx, obj, visited, 0);
}

QVariant PdfObjectValues::convert(fz_context *ctx, pdf_obj *obj, QSet<quintptr> *visited, int depth)
{
    // Each step into a reference, array or dictionary is one level deeper.
    if (depth > kMaxDepth)
        return {};
    // This test must come first: MuPDF's type tests look through references, so a later place
    // would lose the Numgen wrapper.
    if (pdf_is_indirect(ctx, obj))
        return referenced(ctx, obj, convert(ctx, pdf_resolve_indirect(ctx, obj), visited, depth + 1));
    if (pdf_is_bool(ctx, obj))
        return bool(pdf_to_bool(ctx, obj));
    if (pdf_is_int(ctx, obj))
        return pdf_to_int(ctx, obj);
    if (pdf_is_real(ctx, obj))
        return pdf_to_real(ctx, obj);
    if (pdf_is_name(ctx, obj)) {
        const char *name = pdf_to_name(ctx, obj);
        return utf8Value(name, strlen(name));
    }
    if (pdf_is_string(ctx, obj))
        return StringValue(pdf_to_str_buf(ctx, obj), pdf_to_str_len(ctx, obj));
    if (pdf_is_array(ctx, obj)) {
        // Marked before its elements are read, so that an element leading back here is already
        // recognised.
        visited->insert(quintptr(obj));
        QVariantList list;
        const int n = pdf_array_len(ctx, obj);
        // Elements left out leave no gap: [1 null 3] becomes a list of two, so positions can
        // differ from those in the PDF.
        for (int i = 0; i < n; ++i) {
            pdf_obj *element = pdf_array_get(ctx, obj, i);
            if (seen(ctx, element, *visited))
                continue;
            QVariant value = convert(ctx, element, visited, depth + 1);
            if (value.isValid())
                list.append(std::move(value));
        }
        return list;
    }
    if (pdf_is_dict(ctx, obj)) {
        visited->insert(quintptr(obj));
        QVariantMap map;
        const int n = pdf_dict_len(ctx, obj);
        for (int i = 0; i < n; ++i) {
            pdf_obj *key = pdf_dict_get_key(ctx, obj, i);
            // Parent leads upwards, from a page into the page tree and so to the other pages.
            if (!pdf_is_name(ctx, key) || pdf_name_eq(ctx, key, PDF_NAME(Parent)))
                continue;
            pdf_obj *element = pdf_dict_get_val(ctx, obj, i);
            if (seen(ctx, element, *visited))
                continue;
            QVariant value = convert(ctx, element, visited, depth + 1);
            if (value.isValid())
                map.insert(QString::fromUtf8(pdf_to_name(ctx, key)), std::move(value));
        }
        return map;
    }
    return {};
}

std::vector<QVariant> PdfObjectValues::ConvertPageAnnots(
    fz_context *ctx, pdf_obj *page, const std::vector<pdf_obj *> &annots)
{
    std::vector<QVariant> result;
    if (!ctx)
        return result;
    result.reserve(annots.size());
    pdf_obj *pageDict = pdf_resolve_indirect(ctx, page);
    pdf_obj *annotsRef = pageDict ? pdf_dict_get(ctx, pageDict, PDF_NAME(Annots)) : nullptr;
    pdf_obj *listed = pdf_resolve_indirect(ctx, annotsRef);
    // Without a page dictionary and its list there is nothing to share, so each annotation gets a
    // plain walk with a fresh visited set.
    if (!pdf_is_dict(ctx, pageDict) || !pdf_is_array(ctx, listed)) {
        for (pdf_obj *annot : annots) {
            QSet<quintptr> visited;
            result.push_back(Convert(ctx, annot, &visited));
        }
        return result;
    }

    // Every annotation once, without its page.
    QHash<quintptr, QVariant> alone;
    const auto convertAlone = [&](pdf_obj *dict) {
        // An annotation listed twice, or both listed and passed in, is converted only once.
        if (!pdf_is_dict(ctx, dict) || alone.contains(quintptr(dict)))
            return;
        // Marking the page as visited keeps P out of the values; it is put back for each tree at
        // the end.
        QSet<quintptr> visited { quintptr(pageDict) };
        alone.insert(quintptr(dict), convert(ctx, dict, &visited, 0));
    };
    const int count = pdf_array_len(ctx, listed);
    for (int i = 0; i < count; ++i)
        convertAlone(pdf_resolve_indirect(ctx, pdf_array_get(ctx, listed, i)));
    // Annotations passed in but missing from the page's list still need values of their own.
    for (pdf_obj *annot : annots)
        convertAlone(annot);

    // The page's list entries as the page's tree shows them, each made once.
    struct Entry
    {
        pdf_obj *dict;
        QVariant value;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        pdf_obj *element = pdf_array_get(ctx, listed, i);
        pdf_obj *dict = pdf_resolve_indirect(ctx, element);
        QVariant value;
        if (alone.contains(quintptr(dict))) {
            // The hash holds bare dictionaries, so the list entry's own reference is wrapped
            // around the value here.
            value = referenced(ctx, element, alone.value(quintptr(dict)));
        } else {
            QSet<quintptr> visited { quintptr(pageDict) };
            value = convert(ctx, element, &visited, 3);
        }
        entries.push_back({ dict, std::move(value) });
    }

    // The rest of the page once: its annotations are left out here and listed per tree below.
    QSet<quintptr> pageVisited;
    for (const Entry &entry : entries)
        pageVisited.insert(quintptr(entry.dict));
    // Depth 2 is where a plain walk reaches the page: the annotation is 0, the reference in its P
    // is 1, the page is 2. Whatever list comes out under Annots is replaced below.
    const QVariantMap pageBase = convert(ctx, pageDict, &pageVisited, 2).toMap();

    for (pdf_obj *annot : annots) {
        const QVariant own = alone.value(quintptr(annot));
        pdf_obj *pageRef = pdf_is_dict(ctx, annot) ? pdf_dict_get(ctx, annot, PDF_NAME(P)) : nullptr;
        // A plain walk reaches this page only through P. An annotation without P, or whose P leads
        // to another page, must not be given this page's values.
        if (own.typeId() != QMetaType::QVariantMap || pdf_resolve_indirect(ctx, pageRef) != pageDict) {
            QSet<quintptr> visited;
            result.push_back(Convert(ctx, annot, &visited));
            continue;
        }
        // The page's list as this annotation's tree meets it: without the annotation itself.
        QVariantList others;
        others.reserve(qsizetype(entries.size()));
        for (const Entry &entry : entries) {
            // Compared by address, so annots must hold resolved dictionaries, not references. With
            // entries A, B and C, the tree of B lists A and C.
            if (entry.dict != annot && entry.value.isValid())
                others.append(entry.value);
        }
        // Qt's containers share data on copy, so the insert duplicates only the page's top level
        // for each tree, not the values beneath it.
        QVariantMap pageValues = pageBase;
        pageValues.insert(QStringLiteral("Annots"), referenced(ctx, annotsRef, others));
        QVariantMap values = own.toMap();
        values.insert(QStringLiteral("P"), referenced(ctx, pageRef, pageValues));
        result.push_back(values);
    }
    return result;
}
