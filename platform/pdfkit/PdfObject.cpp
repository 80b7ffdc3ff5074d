/*
 * Reads one MuPDF object through a counted reference, held together with a share in its document
 * so that the document outlives the reference. The readers first deal with an empty object, then
 * take the document's lock and the calling thread's context, and only then ask MuPDF. Type
 * mismatches, missing keys and indexes out of range give an empty value or a null object, so
 * callers can chain lookups and test only the last result. Children come back as new PdfObjects on
 * the same document, each with a reference of its own.
 */
#include "platform/pdfkit/PdfObject.h"

#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"

namespace pdfkit {
// Stays a run of plain statements, because `guard` and `ctx` must live on in the calling method; a
// block around them would release the lock at once. `return {}` becomes false, 0 or an empty value
// according to the method's return type. The last statement has no semicolon: the line using the
// macro supplies it.
#define VL_OBJ_LOCK()                                                                                        \
    if (!m_object)                                                                                           \
        return {};                                                                                           \
    std::lock_guard<std::recursive_mutex> guard(m_document->mutex);                                          \
    fz_context *ctx = MuContext::Get();                                                                      \
    if (!ctx)                                                                                                \
        return { }

PdfObject::PdfObject(PdfDocumentDataPtr document, pdf_obj *object)
    : m_document(std::move(document))
{
    if (m_document && object)
        m_object = pdf_keep_obj(MuContext::Get(), object);
}

PdfObject::PdfObject(const PdfObject &other)
    : PdfObject(other.m_document, other.m_object)
{
}

// Copy and swap: the copy takes its references first, and its destructor then releases the object
// and document held here before.
PdfObject &PdfObject::operator=(const PdfObject &other)
{
    if (this != &other) {
        PdfObject copy(other);
        std::swap(m_document, copy.m_document);
        std::swap(m_object, copy.m_object);
    }
    return *this;
}

PdfObject::~PdfObject()
{
    // Runs before the members are destroyed, so m_document still keeps the document alive while
    // its object is dropped.
    if (m_object)
        pdf_drop_obj(MuContext::Get(), m_object);
}

bool PdfObject::isNull() const
{
    // Needed ahead of the macro, whose early return would answer false for an empty PdfObject.
    if (!m_object)
        return true; // a missing entry reads as null
    VL_OBJ_LOCK();
    return pdf_is_null(ctx, m_object);
}

bool PdfObject::isBool() const
{
    VL_OBJ_LOCK();
    return pdf_is_bool(ctx, m_object);
}
bool PdfObject::isNumber() const
{
    VL_OBJ_LOCK();
    return pdf_is_number(ctx, m_object);
}
bool PdfObject::isName() const
{
    VL_OBJ_LOCK();
    return pdf_is_name(ctx, m_object);
}
bool PdfObject::isString() const
{
    VL_OBJ_LOCK();
    return pdf_is_string(ctx, m_object);
}
bool PdfObject::isArray() const
{
    VL_OBJ_LOCK();
    return pdf_is_array(ctx, m_object);
}
bool PdfObject::isDictionary() const
{
    VL_OBJ_LOCK();
    return pdf_is_dict(ctx, m_object);
}
bool PdfObject::toBool() const
{
    VL_OBJ_LOCK();
    return pdf_to_bool(ctx, m_object);
}
double PdfObject::toNumber() const
{
    VL_OBJ_LOCK();
    return pdf_to_real(ctx, m_object);
}

QByteArray PdfObject::name() const
{
    VL_OBJ_LOCK();
    if (!pdf_is_name(ctx, m_object))
        return {};
    return QByteArray(pdf_to_name(ctx, m_object));
}

QByteArray PdfObject::bytes() const
{
    VL_OBJ_LOCK();
    if (!pdf_is_string(ctx, m_object))
        return {};
    // The length comes from MuPDF because a PDF string may contain zero bytes, which would end a C
    // string early.
    size_t len = 0;
    const char *data = pdf_to_string(ctx, m_object, &len);
    return QByteArray(data, qsizetype(len));
}

QString PdfObject::text() const
{
    VL_OBJ_LOCK();
    if (pdf_is_name(ctx, m_object))
        return QString::fromUtf8(pdf_to_name(ctx, m_object));
    if (!pdf_is_string(ctx, m_object))
        return {};
    char *utf8 = mu::textStringUtf8(ctx, m_object);
    const QString text = QString::fromUtf8(utf8);
    // `text` is a copy by now, so the buffer allocated by MuPDF can be freed.
    fz_free(ctx, utf8);
    return text;
}

QRectF PdfObject::toRect() const
{
    VL_OBJ_LOCK();
    if (!pdf_is_array(ctx, m_object) || pdf_array_len(ctx, m_object) != 4)
        return {};
    double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = pdf_to_real(ctx, pdf_array_get(ctx, m_object, i));
    // The corners may come in any order: [300 700 100 500] gives x 100, y 500, width 200, height
    // 200.
    return QRectF(QPointF(std::min(v[0], v[2]), std::min(v[1], v[3])),
        QPointF(std::max(v[0], v[2]), std::max(v[1], v[3])));
}

int PdfObject::count() const
{
    VL_OBJ_LOCK();
    if (pdf_is_array(ctx, m_object))
        return pdf_array_len(ctx, m_object);
    if (pdf_is_dict(ctx, m_object))
        return pdf_dict_len(ctx, m_object);
    return 0;
}

PdfObject PdfObject::at(int index) const
{
    VL_OBJ_LOCK();
    if (!pdf_is_array(ctx, m_object) || index < 0 || index >= pdf_array_len(ctx, m_object))
        return {};
    // MuPDF lends the element without a reference; the constructor takes one for the new
    // PdfObject.
    return PdfObject(m_document, pdf_array_get(ctx, m_object, index));
}

PdfObject PdfObject::value(const char *key) const
{
    VL_OBJ_LOCK();
    if (!pdf_is_dict(ctx, m_object) || !key)
        return {};
    // An absent key yields a null pointer, which the constructor turns into a null object.
    return PdfObject(m_document, pdf_dict_gets(ctx, m_object, key));
}

QByteArray PdfObject::keyAt(int index) const
{
    VL_OBJ_LOCK();
    if (!pdf_is_dict(ctx, m_object) || index < 0 || index >= pdf_dict_len(ctx, m_object))
        return {};
    return QByteArray(pdf_to_name(ctx, pdf_dict_get_key(ctx, m_object, index)));
}

PdfObject PdfObject::valueAt(int index) const
{
    VL_OBJ_LOCK();
    if (!pdf_is_dict(ctx, m_object) || index < 0 || index >= pdf_dict_len(ctx, m_object))
        return {};
    return PdfObject(m_document, pdf_dict_get_val(ctx, m_object, index));
}

bool PdfObject::isSameObject(const PdfObject &other) const
{
    // Two empty objects do not count as the same. Equal documents also mean that the one lock
    // below covers both sides.
    if (!m_object || !other.m_object || m_document != other.m_document)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_document->mutex);
    fz_context *ctx = MuContext::Get();
    // The document's object cache holds one resolved object per number, so identity of the
    // resolved objects is identity of the PDF objects.
    pdf_obj *a = pdf_resolve_indirect(ctx, m_object);
    pdf_obj *b = pdf_resolve_indirect(ctx, other.m_object);
    return a && a == b;
}

int PdfObject::objectNumber() const
{
    VL_OBJ_LOCK();
    // Tests the reference itself, not its target: an entry written as 12 0 R answers 12, a
    // dictionary written in place answers 0.
    return pdf_is_indirect(ctx, m_object) ? pdf_to_num(ctx, m_object) : 0;
}

} // namespace pdfkit
