#pragma once
// A book's cover as the library keeps it: the picture stored as the book's thumbnail.
// Thread contract: any thread that may read the book.
#include <QImage>

class CvBook;

// The cover, or a null image for no book or no stored picture.
QImage bookCover(const CvBook *book);
