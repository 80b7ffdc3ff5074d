/*
 * Turns MuPDF's longjmp errors into ordinary return values. A wrapper hands a lambda to trapped,
 * which swaps a throw for a fallback value, or to mu::guarded directly when it needs the error
 * code or fills out-parameters; both end in guardedCall. Drawing follows a fixed path: a
 * new*Device function makes the device, and a run* function draws into it, closes it and drops it,
 * so the caller must not touch the device afterwards. The last part builds a device that draws
 * nothing and counts the calls it receives through counters owned by the caller.
 */
#include "pdf/MuCalls.h"

#include <type_traits>

namespace mu {

// The one place that sets MuPDF's error trap: 0 when `thunk(arg)` returned, else MuPDF's error
// code (1 when it gave none). The templates never hold the trap themselves: setjmp inside
// instantiated code makes the compiler's clobber analysis explode.
int guardedCall(fz_context *ctx, void (*thunk)(void *), void *arg)
{
    // Changed only in the catch branch, never inside the try. A local modified between setjmp and
    // longjmp would have an indeterminate value after the jump.
    int code = 0;
    fz_try(ctx)
    {
        thunk(arg);
    }
    fz_catch(ctx)
    {
        // Zero is reserved for success, so a caught error that reports code 0 is turned into 1.
        code = fz_caught(ctx) ? fz_caught(ctx) : 1;
    }
    return code;
}

namespace {

// One MuPDF call under the trap: its answer, or `fallback` when it threw. The answer is only
// assigned after the call returned, so a throw never leaves it half-set.
template <typename Call>
std::invoke_result_t<Call &> trapped(
    fz_context *ctx, std::type_identity_t<std::invoke_result_t<Call &>> fallback, Call call)
{
    // The result type comes from the lambda alone. The fallback parameter is excluded from
    // deduction, which is what lets callers pass a bare nullptr for any pointer type.
    std::invoke_result_t<Call &> value = fallback;
    return mu::guarded(ctx, [&] { value = call(); }) == 0 ? value : fallback;
}

// Runs `body` (which draws into `dev`), closes the device and always drops it (dropping never
// throws). 0 on success, else MuPDF's error code.
template <typename Body> int runOnDevice(fz_context *ctx, fz_device *dev, Body body)
{
    // When the body throws, the close is skipped along with the rest of the lambda. An error
    // raised by the close itself is reported in the same way as one from the body.
    const int code = mu::guarded(ctx, [&] {
        body();
        fz_close_device(ctx, dev);
    });
    fz_drop_device(ctx, dev);
    return code;
}

} // namespace

pdf_document *openDocument(fz_context *ctx, fz_stream *stream)
{
    pdf_document *const doc
        = trapped(ctx, nullptr, [&] { return pdf_open_document_with_stream(ctx, stream); });
    fz_drop_stream(ctx, stream); // the document keeps its own reference
    return doc;
}

bool needsPassword(fz_context *ctx, pdf_document *doc)
{
    // The fallback is 1, so a document whose check fails is reported as needing a password rather
    // than as open.
    return trapped(ctx, 1, [&] { return pdf_needs_password(ctx, doc); }) != 0;
}

bool authenticate(fz_context *ctx, pdf_document *doc, const char *password)
{
    // Here the fallback is 0, so an error counts as a refused password. MuPDF's non-zero answers
    // are all folded into true.
    return trapped(ctx, 0, [&] { return pdf_authenticate_password(ctx, doc, password); }) != 0;
}

int countPages(fz_context *ctx, pdf_document *doc)
{
    // A count of 0 stays distinguishable from a failure, which gives -1.
    return trapped(ctx, -1, [&] { return pdf_count_pages(ctx, doc); });
}

pdf_obj *lookupPageObj(fz_context *ctx, pdf_document *doc, int index)
{
    return trapped(ctx, nullptr, [&] { return pdf_lookup_page_obj(ctx, doc, index); });
}

int lookupPageNumber(fz_context *ctx, pdf_document *doc, pdf_obj *pageObj)
{
    return trapped(ctx, -1, [&] { return pdf_lookup_page_number(ctx, doc, pageObj); });
}

fz_page *loadPage(fz_context *ctx, pdf_document *doc, int index)
{
    // Returns the generic fz_page. pageTransform, runPage and runAnnotOnly cast it back to
    // pdf_page, which is valid because pdf_page begins with its fz_page and the page came from a
    // PDF document. Pages of other document types must not be passed to those functions.
    return trapped(ctx, nullptr, [&] { return fz_load_page(ctx, &doc->super, index); });
}

bool pageTransform(fz_context *ctx, fz_page *page, fz_rect *mediabox, fz_matrix *ctm)
{
    return mu::guarded(ctx, [&] {
        pdf_page_transform(ctx, reinterpret_cast<pdf_page *>(page), mediabox, ctm);
    }) == 0;
}

bool boundPage(fz_context *ctx, fz_page *page, fz_rect *bounds)
{
    // The assignment happens only after the call has returned, so *bounds keeps its old value on
    // failure.
    return mu::guarded(ctx, [&] { *bounds = fz_bound_page(ctx, page); }) == 0;
}

fz_stream *openFile(fz_context *ctx, const char *path)
{
    return trapped(ctx, nullptr, [&] { return fz_open_file(ctx, path); });
}

fz_stream *openBuffer(fz_context *ctx, fz_buffer *buffer)
{
    return trapped(ctx, nullptr, [&] { return fz_open_buffer(ctx, buffer); });
}

fz_buffer *newBuffer(fz_context *ctx, size_t capacity)
{
    return trapped(ctx, nullptr, [&] { return fz_new_buffer(ctx, capacity); });
}

fz_buffer *readAll(fz_context *ctx, fz_stream *stream)
{
    fz_buffer *const buf = trapped(ctx, nullptr, [&] { return fz_read_all(ctx, stream, 0); });
    fz_drop_stream(ctx, stream);
    return buf;
}

fz_buffer *loadStreamObject(fz_context *ctx, pdf_document *doc, pdf_obj *ref)
{
    return trapped(
        ctx, nullptr, [&] { return pdf_is_stream(ctx, ref) ? pdf_load_stream(ctx, ref) : nullptr; });
}

// Two exits lead to null before any reading: the object is no stream, or the stream or buffer
// could not be made. On success the caller owns the returned buffer.
fz_buffer *loadStreamObjectBounded(fz_context *ctx, pdf_obj *ref, size_t maxBytes)
{
    constexpr size_t kStep = 64 * 1024;
    if (!trapped(ctx, 0, [&] { return pdf_is_stream(ctx, ref); }))
        return nullptr;
    fz_stream *const stream = trapped(ctx, nullptr, [&] { return pdf_open_stream(ctx, ref); });
    fz_buffer *const buf = stream ? newBuffer(ctx, kStep) : nullptr;
    // A missing stream also leaves buf null, so this one test covers both failures. The -1 then
    // sends control to the shared clean-up below, where MuPDF's drop functions accept null.
    const int code = !buf ? -1 : mu::guarded(ctx, [&] {
        unsigned char step[kStep];
        for (size_t n; (n = fz_read(ctx, stream, step, sizeof step)) != 0;) {
            // The stored size never exceeds maxBytes, so the subtraction cannot wrap, whereas
            // adding n to the size could overflow for a huge limit. With maxBytes 100000, a first
            // step of 65536 fits and leaves 34464: a second step of 34464 is still accepted, one
            // of 34465 throws. The check comes before the append, so the excess is never stored.
            if (n > maxBytes - fz_buffer_storage(ctx, buf, nullptr))
                fz_throw(ctx, FZ_ERROR_GENERIC, "stream decodes to more than %zu bytes", maxBytes);
            fz_append_data(ctx, buf, step, n);
        }
    });
    fz_drop_stream(ctx, stream);
    if (code == 0)
        return buf;
    fz_drop_buffer(ctx, buf);
    return nullptr;
}

fz_device *newBBoxDevice(fz_context *ctx, fz_rect *result)
{
    return trapped(ctx, nullptr, [&] { return fz_new_bbox_device(ctx, result); });
}

fz_device *newStextDevice(fz_context *ctx, fz_stext_page *page)
{
    return trapped(ctx, nullptr, [&] { return fz_new_stext_device(ctx, page, nullptr); });
}

fz_device *newDrawDevice(fz_context *ctx, fz_pixmap *pixmap, const fz_irect *clip)
{
    // The device's own transform is the identity, so the matrix later given to the run call must
    // map all the way to pixmap coordinates.
    return trapped(
        ctx, nullptr, [&] { return fz_new_draw_device_with_bbox(ctx, fz_identity, pixmap, clip); });
}

fz_device *newListDevice(fz_context *ctx, fz_display_list *list)
{
    return trapped(ctx, nullptr, [&] { return fz_new_list_device(ctx, list); });
}

fz_display_list *newDisplayList(fz_context *ctx)
{
    // The infinite rectangle means the list can be recorded without knowing the bounds of its
    // content beforehand.
    return trapped(ctx, nullptr, [&] { return fz_new_display_list(ctx, fz_infinite_rect); });
}

fz_stext_page *newStextPage(fz_context *ctx)
{
    return trapped(ctx, nullptr, [&] { return fz_new_stext_page(ctx, fz_infinite_rect); });
}

fz_pixmap *newPixmap(fz_context *ctx, const fz_irect &box, unsigned char *samples)
{
    // Nothing here clears the pixels, so the caller has to do that before drawing. Memory passed
    // in as samples must outlive the pixmap.
    return trapped(ctx, nullptr, [&] {
        return samples ? fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), box, nullptr, 1, samples)
                       : fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 1);
    });
}

fz_pixmap *newBgrPixmap(fz_context *ctx, const fz_irect &box, unsigned char *samples)
{
    return trapped(ctx, nullptr,
        [&] { return fz_new_pixmap_with_bbox_and_data(ctx, fz_device_bgr(ctx), box, nullptr, 1, samples); });
}

fz_device *newDeviceOfSize(fz_context *ctx, int size)
{
    return trapped(ctx, nullptr, [&] { return fz_new_device_of_size(ctx, size); });
}

fz_pixmap *imagePixmap(fz_context *ctx, fz_image *image, fz_matrix ctm, fz_colorspace *convertTo)
{
    // MuPDF writes its adjusted matrix into this function's own copy of ctm, so the caller's
    // matrix does not change. The sizes are required arguments whose results are not used.
    fz_pixmap *const pix = trapped(ctx, nullptr, [&] {
        int w = 0, h = 0;
        return fz_get_pixmap_from_image(ctx, image, nullptr, &ctm, &w, &h);
    });
    // Colourspaces are compared by pointer. On this path the caller receives the decoded pixmap
    // itself, or null when decoding failed.
    if (!pix || !convertTo || pix->colorspace == convertTo)
        return pix;
    fz_pixmap *const converted = trapped(ctx, nullptr,
        [&] { return fz_convert_pixmap(ctx, pix, convertTo, nullptr, nullptr, fz_default_color_params, 1); });
    // The decoded pixmap is released whether or not the conversion worked, so the caller owns
    // either the converted one or nothing.
    fz_drop_pixmap(ctx, pix);
    return converted;
}

bool convertToRgb(
    fz_context *ctx, fz_colorspace *cs, const float *colour, fz_color_params params, float rgb[3])
{
    // Converting into a local array and copying only after success is what keeps rgb untouched on
    // failure.
    float out[3] = { 0, 0, 0 };
    if (mu::guarded(ctx, [&] { fz_convert_color(ctx, cs, colour, fz_device_rgb(ctx), out, nullptr, params); })
        != 0)
        return false;
    for (int i = 0; i < 3; ++i)
        rgb[i] = out[i];
    return true;
}

fz_font *newFontFromFile(fz_context *ctx, const char *name, const char *path, int face)
{
    return trapped(ctx, nullptr, [&] { return fz_new_font_from_file(ctx, name, path, face, 0); });
}

int runDisplayList(fz_context *ctx, fz_display_list *list, fz_device *dev, fz_matrix ctm, fz_rect clip)
{
    // The null last argument is MuPDF's cookie, so a run started here cannot be aborted or
    // followed from outside.
    return runOnDevice(ctx, dev, [&] { fz_run_display_list(ctx, list, dev, ctm, clip, nullptr); });
}

int runPage(fz_context *ctx, fz_page *page, fz_device *dev, fz_matrix ctm, const char *usage)
{
    return runOnDevice(ctx, dev,
        [&] { pdf_run_page_with_usage(ctx, reinterpret_cast<pdf_page *>(page), dev, ctm, usage, nullptr); });
}

int runAnnotOnly(
    fz_context *ctx, fz_page *page, pdf_annot *annot, fz_device *dev, fz_matrix ctm, const char *usage)
{
    return runOnDevice(ctx, dev, [&] {
        pdf_page *ppage = reinterpret_cast<pdf_page *>(page);
        pdf_obj *obj = pdf_annot_obj(ctx, annot);
        int flags = pdf_dict_get_int(ctx, obj, PDF_NAME(F));
        pdf_obj *oc = pdf_dict_get(ctx, obj, PDF_NAME(OC));
        // The annotation is suppressed when any bit of the mask 0x23 is set, or when its OC entry
        // is hidden for this usage. Flags of 4 give 4 & 0x23 = 0 and do not suppress it, while
        // 0x22 does. A missing F reads as 0, and a missing OC hides nothing. A hidden annotation
        // still ends in a closed device and a result of 0, so the caller cannot tell it from one
        // that was drawn.
        bool hidden = (flags & (0x1 | 0x2 | 0x20)) != 0
            || (oc && pdf_is_ocg_hidden(ctx, ppage->doc, nullptr, usage, oc));
        if (!hidden)
            pdf_run_annot(ctx, annot, dev, ctm, nullptr);
    });
}

char *textStringUtf8(fz_context *ctx, pdf_obj *obj)
{
    return trapped(ctx, nullptr, [&] { return pdf_new_utf8_from_pdf_string_obj(ctx, obj); });
}

pdf_obj *lookupNamedDest(fz_context *ctx, pdf_document *doc, pdf_obj *name)
{
    return trapped(ctx, nullptr, [&] { return pdf_lookup_dest(ctx, doc, name); });
}

pdf_obj *loadNameTree(fz_context *ctx, pdf_document *doc, pdf_obj *which)
{
    return trapped(ctx, nullptr, [&] { return pdf_load_name_tree(ctx, doc, which); });
}

pdf_obj *newString(fz_context *ctx, const char *utf8)
{
    return trapped(ctx, nullptr, [&] { return pdf_new_text_string(ctx, utf8); });
}

void emptyStore(fz_context *ctx)
{
    // The error code is dropped on purpose: the function returns nothing, and a failure here must
    // still not escape as a longjmp.
    mu::guarded(ctx, [&] { fz_empty_store(ctx); });
}

// The argument 90 is a percentage of the store's current size, so a store holding 200 MB is asked
// to come down to about 180 MB. Repeated calls therefore shrink it step by step.
void ageStore(fz_context *ctx)
{
    // MuPDF 1.21 keeps no per-item age; scavenging a small amount evicts the least recently
    // used unreferenced items first, which is the effect ageing had: items in use survive.
    mu::guarded(ctx, [&] { fz_shrink_store(ctx, 90); });
}

} // namespace mu

namespace mu {

pdf_obj *newIndirect(fz_context *ctx, pdf_document *doc, int num, int gen)
{
    return trapped(ctx, nullptr, [&] { return pdf_new_indirect(ctx, doc, num, gen); });
}

pdf_obj *inheritable(fz_context *ctx, pdf_obj *obj, pdf_obj *key)
{
    return trapped(ctx, nullptr, [&] { return pdf_dict_get_inheritable(ctx, obj, key); });
}

fz_rect readRect(fz_context *ctx, pdf_obj *array)
{
    if (!pdf_is_array(ctx, array) || pdf_array_len(ctx, array) < 4)
        return fz_make_rect(0, 0, 0, 0);
    const float a = pdf_array_get_real(ctx, array, 0), b = pdf_array_get_real(ctx, array, 1);
    const float c = pdf_array_get_real(ctx, array, 2), d = pdf_array_get_real(ctx, array, 3);
    // PDF allows any two opposite corners, so they are sorted here: [612 792 0 0] becomes 0, 0,
    // 612, 792. Elements after the fourth are ignored.
    return fz_make_rect(fz_min(a, c), fz_min(b, d), fz_max(a, c), fz_max(b, d));
}

namespace {

// The fz_device must stay the first member, because the callbacks receive a pointer to it and cast
// that back to the whole struct. The two pointers refer to the caller's integers, which must
// outlive the device.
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

// One counting callback for every drawing call; its argument types come from the device slot it
// is assigned to.
template <typename... Args> void countAny(fz_context *, fz_device *d, Args...)
{
    countCall(d);
}

// An image draw raises both counters, so *images is a part of *total. Two filled paths and one
// image give a total of 3 and 1 image. Image masks go through countAny and raise the total only.
void countImage(fz_context *, fz_device *d, fz_image *, fz_matrix, float, fz_color_params)
{
    countCall(d);
    ++*reinterpret_cast<CountingDevice *>(d)->images;
}

int countTile(fz_context *, fz_device *d, fz_rect, fz_rect, float, float, fz_matrix, int)
{
    countCall(d);
    // begin_tile has to return a value, so countAny cannot serve it. Zero tells MuPDF that the
    // tile is not cached, which makes it run the tile's content so that those calls are counted
    // too.
    return 0;
}

} // namespace

fz_device *newCountingDevice(fz_context *ctx, int *total, int *images)
{
    auto *const dev = reinterpret_cast<CountingDevice *>(newDeviceOfSize(ctx, sizeof(CountingDevice)));
    if (!dev)
        return nullptr;
    // The counters are not reset here: counting continues from whatever values the caller's
    // integers hold.
    dev->total = total;
    dev->images = images;
    // Closing calls are counted as well as opening ones, so a clip_path with its pop_clip adds 2
    // to the total. Slots not assigned below stay null, and MuPDF skips them without counting.
    dev->super.fill_path = countAny;
    dev->super.stroke_path = countAny;
    dev->super.clip_path = countAny;
    dev->super.clip_stroke_path = countAny;
    dev->super.fill_text = countAny;
    dev->super.stroke_text = countAny;
    dev->super.clip_text = countAny;
    dev->super.clip_stroke_text = countAny;
    dev->super.ignore_text = countAny;
    dev->super.fill_shade = countAny;
    dev->super.fill_image = countImage;
    dev->super.fill_image_mask = countAny;
    dev->super.clip_image_mask = countAny;
    dev->super.pop_clip = countAny;
    dev->super.begin_mask = countAny;
    dev->super.end_mask = countAny;
    dev->super.begin_group = countAny;
    dev->super.end_group = countAny;
    dev->super.begin_tile = countTile;
    dev->super.end_tile = countAny;
    return &dev->super;
}

} // namespace mu
