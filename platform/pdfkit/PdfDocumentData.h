#pragma once
// The shared state behind a PdfDocument and every PdfPage and PdfObject taken from it: the MuPDF
// document and the lock that serialises every call into it. Pages and objects hold a reference, so
// the document stays alive until the last of them is gone.
// Lock rule: `mutex` guards every MuPDF call that reads or changes `doc` (MuPDF documents are not
// safe for concurrent use even with per-thread contexts). It is recursive because objects resolve
// while a document-level call holds it.

#include <QString>

#include <memory>
#include <mutex>

struct pdf_document;

namespace pdfkit {

class PdfDocumentData
{
public:
    explicit PdfDocumentData(pdf_document *document);
    ~PdfDocumentData();
    PdfDocumentData(const PdfDocumentData &) = delete;
    PdfDocumentData &operator=(const PdfDocumentData &) = delete;

    // Reads `locked` under the mutex.
    bool isLocked();

    pdf_document *const doc; // owned; never null
    std::recursive_mutex mutex;
    bool locked = false; // guarded by mutex; true until a password unlocked the document
    // The file's absolute path as opened (set once before the data is shared): tells documents of
    // the same file apart from documents of other files.
    QString filePath;
};

using PdfDocumentDataPtr = std::shared_ptr<PdfDocumentData>;

} // namespace pdfkit
