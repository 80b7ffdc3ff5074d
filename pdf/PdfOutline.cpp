/*
 * Reads the outline and the embedded files into plain nodes, then turns the nodes into linked item
 * trees on request. Load fills both lists, with Walker going down by recursion and sideways by
 * loop. BuildToc needs only those nodes and the caller's function for page numbers, so it can run
 * repeatedly, making new items each time. After Clear, or before Load, it answers null.
 */
#include "pdf/PdfOutline.h"

#include "pdf/CPdfTocItem.h"
#include "pdf/MuCalls.h"
#include "pdf/PdfLinkRecord.h"
#include "pdf/PdfLinkResolver.h"
#include "pdf/PdfTextString.h"
#include "pdf/WideText.h"

#include <cstring>
#include <set>

namespace {

constexpr int kMaxDepth = 64;
// Counted over all levels together, not for each list of siblings.
constexpr size_t kMaxItems = 100000;

struct Walker
{
    fz_context *ctx;
    pdf_document *doc;
    std::set<int> seen;
    size_t count = 0;

    void walk(pdf_obj *item, int depth, std::vector<PdfOutline::Node> &out)
    {
        while (item && pdf_is_dict(ctx, item) && count < kMaxItems) {
            const int num = pdf_to_num(ctx, item);
            // A direct object has number 0 and cannot be recognised again; for those only the item
            // and depth limits end the walk.
            if (num > 0 && !seen.insert(num).second)
                return; // a cycle: the outline is damaged from here on
            ++count;
            PdfOutline::Node node;
            node.title = PdfTextString::Read(ctx, pdf_dict_get(ctx, item, PDF_NAME(Title)));
            pdf_obj *cnt = pdf_dict_get(ctx, item, PDF_NAME(Count));
            // A negative Count marks a closed item: -3 is closed, while 3, 0 or no Count is open.
            node.open = !cnt || pdf_to_int(ctx, cnt) >= 0;
            node.link = PdfLinkResolver::FromDict(ctx, doc, item);
            // An item at depth 64 is kept but loses its children, which bounds the recursion here
            // and in build.
            if (depth < kMaxDepth)
                walk(pdf_dict_get(ctx, item, PDF_NAME(First)), depth + 1, node.children);
            out.push_back(std::move(node));
            item = pdf_dict_get(ctx, item, PDF_NAME(Next));
        }
    }
};

PdfTocItem *build(
    const std::vector<PdfOutline::Node> &nodes, int &id, const std::function<int(pdf_obj *)> &pageNoFromDest)
{
    PdfTocItem *first = nullptr;
    PdfTocItem *last = nullptr;
    for (const PdfOutline::Node &n : nodes) {
        auto *item = new CPdfTocItem(n.link);
        // Numbered before its children: an item with two children and a next sibling gives 1, 2, 3
        // and 4.
        item->id = id++;
        item->title = WideText::DupN(n.title.data(), n.title.size());
        item->open = n.open;
        // Other kinds keep the item's initial page number, as their dest is no place in this
        // document.
        if (n.link && n.link->kind == PdfLinkRecord::GoTo)
            item->pageNo = pageNoFromDest(n.link->dest);
        item->child = build(n.children, id, pageNoFromDest);
        if (last)
            last->next = item;
        else
            first = item;
        last = item;
    }
    return first;
}

} // namespace

void PdfOutline::Load(fz_context *ctx, pdf_document *doc)
{
    // Both lists are appended to below, so a second Load would otherwise double them.
    Clear();
    pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    pdf_obj *outlines = pdf_dict_get(ctx, root, PDF_NAME(Outlines));
    Walker walker { ctx, doc, {}, 0 };
    walker.walk(pdf_dict_get(ctx, outlines, PDF_NAME(First)), 0, m_outline);

    pdf_obj *tree = mu::loadNameTree(ctx, doc, PDF_NAME(EmbeddedFiles));
    const int n = pdf_dict_len(ctx, tree);
    for (int i = 0; i < n; ++i) {
        Node node;
        pdf_obj *key = pdf_dict_get_key(ctx, tree, i);
        node.title = WideText::FromUtf8String(pdf_to_name(ctx, key), std::strlen(pdf_to_name(ctx, key)));
        pdf_obj *spec = pdf_dict_get_val(ctx, tree, i);
        // An entry without this type still gets a node with its title, but no link.
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, spec, PDF_NAME(Type)), PDF_NAME(Filespec)))
            node.link = PdfLinkResolver::FromFileSpec(ctx, doc, spec);
        m_embedded.push_back(std::move(node));
    }
    // The records hold their own references to the specifications, so the links outlast the tree.
    pdf_drop_obj(ctx, tree);
}

void PdfOutline::Clear()
{
    m_outline.clear();
    m_embedded.clear();
}

PdfTocItem *PdfOutline::BuildToc(const std::function<int(pdf_obj *)> &pageNoFromDest) const
{
    int id = 1;
    PdfTocItem *outline = build(m_outline, id, pageNoFromDest);
    // The counter runs on: after five outline items the first embedded file gets id 6.
    PdfTocItem *embedded = build(m_embedded, id, pageNoFromDest);
    if (!outline)
        return embedded;
    // Embedded files follow the last top-level item as its siblings; with none, the link simply
    // stays null.
    PdfTocItem *last = outline;
    while (last->next)
        last = last->next;
    last->next = embedded;
    return outline;
}
