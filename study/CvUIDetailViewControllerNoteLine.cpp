// The reader pane's answers to the note line and its cards: the active reader's view, focus note,
// pages and page pictures, the queue the cards' renders run on, whether the in-app browser shows,
// and the note line's listing, editing and refreshing through the pane.
#include "study/CvUIDetailViewController.h"

#include "model/CvBookNote.h"
#include "notes/NoteLineViewController.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/pdfkit/PdfPage.h"
#include "reader/BookViewController.h"
#include "reader/PDFRenderOperation.h"
#include "reader/PageBookmarks.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderWorkspace.h"

// Answers the note line by forwarding to the active reader, and carries entries and typed text the
// other way, to the note line controller. When the reader or controller an answer depends on is
// missing, the answer is null, empty or false, or nothing happens, so these methods can be called
// before either exists. Page pictures are checked by noteLinePdfPage() before an operation is
// made. The link back is made in readerHosts(), which names the pane as each reader's note line.
void CvUIDetailViewController::noteLineSetFocusNote(const std::shared_ptr<CvBookNote> &note)
{
    if (m_bookViewController)
        m_bookViewController->setFocusNote(note, false);
}

void CvUIDetailViewController::noteLineOpenPdfPage(int pageNo)
{
    if (m_bookViewController && m_bookViewController->isPdf())
        m_bookViewController->positionHistory().openLinkWithPdfPageNo(pageNo);
}

std::optional<NoteLineHost::PdfPageBox> CvUIDetailViewController::noteLinePdfPage(int pageNo) const
{
    if (!m_bookViewController || !m_bookViewController->isPdf())
        return std::nullopt;
    const std::shared_ptr<pdfkit::PdfDocument> &pdf = m_bookViewController->document().document();
    // Page numbers count from 1 and include the last page: in a document of 10 pages, 0 and 11
    // give nullopt.
    if (!pdf || pageNo < 1 || pageNo > pdf->pageCount())
        return std::nullopt;
    const std::unique_ptr<pdfkit::PdfPage> page = pdf->page(pageNo);
    if (!page)
        return std::nullopt;
    // The rotation is returned beside the crop box size and cut to less than a full turn: 450
    // becomes 90. The sign survives the remainder, so -90 stays -90.
    return PdfPageBox { page->cropBox().size(), page->rotationAngle() % 360 };
}

// For a rejected page or an empty size, done is not called at all, so a caller must not wait for
// an answer.
void CvUIDetailViewController::noteLineRenderPdfPage(
    int pageNo, const QSizeF &pixels, std::function<void(const QImage &)> done)
{
    // A page outside the document would come back as a blank page: nothing is rendered for it.
    if (!noteLinePdfPage(pageNo) || pixels.isEmpty())
        return;
    // The callback takes done over by move, so it stays valid when the render runs after this
    // method has returned.
    auto render = std::make_shared<PDFRenderOperation>(m_bookViewController->document().url(), pageNo, pixels,
        QRectF(0, 0, 1, 1), [done = std::move(done)](const QVariantMap &result) {
            done(result.value(QStringLiteral("image")).value<QImage>());
        });
    // Sync mode goes around the queue, so the render does not wait behind the card operations that
    // noteLineAddLinkOperation() puts on the same queue.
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

ui::View *CvUIDetailViewController::paneView() const
{
    // The cast is needed to ask for the view from a const method. Testing isViewLoaded() first
    // keeps a mere question from making the view load.
    auto *self = const_cast<CvUIDetailViewController *>(this);
    return self->isViewLoaded() ? self->view() : nullptr;
}

ui::View *CvUIDetailViewController::noteLineReaderView() const
{
    return m_bookViewController && m_bookViewController->isViewLoaded() ? m_bookViewController->view()
                                                                        : nullptr;
}

QString CvUIDetailViewController::noteLineFocusNoteId() const
{
    // The conditional makes a new shared pointer and the reference extends its life to the end of
    // the method, so the note cannot go away between the test and the read.
    const auto &note = m_bookViewController ? m_bookViewController->focusNote() : nullptr;
    return note ? note->noteid() : QString();
}

bool CvUIDetailViewController::noteLineForumMode() const
{
    return m_bookViewController && m_bookViewController->forumMode();
}

bool CvUIDetailViewController::noteLineSyncMode() const
{
    return m_bookViewController && m_bookViewController->syncmode();
}

bool CvUIDetailViewController::noteLineDrawingMode() const
{
    // The pen's bit of the reader's highlight mode (editPenHighlight sets it, doneDraw clears it).
    return m_bookViewController && (m_bookViewController->highlightMode() & 4);
}

bool CvUIDetailViewController::isNoteEditable(const CvBookNote *note) const
{
    return m_bookViewController && m_bookViewController->isNoteEditable(note);
}

void CvUIDetailViewController::setReaderHosts(const ReaderHosts &hosts)
{
    m_readerHosts = hosts;
    // The reader gets the result of readerHosts() and not the argument, or it would lose the pane
    // as its note line. The stored copy serves readers that adoptReader() takes in later.
    if (m_bookViewController)
        m_bookViewController->setHosts(readerHosts());
}

ReaderHosts CvUIDetailViewController::readerHosts() const
{
    // Works on a copy: a noteLine set by the caller is overridden for the readers, while
    // m_readerHosts stays as it was given.
    ReaderHosts hosts = m_readerHosts;
    hosts.noteLine = const_cast<CvUIDetailViewController *>(this);
    return hosts;
}

void CvUIDetailViewController::showNoteLineEntries(const QList<NoteLineEntry> &entries, bool notesDirty)
{
    if (fNoteLineController)
        fNoteLineController->UpdateNoteline(entries, notesDirty);
}

bool CvUIDetailViewController::noteLineReviewing() const
{
    // Any review mode other than 0 counts as reviewing.
    return fNoteLineController && fNoteLineController->reviewMode() != 0;
}

std::shared_ptr<CvBookNote> CvUIDetailViewController::noteLineEditingNote() const
{
    return fNoteLineController ? fNoteLineController->editingNote() : nullptr;
}

void CvUIDetailViewController::appendToNoteLineComment(const QString &text)
{
    if (fNoteLineController)
        fNoteLineController->appendTypedText(text);
}

QString CvUIDetailViewController::noteLineCurrTopicId() const
{
    return m_bookViewController ? m_bookViewController->currTopicId() : QString();
}

QString CvUIDetailViewController::noteLineAuthorOfEdit(const CvBookNote &note) const
{
    return m_bookViewController ? m_bookViewController->authorOfEdit(&note) : QString();
}

void CvUIDetailViewController::noteLineRefreshNow()
{
    // The empty variant carries no NotesDirty flag, unlike the refresh that
    // activeBookViewController() requests after a switch of readers.
    if (m_bookViewController)
        m_bookViewController->refreshNoteline(QVariant());
}

void CvUIDetailViewController::noteLineRefreshAsync(double delay)
{
    if (m_bookViewController)
        m_bookViewController->refreshNotelineAsync(QVariant(), delay);
}

void CvUIDetailViewController::noteLineDropEmptyFocusNote()
{
    // The focus is cleared only when removeNullNote() reports true. Otherwise the focused note
    // stays as it is.
    if (m_bookViewController && m_bookViewController->removeNullNote())
        m_bookViewController->setPdfFocusNote(nullptr);
}

std::shared_ptr<CvBookNote> CvUIDetailViewController::noteLineAddPageNote(const QPointF &windowPoint)
{
    // Uses the same call as the fallback in vellorance(), but the caller supplies the window point
    // and no visible focus note is looked for first.
    return m_bookViewController
        ? m_bookViewController->bookmarks().addBookmarkForCurrentPageFromWindowPos(windowPoint, {})
        : nullptr;
}
