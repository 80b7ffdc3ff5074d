// PdfPageTree: every page dictionary of a document in one walk of its page tree.
// Include only inside pdf/ (MuPDF types).
//
// Looking a page up by number walks the tree from its root, skipping whole subtrees by their
// /Count; asking that for each page of a long flat tree costs the square of the page count. The
// walk here visits each node once and answers the same objects in the same order, as long as the
// tree is sound: every /Count equals the pages found below it and no node is its own ancestor.
// A tree that is not sound answers nothing, and the caller looks pages up one by one, so damaged
// files keep exactly the answers of the lookup by number.
//
// Thread contract: the caller holds the document's lock; the answers are borrowed from the
// document's object table and are used before that lock is let go.
#pragma once

extern "C" {
#include <mupdf/pdf.h>
}

#include <vector>

class PdfPageTree
{
public:
    // The page objects of pages 1..count in order (as the parents' /Kids arrays hold them);
    // false, with `pages` empty, when the tree is not sound or does not hold exactly `count` pages.
    static bool pageObjects(fz_context *ctx, pdf_document *doc, int count, std::vector<pdf_obj *> *pages);
};
