/*
 * Turns the reader's current selection or focus note into pasteboard contents, speech, look-ups,
 * title and emphasis edits, deletions and notifications. Each command reads the selection and
 * hosts afresh, checks what it needs and reaches the rest of the reader through the owned
 * interface. Text commands first make the engine's selection match the reader's again, since
 * copying text reads the engine's. Commands that highlight find their result in the focus note, so
 * the order of highlighting, reading the focus and taking menu points matters. Store changes
 * happen between the opening of an EditCommit and its commit.
 */
#include "reader/SelectionCommands.h"

#include "base/Localized.h"
#include "base/SelectionMenuText.h"
#include "base/views/CoachingCounters.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/HighlightStyle.h"
#include "model/ModelNotifications.h"
#include "model/NoteTextEdit.h"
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
#include "reader/PDFPageView.h"
#include "reader/ReaderHosts.h"
#include "reader/ReaderLanguage.h"
#include "reader/ReaderNoteLineLink.h"
#include "reader/ReaderNotifications.h"
#include "reader/ReaderPopoverEditor.h"
#include "reader/ReaderSpeech.h"
#include "reader/ReaderWorkspace.h"
#include "reader/SelectionModel.h"

#include <utility>

const QString SelectionCommands::kNonAutohideTag = QStringLiteral("#vellorance_non_autohide");

namespace {

const QByteArray kRefreshHighlightsAfterDelete = QByteArrayLiteral("RefreshHighlights:afterDelete");
constexpr int kRefreshAfterDeleteMs = 100;
// Half the side of the square the voice recorder opens from.
constexpr qreal kRecorderAnchorHalf = 5;
// The selection piece grown by these margins on each side gives a short selection's language.
constexpr qreal kContextGrowX = 300;
constexpr qreal kContextGrowY = 100;

// "highlightType1:" .. "highlightType4:".
bool isColorAction(const QString &action)
{
    // The prefix has 13 characters, so a length of 15 leaves exactly two more, such as the "1:" of
    // "highlightType1:". The bare prefix or a longer name is no colour action.
    return action.startsWith(QLatin1String("highlightType")) && action.size() == 15;
}

} // namespace

// The selection and the hosts are kept as references and read on each call, so a host pointer that
// is set or cleared after construction counts at once. Every use of a host therefore needs its own
// null check.
SelectionCommands::SelectionCommands(std::unique_ptr<Reader> reader, const SelectionModel &selection,
    const ReaderHosts &hosts, const void *readerTag)
    : m_reader(std::move(reader))
    , m_selection(selection)
    , m_hosts(hosts)
    , m_readerTag(readerTag)
{
}

SelectionCommands::~SelectionCommands() = default;

void SelectionCommands::post(const QString &name, const QVariantMap &info) const
{
    // The reader's tag goes along as the sender, so an observer can tell the notifications of one
    // reader from those of another.
    fnd::NotificationCenter::defaultCenter().post(name, m_readerTag, info);
}

// ---- Reading the selection ----------------------------------------------------------------------

bool SelectionCommands::isSelectionEmpty() const
{
    // EPUB books have no page views yet: an open EPUB answers as a book without selection.
    return !m_reader->pdfHandle() || !m_selection.pieces() || m_selection.pieces()->isEmpty();
}

void SelectionCommands::refreshPdfSelectionParams() const
{
    // This is const because it changes only the engine's state, not this object. Call it before
    // selectionText() wherever another selection may have been made in the engine since.
    m_selection.reselect(m_reader->pdfHandle());
}

QString SelectionCommands::selectionText() const
{
    // This check also covers the null pieces pointer, which is dereferenced below. The flag passed
    // to the copy is the opposite of text mode: false follows the text, true reads what lies
    // inside the rectangles.
    if (isSelectionEmpty())
        return {};
    PdfObjCAPI api(m_reader->pdfHandle());
    return api.copySelToText(*m_selection.pieces(), !m_selection.textMode());
}

QString SelectionCommands::textAroundSelectionPiece() const
{
    // With several pieces there is no single place to grow, so the answer is a null string and
    // callers must be ready for an empty sample.
    if (!m_reader->pdfHandle() || !m_selection.pieces() || m_selection.pieces()->size() != 1)
        return {};
    // This is a copy, so growing it leaves the user's selection as it was. A piece of 60 by 20 at
    // (400, 500) becomes 660 by 220 at (100, 400).
    SelectionPiece piece = m_selection.pieces()->first();
    piece.rect.adjust(-kContextGrowX, -kContextGrowY, kContextGrowX, kContextGrowY);
    PdfObjCAPI api(m_reader->pdfHandle());
    // The grown rectangle no longer matches a run of text, so it is read as an area even when the
    // selection itself is in text mode.
    return api.copySelToText({ piece }, true);
}

QImage SelectionCommands::selectionImage() const
{
    if (isSelectionEmpty())
        return {};
    PdfObjCAPI api(m_reader->pdfHandle());
    // The call takes a list of pieces by name, but only the image of its result matters here, so
    // the list is dropped.
    SelectionPieces unused;
    return PDFPageView::copyPDFImage(
        *m_selection.pieces(), api, {}, unused, m_reader->pdfHandle(), m_reader->textDocument())
        .image;
}

QVariantMap SelectionCommands::selectionData() const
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

// ---- The selection's commands -------------------------------------------------------------------

void SelectionCommands::copySelection(const QVariant &)
{
    // No selection (null pieces) and an empty one are told apart: the first ends silently here,
    // the second shows the alert below. isSelectionEmpty() would merge the two, so it does not
    // serve here.
    if (!m_reader->pdfHandle() || !m_selection.pieces())
        return;
    if (m_selection.pieces()->isEmpty()) {
        m_reader->showAlert(localized("SelectionEmpty"));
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

void SelectionCommands::shareSelection(const QVariant &sender)
{
    if (isSelectionEmpty())
        return;
    // The variant holds a QString for a text selection and a QImage for an area, so whoever
    // receives the one-entry "items" list has to look at the type.
    QVariant item;
    if (m_selection.textMode()) {
        refreshPdfSelectionParams();
        item = selectionText();
    } else {
        item = selectionImage();
    }
    post(notif::kShareNote,
        { { QStringLiteral("items"), QVariantList { item } }, { QStringLiteral("sender"), sender } });
}

void SelectionCommands::speechText(const QVariant &)
{
    if (!m_reader->pdfHandle() || !m_selection.pieces())
        return;
    if (m_selection.pieces()->isEmpty()) {
        m_reader->showAlert(localized("SelectionEmpty"));
        return;
    }
    // The engine's selection is renewed before the text is read. A text of 255 characters in one
    // piece is then played with its surroundings as a sample; one of 256, or one in two pieces, is
    // played without.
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

void SelectionCommands::dragDrop(const QVariant &sender)
{
    // The copy comes first, so the pasteboard is filled before the drag is announced. For an empty
    // selection copySelection has already shown its alert, and the check below then ends the
    // command without a notification.
    copySelection(sender);
    if (isSelectionEmpty())
        return;
    bool atTop = false;
    const QPointF point = m_reader->menuPoint(*m_selection.pieces(), &atTop);
    ui::View *view = m_reader->view();
    // Converting to a null view gives window coordinates. Without a view the point goes out as
    // menuPoint returned it.
    post(notif::kCreateDraggingAtPoint,
        { { QStringLiteral("point"), view ? view->convertPointTo(point, nullptr) : point } });
}

void SelectionCommands::textHighlight(const QVariant &sender)
{
    // The comment belongs to the focus note, which highlight() sets, so this order must stay. With
    // nothing focused afterwards no comment is started.
    m_reader->highlight(sender);
    if (m_reader->focusNote())
        m_reader->appendComment(sender);
}

void SelectionCommands::audioHighlight(const QVariant &sender)
{
    // The highlight clears the selection: its menu point is taken first.
    bool atTop = false;
    // Without pieces the point is (-1, -1), the same answer menuPoint gives when no visible page
    // holds the selection.
    const QPointF point
        = m_selection.pieces() ? m_reader->menuPoint(*m_selection.pieces(), &atTop) : QPointF(-1, -1);
    m_reader->highlight(sender);
    ui::PopupMenu::dismissShownMenu(false);
    ReaderPopoverEditor *editor = m_hosts.popoverEditor;
    const std::shared_ptr<CvBookNote> note = m_reader->focusNote();
    if (!editor || !note)
        return;
    // A square of 10 by 10 centred on the menu point: (200, 300) gives a rectangle at (195, 295).
    const QRectF anchor(point.x() - kRecorderAnchorHalf, point.y() - kRecorderAnchorHalf,
        2 * kRecorderAnchorHalf, 2 * kRecorderAnchorHalf);
    editor->audioHighlight(note, m_reader->view(), anchor, -1);
}

// ---- The selection menu's allow rule ------------------------------------------------------------

bool SelectionCommands::canPerformAction(const QString &action) const
{
    // The checks below run from the general to the particular, and the later ones rely on the
    // earlier: past the two tests of the pieces, the selection is neither null nor empty.
    const ReaderNoteLineLink *noteLine = m_hosts.noteLine;
    if (!m_reader->pdfHandle() || (m_hosts.workspace && m_hosts.workspace->webBrowserShown()))
        return false;
    if (!m_selection.pieces())
        return action == QLatin1String("noteHighlight:") || action == QLatin1String("delHighlight:");
    if (m_selection.pieces()->isEmpty())
        return false;
    // Highlighting makes a new note, so no particular note is asked about: null stands for notes
    // in general.
    if (action == QLatin1String("highlight:") || isColorAction(action)
        || action == QLatin1String("audioHighlight:") || action == QLatin1String("textHighlight:"))
        return m_reader->isNoteEditable(nullptr);
    if (action == QLatin1String("copy:") || action == QLatin1String("goWiki:"))
        return true;
    if (action == QLatin1String("speechText:"))
        return !selectionText().isEmpty();
    if (action == QLatin1String("setEmphasisHighlight:")) {
        // Emphasis marks words inside an excerpt and so needs a text selection; the title rule
        // below also accepts an area that has text in it.
        if (selectionText().isEmpty() || !m_selection.textMode())
            return false;
        const std::shared_ptr<CvBookNote> under = m_reader->noteUnderSelection();
        if (!m_reader->isNoteEditable(under.get()))
            return false;
        // Without a note under the selection there is nothing to emphasise in. The action then
        // falls through to the last line, which accepts only the dictionary, so the answer is
        // false.
        if (under)
            return true;
    }
    if (action == QLatin1String("setTitleHighlight:")) {
        if (selectionText().isEmpty())
            return false;
        // The note being edited in the note line takes precedence, as it does in
        // setTitleHighlight, and is accepted before any note under the selection is looked up.
        if (noteLine && noteLine->noteLineEditingNote())
            return true;
        const std::shared_ptr<CvBookNote> under = m_reader->noteUnderSelection();
        if (!m_reader->isNoteEditable(under.get()))
            return false;
        if (under)
            return true;
    }
    // Whatever was not decided above arrives here, and just "goDictionary:" can still be allowed.
    // Actions this method does not know are refused, so a new menu item needs its own rule above.
    if (m_reader->autoDictionary())
        return false;
    return action == QLatin1String("goDictionary:") && m_selection.textMode();
}

// ---- Look-ups -----------------------------------------------------------------------------------

void SelectionCommands::goWiki(const QVariant &sender)
{
    // The menu's command always starts a new look-up; updateResearch() is the caller that passes
    // true.
    goWiki(sender, false);
}

void SelectionCommands::goWiki(const QVariant &, bool update)
{
    m_reader->closeDefinition();
    QString text;
    if (m_selection.pieces()) {
        refreshPdfSelectionParams();
        text = selectionText();
    }
    // A focus note with an excerpt overrides the selection's text, while one without an excerpt
    // leaves the selection's text in place.
    if (const std::shared_ptr<CvBookNote> focus = m_reader->focusNote();
        focus && !focus->highlight_text().isEmpty())
        text = focus->highlight_text();
    text = SelectionMenuText::trimmedForLookUp(text);

    // A few words tell little about their language: the text around a one-piece selection does.
    QString analysed = text;
    if (text.size() <= SelectionMenuText::kShortLookUp && m_reader->pdfHandle() && m_selection.pieces()
        && m_selection.pieces()->size() == 1)
        analysed = textAroundSelectionPiece();
    // The language is settled in steps: the host's guess from the sample, then the host's
    // preferred language, and the system's language when there is no host at all.
    const ReaderLanguage *guess = m_hosts.language;
    QString language = guess ? guess->bestLanguage(analysed) : QString();
    if (language.isEmpty())
        language = guess ? guess->preferredLanguage() : ReaderLanguage::systemLanguage();
    // Only the first two letters are sent, so "en-GB" goes out as "en".
    language = SelectionMenuText::languageFamily(language);

    // An update with no text is dropped, so nothing is sent to replace the earlier look-up. A new
    // look-up goes out even with an empty text.
    if (update) {
        if (text.isEmpty())
            return;
        post(notif::kUpdateResearchOnWeb,
            { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language } });
        return;
    }
    // The view travels as an untyped, non-owning pointer: a receiver has to cast it back to
    // ui::View and must not keep it beyond the view's life.
    post(notif::kResearchOnWeb,
        { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language },
            { QStringLiteral("view"), QVariant::fromValue(static_cast<void *>(m_reader->menuAnchorView())) },
            { QStringLiteral("rect"), m_reader->lastMenuRect() }, { QStringLiteral("browserMode"), 2 } });
}

void SelectionCommands::updateResearch()
{
    if (m_reader->isActiveReader() && m_reader->pdfHandle())
        goWiki({}, true);
}

void SelectionCommands::goDictionary(const QVariant &)
{
    if (!m_selection.pieces() || m_selection.pieces()->isEmpty() || !m_selection.textMode())
        return;
    refreshPdfSelectionParams();
    const QString text = selectionText();
    if (text.isEmpty())
        return;
    const QPointF at = m_reader->menuPoint(*m_selection.pieces(), nullptr);
    // The popover needs a rectangle, so the point becomes the centre of a 20 by 20 square: (100,
    // 200) gives a rectangle at (90, 190).
    m_reader->showDefinition(text, QRectF(at - QPointF(10, 10), QSizeF(20, 20)));
}

// ---- Title, emphasis and comment ----------------------------------------------------------------

void SelectionCommands::setTitleHighlight(const QVariant &)
{
    if (!m_selection.pieces() || m_selection.pieces()->isEmpty())
        return;
    // An edited note in the note line wins over the note under the selection, which is looked up
    // only when the first is missing. With neither, the command does nothing.
    std::shared_ptr<CvBookNote> note = m_hosts.noteLine ? m_hosts.noteLine->noteLineEditingNote() : nullptr;
    if (!note)
        note = m_reader->noteUnderSelection();
    if (!note)
        return;
    refreshPdfSelectionParams();
    setNoteTitle(selectionText(), note);
}

void SelectionCommands::setNoteTitle(const QString &text, const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    // Compared once cleaned, so that choosing the same passage again adds no undo step.
    const QString title = SelectionMenuText::noteTitle(text, NoteTextEdit::kMaxTitleLength);
    const QString old = note->notetitle();
    if (title == old || (old.isEmpty() && title.isEmpty()))
        return;
    // Only a first title counts for coaching; replacing an existing one does not raise the
    // counter.
    if (old.isEmpty())
        CoachingCounters::raise(CoachingTask::NoteTitle);

    const QString noteid = note->noteid();
    const QString topicid = note->topicid();
    // The edit opens before the note is touched and commits after the last change, so title and
    // date belong to one undo step. The early returns above come before it and leave no step
    // behind.
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), noteid }, { QStringLiteral("topicid"), topicid } });
    // A title that is empty after cleaning is stored as a null string, which removes the title.
    note->setNotetitle(title.isEmpty() ? QString() : title);
    note->setNote_date(fnd::Clock::now());
    // The study check is needed only for a note with more than one part.
    if (note->qaPartCount() > 1)
        CvModelTool::sharedInstance()->checkStudyOfNote(noteid, topicid);
    edit.announce({ StoreChange::Note, topicid }, m_readerTag);
    edit.commit();
}

void SelectionCommands::setEmphasisHighlight(const QVariant &)
{
    // The note is looked up before the highlight is made, because the new highlight will cover the
    // same passage.
    const std::shared_ptr<CvBookNote> note = m_reader->noteUnderSelection();
    if (!note)
        return;
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
    // highlightAlone() returns nothing, so success is read from the focus: it is compared before
    // and after. If the focus was merely lost, the new value is null and emphasizeInNote ignores
    // it.
    const std::shared_ptr<CvBookNote> before = m_reader->focusNote();
    m_reader->highlightAlone();
    // No new focus note: the highlight was not made (nothing to merge).
    if (const std::shared_ptr<CvBookNote> made = m_reader->focusNote(); made != before)
        emphasizeInNote(note, made);
    edit.commit();
}

// Runs inside the edit that setEmphasisHighlight holds open, yet opens and commits one of its own,
// so it also works when called by itself.
void SelectionCommands::emphasizeInNote(
    const std::shared_ptr<CvBookNote> &note, const std::shared_ptr<CvBookNote> &member)
{
    if (!note || !member || note == member)
        return;
    const QString phrase = SelectionMenuText::trimmedForLookUp(member->highlight_text());
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), note->topicid() } });
    // The link is made even if one of the texts turns out empty; in that case the excerpt and the
    // member's colour stay as they are.
    note->addNoteLink(member);
    const QString excerpt = note->highlight_text();
    if (!excerpt.isEmpty() && !phrase.isEmpty()) {
        // For the excerpt "the cell wall" and the phrase "cell" the result is "the **cell** wall".
        note->setHighlight_text(SelectionMenuText::emphasize(excerpt, phrase));
        // The member's colour stands apart from the note's.
        const int color = note->highStyleColorType() == 11 ? 9 : 11;
        member->setHighlight_style(HighlightStyle::styleName(color, 0));
    }
    if (note->qaPartCount() > 1)
        CvModelTool::sharedInstance()->checkStudyOfNote(note->noteid(), note->topicid());
    // The notebook marked here is the one the reader shows, whereas the edit's own info names the
    // note's topic.
    edit.markTopicDirty(m_reader->topicId());
    edit.commit();
}

void SelectionCommands::setCommentHighlight(const QVariant &)
{
    ReaderNoteLineLink *noteLine = m_hosts.noteLine;
    // An edited note in the note line is required, since the text is added to that note's comment.
    if (!noteLine || !noteLine->noteLineEditingNote() || !m_reader->pdfHandle() || !m_selection.pieces())
        return;
    PdfObjCAPI api(m_reader->pdfHandle());
    // The pieces are read as areas whatever the selection's mode, which is why selectionText() is
    // not used: it would pass false for a text selection.
    noteLine->appendToNoteLineComment(api.copySelToText(*m_selection.pieces(), true));
}

// ---- The focus note's commands ------------------------------------------------------------------

void SelectionCommands::copyHighlight(const QVariant &)
{
    if (const std::shared_ptr<CvBookNote> note = m_reader->focusNote(); m_hosts.popoverEditor && note)
        m_hosts.popoverEditor->copyHighlight(note);
}

void SelectionCommands::pasteHighlight(const QVariant &)
{
    if (m_hosts.popoverEditor)
        m_hosts.popoverEditor->pasteHighlight(m_reader->focusNote());
}

void SelectionCommands::shareHighlight(const QVariant &sender)
{
    // This is posted whatever the focus is, so the "note" value may hold a null pointer.
    post(notif::kShareNote,
        { { QStringLiteral("note"), QVariant::fromValue(m_reader->focusNote()) },
            { QStringLiteral("sender"), sender } });
}

void SelectionCommands::delHighlight(const QVariant &)
{
    m_reader->closeDrawingEditor();
    delFocusNote();
}

void SelectionCommands::delayDelHighlight()
{
    auto alert = ui::AlertController::alertControllerWithTitle(
        localized("DeleteNoteWarningTitle"), localized("DeleteNoteWarning"));
    // Only the OK button deletes: Escape presses Cancel.
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    // The order of the two actions matters: the tap handler knows them by index, with 0 for OK and
    // 1 for Cancel.
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    // An answer after the reader went, or to an alert another one replaced, deletes nothing.
    const std::weak_ptr<SelectionCommands> weakSelf = weak_from_this();
    // The alert keeps the handler, so a strong pointer to the alert in it would form a cycle and
    // neither would be freed. The weak pointer to this object is filled only if a shared_ptr owns
    // it; otherwise a tap does nothing.
    const std::weak_ptr<ui::AlertController> shown = alert;
    alert->setTapHandler([weakSelf, shown](int index) {
        const std::shared_ptr<SelectionCommands> self = weakSelf.lock();
        if (!self || self->m_deleteNoteAlert != shown.lock())
            return;
        // The alert is forgotten before the deletion and for Cancel too, so deleteNoteAlert() is
        // null once the question is answered.
        self->m_deleteNoteAlert.reset();
        if (index == 0)
            self->delFocusNote();
    });
    // Stored before showing, because the handler accepts only the alert held in this member.
    m_deleteNoteAlert = alert;
    ui::View *host = m_reader->view();
    if (!host || !host->window() || !alert->showInWindow(host->window()))
        m_deleteNoteAlert.reset(); // no window to ask in: nothing is deleted
}

void SelectionCommands::delFocusNote()
{
    // This shared pointer keeps the note alive through the steps below, after the focus has
    // dropped it and the store has deleted it; the notifications still carry it.
    const std::shared_ptr<CvBookNote> note = m_reader->focusNote();
    if (!note)
        return; // defensive: the delete commands are offered only with a focus note
    // The pages stop drawing the note before the store lets go of it.
    for (PDFPageView *page : m_reader->pageViews()) {
        // The list is a copy, and it is set back only on a page that really held the note, so the
        // other pages are left alone.
        PDFPageView::NoteList notes = page->bookNotes();
        if (notes.removeOne(note))
            page->setBookNotes(notes);
    }
    m_reader->dropFocusNote();
    delNote(note);
    // The delayed call holds a raw pointer to the interface this object owns. That relies on the
    // reader cancelling the calls under its tag before this object goes.
    Reader *reader = m_reader.get();
    fnd::DelayedCalls::perform(m_readerTag, kRefreshHighlightsAfterDelete, {}, kRefreshAfterDeleteMs,
        [reader] { reader->reloadHighlights(); });
    const QVariant value = QVariant::fromValue(note);
    post(notif::kReloadDigestNotes, { { QStringLiteral("note"), value } });
    EditCommit::tellPanes(StoreChange { StoreChange::Notebook, m_reader->topicId(), note }, m_readerTag);
}

void SelectionCommands::delNote(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    // This edit has no step name, unlike the others here. The method is static and tells no panes;
    // delFocusNote does that afterwards.
    EditCommit edit;
    CvModelTool::sharedInstance()->deleteBookNote(note->noteid(), true);
    edit.commit();
}

void SelectionCommands::showHighlight(const QVariant &)
{
    const std::shared_ptr<CvBookNote> focus = m_reader->focusNote();
    if (!focus)
        return;
    const QString topicId = m_reader->topicId();
    CvModelTool *tool = CvModelTool::sharedInstance();
    const bool autoHide = tool->isHideHighlightsOfTopic(topicId);
    EditCommit edit(QStringLiteral("hideMultiNotes"), { { QStringLiteral("topicid"), topicId } });
    // The focus note alone decides the direction and the others follow it: if it is visible while
    // a child is already hidden, all of them end up hidden.
    const bool hide = !focus->hidden();
    // Taken once, so all the notes changed together carry the same date.
    const QDateTime now = fnd::Clock::now();
    for (const std::shared_ptr<CvBookNote> &note :
        tool->getNotesFromIds(tool->getAllChildnotesOfNote(focus))) {
        // The notebook's automatic hiding would take a bare highlight away again at once.
        if (autoHide && !hide && m_reader->isBareHighlight(*note))
            note->addHashtag(kNonAutohideTag);
        note->setHidden(hide);
        note->setNote_date(now);
    }
    // The panes are told only after the commit, so what they read again is the finished change.
    edit.commit();
    // Posted by the reader's view, so the reader itself does not reload for it.
    EditCommit::tellPanes(
        StoreChange { StoreChange::Note, topicId, focus }, static_cast<const void *>(m_reader->view()));
}

void SelectionCommands::clearFocus()
{
    // The drawing editor and the lasso end even when no PDF is open; the focus note is dropped
    // only with one.
    m_reader->closeDrawingEditor();
    m_reader->cancelLasso();
    if (m_reader->pdfHandle())
        m_reader->dropFocusNote();
}
