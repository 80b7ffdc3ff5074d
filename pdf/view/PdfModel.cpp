/*
 * Forwards what the display model and the engine ask for to the reader's callback table, where an
 * entry may be missing: a notification is then dropped, and a question is answered with null or
 * false. Render requests go to the shared render context instead. The object also counts its own
 * users and deletes itself, together with its display model, when the last one lets go.
 */
#include "pdf/view/PdfModel.h"

#include "pdf/view/DisplayModel.h"
#include "pdf/view/PdfRenderContext.h"
#include "pdf/view/PdfView.h"

#include <QString>

#include <cstdlib>
#include <cstring>

PdfModel::PdfModel(PdfRenderContext *renderContext_, const PdfViewCallbacks &callbacks_)
    : renderContext(renderContext_)
    , callbacks(callbacks_)
{
}

PdfModel::~PdfModel()
{
    // The display model's destruction calls CleanUp on this object, while it is still whole.
    delete displayModel;
    displayModel = nullptr;
}

char16_t *PdfModel::GetPassword(
    const char16_t *fileName, const unsigned char *fileDigest, unsigned char *decryptionKey, bool *saveKey)
{
    if (!callbacks.getPassword)
        return nullptr;
    // The callback's string must come from malloc, because it is freed here once converted.
    char *utf8 = callbacks.getPassword(fileName, fileDigest, decryptionKey, saveKey, callbacks.userData);
    if (!utf8)
        return nullptr;
    const QString text = QString::fromUtf8(utf8);
    std::free(utf8);
    // Counted in UTF-16 units plus a terminator: three units take 8 bytes, of which 6 are copied
    // and the last unit is set to zero. The result is malloc memory that the caller has to free; a
    // failed allocation gives null, the same answer as no password.
    const size_t bytes = (size_t(text.size()) + 1) * sizeof(char16_t);
    auto *wide = static_cast<char16_t *>(std::malloc(bytes));
    if (wide) {
        std::memcpy(wide, text.utf16(), bytes - sizeof(char16_t));
        wide[text.size()] = 0;
    }
    return wide;
}

void PdfModel::Repaint()
{
    if (callbacks.repaint)
        callbacks.repaint(callbacks.userData);
}

void PdfModel::PageChanged(int pageNo)
{
    if (callbacks.pageChanged)
        callbacks.pageChanged(callbacks.userData, pageNo);
}

void PdfModel::CanvasSizeChanged(int width, int height)
{
    if (callbacks.canvasSizeChanged)
        callbacks.canvasSizeChanged(callbacks.userData, width, height);
}

void PdfModel::RenderPage(int pageNo)
{
    // Without a display model, as when opening failed, there is nothing to queue.
    if (displayModel && renderContext)
        renderContext->RequestPage(displayModel, pageNo);
}

void PdfModel::CleanUp(DisplayModel *model)
{
    if (!model || !renderContext)
        return;
    // Both the remembered tile and the queued work refer to the model by pointer, so they go
    // before the model does.
    PdfViewForgetTileOf(model);
    renderContext->DropDocument(model);
}

void *PdfModel::ProvidePixels(
    int pageNo, int rotation, int x, int y, int width, int height, float zoom, void *userData)
{
    if (!callbacks.providePixels)
        return nullptr;
    // The table's own userData goes first and the one belonging to this render last; the two must
    // not be swapped.
    return callbacks.providePixels(callbacks.userData, pageNo, rotation, x, y, width, height, zoom, userData);
}

// samples must not be null: it is cleared before the table is consulted, so a missing entry leaves
// no stale buffer address behind.
void *PdfModel::LendPixels(int width, int height, void *userData, unsigned char **samples)
{
    *samples = nullptr;
    if (!callbacks.lendPixels)
        return nullptr;
    return callbacks.lendPixels(callbacks.userData, width, height, samples, userData);
}

void *PdfModel::TakeRenderedPixels(const unsigned char *samples, int width, int height, void *userData)
{
    if (!callbacks.takeRenderedPixels)
        return nullptr;
    return callbacks.takeRenderedPixels(callbacks.userData, samples, width, height, userData);
}

void PdfModel::ReleasePixels(void *handle)
{
    if (callbacks.releasePixels)
        callbacks.releasePixels(callbacks.userData, handle);
}

bool PdfModel::DrawBitmap()
{
    return callbacks.drawBitmap ? callbacks.drawBitmap(callbacks.userData) : false;
}

// The caller must already hold a count, as the lock lives inside the object that a last release
// deletes.
void PdfModel::Retain()
{
    ScopedRecursiveLock guard(lock);
    ++useCount;
}

bool PdfModel::Release()
{
    bool last = false;
    {
        ScopedRecursiveLock guard(lock);
        // The test is made under the lock, so just one of several releasing threads sees zero.
        last = --useCount == 0;
    }
    // The lock is left before deletion: it is a member of the object being deleted.
    if (last)
        delete this;
    // After true the handle no longer exists and must not be touched.
    return last;
}

// A snapshot: other threads may change the count as soon as the lock is left.
int PdfModel::UseCount()
{
    ScopedRecursiveLock guard(lock);
    return useCount;
}
