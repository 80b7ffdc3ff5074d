#pragma once
// A PDF file opened for drawing pages and reading its dictionaries: the platform document that
// page pictures, zoomed page views, link scans, covers and the crop editor read, independent of the
// PDF engine's view handle. Several documents of the same file may be open at once.
// Thread contract: a document and its pages may be used from any thread; calls serialise on the
// document's own lock, so two threads that want to draw at once open two documents.

#include "platform/pdfkit/PdfObject.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace pdfkit {

class PdfPage;

class PdfDocument
{
public:
    // Null when the file is missing, unreadable or not a PDF.
    static std::unique_ptr<PdfDocument> open(const QString &path);
    ~PdfDocument();

    // True while the document needs a password that has not been given; a locked document
    // draws nothing.
    bool isLocked() const;
    // Tries a UTF-8 password; true when the document is unlocked afterwards.
    bool unlock(const QByteArray &password);

    int pageCount() const;
    // Null for a number outside 1..pageCount().
    std::unique_ptr<PdfPage> page(int number) const;

    PdfObject catalog() const;
    // The trailer's "Info" dictionary, or a null object.
    PdfObject info() const;
    // The one-based number of the page whose dictionary is `pageDictionary`, 0 when none is.
    int pageNumberOf(const PdfObject &pageDictionary) const;

private:
    explicit PdfDocument(PdfDocumentDataPtr data);
    PdfDocumentDataPtr m_data;
};

} // namespace pdfkit
