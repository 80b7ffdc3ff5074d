// The reader's side of its selection on PDF pages: making it, showing it and anchoring its menu
// are its page-selection part (PageSelection), the pieces its SelectionModel; this source answers
// what the part asks of the reader and keeps the reader's names for the part's steps.
#include "reader/BookViewControllerParts.h"
#include "reader/ReaderMenus.h"

#include "reader/PDFPageScrollView.h"
#include "reader/PageSelection.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderPane.h"

// The reader as its selection sees it; it lives inside the reader's part, so never longer than the
// reader.
class BookViewController::Parts::PageSelectionReader : public PageSelection::Reader
{
public:
    explicit PageSelectionReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    PdfModel *pdfHandle() const override { return m_reader.pdfHandle(); }
    ui::View *view() const override { return m_reader.readerView(); }
    QList<std::shared_ptr<PDFPageScrollView>> containers() const override
    {
        return m_reader.layout().visiblePages();
    }
    std::shared_ptr<PDFPageScrollView> currentContainer() const override { return m_reader.currPageView(); }
    int currentPage() const override { return m_reader.currPage(); }
    qint64 highlightMode() const override { return m_reader.m_highlightMode; }
    std::optional<QPointF> tapPoint() const override
    {
        // The gestures are made after the selection; nothing taps before both exist.
        return m_reader.m_parts->gestures ? m_reader.m_parts->gestures->currentTapPoint() : std::nullopt;
    }
    SelectionGestures &selectionGestures() const override { return *m_reader.m_parts->selectionGestures; }
    _PDF_Selection correctedRequest(const SelectionPieces &pieces, bool textMode, int selType) const override
    {
        return m_reader.findCorrectSelection(pieces, textMode, selType);
    }
    void openMenuAt(const QPointF &point, bool atTop) override
    {
        m_reader.m_parts->menus->openContextualMenuAt(point, atTop);
    }
    void showNoteMenus() override { m_reader.m_parts->menus->showContextMenu(true); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<PageSelection> BookViewController::Parts::makePageSelection()
{
    return std::make_unique<PageSelection>(selection, std::make_unique<PageSelectionReader>(reader));
}

bool BookViewController::wholeWordSetting() const
{
    const std::shared_ptr<ReaderPane> pane = readerPane();
    return pane && pane->wholeWord();
}
