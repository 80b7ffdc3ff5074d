// The reader's side of its note menu: the menus are its ReaderMenus part and the commands of the
// note menu its NoteCommands part; this source answers what the commands ask of the reader and
// forwards what callers outside the reader name.
#include "reader/BookViewControllerParts.h"

#include "drawing/HighlightViewController.h"
#include "model/CvBookNote.h"
#include "reader/DictionaryLookUp.h"
#include "reader/NoteCommands.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageSelection.h"
#include "reader/ReaderGestures.h"
#include "reader/ReaderMenus.h"
#include "reader/SelectionCommands.h"

// The reader as its note commands see it; it lives inside the reader's note commands part, so never
// longer than the reader.
class BookViewController::Parts::NoteCommandsReader : public NoteCommands::Reader
{
public:
    explicit NoteCommandsReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    std::shared_ptr<CvBookNote> focusNote() const override { return m_reader.focusNote(); }
    bool showsPdf() const override { return m_reader.pdfHandle() != nullptr; }
    bool showsEpub() const override { return m_reader.m_parts->book->isEpub(); }
    ui::View *view() const override { return m_reader.readerView(); }
    QPointF menuPoint(const SelectionPieces &pieces) const override
    {
        return m_reader.m_parts->pageSelection->getContextPoint(pieces, nullptr);
    }
    PDFPageView *pageViewAt(const QPointF &point) const override
    {
        const std::shared_ptr<PDFPageScrollView> container = m_reader.currPageViewOfPoint(point);
        return container ? container->imageView() : nullptr;
    }
    QList<PDFPageView *> pageViews() const override
    {
        QList<PDFPageView *> pages;
        for (const auto &container : m_reader.layout().visiblePages())
            if (PDFPageView *page = container ? container->imageView() : nullptr)
                pages.append(page);
        return pages;
    }
    bool isNoteEditable(const CvBookNote *note) const override { return m_reader.isNoteEditable(note); }
    bool forumMode() const override { return m_reader.m_parts->book->forumMode(); }
    StudyDisplayMode displayMode() const override { return BookViewController::studyDisplayMode(); }
    bool isActiveReader() const override { return m_reader.isActiveReader(); }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    std::shared_ptr<ReaderPane> pane() const override { return m_reader.readerPane(); }
    bool isDoubleClick(const QVariant &sender) const override
    {
        const ui::GestureRecognizer *doubleClick = m_reader.m_parts->gestures->oneFingerDoubleClick();
        return doubleClick && sender.value<void *>() == static_cast<const void *>(doubleClick);
    }
    HighlightViewController *drawingEditor() const override
    {
        return m_reader.highlightViewController().get();
    }
    void editDrawing(std::shared_ptr<CvBookNote> note) override { m_reader.editHighlight(std::move(note)); }
    void closeDrawingEditor() override { m_reader.closeHighlightEdit(); }
    void turnDrawingPenOn() override { m_reader.setHighlightMode(m_reader.m_highlightMode | 4); }
    void appendComment(const std::shared_ptr<CvBookNote> &note) override
    {
        m_reader.appendSubnoteToNote(note);
    }
    void deleteFocusNote() override { m_reader.m_parts->commands->delHighlight({}); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<NoteCommands> BookViewController::Parts::makeNoteCommands()
{
    return std::make_unique<NoteCommands>(std::make_unique<NoteCommandsReader>(reader), *menus,
        reader.m_hosts, static_cast<const void *>(&reader));
}

// ---- The commands callers outside the reader name ---------------------------------------------

// ---- Popovers -----------------------------------------------------------------------------------

void BookViewController::popoverControllerDidDismissPopover()
{
    m_parts->dictionary->popoverDismissed();
}
