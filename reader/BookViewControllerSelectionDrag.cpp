// The reader's side of the gestures that make and change its PDF selection: the gestures
// themselves are its selection-gestures part (SelectionGestures); this source answers what they
// ask of the reader.
#include "reader/BookViewControllerParts.h"
#include "reader/ReaderMenus.h"

#include "model/CvBook.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/uikit/MenuController.h"
#include "reader/HighlightMaker.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageSelection.h"
#include "reader/SelectionGestures.h"

namespace {
constexpr int kRefreshHighlightsDelayMs = 100;
// Together with the reader's address this name identifies the pending call, so cancel and perform
// must both use it.
const QByteArray kRefreshHighlights = QByteArrayLiteral("RefreshHighlights");
} // namespace

// The reader as its selection gestures see it; it lives inside the reader's part, so never longer
// than the reader.
class BookViewController::Parts::SelectionReader : public SelectionGestures::Reader
{
public:
    explicit SelectionReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    ui::View *view() const override { return m_reader.readerView(); }
    std::shared_ptr<PDFPageScrollView> containerAt(const QPointF &point) const override
    {
        return m_reader.currPageViewOfPoint(point);
    }
    QList<PDFPageView *> pageViews() const override
    {
        QList<PDFPageView *> pages;
        // A container without an image view is left out, so the list can be shorter than the
        // visible pages. The pointers stay owned by their containers.
        for (const auto &container : m_reader.layout().visiblePages())
            if (PDFPageView *page = container->imageView())
                pages.append(page);
        return pages;
    }
    // Null when no PDF is open.
    PdfModel *pdfHandle() const override { return m_reader.pdfHandle(); }
    const void *sender() const override { return static_cast<const void *>(&m_reader); }
    std::shared_ptr<CvBookNote> focusNote() const override { return m_reader.focusNote(); }
    void setFocusNote(std::shared_ptr<CvBookNote> note) override
    {
        m_reader.setPdfFocusNote(std::move(note));
    }
    bool isNoteEditable(const CvBookNote *note) const override { return m_reader.isNoteEditable(note); }
    int highlightMode() const override { return int(m_reader.m_highlightMode); }
    bool wholeWord() const override { return m_reader.wholeWordSetting(); }
    bool isOverText(int page, const QPointF &point) const override
    {
        return m_reader.m_parts->pageSelection->isOverText(page, point);
    }
    void selectAt(int page, const QPointF &point) override
    {
        m_reader.m_parts->pageSelection->setPDFSelectionAtPoint(page, point);
    }
    // A null request clears the selection, as the PDF export does before it draws.
    void select(const _PDF_Selection *request, bool textMode, bool wholeWord) override
    {
        m_reader.m_parts->pageSelection->setPDFSelection(request, textMode, wholeWord);
    }
    void showSelection() override { m_reader.m_parts->pageSelection->refreshSelection(); }
    _PDF_Selection correctedRequest(const SelectionPieces &pieces, bool textMode, int selType) const override
    {
        // Only works out the corrected request and hands it back; the selection itself changes
        // when a request goes through select().
        return m_reader.findCorrectSelection(pieces, textMode, selType);
    }
    void hideMenus() override
    {
        // Two separate menus can be up, the reader's own context menu and the shared menu
        // controller's, so both are closed.
        m_reader.m_parts->menus->showContextMenu(false);
        ui::MenuController::shared().setMenuVisible(false, true);
    }
    void openSelectionMenu() override { m_reader.m_parts->pageSelection->openSelectionMenu(); }
    void openNoteMenu(const std::shared_ptr<CvBookNote> &note) override
    {
        m_reader.m_parts->menus->openNoteEditContextMenu(note);
    }
    // Every visible page view takes its notes from the store again and redraws them.
    void reloadPageNotes() override
    {
        const OpenBook &book = m_reader.openedBook();
        const QString bookmd5 = book.md5real();
        for (const auto &container : m_reader.layout().visiblePages()) {
            PDFPageView *page = container->imageView();
            // A container may have no page view, and then has nothing to redraw.
            if (!page)
                continue;
            // The container's index starts at 0 and the store's page numbers at 1, so index 4 asks
            // for the notes of page 5.
            page->setBookNotes(
                PageLayout::getBookNotes(bookmd5, book.topicId(), int(container->index()) + 1));
            // Has to follow setBookNotes, or the layer would be redrawn with the notes the page
            // held before.
            page->refreshUserLayer();
        }
    }
    void refreshHighlightsLater() override
    {
        // The target is the reader's address, not this adapter's: the reader's destructor cancels
        // by its own address, and a call filed under another one would stay pending and run on a
        // destroyed reader.
        const void *self = static_cast<const void *>(&m_reader);
        // Dropping the pending call first turns a burst into a single refresh, 100 ms after the
        // last request: requests at 0, 40 and 80 ms give one refresh at about 180 ms.
        fnd::DelayedCalls::cancel(self, kRefreshHighlights, {});
        // The reader's destructor cancels its delayed calls, so the reader outlives the call.
        fnd::DelayedCalls::perform(self, kRefreshHighlights, {}, kRefreshHighlightsDelayMs,
            [reader = &m_reader] { reader->RefreshHighlights({}); });
    }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    void highlight(const QVariant &sender) override { m_reader.m_parts->highlightMaker->highlight(sender); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<SelectionGestures> BookViewController::Parts::makeSelectionGestures()
{
    // The gestures part gets the selection directly and reaches the rest of the reader through the
    // adapter, which it takes over. The adapter holds a plain reference, so the part must not
    // outlive the reader.
    return std::make_unique<SelectionGestures>(selection, std::make_unique<SelectionReader>(reader));
}
