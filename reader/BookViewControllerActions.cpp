// The reader's side of the selection's commands: the commands themselves are its SelectionCommands
// part; this source answers what the part asks of the reader and forwards the commands callers
// outside the reader name.
#include "reader/BookViewControllerParts.h"
#include "reader/FocusNote.h"
#include "reader/NoteCommands.h"

#include "model/CvBookNote.h"
#include "reader/DictionaryLookUp.h"
#include "reader/HighlightMaker.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageSelection.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderLasso.h"
#include "reader/ReaderMenus.h"
#include "reader/SelectionCommands.h"

// The reader as its commands see it; it lives inside the reader's commands part, so never longer
// than the reader.
class BookViewController::Parts::CommandsReader : public SelectionCommands::Reader
{
public:
    // Only the reference is stored here. The calls below look the parts up through m_parts each
    // time, so building the adapter needs none of them, but calling it needs them in place.
    explicit CommandsReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    PdfModel *pdfHandle() const override { return m_reader.pdfHandle(); }
    pdfkit::PdfDocument *textDocument() const override
    {
        // The plain pointer carries no ownership: holding it does not keep the document alive.
        return m_reader.m_parts->document->document().get();
    }
    bool isActiveReader() const override { return m_reader.isActiveReader(); }
    // Can be null, since readerView() has nothing to give while there is neither a paging scroll
    // view nor a view set from outside.
    ui::View *view() const override { return m_reader.readerView(); }
    QPointF menuPoint(const SelectionPieces &pieces, bool *atTop) const override
    {
        return m_reader.m_parts->pageSelection->getContextPoint(pieces, atTop);
    }
    void highlight(const QVariant &sender) override { m_reader.m_parts->highlightMaker->highlight(sender); }
    void appendComment(const QVariant &sender) override
    {
        m_reader.m_parts->noteCommands->appendHighlight(sender);
    }
    std::shared_ptr<CvBookNote> focusNote() const override { return m_reader.focusNote(); }
    // Goes straight to setPdfFocusNote, so the delayed note line refresh that setFocusNote adds is
    // not queued from here.
    void dropFocusNote() override { m_reader.setPdfFocusNote(nullptr); }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    bool isBareHighlight(const CvBookNote &note) const override { return FocusNote::isBareHighlight(note); }
    QList<PDFPageView *> pageViews() const override
    {
        QList<PDFPageView *> pages;
        // A null container, or one without a page view, is skipped, so callers get no null entries
        // but may get an empty list. The order is that of visiblePages().
        for (const auto &container : m_reader.layout().visiblePages())
            if (PDFPageView *page = container ? container->imageView() : nullptr)
                pages.append(page);
        return pages;
    }
    // Runs at once, unlike the annotation import's refresh, which waits 100 ms. It can also drop
    // the focus note when no visible page shows it, so read focusNote() again afterwards.
    void reloadHighlights() override { m_reader.RefreshHighlights(QVariant()); }
    void closeDrawingEditor() override { m_reader.closeHighlightEdit(); }
    void cancelLasso() override { m_reader.m_parts->lasso->cancelLasso(); }
    void showAlert(const QString &message) override { m_reader.showHighlightAlert(message); }
    std::shared_ptr<CvBookNote> noteUnderSelection() const override
    {
        return m_reader.m_parts->focus->noteFromSelection();
    }
    void highlightAlone() override { m_reader.m_parts->highlightMaker->highlightInner(); }
    bool isNoteEditable(const CvBookNote *note) const override { return m_reader.isNoteEditable(note); }
    // Read from the reader at each call, so a changed setting counts from the next question on.
    bool autoDictionary() const override { return m_reader.m_autoDictionaryMode; }
    ui::View *menuAnchorView() const override { return m_reader.m_parts->menus->menuAnchorView(); }
    QRectF lastMenuRect() const override { return m_reader.m_parts->menus->lastContextMenuRect(); }
    void showDefinition(const QString &text, const QRectF &rect) override
    {
        m_reader.m_parts->dictionary->presentReference(text, rect);
    }
    void closeDefinition() override { m_reader.m_parts->dictionary->dismissReference(); }

private:
    BookViewController &m_reader;
};

std::shared_ptr<SelectionCommands> BookViewController::Parts::makeCommands()
{
    // The commands own the adapter, while the adapter only refers back to the reader. The reader's
    // address goes along untyped, so it can serve as an identity but not for calling the reader.
    return std::make_shared<SelectionCommands>(std::make_unique<CommandsReader>(reader), selection,
        reader.m_hosts, static_cast<const void *>(&reader));
}

QVariantMap BookViewController::selectionData() const
{
    // Nothing is checked here: the empty map for a missing selection comes from the commands part.
    return m_parts->commands->selectionData();
}
