#include "library/BookCover.h"

#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "platform/foundation/PngImage.h"

QImage bookCover(const CvBook *book)
{
    if (!book)
        return {};
    const QByteArray bytes = fnd::PngImage::bytesOf(book->value(attr::kThumbnail));
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}
