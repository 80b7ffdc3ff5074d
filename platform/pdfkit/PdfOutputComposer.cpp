#include "platform/pdfkit/PdfOutputComposer.h"

#include "platform/pdfkit/PdfContentSplitter.h"

#include "pdf/MuCalls.h"
#include "pdf/MuContext.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace pdfkit {
namespace {

Q_LOGGING_CATEGORY(lcOutput, "vl.pdfkit.output")

// A number in a content stream: fixed notation (PDF has no exponents), trailing zeros dropped.
QByteArray num(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 4);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

QByteArray matrixText(const QTransform &m)
{
    return num(m.m11()) + ' ' + num(m.m12()) + ' ' + num(m.m21()) + ' ' + num(m.m22()) + ' ' + num(m.dx())
        + ' ' + num(m.dy()) + " cm\n";
}

QByteArray rectClipText(const QRectF &r)
{
    return num(r.x()) + ' ' + num(r.y()) + ' ' + num(r.width()) + ' ' + num(r.height()) + " re W n\n";
}

// The content of a page when it is one stream object, else null (several streams are only whole
// once joined, which needs them decoded).
pdf_obj *singleContentStream(fz_context *ctx, pdf_obj *pageObj)
{
    pdf_obj *streams = pdf_dict_get(ctx, pageObj, PDF_NAME(Contents));
    if (pdf_is_array(ctx, streams))
        streams = pdf_array_len(ctx, streams) == 1 ? pdf_array_get(ctx, streams, 0) : nullptr;
    return pdf_is_stream(ctx, streams) ? streams : nullptr;
}

// Whether a stream's encoded bytes can be copied as they are: its raw bytes come decrypted
// except under an explicit /Crypt filter, which only decoding undoes.
bool copiesRaw(fz_context *ctx, pdf_obj *stream)
{
    pdf_obj *filter = pdf_dict_get(ctx, stream, PDF_NAME(Filter));
    if (pdf_is_array(ctx, filter)) {
        for (int i = 0; i < pdf_array_len(ctx, filter); ++i) {
            if (pdf_name_eq(ctx, pdf_array_get(ctx, filter, i), PDF_NAME(Crypt)))
                return false;
        }
        return true;
    }
    return !pdf_name_eq(ctx, filter, PDF_NAME(Crypt));
}

// Makes `*dict` a form XObject's dictionary over `bbox` (its matrix is the identity, the default)
// with `resources` (may be null). Throws; `*dict` is set first, for the caller to drop.
void newFormDict(fz_context *ctx, pdf_document *out, fz_rect bbox, pdf_obj *resources, pdf_obj **dict)
{
    *dict = pdf_new_dict(ctx, out, 6);
    pdf_dict_put(ctx, *dict, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, *dict, PDF_NAME(Subtype), PDF_NAME(Form));
    pdf_dict_put_rect(ctx, *dict, PDF_NAME(BBox), bbox);
    if (resources)
        pdf_dict_put(ctx, *dict, PDF_NAME(Resources), resources);
}

// Appends the decoded content of a page to `into`, its streams joined by line breaks. `*part`
// holds the stream being read, for the caller to drop should this throw.
void appendContents(fz_context *ctx, pdf_obj *pageObj, fz_buffer *into, fz_buffer **part)
{
    pdf_obj *streams = pdf_dict_get(ctx, pageObj, PDF_NAME(Contents));
    const int count = pdf_is_array(ctx, streams) ? pdf_array_len(ctx, streams) : 1;
    for (int i = 0; i < count; ++i) {
        pdf_obj *one = pdf_is_array(ctx, streams) ? pdf_array_get(ctx, streams, i) : streams;
        if (!pdf_is_stream(ctx, one))
            continue;
        *part = pdf_load_stream(ctx, one);
        fz_append_buffer(ctx, into, *part);
        fz_append_byte(ctx, into, '\n');
        fz_drop_buffer(ctx, *part);
        *part = nullptr;
    }
}

// One page of the overlay file cut into its segments, and its resources in the output.
struct OverlayPage
{
    std::vector<PdfContentSplitter::Piece> segments;
    pdf_obj *resources = nullptr; // borrowed from the composer's resources by text
};

// One placed page as forms of the output: the page and its visible annotations' appearances with
// the transforms from their form space to page space. The references are the composer's.
struct PlacedForms
{
    pdf_obj *page = nullptr;
    std::vector<std::pair<pdf_obj *, QTransform>> annots;
};

// The objects copied from one source file.
struct Source
{
    PdfDocumentDataPtr doc; // the first document of the file that was placed
    pdf_graft_map *map = nullptr;
    std::map<int, PlacedForms> pages; // by page index; a failed page maps to a null form
};

class Composer
{
public:
    Composer(fz_context *ctx, const QRectF &marker)
        : m_ctx(ctx)
        , m_splitter(marker)
    {
    }
    ~Composer();

    bool start(const QString &overlayPath, QString *error);
    bool addPage(const PdfOutputPage &page, QString *error);
    // The links of every output page, once all pages are in.
    bool addLinks(const std::vector<PdfOutputPage> &pages, QString *error);
    bool addPageLinks(int index, const std::vector<PdfOutputLink> &links, QString *error);
    bool save(const QString &target, QString *error);

private:
    // The file at `path` opened for reading; null when it cannot be read.
    PdfDocumentDataPtr openFile(const QString &path);
    Source &sourceOf(const PdfDocumentDataPtr &doc);
    // A form of the one page of a piece file, over `bbox`; null when it cannot be read (logged).
    pdf_obj *pieceForm(const QString &path, fz_rect bbox);
    // A form of page `index` of the source over `bbox`: its contents and resources; null when
    // the page cannot be read (logged).
    pdf_obj *pageForm(Source &source, int index, fz_rect bbox);
    // Page `index` of the overlay file in `segments` segments. When it cannot be cut as drawn
    // (logged), all of it is the last segment: everything shows, above what was placed under.
    const OverlayPage &overlayPage(int index, int segments);
    // A form of `content` over `bbox`; null on failure (logged).
    pdf_obj *contentForm(const QByteArray &content, pdf_obj *resources, fz_rect bbox);
    const PlacedForms &placed(Source &source, int index, const QRectF &cropBox);

    fz_context *const m_ctx;
    pdf_document *m_out = nullptr;
    const PdfContentSplitter m_splitter;
    Source m_overlay;
    bool m_overlayTree = false; // the overlay's page tree is cached: lookups by number are direct
    std::map<int, OverlayPage> m_overlayPages; // of the output page being added
    std::map<QByteArray, pdf_obj *> m_overlayResources; // by their text: overlay pages share them
    std::map<QString, Source> m_sources; // by file path
};

Composer::~Composer()
{
    auto dropSource = [this](Source &source) {
        for (auto &[index, forms] : source.pages) {
            pdf_drop_obj(m_ctx, forms.page);
            for (auto &annot : forms.annots)
                pdf_drop_obj(m_ctx, annot.first);
        }
        pdf_drop_graft_map(m_ctx, source.map);
    };
    if (m_overlayTree)
        pdf_drop_page_tree(m_ctx, m_overlay.doc->doc);
    dropSource(m_overlay);
    for (auto &[text, resources] : m_overlayResources)
        pdf_drop_obj(m_ctx, resources);
    for (auto &[path, source] : m_sources)
        dropSource(source);
    pdf_drop_document(m_ctx, m_out);
}

PdfDocumentDataPtr Composer::openFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    fz_stream *stream = mu::openFile(m_ctx, name.constData());
    pdf_document *doc = stream ? mu::openDocument(m_ctx, stream) : nullptr;
    if (!doc)
        return nullptr;
    auto data = std::make_shared<PdfDocumentData>(doc);
    data->filePath = path;
    return data;
}

bool Composer::start(const QString &overlayPath, QString *error)
{
    if (mu::guarded(m_ctx, [&] { m_out = pdf_create_document(m_ctx); }) != 0 || !m_out) {
        *error = QStringLiteral("cannot create a PDF document");
        return false;
    }
    if (overlayPath.isEmpty())
        return true;
    m_overlay.doc = openFile(overlayPath);
    if (!m_overlay.doc) {
        *error = QStringLiteral("cannot read the overlay file");
        return false;
    }
    pdf_document *const overlay = m_overlay.doc->doc;
    // Without the cache every lookup walks the page list; failing, lookups are only slower.
    m_overlayTree = mu::guarded(m_ctx, [&] { pdf_load_page_tree(m_ctx, overlay); }) == 0;
    return true;
}

Source &Composer::sourceOf(const PdfDocumentDataPtr &doc)
{
    const QString key = doc->filePath.isEmpty() ? QString::number(quintptr(doc.get())) : doc->filePath;
    Source &source = m_sources[key];
    if (!source.doc)
        source.doc = doc;
    return source;
}

pdf_obj *Composer::pageForm(Source &source, int index, fz_rect bbox)
{
    fz_context *const ctx = m_ctx;
    pdf_document *const out = m_out;
    pdf_obj *resources = nullptr;
    pdf_obj *dict = nullptr;
    fz_buffer *contents = nullptr;
    fz_buffer *part = nullptr;
    pdf_obj *form = nullptr;
    std::lock_guard<std::recursive_mutex> guard(source.doc->mutex);
    pdf_document *const doc = source.doc->doc;
    const int code = mu::guarded(ctx, [&] {
        if (!source.map)
            source.map = pdf_new_graft_map(ctx, out);
        pdf_obj *pageObj = pdf_lookup_page_obj(ctx, doc, index);
        pdf_obj *res = pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources));
        resources = res ? pdf_graft_mapped_object(ctx, source.map, res) : pdf_new_dict(ctx, out, 1);
        newFormDict(ctx, out, bbox, resources, &dict);
        pdf_obj *single = singleContentStream(ctx, pageObj);
        if (single && copiesRaw(ctx, single)) {
            // One stream: its encoded bytes go over unchanged, with the filters that decode them.
            contents = pdf_load_raw_stream(ctx, single);
            pdf_obj *filter = pdf_dict_get(ctx, single, PDF_NAME(Filter));
            if (filter)
                pdf_dict_put_drop(
                    ctx, dict, PDF_NAME(Filter), pdf_graft_mapped_object(ctx, source.map, filter));
            pdf_obj *parms = pdf_dict_get(ctx, single, PDF_NAME(DecodeParms));
            if (parms)
                pdf_dict_put_drop(
                    ctx, dict, PDF_NAME(DecodeParms), pdf_graft_mapped_object(ctx, source.map, parms));
            form = pdf_add_stream(ctx, out, contents, dict, 1);
            return;
        }
        contents = fz_new_buffer(ctx, 4096);
        appendContents(ctx, pageObj, contents, &part);
        form = pdf_add_stream(ctx, out, contents, dict, 0);
    });
    fz_drop_buffer(ctx, part);
    fz_drop_buffer(ctx, contents);
    pdf_drop_obj(ctx, dict);
    pdf_drop_obj(ctx, resources);
    if (code != 0) {
        qCWarning(lcOutput) << "page" << index + 1 << "of" << source.doc->filePath << "left out, error"
                            << code;
        pdf_drop_obj(ctx, form);
        return nullptr;
    }
    return form;
}

pdf_obj *Composer::pieceForm(const QString &path, fz_rect bbox)
{
    const PdfDocumentDataPtr doc = openFile(path);
    if (!doc) {
        qCWarning(lcOutput) << "a piece of the page left out: cannot read" << path;
        return nullptr;
    }
    return pageForm(sourceOf(doc), 0, bbox);
}

const OverlayPage &Composer::overlayPage(int index, int segments)
{
    auto found = m_overlayPages.find(index);
    if (found != m_overlayPages.end())
        return found->second;
    OverlayPage &page = m_overlayPages[index];
    fz_context *const ctx = m_ctx;
    pdf_document *const out = m_out;
    fz_buffer *contents = nullptr;
    fz_buffer *part = nullptr;
    char *printed = nullptr;
    size_t printedLength = 0;
    pdf_obj *res = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_overlay.doc->mutex);
    pdf_document *const doc = m_overlay.doc->doc;
    int code = mu::guarded(ctx, [&] {
        pdf_obj *pageObj = pdf_lookup_page_obj(ctx, doc, index);
        res = pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources));
        if (res) // the dictionary itself: each overlay page has its own, mostly alike
            printed = pdf_sprint_obj(ctx, nullptr, 0, &printedLength, pdf_resolve_indirect(ctx, res), 1, 0);
        contents = fz_new_buffer(ctx, 4096);
        appendContents(ctx, pageObj, contents, &part);
    });
    QByteArray text;
    if (code == 0) {
        unsigned char *data = nullptr;
        const size_t length = fz_buffer_storage(ctx, contents, &data);
        text = QByteArray(reinterpret_cast<const char *>(data), qsizetype(length));
    }
    const QByteArray key = printed ? QByteArray(printed, qsizetype(printedLength)) : QByteArray();
    fz_free(ctx, printed);
    fz_drop_buffer(ctx, part);
    fz_drop_buffer(ctx, contents);
    if (code != 0) {
        qCWarning(lcOutput) << "overlay page" << index + 1 << "left out, error" << code;
        return page;
    }

    if (res) {
        auto shared = m_overlayResources.find(key);
        if (shared == m_overlayResources.end()) {
            pdf_obj *grafted = nullptr;
            code = mu::guarded(ctx, [&] {
                if (!m_overlay.map)
                    m_overlay.map = pdf_new_graft_map(ctx, out);
                grafted = pdf_graft_mapped_object(ctx, m_overlay.map, res);
            });
            if (code != 0) {
                qCWarning(lcOutput) << "resources of overlay page" << index + 1 << "left out, error" << code;
                pdf_drop_obj(ctx, grafted);
                return page;
            }
            shared = m_overlayResources.emplace(key, grafted).first;
        }
        page.resources = shared->second;
    }

    auto pieces = m_splitter.split(text);
    if (pieces && int(pieces->size()) == segments) {
        page.segments = std::move(*pieces);
    } else {
        qCWarning(lcOutput) << "overlay page" << index + 1 << "cannot be cut into its" << segments
                            << "segments; all of it goes above";
        page.segments.resize(size_t(std::max(segments, 1)));
        page.segments.back() = PdfContentSplitter::Piece { text, true };
    }
    return page;
}

pdf_obj *Composer::contentForm(const QByteArray &content, pdf_obj *resources, fz_rect bbox)
{
    fz_context *const ctx = m_ctx;
    pdf_document *const out = m_out;
    fz_buffer *buffer = nullptr;
    pdf_obj *dict = nullptr;
    pdf_obj *form = nullptr;
    const int code = mu::guarded(ctx, [&] {
        buffer = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char *>(content.constData()), size_t(content.size()));
        newFormDict(ctx, out, bbox, resources, &dict);
        form = pdf_add_stream(ctx, out, buffer, dict, 0);
    });
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, dict);
    if (code != 0) {
        qCWarning(lcOutput) << "an overlay segment left out, error" << code;
        pdf_drop_obj(ctx, form);
        return nullptr;
    }
    return form;
}

const PlacedForms &Composer::placed(Source &source, int index, const QRectF &cropBox)
{
    auto found = source.pages.find(index);
    if (found != source.pages.end())
        return found->second;
    PlacedForms &forms = source.pages[index];
    const fz_rect bbox = fz_make_rect(
        float(cropBox.left()), float(cropBox.top()), float(cropBox.right()), float(cropBox.bottom()));
    forms.page = pageForm(source, index, bbox);
    if (!forms.page)
        return forms;

    fz_context *const ctx = m_ctx;
    std::lock_guard<std::recursive_mutex> guard(source.doc->mutex);
    pdf_document *const doc = source.doc->doc;
    pdf_page *page = nullptr;
    std::vector<std::pair<pdf_obj *, fz_matrix>> appearances;
    appearances.reserve(64);
    const int code = mu::guarded(ctx, [&] {
        page = pdf_load_page(ctx, doc, index);
        for (pdf_annot *annot = pdf_first_annot(ctx, page); annot; annot = pdf_next_annot(ctx, annot)) {
            if (appearances.size() == appearances.capacity())
                break; // the reserve bounds what one page brings; growing could throw here
            if (pdf_annot_flags(ctx, annot) & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW))
                continue;
            if (pdf_annot_type(ctx, annot) == PDF_ANNOT_POPUP)
                continue;
            pdf_obj *ap = pdf_annot_ap(ctx, annot);
            if (!ap)
                continue;
            const fz_matrix m = pdf_annot_transform(ctx, annot);
            appearances.emplace_back(pdf_graft_mapped_object(ctx, source.map, ap), m);
        }
    });
    if (page)
        fz_drop_page(ctx, &page->super);
    if (code != 0)
        qCWarning(lcOutput) << "annotations of page" << index + 1 << "partly left out, error" << code;
    for (const auto &[obj, m] : appearances)
        forms.annots.emplace_back(obj, QTransform(m.a, m.b, m.c, m.d, m.e, m.f));
    return forms;
}

bool Composer::addPage(const PdfOutputPage &page, QString *error)
{
    const double height = page.size.height();
    const QTransform flip(1, 0, 0, -1, 0, height); // the painter's y-down points to PDF space
    QByteArray text;
    std::vector<std::pair<QByteArray, pdf_obj *>> names; // every form this page draws
    std::vector<pdf_obj *> owned; // overlay forms, used once
    // A form used once on this page, drawn where it stands in the list (with `gs`, a blend state).
    const auto drawOwnedForm = [&](pdf_obj *form, const QByteArray &gs) {
        owned.push_back(form);
        const QByteArray name = "S" + QByteArray::number(names.size());
        names.emplace_back(name, form);
        text += "q\n" + gs + "/" + name + " Do\nQ\n";
    };
    bool multiply = false;
    std::map<int, int> segmentCounts; // overlay page -> segments this output page begins on it
    for (const PdfOutputItem &item : page.items) {
        if (item.overlayPage >= 0) {
            int &count = segmentCounts[item.overlayPage];
            count = std::max(count, item.overlaySegment + 1);
        }
    }
    for (const PdfOutputItem &item : page.items) {
        const QByteArray gs = item.multiply ? "/GM gs\n" : "";
        multiply = multiply || item.multiply;
        if (item.overlayPage >= 0) {
            const fz_rect box = fz_make_rect(0, 0, float(page.size.width()), float(height));
            pdf_obj *form = nullptr;
            if (segmentCounts[item.overlayPage] == 1) {
                // A page drawn in one piece needs no cutting: it goes over whole, its encoded
                // bytes unchanged, like a placed page.
                form = pageForm(m_overlay, item.overlayPage, box);
            } else {
                const OverlayPage &overlay = overlayPage(item.overlayPage, segmentCounts[item.overlayPage]);
                if (size_t(item.overlaySegment) >= overlay.segments.size()
                    || !overlay.segments[size_t(item.overlaySegment)].paints)
                    continue;
                form = contentForm(
                    overlay.segments[size_t(item.overlaySegment)].content, overlay.resources, box);
            }
            if (form)
                drawOwnedForm(form, gs);
            continue;
        }
        if (!item.pieceFile.isEmpty()) {
            // Drawn on the output page's own terms (same size, points): it lies over it as is.
            pdf_obj *form
                = pieceForm(item.pieceFile, fz_make_rect(0, 0, float(page.size.width()), float(height)));
            if (form)
                drawOwnedForm(form, gs);
            continue;
        }
        if (!item.source)
            continue;
        const PlacedForms &forms = placed(sourceOf(item.source), item.pageNumber - 1, item.cropBox);
        if (!forms.page)
            continue;
        text += "q\n";
        if (!item.clip.isNull())
            text += rectClipText(flip.mapRect(item.clip));
        text += gs + matrixText(item.toDevice * flip) + rectClipText(item.cropBox);
        const QByteArray name = "P" + QByteArray::number(names.size());
        names.emplace_back(name, forms.page);
        text += "/" + name + " Do\n";
        for (const auto &[form, m] : forms.annots) {
            const QByteArray annotName = "A" + QByteArray::number(names.size());
            names.emplace_back(annotName, form);
            text += "q\n" + matrixText(m) + "/" + annotName + " Do\nQ\n";
        }
        text += "Q\n";
    }
    m_overlayPages.clear(); // an overlay page belongs to one output page

    fz_context *const ctx = m_ctx;
    pdf_document *const out = m_out;
    pdf_obj *resources = nullptr;
    fz_buffer *contents = nullptr;
    pdf_obj *pageDict = nullptr;
    pdf_obj *pageObj = nullptr;
    const int code = mu::guarded(ctx, [&] {
        resources = pdf_new_dict(ctx, out, 2);
        pdf_obj *xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), int(names.size()) + 1);
        for (const auto &[name, form] : names)
            pdf_dict_puts(ctx, xobjects, name.constData(), form);
        if (multiply) {
            pdf_obj *states = pdf_dict_put_dict(ctx, resources, PDF_NAME(ExtGState), 1);
            pdf_obj *gm = pdf_dict_puts_dict(ctx, states, "GM", 1);
            pdf_dict_put(ctx, gm, PDF_NAME(BM), PDF_NAME(Multiply));
        }
        contents = fz_new_buffer_from_copied_data(
            ctx, reinterpret_cast<const unsigned char *>(text.constData()), size_t(text.size()));
        // As pdf_add_page() makes it, but with the resources in the page (they are the page's
        // alone) and no rotation entry, which says the default.
        pageDict = pdf_new_dict(ctx, out, 5);
        pdf_dict_put(ctx, pageDict, PDF_NAME(Type), PDF_NAME(Page));
        pdf_dict_put_rect(
            ctx, pageDict, PDF_NAME(MediaBox), fz_make_rect(0, 0, float(page.size.width()), float(height)));
        pdf_dict_put(ctx, pageDict, PDF_NAME(Resources), resources);
        pdf_dict_put_drop(ctx, pageDict, PDF_NAME(Contents), pdf_add_stream(ctx, out, contents, nullptr, 0));
        pageObj = pdf_add_object(ctx, out, pageDict);
        pdf_insert_page(ctx, out, -1, pageObj);
    });
    pdf_drop_obj(ctx, pageObj);
    pdf_drop_obj(ctx, pageDict);
    fz_drop_buffer(ctx, contents);
    pdf_drop_obj(ctx, resources);
    for (pdf_obj *form : owned)
        pdf_drop_obj(ctx, form);
    if (code != 0) {
        *error = QStringLiteral("cannot add an output page (MuPDF error %1)").arg(code);
        return false;
    }
    return true;
}

bool Composer::addLinks(const std::vector<PdfOutputPage> &pages, QString *error)
{
    // The page tree is complete and stays as it is while links go in: cached, finding each page
    // by number is direct instead of a walk over all pages before it.
    const bool cached = mu::guarded(m_ctx, [&] { pdf_load_page_tree(m_ctx, m_out); }) == 0;
    bool ok = true;
    for (int i = 0; ok && i < int(pages.size()); ++i)
        ok = addPageLinks(i, pages[size_t(i)].links, error);
    if (cached)
        pdf_drop_page_tree(m_ctx, m_out);
    return ok;
}

bool Composer::addPageLinks(int index, const std::vector<PdfOutputLink> &links, QString *error)
{
    if (links.empty())
        return true;
    fz_context *const ctx = m_ctx;
    pdf_document *const out = m_out;
    pdf_page *page = nullptr;
    const int code = mu::guarded(ctx, [&] {
        page = pdf_load_page(ctx, out, index);
        for (const PdfOutputLink &link : links) {
            const fz_rect r = fz_make_rect(float(link.rect.left()), float(link.rect.top()),
                float(link.rect.right()), float(link.rect.bottom()));
            pdf_create_link(ctx, page, r, link.uri.constData());
        }
    });
    if (page)
        fz_drop_page(ctx, &page->super);
    if (code != 0) {
        *error = QStringLiteral("cannot add links to page %1 (MuPDF error %2)").arg(index + 1).arg(code);
        return false;
    }
    return true;
}

bool Composer::save(const QString &target, QString *error)
{
    const QFileInfo info(target);
    QTemporaryFile part(
        info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral("-XXXXXX"));
    if (!part.open()) {
        *error = QStringLiteral("cannot write into %1: %2").arg(info.absolutePath(), part.errorString());
        return false;
    }
    part.close();
    const QByteArray partName = QFile::encodeName(part.fileName());
    pdf_write_options opts = pdf_default_write_options;
    opts.do_compress = 1;
    opts.do_compress_fonts = 1;
    opts.do_compress_images = 1;
    opts.do_garbage = 1;
    fz_context *const ctx = m_ctx;
    pdf_document *const out = m_out;
    const int code = mu::guarded(ctx, [&] { pdf_save_document(ctx, out, partName.constData(), &opts); });
    if (code != 0) {
        *error = QStringLiteral("cannot write %1 (MuPDF error %2)").arg(target).arg(code);
        return false;
    }
    if (std::rename(partName.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        *error = QStringLiteral("cannot rename the written file to %1").arg(target);
        return false;
    }
    part.setAutoRemove(false); // renamed: nothing left under the temporary name
    return true;
}

} // namespace

bool PdfOutputComposer::write(const QString &overlayPath, const QRectF &marker,
    const std::vector<PdfOutputPage> &pages, const QString &target, QString *error)
{
    fz_context *ctx = MuContext::Get();
    if (!ctx) {
        *error = QStringLiteral("MuPDF is not available");
        return false;
    }
    Composer composer(ctx, marker);
    if (!composer.start(overlayPath, error))
        return false;
    for (const PdfOutputPage &page : pages) {
        if (!composer.addPage(page, error))
            return false;
    }
    if (!composer.addLinks(pages, error))
        return false;
    return composer.save(target, error);
}

} // namespace pdfkit
