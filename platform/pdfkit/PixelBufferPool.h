#pragma once
// Pixel memory for bitmap contexts, kept for the next picture of the same size. Page pictures come
// and go while a book opens or scrolls, nearly all of one size; fresh memory for each would be
// faulted in page by page on its first fill, which costs more than the fill itself.
// Thread contract: any thread; a buffer may be returned on another thread than it was taken on.

#include <QImage>

namespace pdfkit {

class PixelBufferPool
{
public:
    // The most memory kept for reuse, and the most buffers.
    static constexpr qsizetype kMaxKeptBytes = 48 * 1024 * 1024;
    static constexpr int kMaxKeptBuffers = 8;

    // An image of `size` in `format` over pooled memory (its pixels undefined); the memory goes back
    // to the pool when the last copy of the image is gone. Null when the size is empty or memory
    // ran out.
    static QImage image(QSize size, QImage::Format format);

    // The bytes kept for reuse now (for tests).
    static qsizetype keptBytes();
};

} // namespace pdfkit
