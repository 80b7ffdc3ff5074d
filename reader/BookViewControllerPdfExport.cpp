// The reader's side of drawing its notebook's books into a PDF file: the run itself is its export
// part (PdfExportJob); this source answers what a run asks of the reader.
#include "reader/BookViewControllerParts.h"
#include "reader/ReaderDocument.h"

#include "model/CvBook.h"
#include "platform/foundation/Notification.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/View.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageSelection.h"
#include "reader/PdfExportJob.h"

// The reader as a run sees it; it lives inside the reader's export part, so never longer than the
// reader.
class BookViewController::Parts::ExportReader : public PdfExportJob::Reader
{
public:
    explicit ExportReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    std::shared_ptr<ReaderPane> pane() const override { return m_reader.readerPane(); }
    NotebookExportPages *notebookPages() const override { return m_reader.m_hosts.notebookPages; }
    ReaderLibrary *library() const override { return m_reader.m_hosts.library; }
    // Null until the reader's view is loaded, so a caller has to be ready for a reader without a
    // view.
    ui::View *view() const override { return m_reader.isViewLoaded() ? m_reader.view() : nullptr; }
    const void *sender() const override { return static_cast<const void *>(&m_reader); }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    std::shared_ptr<CvBook> book() const override { return m_reader.m_parts->book->book(); }
    std::shared_ptr<pdfkit::PdfDocument> textDocument() const override
    {
        return m_reader.document().document();
    }
    // A book that is not a PDF counts 0 pages, which leaves a run nothing to go through.
    int pageCount() const override { return m_reader.isPdf() ? m_reader.imageCount() : 0; }
    int currentPage() const override { return m_reader.currPage(); }
    bool pageHasNotes(int page) const override
    {
        // Notes are looked up by the book's md5 and the topic together, so the same book's notes
        // in another topic do not count. The page number starts at 1.
        const QString md5 = m_reader.m_parts->book->md5real();
        return !PageLayout::getBookNotes(md5, m_reader.m_parts->book->topicId(), page).isEmpty();
    }
    double pageRatio() const override { return m_reader.verticalPageRatio(); }
    // Layout 0 is the vertical one, the same test that scrollViewDidZoom and
    // viewWillLayoutSubviews use.
    bool scrollsVertically() const override { return m_reader.pageLayout() == 0; }
    void switchLayout() override { m_reader.m_parts->layout->transLayoutDir(); }
    void clearSelection() override
    {
        if (m_reader.isPdf()) {
            m_reader.m_parts->pageSelection->setPDFSelection(nullptr, false);
            m_reader.setPdfFocusNote(nullptr);
        }
    }
    // Takes an index from 0, while currentPage() and pageView() count from 1: page 5 is turned to
    // with index 4.
    void turnToPage(int index) override { m_reader.m_parts->layout->setPageAtIndex(index); }
    void tilePages() override { m_reader.layout().tilePages(); }
    void clearPages() override { m_reader.layout().clearPages(); }
    void refreshNoteline() override { m_reader.refreshNoteline(QVariant()); }
    PDFPageView *pageView(int page) const override
    {
        if (!m_reader.isPdf())
            return nullptr;
        std::shared_ptr<PDFPageScrollView> container;
        // Containers count from 0 and pages from 1, so page 5 is found in the container with index
        // 4.
        for (const auto &shown : m_reader.layout().visiblePages())
            if (shown->index() + 1 == quint64(page))
                container = shown;
        // When the page is not among the visible ones, the current page's container stands in. The
        // view returned can then show another page than the one asked for; the result is null only
        // if there is no container or it has no image view.
        if (!container)
            container = m_reader.currPageView();
        return container ? container->imageView() : nullptr;
    }
    void showProgress() override
    {
        // Climbs to the topmost superview so that the display covers the whole window content and
        // not just the reader. Without a reader view, the old display is still hidden but no new
        // one is shown.
        ui::View *over = m_reader.readerView();
        while (over && over->superview())
            over = over->superview();
        if (m_reader.m_HUD)
            m_reader.m_HUD->hide(false);
        if (over) {
            auto hud = ui::ProgressHud::showHUDAddedTo(over, true);
            hud->setDimsBackground(true);
            hud->setUserInteractionEnabled(false);
            hud->setMode(ui::ProgressHud::Mode::Indeterminate);
            // Going through setHUD also installs the hidden handler, by which the reader lets go
            // of the display once it has disappeared. Assigning m_HUD directly would skip that.
            m_reader.setHUD(hud);
        }
    }
    // Null when no display is up. The reader owns the display and drops it in hudWasHidden, so ask
    // again each time and do not keep the pointer.
    ui::ProgressHud *progress() const override { return m_reader.m_HUD.get(); }
    void showAlert(const QString &message) override { m_reader.showHighlightAlert(message); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<PdfExportJob> BookViewController::Parts::makePdfExport()
{
    return std::make_unique<PdfExportJob>(std::make_unique<ExportReader>(reader));
}

bool BookViewController::syncmode() const
{
    // While this is true, scrollViewDidScroll keeps the turned pages from the place timer and
    // refreshes the note line at once instead of after a delay.
    return m_parts->pdfExport->syncmode();
}

bool BookViewController::cancelPdfExport() const
{
    return m_parts->pdfExport->cancelPdfExport();
}

void BookViewController::EscapeCommand()
{
    // Escape only leaves a request with the job; nothing is stopped here. The check keeps a key
    // press outside a run from leaving a request behind.
    if (m_parts->pdfExport->syncmode())
        m_parts->pdfExport->setCancelPdfExport(true);
}
