// The note line's inline comment editor: a card's comment typed straight into the column, saved as
// the note's title (an untitled note's first comment, unless the user turned that off) or as a new
// comment item, with hashtags offered while one is typed.
//
// States: closed (no editing card, no controls) -> open (one card at y 50, the controls under it;
// the cards' updates only re-lay the editor) -> open on the same card (Return with text: saved, a
// fresh field) or on another card (saved; the first note deleted when still empty) -> closed (Done,
// Return on an empty field, Escape after emptying the field, a width change, the card editor or a
// popup opening); the cards come back through the reader's refresh 0.05 s after closing.
#include "notes/NoteLineViewController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CoachingCounters.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/NoteEditability.h"
#include "base/views/UIButtonUIEx.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/CvInputSuggestionController.h"
#include "notes/FootNoteView.h"
#include "notes/HashtagSuggestion.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineHost.h"
#include "notes/comments/InlineComment.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/MenuController.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Switch.h"
#include "platform/uikit/TextView.h"

namespace {
// Milliseconds. openEditor also passes the delay as the call's argument, which tells the two
// pending calls apart.
constexpr int kFirstResponderMs[] = { 200, 400 };
constexpr int kResetEditingMs = 200;
constexpr int kPaneEditingNoteMs = 200;
constexpr int kDeleteEmptyNoteMs = 200;
// In seconds, the unit noteLineRefreshAsync is given, unlike the millisecond delays above.
constexpr double kRefreshAfterCloseSeconds = 0.05;
// Shared by the perform in setEditingFootNoteView and the cancel in openEditor; the two must use
// the same name and argument to meet.
const QByteArray kPaneEditingNote = QByteArrayLiteral("setEditingFootNote:");

fnd::NotificationCenter &center()
{
    return fnd::NotificationCenter::defaultCenter();
}

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

// Half text colour, half background colour, channel by channel.
QColor labelColour()
{
    return FlatUIKit::mix(toQColor(InterfaceTheme::defaultTextColor()),
        toQColor(InterfaceTheme::defaultBackgroundColor()), 0.5);
}

// The field's text as a pointer a suggestion pick hands back.
QVariant fieldToken(ui::TextView *field)
{
    // The pointer serves as an identity to compare in InputSuggestion. It keeps no hold on the
    // field and is not followed there.
    return QVariant::fromValue(static_cast<void *>(field));
}

// A single filled part is enough to keep the note, so one that has nothing but a mind link is not
// empty.
bool isEmptyNote(const CvBookNote &note)
{
    return note.highlight_pic().isEmpty() && note.highlight_text().isEmpty() && note.notes().isEmpty()
        && note.mindlinks().isEmpty() && note.notetitle().isEmpty();
}
} // namespace

// ---- Opening and closing --------------------------------------------------------------------------

void NoteLineViewController::checkNewNoteEditing(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    FootNoteView *card = findFootNoteView(*note);
    // The delay since the note was made does not guarantee that its card is listed, so one refresh
    // is forced and the search repeated.
    if (!card && host) {
        host->noteLineRefreshNow();
        card = findFootNoteView(*note);
    }
    if (const auto pane = m_notebookPaneController.lock())
        pane->dismissBookTips();
    // Whichever menu the new note brought (the edit menu, or the note's own popup menu) gives way
    // to the editor: left up, it would take the next click meant for the editor.
    ui::MenuController::shared().setMenuVisible(false, false);
    ui::PopupMenu::dismissShownMenu(false);
    // If the card is still missing this passes null, which closes whatever editor was open.
    setEditingFootNoteView(card ? card->sharedFromThis() : nullptr);
}

std::shared_ptr<CvBookNote> NoteLineViewController::editingNote() const
{
    const FootNoteView *card = editingFootNoteView();
    return card ? card->bookNote() : nullptr;
}

// Opens, switches and closes the editor: a card with a note opens it, null closes it. The order
// matters. The old card's text is saved first, because openEditor and the closing branch both
// destroy the field that holds it, and the emptiness check comes last, when the saved text already
// counts.
void NoteLineViewController::setEditingFootNoteView(const std::shared_ptr<FootNoteView> &view)
{
    QString oldId, newId;
    // The strong pointer keeps the old card alive to the end of the method, even when openEditor
    // drops it from the list and the column.
    const std::shared_ptr<FootNoteView> previous = m_editingFootNoteView.lock();
    if (FootNoteView *card = previous.get(); card && card->bookNote()) {
        // Puts back what openEditor set to false for the edited card. When the same card is
        // reopened, openEditor sets it to false again.
        card->setFocus(true);
        oldId = card->bookNote()->noteid();
        // An empty field adds nothing to the note. EscapeCommand relies on this to discard what
        // was typed.
        if (m_commentInputField && !m_commentInputField->text().isEmpty())
            saveComment(*card);
    }
    m_editingFootNoteView = view;

    FootNoteView *card = view.get();
    // A card without a note counts as closing. The closing branch also runs when the old card is
    // already gone but its field remains; with neither, no refresh is asked for.
    if (card && card->bookNote()) {
        newId = card->bookNote()->noteid();
        openEditor(*card);
    } else if (previous || m_commentInputField) {
        // Closing: the notebook pane forgets the note a little later, the cards come back with the
        // reader's next listing.
        if (const auto pane = m_notebookPaneController.lock()) {
            // Delayed, so an editor opened within these 200 ms can cancel it. Otherwise the pane
            // would forget the note that had just been opened.
            fnd::DelayedCalls::perform(static_cast<const void *>(this), kPaneEditingNote, {},
                kPaneEditingNoteMs, [weak = std::weak_ptr(pane)] {
                    if (const auto p = weak.lock())
                        p->setEditingFootNote(nullptr);
                });
        }
        removeEditorControls();
        if (const std::shared_ptr<NoteLineHost> host = m_host.lock())
            host->noteLineRefreshAsync(kRefreshAfterCloseSeconds);
    }
    // Going from note A to B passes A and B, so A is checked; closing passes A and an empty id, so
    // A is checked too; reopening A passes A twice and nothing happens.
    checkEmptyNote(oldId, newId);
}

// The switch decides whether a first comment becomes the title, so a note that already has a title
// has no use for it. The answer changes once saveComment sets a title, and the next openEditor
// then builds the column without the switch.
bool NoteLineViewController::noSwitch(const FootNoteView &card) const
{
    return !card.bookNote() || !card.bookNote()->notetitle().isEmpty();
}

// Turns the column into an editor for one card: the other cards leave, this one moves to the top,
// and a fresh set of controls is built, laid out and added below it. Text in an earlier field must
// be saved before the call, since those controls are removed here.
void NoteLineViewController::openEditor(FootNoteView &card)
{
    card.setFocus(false);
    const std::shared_ptr<CvBookNote> note = card.bookNote();
    const bool editable = NoteEditability::isEditable(note.get());
    const bool withoutSwitch = noSwitch(card);

    if (const auto pane = m_notebookPaneController.lock()) {
        // A clear still pending from a recent close would otherwise wipe the note set on the next
        // line.
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), kPaneEditingNote, {});
        pane->setEditingFootNote(note);
    }

    // The result is unused: the call has the view loaded before m_notelineView is needed below.
    view();
    ui::View::beginAnimations();
    // The other cards leave both the column and the list. Erasing returns the next element, so the
    // iterator advances by hand just for the card that stays.
    for (auto it = m_footnoteViewLst.begin(); it != m_footnoteViewLst.end();) {
        if (it->footView.get() == &card) {
            ++it;
            continue;
        }
        it->footView->removeFromSuperview();
        it = m_footnoteViewLst.erase(it);
    }
    QRectF frame = card.frame();
    // moveTop shifts the rectangle and keeps its height, where setTop would stretch it.
    frame.moveTop(m_style.cardTop);
    card.setFrame(frame);
    card.setFrameYOff(0, m_style.cardMaxHeight);
    ui::View::commitAnimations();

    CancelEditNote();
    // Controls are rebuilt, not reused, which is how saving on the same card ends with an empty
    // field.
    removeEditorControls();

    m_commentBack = std::make_shared<ui::View>();
    m_commentBack->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_commentBack->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));

    m_voiceCommentButton = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom);
    m_voiceCommentButton->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
    setSimpleImage(*m_voiceCommentButton, QStringLiteral("micro50w"));
    m_voiceCommentButton->addTarget(
        [this](ui::Control &, ui::Event *) { voiceComment(); }, ui::ControlEventTouchUpInside);

    m_doneButton = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom);
    m_doneButton->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_doneButton->setTitle(localized("Done"), ui::ControlStateNormal);
    colourLikeWidthButtons(*m_doneButton);
    m_doneButton->addTarget(
        [this](ui::Control &, ui::Event *) { doneEditFootNote(); }, ui::ControlEventTouchUpInside);

    m_commentInputField = std::make_shared<ui::TextView>();
    m_commentInputField->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_commentInputField->setFont(ui::Font::systemFont(m_style.fieldFontSize));
    m_commentInputField->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    m_commentInputField->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    m_commentInputField->setAllowsEditingTextAttributes(true);
    m_commentInputField->setDelegate(this);

    m_titleSwitch = std::make_shared<ui::Switch>();
    m_titleSwitch->setAutoresizingMask(
        ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleTopMargin);
    m_titleSwitch->addTarget(
        [this](ui::Control &, ui::Event *) { titleSwitchChanged(); }, ui::ControlEventValueChanged);
    // The stored flag has the opposite sense: when it is false, the switch is on and a first
    // comment may become the title.
    m_titleSwitch->setOn(!defaults().boolForKey(NoteEditView::kFirstCommentNotAsTitleKey));
    m_titleSwitchLabel = std::make_shared<ui::Label>();
    m_titleSwitchLabel->setAutoresizingMask(
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_titleSwitchLabel->setText(localized("SetTitleHighlight"));
    m_titleSwitchLabel->setTextColor(labelColour());
    m_titleSwitchLabel->setFont(ui::Font::systemFont(m_style.labelFontSize));
    m_titleSwitchLabel->setTextAlignment(ui::TextAlignment::Left);
    m_titleSwitchLabel->setBackgroundColor(Qt::transparent);
    // A titled note never gets the switch added below. An untitled note that can't be edited has
    // it added but hidden, and layOutEditor still reserves its row.
    const bool switchHidden = !editable || withoutSwitch;
    m_titleSwitch->setHidden(switchHidden);
    m_titleSwitchLabel->setHidden(switchHidden);

    // Measures the Done title and the card's note frame, so it runs after the title is set and the
    // card has its new frame.
    layOutEditor(card, true);

    // Added first, so the background lies beneath the controls that follow.
    m_notelineView->addSubview(m_commentBack);
    m_notelineView->addSubview(m_doneButton);
    m_notelineView->addSubview(m_voiceCommentButton);
    m_notelineView->addSubview(m_commentInputField);
    if (!withoutSwitch) {
        m_notelineView->addSubview(m_titleSwitch);
        m_notelineView->addSubview(m_titleSwitchLabel);
    }

    // Twice: the first try may come while the card's move still holds the window's focus.
    for (const int ms : kFirstResponderMs) {
        // The field is held weakly and must still be in a window: an editor closed within 400 ms
        // must not take the focus.
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "becomeFirstResponder", ms, ms,
            [field = std::weak_ptr(m_commentInputField)] {
                if (const auto f = field.lock(); f && f->window())
                    f->becomeFirstResponder();
            });
    }
}

// Works from both ends: the button band sits a fixed distance above the column's bottom, the note
// ends at noteBottom, and the field fills what lies between, less the switch row.
void NoteLineViewController::layOutEditor(FootNoteView &card, bool firstLayout)
{
    const qreal W = m_notelineView->bounds().width(), H = m_notelineView->bounds().height();
    const qreal bandTop = H - m_style.bandFromBottom;
    const qreal noteFrameHeight = card.noteFrameView() ? card.noteFrameView()->frame().height() : 0;
    // A tall note is cut off so the field keeps its room. Say the card is at y 50, bandTop is 750
    // and fieldAboveBand is 150: a note frame 200 high ends at 250, while one 900 high is held to
    // 600 instead of 950.
    const qreal noteBottom = std::min(card.frame().y() + noteFrameHeight, bandTop - m_style.fieldAboveBand);
    // Without a switch the field gets that row as well.
    const qreal S = noSwitch(card) ? 0 : m_style.switchRow;

    m_voiceCommentButton->setFrame(QRectF(0, bandTop, m_style.voiceWidth, m_style.bandHeight));
    m_doneButton->setFrame(QRectF(m_style.doneX, bandTop, W - m_style.doneX, m_style.bandHeight));
    // Right-aligned: the title pushed against a 10-point right inset.
    const qreal titleWidth = m_doneButton->titleLabel()->sizeThatFits(QSizeF()).width();
    // The order is top, left, bottom, right. With W 300, doneX 60, a right inset of 10 and a title
    // 40 wide, the left inset is 190. In a column too narrow for the title it stops at 0.
    m_doneButton->setContentEdgeInsets(
        { 0, std::max<qreal>(0, W - m_style.doneX - m_style.doneRightInset - titleWidth), 0,
            m_style.doneRightInset });
    // For example, bandTop 750, noteBottom 250, a margin of 5 and a switch row of 40 give a field
    // 450 high.
    m_commentInputField->setFrame(QRectF(m_style.fieldMargin, noteBottom + m_style.fieldMargin,
        m_notelineView->frame().width() - 2 * m_style.fieldMargin,
        bandTop - noteBottom - 2 * m_style.fieldMargin - S));
    // Reaches from the note's end to the band's bottom, so it also covers the part of a tall card
    // that lies below noteBottom in that stretch.
    m_commentBack->setFrame(QRectF(0, noteBottom, W, bandTop + m_style.bandHeight - noteBottom));
    const NoteLineStyle::SwitchRow row = firstLayout ? m_style.firstSwitchRow : m_style.laterSwitchRow;
    m_titleSwitch->setFrame(
        QRectF(W - m_style.switchWidth, bandTop - row.above, m_style.switchWidth, row.height));
    m_titleSwitchLabel->setFrame(QRectF(10, bandTop - row.above, W - 70, row.height));
}

// Called for an update of the edited card. The field is moved but not rebuilt, so typed text
// survives. Layout comes after fillResource because it depends on the height of the note's frame.
void NoteLineViewController::refreshEditingFootNoteView()
{
    FootNoteView *card = editingFootNoteView();
    if (!card || !m_commentInputField)
        return;
    card->clearResource();
    card->fillResource();
    layOutEditor(*card, false);
}

void NoteLineViewController::removeEditorControls()
{
    closeSuggestions(false);
    if (m_commentInputField) {
        // Resigns while the delegate is still set, so textViewDidEndEditing can still run and
        // clear the list's userInfo.
        m_commentInputField->resignFirstResponder();
        m_commentInputField->setDelegate(nullptr);
    }
    for (const std::shared_ptr<ui::View> &control :
        std::initializer_list<std::shared_ptr<ui::View>> { m_commentBack, m_voiceCommentButton, m_doneButton,
            m_titleSwitchLabel, m_titleSwitch, m_commentInputField }) {
        // openEditor also calls this when no editor is open, and the controls are then null.
        if (control)
            control->removeFromSuperview();
    }
    m_commentBack.reset();
    m_voiceCommentButton.reset();
    m_doneButton.reset();
    m_titleSwitch.reset();
    m_titleSwitchLabel.reset();
    m_commentInputField.reset();
}

void NoteLineViewController::checkEmptyNote(const QString &oldId, const QString &newId)
{
    // No old note, or the same note reopened: nothing was left behind.
    if (oldId.isEmpty() || oldId == newId)
        return;
    const std::shared_ptr<CvBookNote> note = CvModelTool::sharedInstance()->getNoteFromId(oldId);
    if (!note || !isEmptyNote(*note))
        return;
    // The id is the call's argument, so checks pending for different notes stay apart.
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "delayRefreshDB:", oldId, kDeleteEmptyNoteMs, [this, oldId] {
            // Looked up again: the note may have gone or been filled meanwhile.
            const std::shared_ptr<CvBookNote> now = CvModelTool::sharedInstance()->getNoteFromId(oldId);
            if (now && isEmptyNote(*now))
                delayRefreshDB(now);
        });
}

void NoteLineViewController::delayRefreshDB(const std::shared_ptr<CvBookNote> &note)
{
    if (!note)
        return;
    // Copied before the deletion, so the announcement doesn't have to read a deleted note.
    const QString topicid = note->topicid();
    EditCommit edit;
    CvModelTool::sharedInstance()->deleteBookNote(note->noteid());
    edit.announce({ StoreChange::Notebook, topicid }, static_cast<const void *>(this));
    edit.commit();
}

// ---- Saving -------------------------------------------------------------------------------------

void NoteLineViewController::saveComment(FootNoteView &card)
{
    // The text becomes either the title or a new comment, never both, and goes to the store as one
    // undoable edit. The field itself is left as it was; the caller replaces or removes it.
    const std::shared_ptr<CvBookNote> note = card.bookNote();
    if (!note || !m_commentInputField)
        return;
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    const bool editable = NoteEditability::isEditable(note.get());
    const bool firstNotTitle = defaults().boolForKey(NoteEditView::kFirstCommentNotAsTitleKey);
    const ui::TextView &field = *m_commentInputField;
    const QString title = InlineComment::titleFrom(InlineComment::storedText(field.text()));

    CvModelTool *tool = CvModelTool::sharedInstance();
    // The edit is announced under the topic the reader is showing, which need not be the note's
    // own; checkStudyOfNote below gets the note's own topic.
    const std::shared_ptr<CvTopic> topic
        = tool->getTopicFromId(host ? host->noteLineCurrTopicId() : QString());
    const QString topicid = topic ? topic->topicid() : QString();
    EditCommit edit(QStringLiteral("addNoteComment"),
        { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), topicid } });
    // All four conditions must hold for a title. On an untitled, editable note with the switch on,
    // a first text that mayBeTitle accepts becomes the title; the next one finds the title set and
    // is added as a comment.
    if (note->notetitle().isEmpty() && InlineComment::mayBeTitle(title) && editable && !firstNotTitle) {
        note->setNotetitle(title);
        note->setNote_date(fnd::Clock::now());
        CoachingCounters::raise(CoachingTask::NoteTitle);
    } else {
        QVariantList items = note->notes();
        // Built from the attributed text, so formatting goes along, whereas the title above is
        // made from the plain text.
        items.append(InlineComment::commentItem(field.attributedText(), field.font(), field.textColor(),
            host ? host->noteLineAuthorOfEdit(*note) : QString()));
        note->setNotesAndUpdateMediaList(items);
        note->setNote_date(fnd::Clock::now());
        CoachingCounters::raise(CoachingTask::NoteComment);
    }
    // Runs after either branch and before the commit, so it sees the new content and belongs to
    // the same edit.
    if (note->qaPartCount() > 1)
        tool->checkStudyOfNote(note->noteid(), note->topicid());
    edit.announce({ StoreChange::Note, topicid }, static_cast<const void *>(this));
    edit.commit();
}

// ---- Buttons, Return and Escape -----------------------------------------------------------------

void NoteLineViewController::doneEditFootNote()
{
    // Closing comes first because it saves the text; a note just filled is then no longer empty
    // when the host looks for one to drop.
    setEditingFootNoteView(nullptr);
    dropEmptyFocusNote();
}

void NoteLineViewController::delayResetEditing()
{
    // The text is read when the delay ends, not when Return was pressed. An empty field means
    // Return closes the editor.
    if (m_commentInputField && !m_commentInputField->text().isEmpty()) {
        // The same card again: the text is saved and a fresh, empty field opens on it.
        setEditingFootNoteView(m_editingFootNoteView.lock());
        return;
    }
    setEditingFootNoteView(nullptr);
    dropEmptyFocusNote();
}

void NoteLineViewController::dropEmptyFocusNote()
{
    if (const std::shared_ptr<NoteLineHost> host = m_host.lock())
        host->noteLineDropEmptyFocusNote();
}

void NoteLineViewController::EscapeCommand()
{
    if (!editingFootNoteView())
        return;
    // Emptied before closing, or setEditingFootNoteView would save the text. A note that has
    // nothing else in it is then deleted by checkEmptyNote.
    if (m_commentInputField)
        m_commentInputField->setText(QString());
    setEditingFootNoteView(nullptr);
}

void NoteLineViewController::voiceComment()
{
    FootNoteView *card = editingFootNoteView();
    if (!card || !m_voiceCommentButton)
        return;
    // Converted to the column's coordinates, because the column is the view passed along with the
    // rectangle.
    const QRectF rect
        = m_voiceCommentButton->convertRectTo(m_voiceCommentButton->bounds(), m_notelineView.get());
    const auto self = std::static_pointer_cast<NoteLineViewController>(weak_from_this().lock());
    NotePopoverEditor::audioHighlight(card->bookNote(), m_notelineView.get(), self, rect, -1);
}

void NoteLineViewController::titleSwitchChanged()
{
    // Stored inverted, matching how openEditor reads it. saveComment reads the default at saving
    // time, so the change already applies to the text now in the field.
    if (m_titleSwitch)
        defaults().setBool(!m_titleSwitch->isOn(), NoteEditView::kFirstCommentNotAsTitleKey);
}

bool NoteLineViewController::textViewShouldChangeTextInRange(
    ui::TextView *textView, const ui::TextRange &, const QString &text)
{
    // Matches a lone newline, as Return sends it. Pasted text with line breaks among other
    // characters goes in unchanged.
    if (text != QLatin1String("\n"))
        return true;
    textView->resignFirstResponder();
    // Delayed because delayResetEditing destroys the very field that is still calling this method.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayResetEditing", {}, kResetEditingMs,
        [this] { delayResetEditing(); });
    // Refusing the change keeps the newline out of the text that will be saved.
    return false;
}

// ---- Hashtag suggestions ------------------------------------------------------------------------

void NoteLineViewController::closeSuggestions(bool animated)
{
    // The member is emptied and the delegate removed before dismissing, so
    // popoverControllerDidDismissPopover doesn't handle a close made from here.
    if (const std::shared_ptr<CvUIPopoverController> popover = std::exchange(m_popoverSuggestion, nullptr)) {
        popover->setDelegate(nullptr);
        popover->dismissPopoverAnimated(animated);
    }
}

void NoteLineViewController::forgetDismissedSuggestions()
{
    // Reached from the popover's own callback, so its release is put off until that call has
    // returned.
    CvUIPopoverController::releaseLater(std::exchange(m_popoverSuggestion, nullptr));
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    if (const auto list = host ? host->noteLineSuggestionController() : nullptr)
        list->setUserInfo(QVariant());
}

void NoteLineViewController::textViewDidChange(ui::TextView *textView)
{
    // Reset first, so the early returns below leave no old position for InputSuggestion to replace
    // text at.
    m_lastHashFlagPosition = -1;
    const ui::TextRange selection = textView->selectedRange();
    if (selection.length > 0) {
        closeSuggestions(true);
        return;
    }
    const int flag = HashtagSuggestion::hashFlagPosition(textView->text(), selection.location);
    if (flag < 0) {
        closeSuggestions(true);
        return;
    }
    m_lastHashFlagPosition = flag;
    // Runs from the flag to the caret, not to the word's end: with the flag at 4 and the caret at
    // 7 it takes three characters.
    const QString prefix = textView->text().mid(flag, selection.location - flag);
    const QStringList matches = HashtagSuggestion::matches(HashtagSuggestion::storedHashtags(), prefix);

    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    const std::shared_ptr<CvInputSuggestionController> list
        = host ? host->noteLineSuggestionController() : nullptr;
    if (!list)
        return;
    list->setSuggestionList(matches);
    // Marks the shared list as serving this field; InputSuggestion compares the token that comes
    // back with a pick.
    list->setUserInfo(fieldToken(textView));
    if (matches.isEmpty()) {
        closeSuggestions(true);
        return;
    }
    if (m_popoverSuggestion)
        return; // the open list was updated
    m_popoverSuggestion = std::make_shared<CvUIPopoverController>(
        std::static_pointer_cast<ui::ViewController>(list), CvUIPopoverController::Mode::System);
    // Sized by the list: 200 points wide, 44 per suggestion.
    // Typing goes on in the field while the list shows.
    if (m_commentInputField)
        m_popoverSuggestion->setPassthroughViews({ m_commentInputField });
    m_popoverSuggestion->setDelegate(this);
    m_popoverSuggestion->presentPopoverFromRect(
        textView->bounds(), textView, ui::PopoverArrowDirectionAny, true);
}

void NoteLineViewController::textViewDidEndEditing(ui::TextView *)
{
    closeSuggestions(false);
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    if (const auto list = host ? host->noteLineSuggestionController() : nullptr)
        list->setUserInfo(QVariant());
}

void NoteLineViewController::appendTypedText(const QString &text)
{
    if (!m_commentInputField)
        return;
    // Goes at the end of the text, wherever the caret stands.
    m_commentInputField->setText(m_commentInputField->text() + text);
    m_commentInputField->becomeFirstResponder();
}

bool NoteLineViewController::replaceTypedText(const QString &text)
{
    // False tells performDragOperation that the text was not taken, and it goes on to make a page
    // note for the drop.
    if (text.isEmpty() || !m_commentInputField || !editingFootNoteView())
        return false;
    // A list offered for the word being typed would complete a word that is gone.
    closeSuggestions(false);
    m_commentInputField->setText(text);
    return true;
}

void NoteLineViewController::InputSuggestion(const fnd::Notification &notification)
{
    const QVariant token = notification.value(QStringLiteral("userInfo"));
    ui::TextView *field = m_commentInputField.get();
    // The same list serves other editors: only a pick for this field while its list shows.
    if (!field || !m_popoverSuggestion || token != fieldToken(field))
        return;
    // Has to follow the check above, which needs m_popoverSuggestion still set.
    closeSuggestions(false);
    const std::shared_ptr<NoteLineHost> host = m_host.lock();
    if (const auto list = host ? host->noteLineSuggestionController() : nullptr)
        list->setUserInfo(QVariant());
    const int caret = field->selectedRange().location;
    // The caret may have moved in front of the flag since the last change, which would make the
    // length below negative.
    if (m_lastHashFlagPosition < 0 || m_lastHashFlagPosition > caret)
        return;
    const QString picked = notification.value(QStringLiteral("text")).toString() + QLatin1Char(' ');
    QString text = field->text();
    // With the text "see #ma", the flag at 4, the caret at 7 and "#math" picked, three characters
    // give way to "#math " and the text reads "see #math ".
    text.replace(m_lastHashFlagPosition, caret - m_lastHashFlagPosition, picked);
    field->setText(text);
    // Puts the caret after the added space, at 4 + 6 = 10 in that example, ready for the next
    // word.
    field->setSelectedRange({ int(m_lastHashFlagPosition + picked.size()), 0 });
}
