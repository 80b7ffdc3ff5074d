#include "pdf/PdfPageTree.h"

#include "pdf/MuContext.h"

// The accessors used here resolve references and report a broken object as missing instead of
// throwing, and keeping or dropping a reference never throws, so the walk needs no error trap.

namespace {

// The lookup by number's test for an inner node: a /Type decides; without one, a dictionary with
// /Kids and no /MediaBox is a node. Anything else under /Kids counts as a page, as it does there.
bool isNode(fz_context *ctx, pdf_obj *kid)
{
    if (pdf_obj *type = pdf_dict_get(ctx, kid, PDF_NAME(Type)))
        return pdf_name_eq(ctx, type, PDF_NAME(Pages));
    return pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
}

} // namespace

PdfPageTree::PdfPageTree(pdf_document *doc, int count)
    : m_doc(doc)
    , m_count(count)
{
}

PdfPageTree::~PdfPageTree()
{
    fz_context *ctx = MuContext::Get();
    if (!ctx)
        return;
    for (pdf_obj *page : m_pages)
        pdf_drop_obj(ctx, page);
    for (const Frame &frame : m_path)
        pdf_drop_obj(ctx, frame.kids);
}

pdf_obj *PdfPageTree::pageObject(fz_context *ctx, int index)
{
    if (!ctx || !m_doc || index < 0 || index >= m_count)
        return nullptr;
    if (!m_started) {
        m_started = true;
        m_pages.reserve(size_t(m_count));
        pdf_obj *root
            = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, m_doc), PDF_NAME(Root)), PDF_NAME(Pages));
        m_broken = !root || !enter(ctx, root, m_count);
    }
    while (size_t(index) >= m_pages.size())
        if (!findNextPage(ctx))
            return nullptr;
    return m_pages[size_t(index)];
}

bool PdfPageTree::enter(fz_context *ctx, pdf_obj *node, int count)
{
    const int number = pdf_is_indirect(ctx, node) ? pdf_to_num(ctx, node) : 0;
    if (number > 0 && !m_onPath.insert(number).second)
        return false; // a node below itself
    pdf_obj *kids = pdf_keep_obj(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids)));
    m_path.push_back({ kids, 0, pdf_array_len(ctx, kids), m_pages.size(), count, number });
    return true;
}

void PdfPageTree::leave(fz_context *ctx)
{
    const Frame &top = m_path.back();
    if (top.number > 0)
        m_onPath.erase(top.number);
    pdf_drop_obj(ctx, top.kids);
    m_path.pop_back();
}

bool PdfPageTree::findNextPage(fz_context *ctx)
{
    while (!m_broken && !m_path.empty()) {
        Frame &top = m_path.back();
        if (top.next == top.length) {
            // A subtree passed completely: the lookup skips it by its /Count.
            m_broken = m_pages.size() - top.pagesBefore != size_t(top.count);
            leave(ctx);
            continue;
        }
        pdf_obj *kid = pdf_array_get(ctx, top.kids, top.next++);
        if (isNode(ctx, kid)) {
            m_broken = !enter(ctx, kid, pdf_dict_get_int(ctx, kid, PDF_NAME(Count)));
            continue;
        }
        // The lookup finds this page inside every node on the path only if each counts more
        // pages than come before it there (the root: the document's page count).
        for (const Frame &frame : m_path)
            if (m_pages.size() - frame.pagesBefore >= size_t(frame.count) || frame.count < 0)
                m_broken = true;
        if (m_broken)
            break;
        m_pages.push_back(pdf_keep_obj(ctx, kid));
        return true;
    }
    m_broken = true; // the walk ended short of the pages counted, or broke
    return false;
}
