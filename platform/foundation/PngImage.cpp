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
    return bytes.startsWith(QByteArray::fromRawData(kSignature, 8));
}

} // namespace fnd
