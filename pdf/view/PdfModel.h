#pragma once
// PdfModel: the view handle of one open PDF. It owns the document's DisplayModel (null when
// loading failed), is bound to the process's PdfRenderContext, and turns the display model's and
// the engine's callbacks into calls of the reader's PdfViewCallbacks table. Reached through the
// PdfView functions (PdfView.h).
// Lifetime: counted; 1 at open; PdfViewRetain raises, PdfViewRelease/PdfViewClose lower, and the
// release that reaches 0 deletes the handle, its display model and the document's renders.
// Thread contract: use counts from any thread (under `lock`); everything else on the thread that
// drives the handle, except the pixel callbacks and Repaint, which the render thread calls.

#include "pdf/RecursiveLock.h"
#include "pdf/RenderImageCallback.h"
#include "pdf/view/DisplayModelCallback.h"
#include "pdf/view/PdfViewCallbacks.h"

class PdfRenderContext;

class PdfModel : public DisplayModelCallback, public RenderImageCallback
{
public:
    PdfModel(PdfRenderContext *renderContext, const PdfViewCallbacks &callbacks);
    ~PdfModel() override;

    // DisplayModelCallback (and PasswordUI, TextSearchTracker).
    char16_t *GetPassword(const char16_t *fileName, const unsigned char *fileDigest,
        unsigned char *decryptionKey, bool *saveKey) override;
    void Repaint() override;
    void PageChanged(int pageNo) override;
    void CanvasSizeChanged(int width, int height) override;
    void RenderPage(int pageNo) override;
    int ScreenResolution() const override { return 96; }
    void CleanUp(DisplayModel *model) override;
    bool ContinueSearch(int, int) override { return true; }

    // RenderImageCallback.
    void *ProvidePixels(
        int pageNo, int rotation, int x, int y, int width, int height, float zoom, void *userData) override;
    void *LendPixels(int width, int height, void *userData, unsigned char **samples) override;
    void *TakeRenderedPixels(const unsigned char *samples, int width, int height, void *userData) override;
    void ReleasePixels(void *handle) override;
    bool DrawBitmap();

    // Use counts. Release answers true when it deleted the handle.
    void Retain();
    bool Release();
    int UseCount();

    DisplayModel *displayModel = nullptr; // owned; null when opening failed
    PdfRenderContext *const renderContext; // not owned
    const PdfViewCallbacks callbacks;

private:
    int useCount = 1;
    RecursiveLock lock; // guards useCount
};
