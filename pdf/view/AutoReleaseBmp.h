#pragma once
// AutoReleaseBmp: the one owner of a RenderedBitmap handed out by the bridge's picture calls. The
// bitmap, and the handle inside it, go back to the callback that made them when the owner ends,
// so a caller keeps the owner alive for as long as it uses the handle's picture. Move-only: there
// is always exactly one owner, and an owner that was moved from holds nothing.
// Thread contract: a plain value; the bitmap's owner callback must accept the release on the
// thread where this owner ends.
#include "pdf/RenderImageCallback.h"

#include <memory>

class AutoReleaseBmp
{
public:
    AutoReleaseBmp() = default;
    // Takes `bitmap` (may be null).
    explicit AutoReleaseBmp(RenderedBitmap *bitmap)
        : m_bitmap(bitmap)
    {
    }
    AutoReleaseBmp(AutoReleaseBmp &&) noexcept = default;
    AutoReleaseBmp &operator=(AutoReleaseBmp &&) noexcept = default;
    ~AutoReleaseBmp() = default; // deleting the bitmap gives its handle back to its owner

    explicit operator bool() const { return m_bitmap != nullptr; }
    RenderedBitmap *bitmap() const { return m_bitmap.get(); }
    // The requester's handle (a PageBitmap for the reader's callbacks); null when empty.
    void *handle() const { return m_bitmap ? m_bitmap->handle : nullptr; }

private:
    std::unique_ptr<RenderedBitmap> m_bitmap;
};
