#include "pdf/view/PageBitmap.h"

#include "base/InterfaceTheme.h"

#include <QColor>
#include <QPainter>

#include <cstring>

namespace {

// Per thread: the switch guards the pictures its own thread makes, never another thread's renders.
thread_local int t_noTint = 0;

} // namespace

void PageBitmapSetNoTint(int noTint)
{
    t_noTint = noTint;
}

PageBitmap::PageBitmap(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    m_image = QImage(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (m_image.isNull())
        return; // out of memory: a null picture, never a crash
    m_width = width;
    m_height = height;
}

PageBitmap::PageBitmap(const unsigned char *pixels, int width, int height)
    : PageBitmap(width, height)
{
    if (!pixels) { // defensive: nothing to copy gives a null picture, never an undefined one
        m_image = QImage();
        m_width = m_height = 0;
    }
    if (m_image.isNull())
        return;
    const qsizetype row = qsizetype(width) * 4;
    // QImage pads rows to 32 bits; 4 bytes a pixel needs no padding, but copy row by row anyway so
    // that a different stride can never shear the picture.
    for (int y = 0; y < height; ++y)
        std::memcpy(m_image.scanLine(y), pixels + row * y, size_t(row));
    tint();
}

PageBitmap::~PageBitmap() = default;

unsigned char *PageBitmap::pixels()
{
    return m_image.isNull() ? nullptr : m_image.bits();
}

void PageBitmap::tint()
{
    if (m_image.isNull() || t_noTint != 0)
        return;
    const RgbaColor page = InterfaceTheme::defaultBookPageColor();
    if (page == RgbaColor::white())
        return;
    QPainter painter(&m_image);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(m_image.rect(), QColor::fromRgbF(page.red, page.green, page.blue, page.alpha));
}
