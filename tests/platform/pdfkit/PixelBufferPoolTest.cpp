// Pixel memory of finished pictures is used again for the next picture of the same size.
#include "platform/pdfkit/PixelBufferPool.h"
#include "platform/pdfkit/BitmapContext.h"

#include <gtest/gtest.h>

#include <thread>

using pdfkit::BitmapContext;
using pdfkit::PixelBufferPool;

TEST(PixelBufferPool, APicturesMemoryServesTheNextOfItsSizeFilledAfresh)
{
    const QSize size(64, 48);
    QImage first = BitmapContext(size, Qt::red).makeImage(); // a copy: the context's own memory went back
    BitmapContext a(size, Qt::red);
    QImage taken = a.takeImage();
    const uchar *memory = taken.constBits();
    // Let go on another thread, as the reader's render threads hand pictures to the main thread.
    std::thread([image = std::move(taken)]() mutable { image = QImage(); }).join();
    EXPECT_GE(PixelBufferPool::keptBytes(), qsizetype(64 * 48 * 4));

    BitmapContext b(size, Qt::blue);
    const QImage again = b.takeImage();
    EXPECT_EQ(again.constBits(), memory) << "the same memory, not a fresh allocation";
    EXPECT_EQ(again.pixelColor(10, 10), QColor(Qt::blue)) << "nothing of the earlier picture shows";
    EXPECT_EQ(first.pixelColor(10, 10), QColor(Qt::red));

    // A copy that is changed gets memory of its own; the pooled picture keeps its pixels.
    QImage changed = again;
    changed.setPixelColor(0, 0, Qt::green);
    EXPECT_EQ(again.pixelColor(0, 0), QColor(Qt::blue));
}

TEST(PixelBufferPool, KeepsNoMoreThanItsLimitsAndRefusesEmptySizes)
{
    EXPECT_TRUE(PixelBufferPool::image(QSize(0, 10), QImage::Format_ARGB32_Premultiplied).isNull());
    {
        std::vector<QImage> many;
        for (int i = 0; i < PixelBufferPool::kMaxKeptBuffers + 4; ++i)
            many.push_back(PixelBufferPool::image(QSize(100 + i, 100), QImage::Format_ARGB32_Premultiplied));
    }
    EXPECT_LE(PixelBufferPool::keptBytes(), PixelBufferPool::kMaxKeptBytes);
    {
        // Larger than all the pool keeps: freed, never kept.
        const QImage huge = PixelBufferPool::image(QSize(4096, 4096), QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(huge.isNull());
    }
    EXPECT_LE(PixelBufferPool::keptBytes(), PixelBufferPool::kMaxKeptBytes);
}
