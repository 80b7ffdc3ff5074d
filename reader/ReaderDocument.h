#pragma once
// The PDF one reader has open: the engine's handle with its callback table, the file's URL, the
// platform documents read beside the handle (text and selection work, the page views' pictures,
// their spare and their link scans), the password typed for the file and the crop of its pages.
//
// States: closed (no handle, no URL, no documents), open (from openHandle or setHandle to close).
// A handle this part opened is its to give back: close() does, or the destructor when the reader
// goes with the document still open; a handle handed in through setHandle stays with its owner
// unless close() finds it current. Page views hold their own use counts of the handle, so one
// kept elsewhere never draws from a freed handle.
//
// Render documents: a platform document keeps what it decoded for every page it drew, so a page
// drawn a second time from the same document is the sign to swap. The spare takes over at once and
// the next spare is opened 0.2 s later on the background task thread, so page display never waits
// for a document to open. Only the main thread changes the documents; a spare that arrives for a
// file no longer shown, or when a spare is there already, is dropped.
// Thread contract: main thread only (openDocumentAt: any thread).
#include <QByteArray>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class PdfModel;
class PdfOpenCallbacks;
class PdfRenderContext;

namespace pdfkit {
class PdfDocument;
}

class ReaderDocument
{
public:
    // Told whenever handle() answers a different handle (the reader republishes it).
    using HandleChanged = std::function<void()>;
    // The engine's calls during and after an open: a repaint is due (on the main thread), the
    // engine's current page changed (1-based), the password for a file (empty: none).
    struct EngineCalls
    {
        std::function<void()> repaint;
        std::function<void(int page)> pageChanged;
        std::function<QByteArray(const QString &fileName)> password;
    };

    explicit ReaderDocument(HandleChanged handleChanged);
    ~ReaderDocument();
    ReaderDocument(const ReaderDocument &) = delete;
    ReaderDocument &operator=(const ReaderDocument &) = delete;

    // The process-wide render context every reader opens its PDFs on, made on first use.
    static PdfRenderContext *renderContext();

    // ---- The engine's handle -----------------------------------------------------------------
    // The handle of the open document (null when none is open).
    PdfModel *handle() const { return m_handle; }
    // A handle handed in from outside (not owned unless close() finds it current).
    void setHandle(PdfModel *handle);
    // Opens `path` in the engine with a viewport of width x height device pixels, the calls
    // routed to `calls`; the new handle becomes handle() even when the engine could not load the
    // file (isOpen() false). Closes nothing: the caller closed what was open.
    PdfModel *openHandle(const QString &path, EngineCalls calls, int width, int height);
    // A handle is current and the engine loaded its file.
    bool isOpen() const;
    // Closes the document: handle() answers null (handleChanged is told) before the engine closes
    // the handle, then the callback table, the documents, the URL and any pending spare go. The
    // typed password stays for the reopen that follows a password prompt.
    void close();
    // Gives back the handle this part opened without telling anyone (the reader is going): the
    // handle closes, then its callback table goes. A handle handed in stays with its owner.
    void release();

    // ---- The file and its platform documents ----------------------------------------------------
    const QUrl &url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    // Opens the file's documents after the handle: the text document and the render document,
    // unlocked with the password the application keeps for the file; the spare is opened on the
    // background task thread (a swap before it arrives opens one at once). An empty path opens
    // none and forgets the URL.
    void openDocuments(const QString &path);
    // The document for text and selection work (pictures of area notes).
    const std::shared_ptr<pdfkit::PdfDocument> &document() const { return m_document; }
    void setDocument(std::shared_ptr<pdfkit::PdfDocument> document) { m_document = std::move(document); }
    // The document the page views render from and the pages drawn with it since it came.
    const std::shared_ptr<pdfkit::PdfDocument> &renderDocument() const { return m_renderDocument; }
    void setRenderDocument(std::shared_ptr<pdfkit::PdfDocument> document);
    QSet<qint64> &renderPageSet() { return m_renderPageSet; }
    // The spare render document (null while none is ready).
    const std::shared_ptr<pdfkit::PdfDocument> &spareRenderDocument() const { return m_spare; }
    // The spare takes over (opened now when none is ready), giving back what the old render
    // document gathered; the next spare is prepared 0.2 s later. Without a URL that opens, no
    // render document is left.
    void swapRenderDocument();
    // Prepares a spare when there is none: now, on this thread; otherwise on the background task
    // thread, taken on the main thread only while there is still no spare and the URL is the same.
    void prepareSpare(bool now);
    // Memory is short: a render document there is opened afresh, and its spare with it.
    void reopenRenderDocuments();
    // The document the page views read their links from and the pages scanned with it.
    const std::shared_ptr<pdfkit::PdfDocument> &linkDocument() const { return m_linkDocument; }
    void setLinkDocument(std::shared_ptr<pdfkit::PdfDocument> document);
    QSet<qint64> &linkPageSet() { return m_linkPageSet; }
    // A document of the file at the URL, unlocked with the password kept for it; null when it
    // does not open.
    std::shared_ptr<pdfkit::PdfDocument> openRenderDocument() const;
    // The document of a file, unlocked with `password` when it is locked; null when it does not
    // open. Any thread: a document is used by one thread at a time.
    static std::shared_ptr<pdfkit::PdfDocument> openDocumentAt(const QString &path, const QString &password);

    // ---- The crop of every page ---------------------------------------------------------------
    // As fractions of the page in the page's own orientation, y from the bottom (0, 0, 1, 1: none).
    // Each book keeps its own in the settings record's UI status ("cropmaps" by the book's
    // md5real).
    QRectF cropRect() const { return m_cropRect; }
    void setCropRect(const QRectF &rect) { m_cropRect = rect; }
    // The crop stored for the book `md5real` (none when it has no stored crop) becomes the crop and
    // is given to the engine.
    void applyStoredCrop(const QString &md5real);
    // A crop in the displayed orientation of the 1-based `page` (y from the top) becomes the crop,
    // is stored for the book `md5real` (unless empty) and given to the engine; false when it was
    // the crop already (nothing changes).
    bool takeCropInView(const QRectF &inView, int page, const QString &md5real);
    // The crop turned into the displayed orientation of the 1-based `page`, by its rotation in the
    // engine (none without a handle).
    QRectF cropRectInView(int page) const;
    // A crop turned by a page rotation of 0, 90, 180 or 270 degrees; each turn is its own inverse.
    static QRectF cropRectForRotation(const QRectF &rect, int rotation);

    // ---- The password ----------------------------------------------------------------------
    // The password the user typed for the file being opened (empty: none); kept across the reopen
    // it asks for and dropped after the open that follows.
    const QString &typedPassword() const { return m_typedPassword; }
    void setTypedPassword(const QString &password) { m_typedPassword = password; }
    void clearTypedPassword() { m_typedPassword.clear(); }
    // The engine's password request: the password kept for the file, else the typed one; empty
    // when there is neither (the reader then asks the user).
    QByteArray passwordForOpen(const QString &fileName) const;
    // After an open that found pages: a typed password becomes the one the application keeps for
    // `path`. True when one was kept.
    bool keepTypedPassword(const QString &path);

private:
    HandleChanged m_handleChanged;
    PdfModel *m_handle = nullptr;
    // The handle openHandle made (null when none is open or the handle came from setHandle).
    PdfModel *m_openedHandle = nullptr;
    std::unique_ptr<PdfOpenCallbacks> m_callbacks;
    QUrl m_url;
    std::shared_ptr<pdfkit::PdfDocument> m_document;
    std::shared_ptr<pdfkit::PdfDocument> m_renderDocument;
    QSet<qint64> m_renderPageSet;
    std::shared_ptr<pdfkit::PdfDocument> m_spare;
    std::shared_ptr<pdfkit::PdfDocument> m_linkDocument;
    QSet<qint64> m_linkPageSet;
    QString m_typedPassword;
    QRectF m_cropRect { 0, 0, 1, 1 };
    // Gives the crop to the engine and has it fit the pages again.
    void applyCrop();
    // Lives as long as this part: a spare opened in the background finds it gone and is dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
