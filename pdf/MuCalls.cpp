#include "pdf/MuCalls.h"

namespace mu {

pdf_document *openDocument(fz_context *ctx, fz_stream *stream)
{
    pdf_document *doc = nullptr;
    fz_try(ctx)
        doc = pdf_open_document_with_stream(ctx, stream);
    fz_always(ctx)
        fz_drop_stream(ctx, stream);
    fz_catch(ctx)
        doc = nullptr;
    return doc;
}

bool needsPassword(fz_context *ctx, pdf_document *doc)
{
    int needs = 1;
    fz_try(ctx)
        needs = pdf_needs_password(ctx, doc);
    fz_catch(ctx)
        needs = 1;
    return needs != 0;
}

bool authenticate(fz_context *ctx, pdf_document *doc, const char *password)
{
    int ok = 0;
    fz_try(ctx)
        ok = pdf_authenticate_password(ctx, doc, password);
    fz_catch(ctx)
        ok = 0;
    return ok != 0;
}

int countPages(fz_context *ctx, pdf_document *doc)
{
    int count = -1;
    fz_try(ctx)
        count = pdf_count_pages(ctx, doc);
    fz_catch(ctx)
        count = -1;
    return count;
}

pdf_obj *lookupPageObj(fz_context *ctx, pdf_document *doc, int index)
{
    pdf_obj *obj = nullptr;
    fz_try(ctx)
        obj = pdf_lookup_page_obj(ctx, doc, index);
    fz_catch(ctx)
        obj = nullptr;
    return obj;
}

int lookupPageNumber(fz_context *ctx, pdf_document *doc, pdf_obj *pageObj)
{
    int n = -1;
    fz_try(ctx)
        n = pdf_lookup_page_number(ctx, doc, pageObj);
    fz_catch(ctx)
        n = -1;
    return n;
}

fz_page *loadPage(fz_context *ctx, pdf_document *doc, int index)
{
    fz_page *page = nullptr;
    fz_try(ctx)
        page = fz_load_page(ctx, &doc->super, index);
    fz_catch(ctx)
        page = nullptr;
    return page;
}

bool pageTransform(fz_context *ctx, fz_page *page, fz_rect *mediabox, fz_matrix *ctm)
{
    bool ok = true;
    fz_try(ctx)
        pdf_page_transform(ctx, reinterpret_cast<pdf_page *>(page), mediabox, ctm);
    fz_catch(ctx)
        ok = false;
    return ok;
}

bool boundPage(fz_context *ctx, fz_page *page, fz_rect *bounds)
{
    bool ok = true;
    fz_try(ctx)
        *bounds = fz_bound_page(ctx, page);
    fz_catch(ctx)
        ok = false;
    return ok;
}

fz_stream *openFile(fz_context *ctx, const char *path)
{
    fz_stream *stm = nullptr;
    fz_try(ctx)
        stm = fz_open_file(ctx, path);
    fz_catch(ctx)
        stm = nullptr;
    return stm;
}

fz_stream *openBuffer(fz_context *ctx, fz_buffer *buffer)
{
    fz_stream *stm = nullptr;
    fz_try(ctx)
        stm = fz_open_buffer(ctx, buffer);
    fz_catch(ctx)
        stm = nullptr;
    return stm;
}

fz_buffer *newBufferFromBytes(fz_context *ctx, const unsigned char *data, size_t length)
{
    fz_buffer *buf = nullptr;
    fz_try(ctx)
        buf = fz_new_buffer_from_copied_data(ctx, data, length);
    fz_catch(ctx)
        buf = nullptr;
    return buf;
}

fz_buffer *readAll(fz_context *ctx, fz_stream *stream)
{
    fz_buffer *buf = nullptr;
    fz_try(ctx)
        buf = fz_read_all(ctx, stream, 0);
    fz_always(ctx)
        fz_drop_stream(ctx, stream);
    fz_catch(ctx)
        buf = nullptr;
    return buf;
}

fz_buffer *loadStreamObject(fz_context *ctx, pdf_document *doc, pdf_obj *ref)
{
    fz_buffer *buf = nullptr;
    fz_try(ctx)
    {
        if (pdf_is_stream(ctx, ref))
            buf = pdf_load_stream(ctx, ref);
    }
    fz_catch(ctx)
        buf = nullptr;
    return buf;
}

fz_device *newBBoxDevice(fz_context *ctx, fz_rect *result)
{
    fz_device *dev = nullptr;
    fz_try(ctx)
        dev = fz_new_bbox_device(ctx, result);
    fz_catch(ctx)
        dev = nullptr;
    return dev;
}

fz_device *newStextDevice(fz_context *ctx, fz_stext_page *page)
{
    fz_device *dev = nullptr;
    fz_try(ctx)
        dev = fz_new_stext_device(ctx, page, nullptr);
    fz_catch(ctx)
        dev = nullptr;
    return dev;
}

fz_device *newDrawDevice(fz_context *ctx, fz_pixmap *pixmap, const fz_irect *clip)
{
    fz_device *dev = nullptr;
    fz_try(ctx)
        dev = fz_new_draw_device_with_bbox(ctx, fz_identity, pixmap, clip);
    fz_catch(ctx)
        dev = nullptr;
    return dev;
}

fz_device *newListDevice(fz_context *ctx, fz_display_list *list)
{
    fz_device *dev = nullptr;
    fz_try(ctx)
        dev = fz_new_list_device(ctx, list);
    fz_catch(ctx)
        dev = nullptr;
    return dev;
}

fz_display_list *newDisplayList(fz_context *ctx)
{
    fz_display_list *list = nullptr;
    fz_try(ctx)
        list = fz_new_display_list(ctx, fz_infinite_rect);
    fz_catch(ctx)
        list = nullptr;
    return list;
}

fz_stext_page *newStextPage(fz_context *ctx)
{
    fz_stext_page *page = nullptr;
    fz_try(ctx)
        page = fz_new_stext_page(ctx, fz_infinite_rect);
    fz_catch(ctx)
        page = nullptr;
    return page;
}

fz_pixmap *newPixmap(fz_context *ctx, const fz_irect &box)
{
    fz_pixmap *pix = nullptr;
    fz_try(ctx)
        pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 1);
    fz_catch(ctx)
        pix = nullptr;
    return pix;
}

int runDisplayList(fz_context *ctx, fz_display_list *list, fz_device *dev, fz_matrix ctm, fz_rect clip)
{
    int code = 0;
    fz_try(ctx)
    {
        fz_run_display_list(ctx, list, dev, ctm, clip, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
        fz_drop_device(ctx, dev);
    fz_catch(ctx)
        code = fz_caught(ctx) ? fz_caught(ctx) : 1;
    return code;
}

int runPage(fz_context *ctx, fz_page *page, fz_device *dev, fz_matrix ctm, const char *usage)
{
    int code = 0;
    fz_try(ctx)
    {
        pdf_run_page_with_usage(ctx, reinterpret_cast<pdf_page *>(page), dev, ctm, usage, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
        fz_drop_device(ctx, dev);
    fz_catch(ctx)
        code = fz_caught(ctx) ? fz_caught(ctx) : 1;
    return code;
}

int runAnnotOnly(fz_context *ctx, fz_page *page, pdf_annot *annot, fz_device *dev, fz_matrix ctm,
                 const char *usage)
{
    int code = 0;
    fz_try(ctx)
    {
        pdf_page *ppage = reinterpret_cast<pdf_page *>(page);
        pdf_obj *obj = pdf_annot_obj(ctx, annot);
        int flags = pdf_dict_get_int(ctx, obj, PDF_NAME(F));
        pdf_obj *oc = pdf_dict_get(ctx, obj, PDF_NAME(OC));
        bool hidden = (flags & (0x1 | 0x2 | 0x20)) != 0
            || (oc && pdf_is_ocg_hidden(ctx, ppage->doc, nullptr, usage, oc));
        if (!hidden)
            pdf_run_annot(ctx, annot, dev, ctm, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
        fz_drop_device(ctx, dev);
    fz_catch(ctx)
        code = fz_caught(ctx) ? fz_caught(ctx) : 1;
    return code;
}

char *textStringUtf8(fz_context *ctx, pdf_obj *obj)
{
    char *s = nullptr;
    fz_try(ctx)
        s = pdf_new_utf8_from_pdf_string_obj(ctx, obj);
    fz_catch(ctx)
        s = nullptr;
    return s;
}

pdf_obj *lookupNamedDest(fz_context *ctx, pdf_document *doc, pdf_obj *name)
{
    pdf_obj *dest = nullptr;
    fz_try(ctx)
        dest = pdf_lookup_dest(ctx, doc, name);
    fz_catch(ctx)
        dest = nullptr;
    return dest;
}

pdf_obj *loadNameTree(fz_context *ctx, pdf_document *doc, pdf_obj *which)
{
    pdf_obj *tree = nullptr;
    fz_try(ctx)
        tree = pdf_load_name_tree(ctx, doc, which);
    fz_catch(ctx)
        tree = nullptr;
    return tree;
}

pdf_obj *newString(fz_context *ctx, const char *utf8)
{
    pdf_obj *obj = nullptr;
    fz_try(ctx)
        obj = pdf_new_text_string(ctx, utf8);
    fz_catch(ctx)
        obj = nullptr;
    return obj;
}

void emptyStore(fz_context *ctx)
{
    fz_try(ctx)
        fz_empty_store(ctx);
    fz_catch(ctx)
    {
    }
}

void ageStore(fz_context *ctx)
{
    // MuPDF 1.21 keeps no per-item age; scavenging a small amount evicts the least recently
    // used unreferenced items first, which is the effect ageing had: items in use survive.
    fz_try(ctx)
        fz_shrink_store(ctx, 90);
    fz_catch(ctx)
    {
    }
}

} // namespace mu

namespace mu {

pdf_obj *newIndirect(fz_context *ctx, pdf_document *doc, int num, int gen)
{
    pdf_obj *obj = nullptr;
    fz_try(ctx)
        obj = pdf_new_indirect(ctx, doc, num, gen);
    fz_catch(ctx)
        obj = nullptr;
    return obj;
}

pdf_obj *inheritable(fz_context *ctx, pdf_obj *obj, pdf_obj *key)
{
    pdf_obj *value = nullptr;
    fz_try(ctx)
        value = pdf_dict_get_inheritable(ctx, obj, key);
    fz_catch(ctx)
        value = nullptr;
    return value;
}

fz_rect readRect(fz_context *ctx, pdf_obj *array)
{
    if (!pdf_is_array(ctx, array) || pdf_array_len(ctx, array) < 4)
        return fz_make_rect(0, 0, 0, 0);
    const float a = pdf_array_get_real(ctx, array, 0), b = pdf_array_get_real(ctx, array, 1);
    const float c = pdf_array_get_real(ctx, array, 2), d = pdf_array_get_real(ctx, array, 3);
    return fz_make_rect(fz_min(a, c), fz_min(b, d), fz_max(a, c), fz_max(b, d));
}

namespace {

struct CountingDevice
{
    fz_device super;
    int *total;
    int *images;
};

void countCall(fz_device *dev)
{
    ++*reinterpret_cast<CountingDevice *>(dev)->total;
}

void cFillPath(fz_context *, fz_device *d, const fz_path *, int, fz_matrix, fz_colorspace *, const float *, float,
               fz_color_params)
{
    countCall(d);
}
void cStrokePath(fz_context *, fz_device *d, const fz_path *, const fz_stroke_state *, fz_matrix, fz_colorspace *,
                 const float *, float, fz_color_params)
{
    countCall(d);
}
void cClipPath(fz_context *, fz_device *d, const fz_path *, int, fz_matrix, fz_rect)
{
    countCall(d);
}
void cClipStrokePath(fz_context *, fz_device *d, const fz_path *, const fz_stroke_state *, fz_matrix, fz_rect)
{
    countCall(d);
}
void cFillText(fz_context *, fz_device *d, const fz_text *, fz_matrix, fz_colorspace *, const float *, float,
               fz_color_params)
{
    countCall(d);
}
void cStrokeText(fz_context *, fz_device *d, const fz_text *, const fz_stroke_state *, fz_matrix, fz_colorspace *,
                 const float *, float, fz_color_params)
{
    countCall(d);
}
void cClipText(fz_context *, fz_device *d, const fz_text *, fz_matrix, fz_rect)
{
    countCall(d);
}
void cClipStrokeText(fz_context *, fz_device *d, const fz_text *, const fz_stroke_state *, fz_matrix, fz_rect)
{
    countCall(d);
}
void cIgnoreText(fz_context *, fz_device *d, const fz_text *, fz_matrix)
{
    countCall(d);
}
void cFillShade(fz_context *, fz_device *d, fz_shade *, fz_matrix, float, fz_color_params)
{
    countCall(d);
}
void cFillImage(fz_context *, fz_device *d, fz_image *, fz_matrix, float, fz_color_params)
{
    countCall(d);
    ++*reinterpret_cast<CountingDevice *>(d)->images;
}
void cFillImageMask(fz_context *, fz_device *d, fz_image *, fz_matrix, fz_colorspace *, const float *, float,
                    fz_color_params)
{
    countCall(d);
}
void cClipImageMask(fz_context *, fz_device *d, fz_image *, fz_matrix, fz_rect)
{
    countCall(d);
}
void cPopClip(fz_context *, fz_device *d)
{
    countCall(d);
}
void cBeginMask(fz_context *, fz_device *d, fz_rect, int, fz_colorspace *, const float *, fz_color_params)
{
    countCall(d);
}
void cEndMask(fz_context *, fz_device *d)
{
    countCall(d);
}
void cBeginGroup(fz_context *, fz_device *d, fz_rect, fz_colorspace *, int, int, int, float)
{
    countCall(d);
}
void cEndGroup(fz_context *, fz_device *d)
{
    countCall(d);
}
int cBeginTile(fz_context *, fz_device *d, fz_rect, fz_rect, float, float, fz_matrix, int)
{
    countCall(d);
    return 0;
}
void cEndTile(fz_context *, fz_device *d)
{
    countCall(d);
}

} // namespace

fz_device *newCountingDevice(fz_context *ctx, int *total, int *images)
{
    CountingDevice *dev = nullptr;
    fz_try(ctx)
        dev = reinterpret_cast<CountingDevice *>(fz_new_device_of_size(ctx, sizeof(CountingDevice)));
    fz_catch(ctx)
        return nullptr;
    dev->total = total;
    dev->images = images;
    dev->super.fill_path = cFillPath;
    dev->super.stroke_path = cStrokePath;
    dev->super.clip_path = cClipPath;
    dev->super.clip_stroke_path = cClipStrokePath;
    dev->super.fill_text = cFillText;
    dev->super.stroke_text = cStrokeText;
    dev->super.clip_text = cClipText;
    dev->super.clip_stroke_text = cClipStrokeText;
    dev->super.ignore_text = cIgnoreText;
    dev->super.fill_shade = cFillShade;
    dev->super.fill_image = cFillImage;
    dev->super.fill_image_mask = cFillImageMask;
    dev->super.clip_image_mask = cClipImageMask;
    dev->super.pop_clip = cPopClip;
    dev->super.begin_mask = cBeginMask;
    dev->super.end_mask = cEndMask;
    dev->super.begin_group = cBeginGroup;
    dev->super.end_group = cEndGroup;
    dev->super.begin_tile = cBeginTile;
    dev->super.end_tile = cEndTile;
    return &dev->super;
}

} // namespace mu
