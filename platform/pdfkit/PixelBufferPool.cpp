#include "platform/pdfkit/PixelBufferPool.h"

#include <QMutex>

#include <cstdlib>
#include <limits>
#include <vector>

namespace pdfkit {

namespace {

// A buffer starts with its length; the pixels follow at an offset that keeps them 16-byte aligned.
struct Header
{
    qsizetype bytes;
};
constexpr size_t kPixelOffset = 16;
static_assert(sizeof(Header) <= kPixelOffset);

struct Pool
{
    QMutex mutex;
    std::vector<Header *> kept;
    qsizetype keptBytes = 0;
};

// Never destroyed: images may let their memory go during the process's exit.
Pool &pool()
{
    static Pool *p = new Pool;
    return *p;
}

Header *take(qsizetype bytes)
{
    Pool &p = pool();
    {
        QMutexLocker lock(&p.mutex);
        for (auto it = p.kept.begin(); it != p.kept.end(); ++it) {
            if ((*it)->bytes == bytes) {
                Header *found = *it;
                p.kept.erase(it);
                p.keptBytes -= bytes;
                return found;
            }
        }
    }
    auto *block = static_cast<Header *>(std::malloc(kPixelOffset + size_t(bytes)));
    if (block)
        block->bytes = bytes;
    return block;
}

void giveBack(void *info)
{
    auto *block = static_cast<Header *>(info);
    Pool &p = pool();
    QMutexLocker lock(&p.mutex);
    // The oldest buffers make room for the newest: the sizes in use now are the likely next ones.
    while (!p.kept.empty()
        && (int(p.kept.size()) >= PixelBufferPool::kMaxKeptBuffers
            || p.keptBytes + block->bytes > PixelBufferPool::kMaxKeptBytes)) {
        p.keptBytes -= p.kept.front()->bytes;
        std::free(p.kept.front());
        p.kept.erase(p.kept.begin());
    }
    if (block->bytes > PixelBufferPool::kMaxKeptBytes) {
        std::free(block);
        return;
    }
    p.kept.push_back(block);
    p.keptBytes += block->bytes;
}

} // namespace

QImage PixelBufferPool::image(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = ((qint64(size.width()) * depth + 31) / 32) * 4;
    if (depth <= 0 || bytesPerLine > std::numeric_limits<int>::max())
        return {};
    Header *block = take(qsizetype(bytesPerLine * size.height()));
    if (!block)
        return {};
    uchar *pixels = reinterpret_cast<uchar *>(block) + kPixelOffset;
    return QImage(pixels, size.width(), size.height(), qsizetype(bytesPerLine), format, giveBack, block);
}

qsizetype PixelBufferPool::keptBytes()
{
    Pool &p = pool();
    QMutexLocker lock(&p.mutex);
    return p.keptBytes;
}

} // namespace pdfkit
