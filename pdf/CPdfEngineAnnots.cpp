// CPdfEngine: annotations as values for the reader, numbered records, and the annotation a thread
// renders alone.
#include "pdf/CPdfEngine.h"

#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"
#include "pdf/PdfObjectValues.h"
#include "pdf/PdfTextString.h"

namespace {

// SetRenderAnnot's state is the calling thread's own: the bridge draws one annotation on the
// main thread while the render thread draws whole pages of the same engine.
thread_local const CPdfEngine *t_renderAnnotEngine = nullptr;
thread_local pdf_annot *t_renderAnnot = nullptr;

QString nameText(fz_context *ctx, pdf_obj *dict, pdf_obj *key)
{
    pdf_obj *name = pdf_dict_get(ctx, dict, key);
    return pdf_is_name(ctx, name) ? QString::fromUtf8(pdf_to_name(ctx, name)) : QString();
}

// The /Rect corners of an annotation dictionary, ordered.
DRect annotRect(fz_context *ctx, pdf_obj *dict)
{
    const fz_rect r = mu::readRect(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Rect)));
    return { r.x0, r.y0, double(r.x1) - r.x0, double(r.y1) - r.y0 };
}

} // namespace

void CPdfEngine::SetRenderAnnot(pdf_annot *annot)
{
    t_renderAnnotEngine = annot ? this : nullptr;
    t_renderAnnot = annot;
}

pdf_annot *CPdfEngine::renderAnnot() const
{
    return t_renderAnnotEngine == this ? t_renderAnnot : nullptr;
}

QVariant CPdfEngine::ObjectValues(pdf_obj *obj, QSet<quintptr> *visited)
{
    fz_context *ctx = MuContext::Get();
    if (!m_doc || !ctx || !obj || !visited)
        return {};
    ScopedRecursiveLock docGuard(m_docLock);
    return PdfObjectValues::Convert(ctx, obj, visited);
}

quint64 CPdfEngine::annotNumber(pdf_annot *annot)
{
    for (size_t i = 0; i < m_annots.size(); ++i) {
        if (m_annots[i].annot == annot)
            return m_annotSerial << 32 | (i + 1);
    }
    return 0;
}

bool CPdfEngine::readAnnotValues(
    fz_context *ctx, pdf_annot *annot, int pageNo, PdfAnnotValues *values, const QVariant *info)
{
    // The record holds the page's reference to the dictionary; the values are the dictionary's.
    pdf_obj *dict = pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, annot));
    if (info) {
        values->info = *info;
    } else {
        QSet<quintptr> visited;
        values->info = PdfObjectValues::Convert(ctx, dict, &visited);
    }
    if (!values->info.isValid())
        return false;
    values->pageNo = pageNo;
    values->subtype = nameText(ctx, dict, PDF_NAME(Subtype));
    values->name = nameText(ctx, dict, PDF_NAME(Name));
    const std::u16string contents = PdfTextString::Read(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Contents)));
    values->contents = QString::fromUtf16(contents.data(), qsizetype(contents.size()));
    values->rect = annotRect(ctx, dict);
    return true;
}

std::vector<PdfAnnotValues> CPdfEngine::GetPageAnnotValues(int pageNo)
{
    std::vector<PdfAnnotValues> result;
    fz_context *ctx = MuContext::Get();
    // GetPageAnnots pins the page, so the records stay valid for the numbers handed out.
    const std::vector<pdf_annot *> annots = GetPageAnnots(pageNo);
    if (!ctx || annots.empty())
        return result;
    ScopedRecursiveLock pageGuard(m_pageLock);
    for (pdf_annot *annot : annots) {
        if (!annotNumber(annot))
            m_annots.push_back({ annot, pageNo });
    }
    ScopedRecursiveLock docGuard(m_docLock);
    // All of the page's annotations at once: each one's values reach every other one.
    std::vector<pdf_obj *> dicts;
    dicts.reserve(annots.size());
    for (pdf_annot *annot : annots)
        dicts.push_back(pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, annot)));
    const std::vector<QVariant> infos = PdfObjectValues::ConvertPageAnnots(ctx, GetPageObject(pageNo), dicts);
    for (size_t i = 0; i < annots.size(); ++i) {
        pdf_annot *annot = annots[i];
        PdfAnnotValues values;
        if (!readAnnotValues(ctx, annot, pageNo, &values, &infos[i]))
            continue;
        values.annot = annotNumber(annot);
        result.push_back(std::move(values));
    }
    return result;
}

pdf_annot *CPdfEngine::ResolveAnnot(quint64 annot)
{
    if (annot >> 32 != m_annotSerial)
        return nullptr;
    const quint64 index = (annot & 0xFFFFFFFFu) - 1;
    ScopedRecursiveLock pageGuard(m_pageLock);
    return index < m_annots.size() ? m_annots[size_t(index)].annot : nullptr;
}

bool CPdfEngine::GetAnnotValues(quint64 annot, PdfAnnotValues *values)
{
    fz_context *ctx = MuContext::Get();
    if (!ctx || !values || annot >> 32 != m_annotSerial)
        return false;
    const quint64 index = (annot & 0xFFFFFFFFu) - 1;
    ScopedRecursiveLock pageGuard(m_pageLock);
    if (index >= m_annots.size())
        return false;
    const AnnotSlot slot = m_annots[size_t(index)];
    ScopedRecursiveLock docGuard(m_docLock);
    if (!readAnnotValues(ctx, slot.annot, slot.pageNo, values))
        return false;
    values->annot = annot;
    return true;
}

bool CPdfEngine::GetAnnotRect(quint64 annot, DRect *rect)
{
    fz_context *ctx = MuContext::Get();
    if (!ctx || !rect)
        return false;
    pdf_annot *record = ResolveAnnot(annot);
    if (!record)
        return false;
    ScopedRecursiveLock docGuard(m_docLock);
    pdf_obj *dict = pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, record));
    *rect = annotRect(ctx, dict);
    return true;
}
