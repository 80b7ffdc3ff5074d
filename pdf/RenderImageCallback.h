// RenderImageCallback: the requester's side of CPdfEngine::RenderBitmap. The requester either
// already holds the pixels (ProvidePixels answers a handle), lends the engine its own buffer to
// render into (LendPixels, no copy), or wraps the rendered samples (TakeRenderedPixels). Handles
// are opaque to the engine and go back through ReleasePixels.
// Thread contract: called on the thread that called RenderBitmap (the render thread).
#pragma once

class RenderImageCallback
{
public:
    virtual ~RenderImageCallback() = default;

    // Answers a handle when the requester can satisfy this render without drawing, else null.
    virtual void *ProvidePixels(
        int pageNo, int rotation, int x, int y, int width, int height, float zoom, void *userData)
        = 0;
    // Answers the handle of a buffer the requester owns, of width * height pixels (8-bit
    // premultiplied RGBA, rows top first, 4 * width bytes a row, *samples its first byte), that
    // the engine renders into directly; the finished bitmap carries that handle. The buffer's
    // content on entry does not matter: the engine clears it. When the render fails afterwards
    // the handle goes back through ReleasePixels. Null (the default) asks for TakeRenderedPixels.
    virtual void *LendPixels(int width, int height, void *userData, unsigned char **samples)
    {
        *samples = nullptr;
        return nullptr;
    }
    // Used when LendPixels answered null. samples: 8-bit premultiplied RGBA, rows top first,
    // 4 * width bytes a row. The samples are only valid during the call: copy them.
    virtual void *TakeRenderedPixels(const unsigned char *samples, int width, int height, void *userData) = 0;
    // handle may be null.
    virtual void ReleasePixels(void *handle) = 0;
};

// The result of a render, owned by the caller; deleting it gives the handle back to its owner.
struct RenderedBitmap
{
    bool flag = false;
    void *handle = nullptr;
    int width = 0;
    int height = 0;
    RenderImageCallback *owner = nullptr;

    RenderedBitmap() = default;
    RenderedBitmap(const RenderedBitmap &) = delete;
    RenderedBitmap &operator=(const RenderedBitmap &) = delete;
    ~RenderedBitmap()
    {
        if (owner && handle)
            owner->ReleasePixels(handle);
    }
};
