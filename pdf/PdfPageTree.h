// PdfPageTree: the page dictionaries of a document, found by one walk of its page tree that goes
// only as far as the pages asked for so far. Include only inside pdf/ (MuPDF types).
//
// Looking a page up by number walks the tree from its root, skipping whole subtrees by their
// /Count; asking that for each page of a long flat tree costs the square of the page count. The
// walk here visits each node once, in order, and stops at the page asked for, so page n costs the
// objects up to page n once, and all pages cost each object once.
// It answers the object MuPDF's lookup by number answers, as long as the tree is sound up to that
// page: every subtree passed completely holds as many pages as its /Count says, every node on the
// way down counts more pages than come before the page inside it, and no node is its own
// ancestor. From the first place where that fails the walk answers null for every page it has not
// answered yet, and the caller asks MuPDF's lookup instead, so damaged files keep exactly its
// answers.
//
// Thread contract: the caller holds the document's lock for every call, the destructor included.
// The walker keeps a reference to each object it holds, so its answers stay valid while it lives;
// a document that MuPDF repaired may answer differently, so its owner makes a new walker then.
#pragma once

extern "C" {
#include <mupdf/pdf.h>
}

#include <unordered_set>
#include <vector>

class PdfPageTree
{
public:
    // A walker over `count` pages (the document's page count as the engine took it).
    PdfPageTree(pdf_document *doc, int count);
    ~PdfPageTree();
    PdfPageTree(const PdfPageTree &) = delete;
    PdfPageTree &operator=(const PdfPageTree &) = delete;

    // The object of page `index` (0-based) as its parent's /Kids array holds it, kept by the
    // walker; null when the index is outside 0..count-1 or the tree is not sound up to it.
    pdf_obj *pageObject(fz_context *ctx, int index);
    // The tree failed a check; pages not answered before are left to the lookup by number.
    bool broken() const { return m_broken; }

private:
    // One inner node on the path from the root to the next kid to read.
    struct Frame
    {
        pdf_obj *kids; // kept
        int next; // the next kid to read
        int length;
        size_t pagesBefore; // pages found before this node
        int count; // the node's /Count (the root's: the document's page count)
        int number; // the node's object number, 0 for a direct object
    };
    // Reads kids until one more page is found; false when the walk ended or broke first.
    bool findNextPage(fz_context *ctx);
    bool enter(fz_context *ctx, pdf_obj *node, int count);
    void leave(fz_context *ctx);

    pdf_document *m_doc;
    const int m_count;
    bool m_started = false;
    bool m_broken = false;
    std::vector<pdf_obj *> m_pages; // kept, in page order
    std::vector<Frame> m_path;
    std::unordered_set<int> m_onPath; // object numbers of the nodes in m_path
};
