/*
 * Recognises PNG data by its first eight bytes and unwraps stored pictures to raw bytes.
 */
#include "platform/foundation/PngImage.h"

namespace fnd {

namespace {
constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
}

bool PngImage::hasPngSignature() const
{
    return hasPngSignature(m_png);
}

bool PngImage::hasPngSignature(const QByteArray &bytes)
{
    // The explicit 8 leaves out the literal's terminating zero.
    return bytes.startsWith(QByteArray::fromRawData(kSignature, 8));
}

QByteArray PngImage::bytesOf(const QVariant &value)
{
    return value.canConvert<PngImage>() ? value.value<PngImage>().png() : value.toByteArray();
}

} // namespace fnd
