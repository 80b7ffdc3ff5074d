#pragma once
// The reader's side of a view handle: plain functions copied into the handle at open. Every entry
// may be null; every one gets userData (last for getPassword, first for the others).
// Thread contract: repaint and the three pixel entries are called on the render thread and must
// not assume the main thread; the others on the thread that drives the handle.

struct PdfViewCallbacks
{
    void *userData = nullptr;
    void (*repaint)(void *userData) = nullptr;
    void (*pageChanged)(void *userData, int page) = nullptr;
    void (*canvasSizeChanged)(void *userData, int width, int height) = nullptr;
    // Answers a bitmap handle when the reader already holds these pixels, else null.
    void *(*providePixels)(void *userData, int page, int rotation, int x, int y, int width, int height,
        float zoom, void *renderUserData)
        = nullptr;
    // Answers a bitmap handle whose pixels (*samples: width * height premultiplied RGBA, rows top
    // first, 4 * width bytes a row) the engine renders into directly, or null to be handed the
    // pixels through takeRenderedPixels. A handle whose render fails comes back via releasePixels.
    void *(*lendPixels)(void *userData, int width, int height, unsigned char **samples, void *renderUserData)
        = nullptr;
    // samples: premultiplied RGBA, rows top first, valid only during the call. Answers a handle.
    void *(*takeRenderedPixels)(
        void *userData, const unsigned char *samples, int width, int height, void *renderUserData)
        = nullptr;
    void (*releasePixels)(void *userData, void *bitmap) = nullptr;
    bool (*drawBitmap)(void *userData) = nullptr; // never called by the engine
    // Answers a UTF-8 password allocated with malloc or MemAlloc (both the C heap; the handle frees
    // it), or null.
    char *(*getPassword)(const char16_t *fileName, const unsigned char *fileDigest,
        unsigned char *decryptionKey, bool *saveKey, void *userData)
        = nullptr;
};
