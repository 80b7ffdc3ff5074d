// The reader's side of its gestures: the recognisers and what they do on the pages are its
// gestures part (ReaderGestures); this source answers what the part asks of the reader.
// Thread contract: main thread only, like the recognisers that call in.
#include "reader/BookViewControllerParts.h"
#include "reader/DictionaryLookUp.h"

#include "platform/foundation/Notification.h"
#include "reader/CvUIBookScrollView.h"
#include "reader/NoteCommands.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PageSelection.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderAudio.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderMenus.h"

namespace {
// In seconds, as refreshNotelineAsync expects.
constexpr double kNotelineDelay = 0.2;
} // namespace

// The reader as its gestures see it; it lives inside the reader's gestures part, so never longer
// than the reader.
class BookViewController::Parts::GesturesReader : public ReaderGestures::Reader
{
public:
    explicit GesturesReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    ui::View *view() const override { return m_reader.readerView(); }
    // Finds the container under a point, which need not be the current page's; currentContainer
    // below answers for that one.
    std::shared_ptr<PDFPageScrollView> containerAt(const QPointF &point) const override
    {
        return m_reader.currPageViewOfPoint(point);
    }
    std::shared_ptr<PDFPageScrollView> currentContainer() const override { return m_reader.currPageView(); }
    ui::ScrollView *pagingScrollView() const override { return m_reader.m_pagingScrollView.get(); }
    const void *sender() const override { return static_cast<const void *>(&m_reader); }
    std::shared_ptr<ReaderPane> pane() const override { return m_reader.readerPane(); }
    // This, the lasso and the export job are handed out as references to the reader's own parts,
    // so those parts must exist by the time a gesture asks for them.
    SelectionGestures &selectionGestures() const override { return *m_reader.m_parts->selectionGestures; }
    ReaderLasso &lasso() const override { return *m_reader.m_parts->lasso; }
    const SelectionModel &selection() const override { return m_reader.m_parts->selection; }
    PdfExportJob &pdfExport() const override { return *m_reader.m_parts->pdfExport; }
    // Passing no note asks about editing in general, the same question the EPUB observer asks
    // before a page may highlight.
    bool notesEditable() const override { return m_reader.isNoteEditable(nullptr); }
    bool blurMode() const override { return m_reader.m_blurMode; }
    // The full value is passed on here, whereas the EPUB observer gives its pages only the lowest
    // two bits: a mode of 6 would reach them as 2.
    qint64 highlightMode() const override { return m_reader.m_highlightMode; }
    bool isPdf() const override { return m_reader.isPdf(); }
    bool isEpub() const override { return m_reader.isEpub(); }
    bool isVertical() const override { return m_reader.m_parts->layout->isVertical(); }
    int currentPage() const override { return m_reader.currPage(); }
    int pageCount() const override { return m_reader.imageCount(); }
    // Takes an index counted from 0, unlike currentPage, which counts from 1, so passing
    // currentPage() unchanged turns one page forward. It goes straight to the layout and adds no
    // history entry of its own.
    void turnToPageIndex(int index) override { m_reader.m_parts->layout->setPageAtIndex(index); }
    bool isActive() const override { return m_reader.isActiveReader(); }
    // Only posts the request, so isActive can still be false when this returns.
    void askToBecomeActive() override { m_reader.delayActiveBookViewController(); }
    void becomeFirstResponder() override { m_reader.becomeFirstResponder(); }
    std::shared_ptr<CvBookNote> focusNote() const override { return m_reader.focusNote(); }
    void setFocusNote(std::shared_ptr<CvBookNote> note) override
    {
        m_reader.setPdfFocusNote(std::move(note));
    }
    void focusNoteWithMenu(std::shared_ptr<CvBookNote> note) override
    {
        // The focus is set before the menu opens, so the menu finds the note already in focus.
        m_reader.setPdfFocusNoteAndOpenContextMenu(std::move(note));
    }
    QList<std::shared_ptr<ui::View>> noteMenus() const override
    {
        return m_reader.m_parts->menus->contextMenuLst();
    }
    void editFocusNoteCard() override { m_reader.m_parts->noteCommands->noteHighlight(QVariant()); }
    bool isOverText(int page, const QPointF &point) const override
    {
        return m_reader.m_parts->pageSelection->isOverText(page, point);
    }
    void selectAt(int page, const QPointF &point) override
    {
        m_reader.m_parts->pageSelection->setPDFSelectionAtPoint(page, point);
    }
    // Clearing is done by setting a null selection; there is no separate way to clear.
    void clearSelection() override { m_reader.m_parts->pageSelection->setPDFSelection(nullptr, false); }
    void showSelection() override { m_reader.m_parts->pageSelection->refreshSelection(); }
    // Besides the point, the answer fills in atTop; openSelectionMenu needs both, so the pair
    // should come from the same call.
    QPointF selectionMenuPoint(const SelectionPieces &pieces, bool *atTop) const override
    {
        return m_reader.m_parts->pageSelection->getContextPoint(pieces, atTop);
    }
    void openSelectionMenu(const QPointF &point, bool atTop) override
    {
        m_reader.m_parts->menus->openContextualMenuAt(point, atTop);
    }
    void showNoteMenus() override { m_reader.m_parts->menus->showContextMenu(true); }
    void dismissReference() override { m_reader.m_parts->dictionary->dismissReference(); }
    // Uses the reader's own close method, so a gesture ends drawing along the same path as the
    // panes do.
    void closeDrawingEditor() override { m_reader.closeHighlightEdit(); }
    void refreshNoteLineLater() override { m_reader.refreshNotelineAsync(QVariant(), kNotelineDelay); }
    void playNoteAudio(const QStringList &audios, const std::shared_ptr<CvBookNote> &note) override
    {
        // Without an audio host the request is dropped silently.
        if (m_reader.m_hosts.audio)
            m_reader.m_hosts.audio->playStopAudioList(audios, note);
    }
    // Goes through the position history, which records the place being left, so the user can come
    // back; turnToPageIndex is for plain page turns.
    void openPage(int pageNo) override { m_reader.m_parts->positions->openLinkWithPdfPageNo(pageNo); }

private:
    BookViewController &m_reader;
};

// The gestures part owns this adapter, and the adapter holds the reader only by reference, so the
// part must not be kept beyond the reader.
std::unique_ptr<ReaderGestures> BookViewController::Parts::makeGestures()
{
    return std::make_unique<ReaderGestures>(std::make_unique<GesturesReader>(reader));
}

// Lets a right click seen by another view enter the same handling as the reader's own gestures;
// the view it came from is passed along with the point.
void BookViewController::rightClickAtPoint(const QPointF &point, ui::View *fromView)
{
    m_parts->gestures->rightClickAtPoint(point, fromView);
}

// Does nothing when the reader is already active, which spares observers a repeated notification.
// Otherwise the change is made by whoever handles the request, not here.
void BookViewController::activateReader()
{
    if (!isActiveReader())
        delayActiveBookViewController();
}
