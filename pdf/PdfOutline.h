// PdfOutline: the document outline ("Outlines": "Title", "Count", "Dest"/"A", "First", "Next")
// and the embedded-file list ("Names"/"EmbeddedFiles"), read once into plain nodes, and the
// CPdfTocItem tree built from them. A damaged outline (cycles, deep nesting) is cut where the
// damage starts instead of looping.
// Thread contract: Load under the document lock; the rest is plain data.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct fz_context;
struct pdf_document;
struct pdf_obj;
struct PdfLinkRecord;
class PdfTocItem;

class PdfOutline
{
public:
    struct Node
    {
        std::u16string title;
        bool open = true;
        std::shared_ptr<PdfLinkRecord> link;
        std::vector<Node> children;
    };

    void Load(fz_context *ctx, pdf_document *doc);
    bool IsEmpty() const { return m_outline.empty() && m_embedded.empty(); }
    void Clear();
    // A new tree, or null when there is nothing. pageNoFromDest maps a go-to destination.
    PdfTocItem *BuildToc(const std::function<int(pdf_obj *)> &pageNoFromDest) const;

    const std::vector<Node> &outline() const { return m_outline; }

private:
    std::vector<Node> m_outline;
    std::vector<Node> m_embedded;
};
