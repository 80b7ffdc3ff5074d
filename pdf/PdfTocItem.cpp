#include "pdf/PdfTocItem.h"

#include <cstdlib>

PdfTocItem::~PdfTocItem()
{
    // Siblings are deleted iteratively so that a long flat outline cannot exhaust the stack.
    delete child;
    PdfTocItem *sibling = next;
    next = nullptr;
    while (sibling) {
        PdfTocItem *following = sibling->next;
        sibling->next = nullptr;
        delete sibling;
        sibling = following;
    }
    std::free(title);
}
