// The reader's side of its focus note and its drawing editor: the focus is its FocusNote part and
// the editor its DrawingEditor part; this source answers what the parts ask of the reader and
// forwards the operations the panes and the reader's other parts name.
// Thread contract: main thread only.
#include "reader/BookViewControllerParts.h"

#include "drawing/HighlightViewController.h"
#include "model/CvBookNote.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/ActiveReader.h"
#include "reader/DrawingEditor.h"
#include "reader/FocusNote.h"
#include "reader/HighlightMaker.h"
#include "reader/NoteCommands.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderMenus.h"
#include "reader/ReaderNoteLineLink.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPane.h"

// The reader as its focus sees it; it lives inside the focus part, so never longer than the reader.
class BookViewController::Parts::FocusReader : public FocusNote::Reader
{
public:
    explicit FocusReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    void redrawPages() override { m_reader.refreshVisibleUserLayers(); }
    std::shared_ptr<CvBookNote> noteLineEditingNote() const override
    {
        // Only a pane can end the editing, so without one there is nothing to ask.
        if (!m_reader.readerPane() || !m_reader.m_hosts.noteLine)
            return nullptr;
        return m_reader.m_hosts.noteLine->noteLineEditingNote();
    }
    void endNoteLineEditing() override
    {
        if (const std::shared_ptr<ReaderPane> pane = m_reader.readerPane())
            pane->endNoteLineEditing();
    }
    bool isActiveReader() const override { return m_reader.isActiveReader(); }
    void becomeActive() override { m_reader.delayActiveBookViewController(); }
    void closeNoteMenus() override { m_reader.m_parts->menus->closeNoteEditContextMenu(); }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    QString activeTopicId() const override
    {
        const std::shared_ptr<BookViewController> active = ActiveReader::reader();
        return active ? active->currTopicId() : m_reader.m_parts->book->topicId();
    }
    bool showsPdf() const override { return m_reader.pdfHandle() != nullptr; }
    const SelectionModel &selection() const override { return m_reader.m_parts->selection; }
    PDFPageView *pageView(int pageNo) const override { return m_reader.getPageViewByNo(pageNo); }
    const void *viewTag() const override { return static_cast<const void *>(m_reader.readerView()); }

private:
    BookViewController &m_reader;
};

// The reader as its drawing editor sees it; it lives inside the editor part.
class BookViewController::Parts::EditorReader : public DrawingEditor::Reader
{
public:
    explicit EditorReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    PdfModel *pdfHandle() const override { return m_reader.pdfHandle(); }
    std::weak_ptr<DrawingHost> drawingHost() const override { return m_reader.drawingHost(); }
    pdfkit::PdfDocument *pictureDocument() const override
    {
        return m_reader.m_parts->document->document().get();
    }
    ui::View *view() const override { return m_reader.readerView(); }
    QList<std::shared_ptr<PDFPageScrollView>> visiblePages() const override
    {
        return m_reader.m_parts->layout->visiblePages();
    }
    PDFPageView *pageView(int pageNo) const override { return m_reader.getPageViewByNo(pageNo); }
    bool isVertical() const override { return m_reader.pageLayout() == 0; }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    std::shared_ptr<CvBookNote> makeDrawingNote(const QRectF &rect, int pageNo) override
    {
        return m_reader.m_parts->highlightMaker->highlightWithRect(rect, pageNo);
    }
    void redrawPages() override { m_reader.refreshVisibleUserLayers(); }
    void reopen() override { m_reader.m_parts->noteCommands->penHighlight(std::nullopt); }
    void refreshHighlights() override { m_reader.RefreshHighlights({}); }
    QList<std::shared_ptr<ui::View>> noteMenus() const override
    {
        return m_reader.m_parts->menus->contextMenuLst();
    }

private:
    BookViewController &m_reader;
};

std::unique_ptr<FocusNote> BookViewController::Parts::makeFocus()
{
    return std::make_unique<FocusNote>(
        std::make_unique<FocusReader>(reader), static_cast<const void *>(&reader));
}

std::unique_ptr<DrawingEditor> BookViewController::Parts::makeDrawingEditor()
{
    return std::make_unique<DrawingEditor>(
        std::make_unique<EditorReader>(reader), reader.m_hosts, static_cast<const void *>(&reader));
}

// ---- Focus -----------------------------------------------------------------------------------

const std::shared_ptr<CvBookNote> &BookViewController::focusNote() const
{
    return m_parts->focus->note();
}

void BookViewController::setPdfFocusNote(std::shared_ptr<CvBookNote> note)
{
    m_parts->focus->setNote(std::move(note));
}

void BookViewController::setPdfFocusNoteAndOpenContextMenu(std::shared_ptr<CvBookNote> note)
{
    setPdfFocusNote(note);
    m_parts->menus->openNoteEditContextMenu(std::move(note));
}

std::shared_ptr<CvBookNote> BookViewController::removeNullNote()
{
    return m_parts->focus->removeNullNote();
}

void BookViewController::refreshVisibleUserLayers()
{
    for (const auto &container : m_parts->layout->visiblePages())
        if (PDFPageView *page = container->imageView())
            page->refreshUserLayer();
}

// The reader goes out weakly: a notification kept by an observer never keeps a reader alive.
void BookViewController::delayActiveBookViewController()
{
    const std::weak_ptr<BookViewController> controller
        = std::static_pointer_cast<BookViewController>(shared_from_this());
    fnd::NotificationCenter::defaultCenter().post(notif::kActiveBookViewController,
        static_cast<const void *>(this),
        { { QStringLiteral("controller"), QVariant::fromValue(controller) } });
}

// ---- The drawing editor ---------------------------------------------------------------------

const std::shared_ptr<HighlightViewController> &BookViewController::highlightViewController() const
{
    return m_parts->drawingEditor->editor();
}

void BookViewController::editHighlight(std::shared_ptr<CvBookNote> note)
{
    m_parts->drawingEditor->editHighlight(std::move(note));
}

void BookViewController::closeHighlightEdit()
{
    m_parts->drawingEditor->closeHighlightEdit();
}

void BookViewController::closeHighlightEdit(const QVariant &)
{
    m_parts->drawingEditor->closeHighlightEdit();
}
