#pragma once
// PageBitmap: the picture of one engine render, tinted with the reading theme's page colour so
// that engine pictures match the theme. It is the handle the reader's render callbacks answer:
// either made from pixels the engine hands over (copied once, they are only valid during the
// call), or made first and lent to the engine, which renders straight into its buffer, and
// tinted in place afterwards (no second copy).
//
// The no-tint switch (PageBitmapSetNoTint) belongs to the thread that sets it: a thread that
// makes untinted pictures for notes never leaves the render thread's page pictures untinted.
//
// Thread contract: made and tinted on the thread that renders (the switch of that thread
// decides); afterwards read-only, so image() may be read from any thread.
#include <QImage>

class PageBitmap
{
public:
    // Copies width x height pixels (8-bit premultiplied RGBA, rows top first, 4 x width bytes a
    // row) and tints them. The caller keeps `pixels`. A size that is empty, or too large to
    // allocate, gives a null image.
    PageBitmap(const unsigned char *pixels, int width, int height);
    // A buffer of width x height pixels for a render to write into (pixels()); its content is
    // undefined until then. Call tint() once the render has finished.
    PageBitmap(int width, int height);
    virtual ~PageBitmap();
    PageBitmap(const PageBitmap &) = delete;
    PageBitmap &operator=(const PageBitmap &) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The buffer a render writes into: premultiplied RGBA, 4 x width bytes a row. Null when the
    // image could not be allocated.
    unsigned char *pixels();
    const QImage &image() const { return m_image; }

    // Multiplies the whole picture by the theme's page colour, unless this thread's no-tint
    // switch is set or the colour is white. Opaque white becomes the page colour, black stays.
    void tint();

private:
    QImage m_image; // Format_RGBA8888_Premultiplied: the engine's byte order, no conversion
    int m_width = 0;
    int m_height = 0;
};

// Non-zero switches tinting off for page bitmaps made on the calling thread until it is set back
// to 0 (pictures of selections and annotations for notes keep the page's own colours).
void PageBitmapSetNoTint(int noTint);
