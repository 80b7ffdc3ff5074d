// PdfEngine: the document engine with the operations only a PDF document has (annotations,
// destinations, outline, raw objects and streams, crop rectangle, loading). CPdfEngine
// implements it; everything else holds the engine through BaseEngine or this interface.
// Library objects answered here (pdf_obj, pdf_annot) stay the engine's: they live as long as
// the engine and may only be passed back to it, never used with the library directly outside
// the engine's locks.
// Thread contract: as BaseEngine.
#pragma once

#include "pdf/BaseEngine.h"
#include "pdf/PdfAnnotValues.h"

#include <QSet>
#include <QVariant>

#include <vector>

class PasswordUI;
class PdfTocItem;
struct pdf_obj;
struct pdf_annot;
// Opaque decoded-stream buffer of the library (drop with DropBuffer).
struct PdfBuffer;

class PdfEngine : public BaseEngine
{
public:
    // Receives the decoded bytes of a stream during ProcessStream.
    class StreamProcessor
    {
    public:
        virtual ~StreamProcessor() = default;
        virtual int Process(const unsigned char *data, size_t length, PdfBuffer *buffer) = 0;
    };

    // Told the path (without an embedded-document suffix) of a file that cannot be opened or
    // read; the application posts "PdfLoadError" {fileName} from it. Called on the loading thread.
    using LoadErrorHook = void (*)(const char16_t *fileName);
    static void SetLoadErrorHook(LoadErrorHook hook);

    // Makes a CPdfEngine and loads the path; null on any failure (a missing file fails at once).
    // passwordUI may be null.
    static PdfEngine *CreateFromFile(const char16_t *path, PasswordUI *passwordUI);

    PdfEngine *Clone() override = 0;

    // The page's annotations that have a normal appearance, in "Annots" order. Not owned.
    virtual std::vector<pdf_annot *> GetPageAnnots(int pageNo) = 0;
    virtual pdf_obj *GetTrailer() = 0;
    // Page number for a destination (dictionary, array, integer or page reference), or 0.
    virtual int PageNoFromDest(pdf_obj *dest) = 0;
    // The destination array of a named destination, or null.
    virtual pdf_obj *GetNamedDest(const char16_t *name) = 0;
    // True between GetToc and ReleaseTocData when an outline or embedded files exist.
    virtual bool HasToc() = 0;
    // A new tree (root = first top-level item), or null.
    virtual PdfTocItem *GetToc() = 0;
    virtual void ReleaseTocData() = 0;

    // Decodes the referenced object's stream and answers processor's result, or 0.
    virtual int ProcessStream(pdf_obj *ref, StreamProcessor *processor) = 0;
    // A new copy of the remembered key (96 lower-case hex digits: file MD5 then the 32-byte
    // key), or null.
    virtual char *GetDecryptionKey() = 0;
    // Ages the library's object store by one step, dropping items unused for three steps.
    virtual void RunGC() = 0;
    // While set, RenderBitmap calls on the thread that set it draw only this annotation on a
    // transparent background (renders on other threads, such as the render thread's pages, are
    // not affected); null ends it.
    virtual void SetRenderAnnot(pdf_annot *annot) = 0;
    // Fractions of the page box, from its lower-left corner; stored unchecked.
    virtual void SetCropRect(double x, double y, double width, double height) = 0;
    virtual DRect GetCropRect() = 0;
    // A new buffer with the decoded stream of object num gen (drop with the engine's
    // DropBuffer), or null; also null when the stream decodes to more than kMaxLoadedStreamBytes
    // (a file attached to an annotation is held whole, so a stream inflating without end must not
    // take the memory).
    static constexpr size_t kMaxLoadedStreamBytes = 64 * 1024 * 1024;
    virtual PdfBuffer *LoadStream(int num, int gen) = 0;
    virtual void DropBuffer(PdfBuffer *buffer) = 0;
    // The bytes of a buffer from LoadStream.
    virtual const unsigned char *BufferData(PdfBuffer *buffer, size_t *length) = 0;
    virtual pdf_obj *GetPageObject(int pageNo) = 0;

    // --- values for the reader (no library object leaves the engine through these) ---------
    // An object of this engine as values (PdfObjectValues), read under the document lock;
    // `visited` carries what was converted so far. Nothing for a null object.
    virtual QVariant ObjectValues(pdf_obj * /*obj*/, QSet<quintptr> * /*visited*/) { return {}; }
    // The values of each of the page's annotations that GetPageAnnots answers, in its order;
    // an annotation whose dictionary gives no values is left out.
    virtual std::vector<PdfAnnotValues> GetPageAnnotValues(int /*pageNo*/) { return {}; }
    // The values of an annotation by its number from GetPageAnnotValues; false for any other
    // number (also one of another engine).
    virtual bool GetAnnotValues(quint64 /*annot*/, PdfAnnotValues * /*values*/) { return false; }
    // Only the rectangle of an annotation by its number (its /Rect corners ordered): cheaper than
    // its values, which reach every other annotation of its page.
    virtual bool GetAnnotRect(quint64 /*annot*/, DRect * /*rect*/) { return false; }
    // The record of an annotation number, to be given back to SetRenderAnnot only; null for
    // an unknown number.
    virtual pdf_annot *ResolveAnnot(quint64 /*annot*/) { return nullptr; }
    virtual bool Load(const char16_t *path, PasswordUI *passwordUI) = 0;
};
