// What the reader does with a PDF selection besides highlighting it, and with its focus note besides
// editing it (see the actions block of BookViewController.h): copying, sharing and reading the
// selection aloud, handing it to a drag, highlighting with a comment or a voice comment, the popover
// editor's copy and paste of a note, deleting, hiding and showing notes, and clearing the focus.
//
// Deferred work runs on fnd::DelayedCalls with the reader as target and the method's name as
// action; the reader cancels all of them when it closes its book or dies.
#include "reader/BookViewController.h"
#include "reader/ReaderDocument.h"

#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "pdf/view/PdfObjCAPI.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardTypes.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/View.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PDFPageView.h"
#include "reader/ReaderLasso.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPopoverEditor.h"
#include "reader/ReaderSpeech.h"

#include <QCoreApplication>
#include <QImage>

const QString BookViewController::kNonAutohideTag = QStringLiteral("#vellorance_non_autohide");

namespace {

const QByteArray kRefreshHighlightsAfterDelete = QByteArrayLiteral("RefreshHighlights:afterDelete");
constexpr int kRefreshAfterDeleteMs = 100;
// Half the side of the square the voice recorder opens from.
constexpr qreal kRecorderAnchorHalf = 5;

QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key);
}

void post(const BookViewController *reader, const QString &name, const QVariantMap &info)
{
    fnd::NotificationCenter::defaultCenter().post(name, static_cast<const void *>(reader), info);
}

} // namespace

// ---- The selection ------------------------------------------------------------------------------

bool BookViewController::isSelectionEmpty() const
{
    // EPUB books have no page views yet: an open EPUB answers as a book without selection.
    return !pdfHandle() || !m_selection.pieces() || m_selection.pieces()->isEmpty();
}

QImage BookViewController::selectionImage() const
{
    if (!pdfHandle() || !m_selection.pieces() || m_selection.pieces()->isEmpty())
        return {};
    PdfObjCAPI api(pdfHandle());
    SelectionPieces unused;
    return PDFPageView::copyPDFImage(
        *m_selection.pieces(), api, {}, unused, pdfHandle(), m_document->document().get())
        .image;
}

QVariantMap BookViewController::selectionData() const
{
    if (isSelectionEmpty())
        return {};
    // The engine's own selection is what the text copying reads: make it the reader's again.
    refreshPdfSelectionParams();
    if (m_selection.textMode())
        return { { QStringLiteral("selectionText"), selectionText() } };
    return { { QStringLiteral("selectionImage"), selectionImage() },
        { QStringLiteral("selectionText"), selectionText() } };
}

void BookViewController::copySelection(const QVariant &)
{
    if (!pdfHandle() || !m_selection.pieces())
        return;
    if (m_selection.pieces()->isEmpty()) {
        showHighlightAlert(localized("SelectionEmpty"));
        return;
    }
    ui::Pasteboard *pasteboard = ui::Pasteboard::generalPasteboard();
    if (m_selection.textMode()) {
        refreshPdfSelectionParams();
        // Both ends lose their white space and line breaks; inner line breaks stay.
        pasteboard->setString(selectionText().trimmed());
        return;
    }
    const QImage image = selectionImage();
    if (image.isNull())
        return; // defensive: nothing on the pages to render
    pasteboard->setItems({ QVariantMap { { ui::PasteboardType::kPNG, ui::Image(image).pngData() } } });
}

void BookViewController::shareSelection(const QVariant &sender)
{
    if (isSelectionEmpty())
        return;
    QVariant item;
    if (m_selection.textMode()) {
        refreshPdfSelectionParams();
        item = selectionText();
    } else {
        item = selectionImage();
    }
    post(this, notif::kShareNote,
        { { QStringLiteral("items"), QVariantList { item } }, { QStringLiteral("sender"), sender } });
}

// Nothing acts on the shared items yet: the handler only stands where the share sheet will.
void BookViewController::ShareNote(const fnd::Notification &) { }

void BookViewController::speechText(const QVariant &)
{
    if (!pdfHandle() || !m_selection.pieces())
        return;
    if (m_selection.pieces()->isEmpty()) {
        showHighlightAlert(localized("SelectionEmpty"));
        return;
    }
    refreshPdfSelectionParams();
    const QString text = selectionText();
    ReaderSpeech *speech = m_hosts.speech;
    if (!speech)
        return;
    // A short phrase tells little about its language: the text around it does.
    if (text.size() <= kMaxSampledSpeech && m_selection.pieces()->size() == 1)
        speech->playText(text, textAroundSelectionPiece());
    else
        speech->playText(text);
}

void BookViewController::dragDrop(const QVariant &sender)
{
    copySelection(sender);
    if (isSelectionEmpty())
        return;
    bool atTop = false;
    const QPointF point = getContextPoint(*m_selection.pieces(), &atTop);
    ui::View *view = readerView();
    post(this, notif::kCreateDraggingAtPoint,
        { { QStringLiteral("point"), view ? view->convertPointTo(point, nullptr) : point } });
}

// ---- Highlighting with a comment ----------------------------------------------------------------

void BookViewController::textHighlight(const QVariant &sender)
{
    highlight(sender);
    if (focusNote())
        appendHighlight(sender);
}

void BookViewController::audioHighlight(const QVariant &sender)
{
    // The highlight clears the selection: its menu point is taken first.
    bool atTop = false;
    const QPointF point
        = m_selection.pieces() ? getContextPoint(*m_selection.pieces(), &atTop) : QPointF(-1, -1);
    highlight(sender);
    ui::PopupMenu::dismissShownMenu(false);
    ReaderPopoverEditor *editor = m_hosts.popoverEditor;
    if (!editor || !focusNote())
        return;
    const QRectF anchor(point.x() - kRecorderAnchorHalf, point.y() - kRecorderAnchorHalf,
        2 * kRecorderAnchorHalf, 2 * kRecorderAnchorHalf);
    editor->audioHighlight(focusNote(), readerView(), anchor, -1);
}

// ---- The focus note's contents ------------------------------------------------------------------

void BookViewController::copyHighlight(const QVariant &)
{
    if (m_hosts.popoverEditor && focusNote())
        m_hosts.popoverEditor->copyHighlight(focusNote());
}

void BookViewController::pasteHighlight(const QVariant &)
{
    if (m_hosts.popoverEditor)
        m_hosts.popoverEditor->pasteHighlight(focusNote());
}

void BookViewController::shareHighlight(const QVariant &sender)
{
    post(this, notif::kShareNote,
        { { QStringLiteral("note"), QVariant::fromValue(focusNote()) },
            { QStringLiteral("sender"), sender } });
}

// ---- Deleting -----------------------------------------------------------------------------------

void BookViewController::delHighlight(const QVariant &)
{
    closeHighlightEdit();
    delFocusNote();
}

void BookViewController::delayDelHighlight()
{
    auto alert = ui::AlertController::alertControllerWithTitle(
        localized("DeleteNoteWarningTitle"), localized("DeleteNoteWarning"));
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Default, {} });
    const std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    const std::weak_ptr<ui::AlertController> shown = alert;
    alert->setTapHandler([this, weakSelf, shown](int index) {
        if (!weakSelf.lock() || m_deleteNoteAlert != shown.lock())
            return;
        m_deleteNoteAlert.reset();
        if (index == 0)
            delFocusNote();
    });
    m_deleteNoteAlert = alert;
    ui::View *host = readerView();
    if (!host || !host->window() || !alert->showInWindow(host->window()))
        m_deleteNoteAlert.reset(); // no window to ask in: nothing is deleted
}

void BookViewController::delFocusNote()
{
    const std::shared_ptr<CvBookNote> note = focusNote();
    if (!note)
        return; // defensive: the delete commands are offered only with a focus note
    // The pages stop drawing the note before the store lets go of it.
    for (const std::shared_ptr<PDFPageScrollView> &container : visiblePages()) {
        PDFPageView *page = container->imageView();
        if (!page)
            continue;
        PDFPageView::NoteList notes = page->bookNotes();
        if (notes.removeOne(note))
            page->setBookNotes(notes);
    }
    setPdfFocusNote(nullptr);
    delNote(note);
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kRefreshHighlightsAfterDelete, {},
        kRefreshAfterDeleteMs, [this] { RefreshHighlights(QVariant()); });
    const QVariant value = QVariant::fromValue(note);
    post(this, notif::kReloadDigestNotes, { { QStringLiteral("note"), value } });
    post(this, notif::kRefreshAfterDBChange,
        { { QStringLiteral("topicid"), m_currTopicId }, { QStringLiteral("note"), value } });
}

void BookViewController::delNote(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    EditCommit edit;
    CvModelTool::sharedInstance()->deleteBookNote(note->noteid(), true);
    edit.commit();
}

// ---- Hiding and showing -------------------------------------------------------------------------

void BookViewController::showHighlight(const QVariant &)
{
    const std::shared_ptr<CvBookNote> focus = focusNote();
    if (!focus)
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const bool autoHide = tool->isHideHighlightsOfTopic(m_currTopicId);
    EditCommit edit(QStringLiteral("hideMultiNotes"), { { QStringLiteral("topicid"), m_currTopicId } });
    const bool hide = !focus->hidden();
    const QDateTime now = fnd::Clock::now();
    for (const std::shared_ptr<CvBookNote> &note :
        tool->getNotesFromIds(tool->getAllChildnotesOfNote(focus))) {
        // The notebook's automatic hiding would take a bare highlight away again at once.
        if (autoHide && !hide && isBareHighlight(*note))
            note->addHashtag(kNonAutohideTag);
        note->setHidden(hide);
        note->setNote_date(now);
    }
    edit.commit();
    // Posted by the reader's view, so the reader itself does not reload for it.
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshAfterDBChange,
        static_cast<const void *>(readerView()),
        { { QStringLiteral("topicid"), m_currTopicId },
            { QStringLiteral("note"), QVariant::fromValue(focus) } });
}

void BookViewController::clearFocus()
{
    closeHighlightEdit();
    m_lasso->cancelLasso();
    if (pdfHandle())
        setPdfFocusNote(nullptr);
}
