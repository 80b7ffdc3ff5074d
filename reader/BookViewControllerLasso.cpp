// The reader's side of the lasso highlights and the scratch reveal: the strokes themselves are its
// lasso part (ReaderLasso), which the reader's gestures feed; this source answers what it asks of
// the reader.
#include "reader/BookViewControllerParts.h"
#include "reader/DrawingEditor.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "reader/FocusNote.h"
#include "reader/HighlightMaker.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderDocument.h"
#include "reader/ReaderLasso.h"
#include "reader/ReaderPane.h"

namespace {

// Names the delayed refresh that noteStored schedules; together with the reader's address it
// identifies the pending call.
const QByteArray kRefreshHighlights = QByteArrayLiteral("RefreshHighlights");
constexpr int kRefreshHighlightsMs = 100;

} // namespace

// The reader as its strokes see it; it lives inside the reader's lasso part, so never longer than
// the reader.
class BookViewController::Parts::LassoReader : public ReaderLasso::Reader
{
public:
    explicit LassoReader(BookViewController &reader)
        : m_reader(reader)
    {
    }
    ui::View *view() const override { return m_reader.readerView(); }
    // Accepts a null container as well as one without a page view and skips both, so the strokes
    // can use each returned pointer without a check.
    QList<PDFPageView *> pageViews() const override
    {
        QList<PDFPageView *> pages;
        for (const auto &container : m_reader.layout().visiblePages())
            if (PDFPageView *page = container ? container->imageView() : nullptr)
                pages.append(page);
        return pages;
    }
    void showBars() override
    {
        if (const auto pane = m_reader.readerPane())
            pane->showBar(true);
    }
    double scratchWidth() const override { return m_reader.m_blurWidth; }
    QString topicId() const override { return m_reader.m_parts->book->topicId(); }
    PdfModel *pdfHandle() const override { return m_reader.pdfHandle(); }
    pdfkit::PdfDocument *textDocument() const override
    {
        // The pointer is borrowed from the smart pointer the document part hands out, so the lasso
        // must neither delete it nor count on it after the document changes.
        return m_reader.m_parts->document->document().get();
    }
    // Makes the note through the same HighlightMaker as the menu's highlights, but from a
    // rectangle on a given page instead of the text selection.
    std::shared_ptr<CvBookNote> makePictureNote(const QRectF &rect, int pageNo) override
    {
        // The focus part's redraw is held while the note is made and released before returning,
        // whatever note came back. An early return added between the two calls would leave the
        // redraw held.
        m_reader.m_parts->focus->setRedrawHeld(true);
        auto note = m_reader.m_parts->highlightMaker->highlightWithRect(rect, pageNo);
        m_reader.m_parts->focus->setRedrawHeld(false);
        return note;
    }
    void moveNoteOver(CvBookNote &note, const SelectionPieces &pieces) override
    {
        // Turns the selection pieces into a rectangle with the engine's help, then lets
        // DrawingEditor move the note there. The api object is a local made for this one call.
        PdfObjCAPI api(m_reader.pdfHandle());
        DrawingEditor::moveNoteToRange(note, api.rectFromSelection(pieces), {});
    }
    void redrawNotes() override { m_reader.refreshVisibleUserLayers(); }
    void refreshLeaderLinks(const CvBookNote &note) override { DrawingEditor::refreshGroupLeaderLinks(note); }
    void noteStored(const std::shared_ptr<CvBookNote> &note) override
    {
        const void *self = static_cast<const void *>(&m_reader);
        // The reader's address goes along as the sender, so observers can tell which reader
        // changed the note. The note travels in the payload with the command "modify".
        fnd::NotificationCenter::defaultCenter().post(notif::kReloadDigestNotes, self,
            { { QStringLiteral("note"), QVariant::fromValue(note) },
                { QStringLiteral("command"), QStringLiteral("modify") } });
        // The highlights are refreshed 100 ms after the notification, not within this call. The
        // lambda holds a plain pointer and does not prolong the reader's life, so the call is
        // registered under the reader's own address.
        fnd::DelayedCalls::perform(self, kRefreshHighlights, {}, kRefreshHighlightsMs,
            [reader = &m_reader] { reader->RefreshHighlights({}); });
    }

private:
    BookViewController &m_reader;
};

std::unique_ptr<ReaderLasso> BookViewController::Parts::makeLasso()
{
    return std::make_unique<ReaderLasso>(std::make_unique<LassoReader>(reader));
}
