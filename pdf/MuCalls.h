// MuCalls: every MuPDF call that can throw, for the engine (pdf/) and the platform documents
// (platform/pdfkit), each run under MuPDF's error trap (one shared fz_try frame in MuCalls.cpp;
// nothing between the frame and the throwing call owns a C++ object with a destructor, as fz_throw
// longjmps past them). One error convention: each answers null, false, -1 for a count or index,
// or a non-zero error code on failure, and never lets an error escape.
// Callers hold the owning document's lock when a document is involved.
#pragma once

#include <cstddef>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace mu {

// Opens a PDF from a stream; the caller's stream reference is dropped in every case.
pdf_document *openDocument(fz_context *ctx, fz_stream *stream);
bool needsPassword(fz_context *ctx, pdf_document *doc);
bool authenticate(fz_context *ctx, pdf_document *doc, const char *password);
// -1 on failure.
int countPages(fz_context *ctx, pdf_document *doc);
pdf_obj *lookupPageObj(fz_context *ctx, pdf_document *doc, int index);
int lookupPageNumber(fz_context *ctx, pdf_document *doc, pdf_obj *pageObj);
fz_page *loadPage(fz_context *ctx, pdf_document *doc, int index);
bool pageTransform(fz_context *ctx, fz_page *page, fz_rect *mediabox, fz_matrix *ctm);
bool boundPage(fz_context *ctx, fz_page *page, fz_rect *bounds);

fz_stream *openFile(fz_context *ctx, const char *path);
fz_stream *openBuffer(fz_context *ctx, fz_buffer *buffer);
// An empty buffer with room for at least `capacity` bytes (its data may be filled up to there and
// its len set).
fz_buffer *newBuffer(fz_context *ctx, size_t capacity);
// Reads a whole stream (the stream is dropped in every case); null on failure.
fz_buffer *readAll(fz_context *ctx, fz_stream *stream);
// The decoded stream of an object, or null (not a stream, unreadable).
fz_buffer *loadStreamObject(fz_context *ctx, pdf_document *doc, pdf_obj *ref);
// The decoded stream of an object when it decodes to at most maxBytes; null when it decodes to
// more, is no stream or cannot be read. It is read in steps and never trusts the declared length,
// so a stream that inflates without end costs at most maxBytes.
fz_buffer *loadStreamObjectBounded(fz_context *ctx, pdf_obj *ref, size_t maxBytes);

// Devices. Every run* call closes and drops the device and answers 0 on success.
fz_device *newBBoxDevice(fz_context *ctx, fz_rect *result);
fz_device *newStextDevice(fz_context *ctx, fz_stext_page *page);
fz_device *newDrawDevice(fz_context *ctx, fz_pixmap *pixmap, const fz_irect *clip);
fz_device *newListDevice(fz_context *ctx, fz_display_list *list);
fz_display_list *newDisplayList(fz_context *ctx);
fz_stext_page *newStextPage(fz_context *ctx);
// An RGB pixmap with alpha over box; with samples (4 bytes a pixel, rows packed) it draws into
// that memory, which stays the caller's, else MuPDF allocates the samples.
fz_pixmap *newPixmap(fz_context *ctx, const fz_irect &box, unsigned char *samples = nullptr);
// A BGR pixmap with alpha over box drawing into samples (4 bytes a pixel, rows packed), which stay
// the caller's: on a little-endian machine the memory of a premultiplied ARGB32 QImage.
fz_pixmap *newBgrPixmap(fz_context *ctx, const fz_irect &box, unsigned char *samples);
// A device of `size` bytes (a subclass of fz_device) with every callback unset.
fz_device *newDeviceOfSize(fz_context *ctx, int size);
// The image decoded for drawing with `ctm` (MuPDF may subsample it and adjusts the matrix it
// uses internally), converted to `convertTo` unless null or already in it.
fz_pixmap *imagePixmap(fz_context *ctx, fz_image *image, fz_matrix ctm, fz_colorspace *convertTo);
// A colour in `cs` as device RGB components 0..1; false (rgb untouched) when MuPDF fails.
bool convertToRgb(
    fz_context *ctx, fz_colorspace *cs, const float *colour, fz_color_params params, float rgb[3]);
// A font from a file (face index `face`); null when it cannot be read.
fz_font *newFontFromFile(fz_context *ctx, const char *name, const char *path, int face);

int runDisplayList(fz_context *ctx, fz_display_list *list, fz_device *dev, fz_matrix ctm, fz_rect clip);
int runPage(fz_context *ctx, fz_page *page, fz_device *dev, fz_matrix ctm, const char *usage);
// Interprets the page contents into a device that discards every drawing call, then draws
// only the given annotation (unless hidden for the usage).
int runAnnotOnly(
    fz_context *ctx, fz_page *page, pdf_annot *annot, fz_device *dev, fz_matrix ctm, const char *usage);

// Text strings as newly fz-allocated UTF-8 (fz_free), or null.
char *textStringUtf8(fz_context *ctx, pdf_obj *obj);
pdf_obj *lookupNamedDest(fz_context *ctx, pdf_document *doc, pdf_obj *name);
pdf_obj *loadNameTree(fz_context *ctx, pdf_document *doc, pdf_obj *which);
pdf_obj *newString(fz_context *ctx, const char *utf8);
void emptyStore(fz_context *ctx);
void ageStore(fz_context *ctx);

} // namespace mu

namespace mu {
pdf_obj *newIndirect(fz_context *ctx, pdf_document *doc, int num, int gen);
// An inherited page attribute; null when missing or when the parent chain loops.
pdf_obj *inheritable(fz_context *ctx, pdf_obj *obj, pdf_obj *key);
// A rectangle array as ordered corners; 0, 0, 0, 0 when it is not an array of four numbers.
fz_rect readRect(fz_context *ctx, pdf_obj *array);
// A device that only counts its calls: *total every call, *images the image draws.
fz_device *newCountingDevice(fz_context *ctx, int *total, int *images);

// Runs `body` under the error trap: 0 when it returned, else MuPDF's error code (1 when it gave
// none). For composite work that calls MuPDF directly (writing a new document): the body owns no
// C++ object with a destructor and hands whatever it makes out through pointers declared before
// the call, so the caller drops them whether or not the body threw.
int guardedCall(fz_context *ctx, void (*thunk)(void *), void *arg);
template <typename Body> int guarded(fz_context *ctx, Body body)
{
    return guardedCall(
        ctx, [](void *p) { (*static_cast<Body *>(p))(); }, &body);
}
} // namespace mu
