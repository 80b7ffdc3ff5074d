#include "pdf/PdfPageTree.h"

#include <unordered_set>

namespace {

// The lookup by number's test for an inner node: a /Type decides; without one, a dictionary with
// /Kids and no /MediaBox is a node. Anything else under /Kids counts as a page, as it does there.
bool isNode(fz_context *ctx, pdf_obj *kid)
{
    if (pdf_obj *type = pdf_dict_get(ctx, kid, PDF_NAME(Type)))
        return pdf_name_eq(ctx, type, PDF_NAME(Pages));
    return pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
}

// One inner node on the path from the root to the kid being read.
struct Frame
{
    pdf_obj *kids;
    int next; // the next kid to read
    int length;
    size_t pagesBefore; // pages found before this node
    int count; // the node's /Count (the root's: the document's page count)
    int number; // the node's object number, 0 for a direct object
};

} // namespace

// The accessors used here resolve references and report a broken object as missing instead of
// throwing, so the walk needs no error trap of its own.
bool PdfPageTree::pageObjects(fz_context *ctx, pdf_document *doc, int count, std::vector<pdf_obj *> *pages)
{
    pages->clear();
    if (!ctx || !doc || count <= 0)
        return false;
    pdf_obj *root
        = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Pages));
    if (!root)
        return false;
    pages->reserve(size_t(count));

    std::vector<Frame> path;
    std::unordered_set<int> onPath; // object numbers of the nodes in `path`
    auto enter = [&](pdf_obj *node, int nodeCount) {
        const int number = pdf_is_indirect(ctx, node) ? pdf_to_num(ctx, node) : 0;
        if (number > 0 && !onPath.insert(number).second)
            return false; // a node below itself
        pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        path.push_back({ kids, 0, pdf_array_len(ctx, kids), pages->size(), nodeCount, number });
        return true;
    };

    bool sound = enter(root, count);
    while (sound && !path.empty()) {
        Frame &top = path.back();
        if (top.next == top.length) {
            sound = pages->size() - top.pagesBefore == size_t(top.count);
            if (top.number > 0)
                onPath.erase(top.number);
            path.pop_back();
            continue;
        }
        pdf_obj *kid = pdf_array_get(ctx, top.kids, top.next++);
        if (isNode(ctx, kid))
            sound = enter(kid, pdf_dict_get_int(ctx, kid, PDF_NAME(Count)));
        else if (pages->size() < size_t(count))
            pages->push_back(kid);
        else
            sound = false; // more pages than the root's count
    }
    if (!sound || pages->size() != size_t(count)) {
        pages->clear();
        return false;
    }
    return true;
}
