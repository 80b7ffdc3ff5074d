// PdfTocItem: one entry of a document's table of contents. Deleting an item deletes its first
// child and its next sibling, so deleting the root deletes the whole tree.
#pragma once

class PageDestination;

class PdfTocItem
{
public:
    PdfTocItem() = default;
    PdfTocItem(const PdfTocItem &) = delete;
    PdfTocItem &operator=(const PdfTocItem &) = delete;
    virtual ~PdfTocItem();

    virtual PageDestination *GetLink() = 0;

    char16_t *title = nullptr; // owned, "" when the item has no title
    bool open = true;
    int pageNo = 0; // 0 when the item has no go-to link
    int id = 0; // 1-based in creation order
    PdfTocItem *child = nullptr; // first child, owned
    PdfTocItem *next = nullptr; // next sibling, owned
};
