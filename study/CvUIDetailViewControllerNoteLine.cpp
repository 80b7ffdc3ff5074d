// The reader pane's answers to the note line's cards: the active reader's focus note, its pages
// and page pictures, the queue the cards' renders run on, and whether the in-app browser shows.
#include "study/CvUIDetailViewController.h"

#include "model/CvBookNote.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "reader/BookViewController.h"
#include "reader/PDFRenderOperation.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderWorkspace.h"

void CvUIDetailViewController::noteLineSetFocusNote(const std::shared_ptr<CvBookNote> &note)
{
    if (m_bookViewController)
        m_bookViewController->setFocusNote(note, false);
}

void CvUIDetailViewController::noteLineOpenPdfPage(int pageNo)
{
    if (m_bookViewController && m_bookViewController->isPdf())
        m_bookViewController->openLinkWithPdfPageNo(pageNo);
}

std::optional<NoteLineHost::PdfPageBox> CvUIDetailViewController::noteLinePdfPage(int pageNo) const
{
    if (!m_bookViewController || !m_bookViewController->isPdf())
        return std::nullopt;
    const std::shared_ptr<pdfkit::PdfDocument> &pdf = m_bookViewController->document().document();
    if (!pdf || pageNo < 1 || pageNo > pdf->pageCount())
        return std::nullopt;
    const std::unique_ptr<pdfkit::PdfPage> page = pdf->page(pageNo);
    if (!page)
        return std::nullopt;
    return PdfPageBox { page->cropBox().size(), page->rotationAngle() % 360 };
}

void CvUIDetailViewController::noteLineRenderPdfPage(
    int pageNo, const QSizeF &pixels, std::function<void(const QImage &)> done)
{
    // A page outside the document would come back as a blank page: nothing is rendered for it.
    if (!noteLinePdfPage(pageNo) || pixels.isEmpty())
        return;
    auto render = std::make_shared<PDFRenderOperation>(m_bookViewController->document().url(), pageNo, pixels,
        QRectF(0, 0, 1, 1), [done = std::move(done)](const QVariantMap &result) {
            done(result.value(QStringLiteral("image")).value<QImage>());
        });
    if (m_bookViewController->syncmode())
        render->syncLoad();
    else
        queue_link().addOperation(render);
}

void CvUIDetailViewController::noteLineAddLinkOperation(const std::shared_ptr<fnd::Operation> &operation)
{
    queue_link().addOperation(operation);
}

bool CvUIDetailViewController::noteLineBrowserShown() const
{
    const ReaderWorkspace *workspace
        = m_bookViewController ? m_bookViewController->hosts().workspace : nullptr;
    return workspace && workspace->webBrowserShown();
}
