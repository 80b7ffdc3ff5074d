// CPdfEngine: the one object that owns an open PDF document (MuPDF underneath).
// Include this header only inside pdf/ (it pulls in MuPDF geometry); others use PdfEngine.h.
//
// Locks: m_docLock guards every call into MuPDF on this engine's document; m_pageLock guards the
// page table, the link lists, the pinned pages and the run cache. When both are needed the page lock is taken
// first; no path takes the page lock while holding the document lock. Both are re-entrant.
// MuPDF contexts: each thread uses its own clone of the process context (MuContext), so errors
// and scratch state never cross threads; the document itself is shared under m_docLock.
// Every MuPDF call that can throw goes through pdf/MuCalls, whose one fz_try frame holds no C++
// object with a destructor (the longjmp of fz_throw would skip it); errors stop there as values.
#pragma once

#include "pdf/PdfEngine.h"
#include "pdf/RecursiveLock.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <memory>
#include <string>
#include <vector>

struct fz_page;
struct fz_display_list;
struct fz_device;
struct fz_stream;
struct pdf_document;
class PdfRunCache;
struct PdfLinkRecord;
class PdfOutline;
class PdfPageTree;

class CPdfEngine : public PdfEngine
{
public:
    CPdfEngine();
    ~CPdfEngine() override;

    CPdfEngine *Clone() override;
    const char16_t *FileName() const override { return m_fileName.empty() ? nullptr : m_fileName.c_str(); }
    int PageCount() const override { return static_cast<int>(m_pages.size()); }

    int PageRotation(int pageNo) override;
    DRect PageMediabox(int pageNo) override;
    IRect PageContentBox(int pageNo, int target = 0) override;
    RenderedBitmap *RenderBitmap(RenderImageCallback *callback, int pageNo, int rotation, int smooth,
        void *userData, float zoom, const DRect *pageRect, int target = 0) override;
    DPoint TransformPoint(int pageNo, double x, double y, int rotation, float zoom, bool inverse) override;
    DRect TransformRect(int pageNo, const DRect &rect, int rotation, float zoom, bool inverse) override;
    unsigned char *GetFileData(size_t *length) override;
    char16_t *ExtractPageText(int pageNo, const char16_t *lineSep, IRect **boxes, int target = 0) override;
    bool IsImagePage(int pageNo) override;
    int PreferredLayout() override;
    char16_t *GetProperty(const char *name) override;
    bool AllowsPrinting() override;
    bool AllowsCopying() override;
    bool LoadPage(int pageNo) override;
    bool IsPageLoaded(int pageNo) override;
    void FreePage(int pageNo) override;
    PageElementList GetPageElements(int pageNo) override;
    PageElement *GetElementAtPos(int pageNo, double x, double y) override;

    std::vector<pdf_annot *> GetPageAnnots(int pageNo) override;
    pdf_obj *GetTrailer() override;
    int PageNoFromDest(pdf_obj *dest) override;
    pdf_obj *GetNamedDest(const char16_t *name) override;
    bool HasToc() override;
    PdfTocItem *GetToc() override;
    void ReleaseTocData() override;
    int ProcessStream(pdf_obj *ref, StreamProcessor *processor) override;
    char *GetDecryptionKey() override;
    void RunGC() override;
    void SetRenderAnnot(pdf_annot *annot) override;
    void SetCropRect(double x, double y, double width, double height) override;
    DRect GetCropRect() override;
    PdfBuffer *LoadStream(int num, int gen) override;
    void DropBuffer(PdfBuffer *buffer) override;
    const unsigned char *BufferData(PdfBuffer *buffer, size_t *length) override;
    pdf_obj *GetPageObject(int pageNo) override;
    QVariant ObjectValues(pdf_obj *obj, QSet<quintptr> *visited) override;
    std::vector<PdfAnnotValues> GetPageAnnotValues(int pageNo) override;
    bool GetAnnotValues(quint64 annot, PdfAnnotValues *values) override;
    bool GetAnnotRect(quint64 annot, DRect *rect) override;
    pdf_annot *ResolveAnnot(quint64 annot) override;
    bool Load(const char16_t *path, PasswordUI *passwordUI) override;

    // Not part of the interface: used by the engine's helpers and tests.
    pdf_document *document() const { return m_doc; }
    RecursiveLock &documentLock() { return m_docLock; }
    // How many run-cache slots hold a display list (tests check the eviction order).
    std::vector<int> runCachePages();
    // The page table holds at most this many loaded pages; loading one more unloads the least
    // recently used (it is loaded again on demand).
    static constexpr int kLoadedPageBudget = 24;
    int loadedPageCount();

private:
    struct PageSlot
    {
        fz_page *page = nullptr; // the table's reference
        // The page's links, found when they are first asked for (finding web addresses reads the
        // page's text, which rendering does not need); valid while linksFound.
        std::vector<std::shared_ptr<PdfLinkRecord>> links; // page's link order
        bool linksFound = false;
    };

    // The page with a new reference for the caller, who gives it back with dropPage: a page
    // unloaded by another thread meanwhile stays valid until then. Loads the page into the
    // table unless lookOnly; null when it is not or cannot be loaded.
    fz_page *getPage(int pageNo, bool lookOnly = false);
    RenderedBitmap *renderPage(fz_page *page, RenderImageCallback *callback, int pageNo, int rotation,
        int smooth, void *userData, float zoom, const DRect *pageRect, int target);
    bool isImagePage(int pageNo, fz_page *page);
    void dropPage(fz_page *page);
    // The annotation this thread asked RenderBitmap to draw alone (SetRenderAnnot), or null.
    pdf_annot *renderAnnot() const;
    // Page lock held: the number that names a record (given on first sight).
    quint64 annotNumber(pdf_annot *annot);
    // Document lock held: the values of one record.
    // `info`: the dictionary's values when already converted (null: converted here).
    bool readAnnotValues(fz_context *ctx, pdf_annot *annot, int pageNo, PdfAnnotValues *values,
        const QVariant *info = nullptr);
    // Page lock held: marks a table page most recently used, unloading the least recently used
    // pages past the budget.
    void touchPage(int pageNo);
    // Unloads every page of the table and makes it count empty entries. Pinned pages stay (their
    // records are still held); a document whose page tree changed starts over from here.
    void resetPageTable(int count);
    // MuPDF rebuilds a damaged file's object table the first time it meets a broken object, which
    // may be long after opening (reading the outline, a page, a link). The page table was made
    // from the old table, so once MuPDF has repaired the document it starts over with the page
    // count MuPDF answers now (the old count when the repaired tree gives none). At most once per
    // document (MuPDF repairs once); true when it started over. Takes the page lock, then the
    // document lock.
    bool followRepair();
    // Page lock held: keeps the page alive until the engine is destroyed, because records of
    // its annotations were handed out (callers keep them while the document is open).
    void pinPage(fz_page *page);
    // Page lock held, `page` the table's page `pageNo`: finds the page's links (its link
    // annotations, then web addresses in its text) unless they were found since it was loaded.
    void findLinks(int pageNo, fz_page *page);
    // The page box of a page dictionary (MediaBox with CropBox, rounded); false when invalid.
    bool pageBox(int pageNo, fz_rect *box);
    // What the geometry answers read of one page dictionary.
    struct PageGeometry
    {
        bool known = false; // read from the page dictionary
        bool boxValid = false;
        fz_rect box {}; // the page box, valid only with boxValid
        int rotation = 0; // /Rotate as stored, 0 when missing
    };
    // Document lock held: the geometry of a page (1..PageCount), null outside. Read on first use
    // and kept until the page table starts over or MuPDF repairs the document; nothing here
    // writes the boxes or rotations of a page dictionary. `pageObj`, when given, is the page's
    // dictionary as its loaded page holds it (the one MuPDF's lookup by number answers), which
    // spares walking the page tree up to a page far into a long document.
    const PageGeometry *pageGeometry(int pageNo, pdf_obj *pageObj = nullptr);
    // The box a loaded page renders on: its page box, or when that is invalid the box MuPDF
    // itself draws such a page on (US Letter for an empty MediaBox, the CropBox alone when it
    // misses the MediaBox), so that every page MuPDF renders renders; false when neither is
    // usable. The geometry answers keep the page box.
    bool renderBox(int pageNo, fz_page *page, fz_rect *box);
    // Opens the document from a stream (consumed) with the password steps.
    bool openFromStream(fz_stream *stream, PasswordUI *passwordUI);
    bool finishLoad();
    bool fileDigest(unsigned char digest[16]);
    fz_stream *openOwnStream();
    // The canvas transform of a page's (optionally cropped) box; identity when it has none.
    fz_matrix viewTransform(int pageNo, int rotation, float zoom, bool cropped);

    friend class PdfRunCache;

    // The page text with boxes in page coordinates; build allows making the display list.
    char16_t *extractText(
        int pageNo, fz_page *page, const char16_t *lineSep, IRect **boxes, int target, bool build);
    // Plays a page through a device (consumed): ctm maps MuPDF's page space (the page as
    // fz_bound_page sees it) to the device. Uses the page's cached display list for the View
    // target without a render annotation, building it only when build is set. Answers 0 on
    // success, else MuPDF's error code.
    int playPage(int pageNo, fz_page *page, fz_device *dev, int target, const fz_matrix &ctm,
        const fz_rect &clip, bool build);

    std::u16string m_fileName;
    char *m_decryptionKey = nullptr;
    RecursiveLock m_docLock;
    pdf_document *m_doc = nullptr;
    // The bytes the document reads from: a memory copy (files up to 0x9FFFFF bytes and embedded
    // documents) or null for a file stream opened from m_streamPath.
    fz_buffer *m_fileBuffer = nullptr;
    std::string m_streamPath;
    RecursiveLock m_pageLock;
    std::vector<PageSlot> m_pages;
    // Document lock: one entry a page, and the page tree walker that finds their dictionaries;
    // both start over when the page table does or MuPDF repaired the document meanwhile.
    std::vector<PageGeometry> m_geometry;
    std::unique_ptr<PdfPageTree> m_pageTree;
    bool m_geometryRepaired = false; // pdf_was_repaired when m_pageTree was made
    bool m_repairFollowed = false; // page lock; the table was made after MuPDF's one repair
    std::vector<int> m_loadedOrder; // pages in the table, least recently used first
    std::vector<fz_page *> m_pinned; // one reference each, dropped with the document
    std::unique_ptr<PdfRunCache> m_runCache;
    std::unique_ptr<PdfOutline> m_outline; // between GetToc and ReleaseTocData
    pdf_obj *m_info = nullptr;
    // Records handed out by number (page lock): number = m_annotSerial << 32 | index + 1. The
    // serial is unique per engine, so a number of another engine names nothing here.
    struct AnnotSlot
    {
        pdf_annot *annot;
        int pageNo;
    };
    std::vector<AnnotSlot> m_annots;
    const quint64 m_annotSerial;
    double m_crop[4] = { 0, 0, 1, 1 };
};
