#pragma once
// A book's cover as the library keeps it: the picture stored as the book's thumbnail, and the
// cover picture files of library books, shared by the home page and the local transfer site:
// "bookcover_<md5real>.png" in the media cache folder, written from the book's stored thumbnail.
//
// Only an identity of 32 or 64 hex digits names a cover file (identities also arrive from sync
// peers, packages and the network), so no cover name can reach outside that folder.
// Thread contract: any thread; the book record belongs to the calling thread's context. The file
// is written whole or not at all, so a reader on another thread never sees half a picture.
#include <QImage>
#include <QString>
#include <memory>

class CvBook;

// The cover, or a null image for no book or no stored picture.
QImage bookCover(const CvBook *book);

class BookCover
{
public:
    // The cover's file name, or empty for an identity that may not name a file.
    static QString coverFileName(const QString &md5real);
    // Whether `name` is a cover file name (what coverFileName() can answer).
    static bool isCoverFileName(const QString &name);
    // The cover path of a book; writes the book's thumbnail there as PNG when the file is missing.
    // Empty when the book's identity may not name a file. The file may still be missing after the
    // call (a book without a thumbnail, a write that failed).
    static QString getBookFile(const std::shared_ptr<CvBook> &book);
    // The stored thumbnail's PNG bytes; empty when the book has none (or not a PNG).
    static QByteArray thumbnailPng(const CvBook &book);
};
