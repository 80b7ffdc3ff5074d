#pragma once
// The document reader of one open book. A stand-in until the reader is built: it records the
// calls the shell and the page views make (CallTrace) and shows nothing; its selection, modes,
// documents and answers are what a test gives it.
// Thread contract: main thread only.
#include "platform/uikit/ViewController.h"

#include <QRectF>
#include <QSet>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class CvBook;
class CvBookNote;
class HighlightViewController;
class PdfModel;

namespace fnd {
class OperationQueue;
}
namespace pdfkit {
class PdfDocument;
}

class BookViewController : public ui::ViewController
{
public:
    BookViewController();
    ~BookViewController() override;

    // The current selection as {"selectionText": string, "selectionImage": QImage}; a key is
    // absent when that form of the selection does not exist.
    QVariantMap selectionData() const;
    // Empties the back and forward history of positions.
    void clearAnchorHistory();
    // Stand-in state: the selection the reader would have.
    void setSelectionData(const QVariantMap &data) { m_selectionData = data; }

    // The identity of the document shown (null when none) and the notebook it is read in. Stand-in
    // state: what a test opens.
    QString currentBookMd5() const { return m_currentBookMd5; }
    QString currTopicId() const { return m_currTopicId; }
    void setCurrentBook(const QString &bookmd5, const QString &topicId)
    {
        m_currentBookMd5 = bookmd5;
        m_currTopicId = topicId;
    }
    // The shown document's Book record; null while it has none (the stand-in never holds one).
    std::shared_ptr<CvBook> currBook() const { return m_currBook; }

    // ---- The open PDF --------------------------------------------------------------------
    // File URL of the open PDF.
    QUrl pdfDocumentURL() const { return m_pdfDocumentURL; }
    void setPdfDocumentURL(const QUrl &url) { m_pdfDocumentURL = url; }
    // The engine's handle of the open document (not owned here); null when no PDF is open.
    PdfModel *pdfHandle() const { return m_pdfHandle; }
    void setPdfHandle(PdfModel *handle) { m_pdfHandle = handle; }
    // The platform document for text and selection work (pictures of area notes).
    const std::shared_ptr<pdfkit::PdfDocument> &pdfDocument() const { return m_pdfDocument; }
    void setPdfDocument(std::shared_ptr<pdfkit::PdfDocument> doc) { m_pdfDocument = std::move(doc); }
    // The platform document the page views render from, shared by all of them, and the pages
    // rendered with it since it was opened. Page views add their page to the set.
    const std::shared_ptr<pdfkit::PdfDocument> &pdfDocumentForRender() const
    {
        return m_pdfDocumentForRender;
    }
    void setPdfDocumentForRender(std::shared_ptr<pdfkit::PdfDocument> doc);
    QSet<qint64> &pdfRenderPageSet() { return m_pdfRenderPageSet; }
    // Replaces the render document by a fresh one of the same file (unlocked with the password
    // the application keeps for it), giving back what the old one gathered; the page set empties.
    // Without a URL that opens, the reader holds no render document afterwards.
    void resetRender();
    // Crop of every page as fractions of the page (0, 0, 1, 1: none).
    QRectF pdfCropRect() const { return m_pdfCropRect; }
    void setPdfCropRect(const QRectF &rect) { m_pdfCropRect = rect; }
    // The serial queue page pictures and media loads run on.
    fnd::OperationQueue *queue() const { return m_queue.get(); }

    // ---- Modes ---------------------------------------------------------------------------
    // Set while the book is drawn into a PDF file instead of the screen.
    bool syncmode() const { return m_syncmode; }
    void setSyncmode(bool on) { m_syncmode = on; }
    // The cover-and-reveal study mode.
    bool blurMode() const { return m_blurMode; }
    void setBlurMode(bool on) { m_blurMode = on; }
    // The highlight tool: 0 select, 1 text, 2 area, 3 lasso; above 3 the drawing pen is on.
    qint64 highlightMode() const { return m_highlightMode; }
    void setHighlightMode(qint64 mode) { m_highlightMode = mode; }
    // Whether the user may change the note (null: notes in general). Stand-in: what the test set.
    bool isNoteEditable(const CvBookNote *note) const;
    void setNotesEditable(bool editable) { m_notesEditable = editable; }

    // A secondary click at a point of a page view (recorded with the point).
    void rightClickAtPoint(const QPointF &point, ui::View *fromView);

    // ---- Drawings over the pages: page views frame the note open in the drawing editor --------
    // The drawing editor open over the pages (null: none). Stand-in state.
    const std::shared_ptr<HighlightViewController> &highlightViewController() const
    {
        return m_highlightViewController;
    }
    void setHighlightViewController(std::shared_ptr<HighlightViewController> editor)
    {
        m_highlightViewController = std::move(editor);
    }

private:
    QVariantMap m_selectionData;
    QString m_currentBookMd5;
    QString m_currTopicId;
    std::shared_ptr<CvBook> m_currBook;
    QUrl m_pdfDocumentURL;
    PdfModel *m_pdfHandle = nullptr;
    std::shared_ptr<pdfkit::PdfDocument> m_pdfDocument;
    std::shared_ptr<pdfkit::PdfDocument> m_pdfDocumentForRender;
    QSet<qint64> m_pdfRenderPageSet;
    QRectF m_pdfCropRect { 0, 0, 1, 1 };
    std::unique_ptr<fnd::OperationQueue> m_queue;
    bool m_syncmode = false;
    bool m_blurMode = false;
    qint64 m_highlightMode = 0;
    bool m_notesEditable = true;
    // Drawings over the pages.
    std::shared_ptr<HighlightViewController> m_highlightViewController;
};
