// The reader's side of making highlight notes: the making itself is its highlight part
// (HighlightMaker); this source answers what the part asks of the reader, forwards the reader's
// highlight operations to it, and keeps the alert a creation raises and the once per opened book
// upload check.
#include "base/Localized.h"
#include "reader/BookViewControllerParts.h"
#include "reader/NoteCommands.h"
#include "reader/OpenBook.h"
#include "reader/ReaderMenus.h"

#include "model/CvBook.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Window.h"
#include "reader/HighlightMaker.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/PageSelection.h"
#include "reader/SelectionGestures.h"

// The reader as its highlight part sees it; it lives inside the part, so never longer than the
// reader.
class BookViewController::Parts::HighlightReader : public HighlightMaker::Reader
{
public:
    explicit HighlightReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    PdfModel *pdfHandle() const override { return m_reader.pdfHandle(); }
    int pageCount() const override { return m_reader.imageCount(); }
    bool isEpub() const override { return m_reader.m_parts->book->isEpub(); }
    // Answers with the book's notesMd5, not the md5real that the reader's position history gives
    // under the same method name, so the two adapters must not be merged on the strength of
    // matching names.
    QString bookMd5() const override { return m_reader.m_parts->book->notesMd5(); }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    // The address serves only as the reader's identity. It is cast from BookViewController itself,
    // as the lasso does for its notifications, because a pointer to one of its base classes could
    // hold a different address and would no longer compare equal.
    const void *sender() const override { return static_cast<const void *>(&m_reader); }
    _PDF_Selection selectionRequest() const override
    {
        return m_reader.m_parts->selectionGestures->selState().sel;
    }
    void setSelectionPieces(const SelectionPieces &pieces, bool textMode) override
    {
        m_reader.m_parts->pageSelection->setPdfSelectionPieces(pieces, textMode);
    }
    void showSelection() override { m_reader.m_parts->pageSelection->refreshSelection(); }
    // Keeps the order of visiblePages and leaves out containers whose imageView is null, so the
    // list can be shorter than the visible pages, or empty, but holds no null entry.
    QList<PDFPageView *> pageViews() const override
    {
        QList<PDFPageView *> pages;
        for (const auto &container : m_reader.layout().visiblePages())
            if (PDFPageView *page = container->imageView())
                pages.append(page);
        return pages;
    }
    std::shared_ptr<CvBookNote> focusNote() const override { return m_reader.focusNote(); }
    void setFocusNote(std::shared_ptr<CvBookNote> note) override
    {
        m_reader.setPdfFocusNote(std::move(note));
    }
    void openNoteMenu(const std::shared_ptr<CvBookNote> &note) override
    {
        m_reader.m_parts->menus->openNoteEditContextMenu(note);
    }
    void showAlert(const QString &message) override { m_reader.showHighlightAlert(message); }
    std::shared_ptr<ReaderPane> pane() const override { return m_reader.readerPane(); }
    ReaderNotebookPane *notebookPane() const override { return m_reader.m_hosts.notebookPane; }
    StudyDisplayMode displayMode() const override { return studyDisplayMode(); }
    void checkBookUploadLater() override { m_reader.m_parts->book->checkUploadLater(); }

private:
    BookViewController &m_reader;
};

std::unique_ptr<HighlightMaker> BookViewController::Parts::makeHighlightMaker()
{
    return std::make_unique<HighlightMaker>(selection, std::make_unique<HighlightReader>(reader));
}

void BookViewController::highlightType1(const QVariant &sender)
{
    // The four types map to colour types 0 to 3, so highlightType3 passes 2. setColorType comes
    // first in each of them, so the choice is already in place when highlight runs; the plain
    // highlight: action sets no colour type.
    m_parts->noteCommands->setColorType(0, false);
    m_parts->highlightMaker->highlight(sender);
}

void BookViewController::highlightType2(const QVariant &sender)
{
    m_parts->noteCommands->setColorType(1, false);
    m_parts->highlightMaker->highlight(sender);
}

void BookViewController::highlightType3(const QVariant &sender)
{
    m_parts->noteCommands->setColorType(2, false);
    m_parts->highlightMaker->highlight(sender);
}

void BookViewController::highlightType4(const QVariant &sender)
{
    m_parts->noteCommands->setColorType(3, false);
    m_parts->highlightMaker->highlight(sender);
}

// Builds a one-button alert with an empty title and shows it in the window the reader's view is
// in. m_highlightAlert holds the alert from a successful show until its tap handler lets it go.
void BookViewController::showHighlightAlert(const QString &message)
{
    auto alert = ui::AlertController::alertControllerWithTitle({}, message);
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    // The handler is stored in the alert, so a strong pointer to the alert in its own capture
    // would be a cycle that keeps it alive. The weak pointer to the reader lets a tap that comes
    // after the reader is gone do nothing instead of touching a dead member.
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    const std::weak_ptr<ui::AlertController> shown = alert;
    alert->setTapHandler([this, weakSelf, shown](int) {
        // Compares before clearing: if a second alert has replaced this one in m_highlightAlert, a
        // late tap on the first must not release the second.
        if (weakSelf.lock() && m_highlightAlert == shown.lock())
            m_highlightAlert.reset();
    });
    ui::View *host = readerView();
    // The tests run in order and stop at the first failure: no view, a view in no window, or a
    // window that refuses the alert. In each case the message goes to the log and m_highlightAlert
    // keeps its earlier value.
    if (!host || !host->window() || !alert->showInWindow(host->window())) {
        qWarning("%s", qPrintable(message)); // no window to say it in
        return;
    }
    m_highlightAlert = alert;
}

void BookViewController::delayCheckiCloudSyncing()
{
    m_parts->book->checkUpload();
}
