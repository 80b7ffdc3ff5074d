/*
 * Turns menu and gesture commands into page script calls, model edits and notifications. Selection
 * commands read a snapshot that the page mirrors to the native side, while note commands work on
 * whatever currNote() returns. Calls whose result is read straight afterwards go through
 * callSetter, and fire-and-forget ones such as deletion go through call. A new highlight's note
 * may not exist at once, so commands that need it either run the highlight without delay or poll
 * until the note appears. Model changes are bracketed by an EditCommit, and views outside this one
 * are reached through the delegate or the notification centre.
 */
#include "epub/EPubWebView.h"

#include "base/Localized.h"
#include "base/SelectionMenuText.h"
#include "base/views/NoteEditability.h"
#include "base/views/StudyPaneQuestions.h"
#include "epub/EUIWebView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvUndoManager.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/services/LanguageGuess.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/ScrollView.h"

#include <QJsonObject>

// The commands on the page's selection (highlights in four colours, highlight-then-act, title,
// emphasis and comment, look-ups, copy and drag) and on its focused note (card, share, delete,
// hide, copy, paste), the rectangle selection and the focus.

namespace {

const QString kDefaultHighlightStyleKey = QStringLiteral("default_highlightStyle");

// The view's address serves as its identity, both as the owner of delayed calls and as the sender
// of notifications.
const void *target(const EPubWebView *view)
{
    return static_cast<const void *>(view);
}

fnd::NotificationCenter &notifications()
{
    return fnd::NotificationCenter::defaultCenter();
}

QString trimmed(const QString &text)
{
    return text.trimmed();
}

// Keeps the first two characters of the preferred language, so "en-US" becomes "en".
QString systemLanguage()
{
    return services::LanguageGuess::preferredLanguage().left(2);
}

// Null when no study pane is current, so callers must cope with having no view to convert into.
ui::View *workspaceView()
{
    StudyPaneQuestions *workspace = StudyPaneQuestions::current();
    return workspace ? workspace->workspaceView() : nullptr;
}

} // namespace

QString EPubWebView::GetUUID()
{
    return fnd::Uuid::createString();
}

// Reads the mirrored copy instead of asking the page, so it answers synchronously. Without a web
// view the object is empty, which gives a collapsed selection with empty strings and a zero
// rectangle.
EPubWebView::SelectionState EPubWebView::selectionState() const
{
    // The page mirrors its selection as it changes: {collapsed, text, rect, corners, rangeId}.
    const QJsonObject mirrored
        = m_web ? m_web->mirrorValue(QStringLiteral("selection")).toObject() : QJsonObject();
    SelectionState state;
    // Only an explicit false counts as a live selection. A missing or non-boolean value reads as
    // collapsed, so commands stay off until the page has reported something.
    state.collapsed = mirrored.value(QStringLiteral("collapsed")) != QJsonValue(false);
    state.text = mirrored.value(QStringLiteral("text")).toString();
    const QJsonObject r = mirrored.value(QStringLiteral("rect")).toObject();
    state.rect = QRectF(r.value(QStringLiteral("left")).toDouble(), r.value(QStringLiteral("top")).toDouble(),
        r.value(QStringLiteral("width")).toDouble(), r.value(QStringLiteral("height")).toDouble());
    state.corners = mirrored.value(QStringLiteral("corners")).toString();
    state.rangeId = mirrored.value(QStringLiteral("rangeId")).toString();
    return state;
}

bool EPubWebView::isSelectionEmpty() const
{
    return selectionState().collapsed;
}

QString EPubWebView::selectionString() const
{
    return selectionState().text;
}

// Maps the range under the selection to the note that titles and emphasis should change. A grouped
// note is replaced by its group's leader. The result is null for an empty or unknown id, and also
// when the leader can't be found.
std::shared_ptr<CvBookNote> EPubWebView::rangeLeader(const QString &rangeId) const
{
    std::shared_ptr<CvBookNote> note = rangeId.isEmpty() ? nullptr : findNote(rangeId);
    if (note && !note->groupnoteid().isEmpty()) {
        CvModelTool *tool = CvModelTool::sharedInstance();
        const std::shared_ptr<CvBookNote> leader = tool ? tool->getNoteFromId(note->groupnoteid()) : nullptr;
        // The model's leader is looked up again through findNote, so the result comes from the
        // same source as for an ungrouped note, and is null if findNote doesn't have it.
        note = leader ? findNote(leader->noteid()) : nullptr;
    }
    return note;
}

// Decides which menu items are offered. Everything is refused while the delegate shows its
// browser, while m_highlighting is set, or when the selection is collapsed. It isn't a pure query:
// asking about the dictionary can trigger menuShown().
bool EPubWebView::canPerformAction(SelectionAction action)
{
    if ((m_delegate && m_delegate->browserShows()) || m_highlighting)
        return false;
    const bool canHighlight = m_delegate && m_delegate->webViewCanHighlight(*this);
    const SelectionState selection = selectionState();
    if (selection.collapsed)
        return false;
    switch (action) {
    case SelectionAction::Highlight:
    case SelectionAction::HighlightType1:
    case SelectionAction::HighlightType2:
    case SelectionAction::HighlightType3:
    case SelectionAction::HighlightType4:
    case SelectionAction::AudioHighlight:
        return canHighlight;
    case SelectionAction::Copy:
        return true;
    case SelectionAction::TextHighlight:
        return canHighlight;
    case SelectionAction::SpeechText:
    case SelectionAction::GoWiki:
        return true;
    case SelectionAction::GoDictionary:
        if (m_delegate && m_delegate->autoDictionaryMode()) {
            menuShown(); // the look-up comes by itself
            return false;
        }
        return true;
    // Emphasis rewrites an existing note's text, so it needs selected text lying in a range whose
    // leader is editable and has an id.
    case SelectionAction::SetEmphasisHighlight: {
        const std::shared_ptr<CvBookNote> leader = rangeLeader(selection.rangeId);
        return !selection.text.isEmpty() && leader && NoteEditability::isEditable(leader.get())
            && !leader->noteid().isEmpty();
    }
    case SelectionAction::SetTitleHighlight: {
        if (selection.text.isEmpty())
            return false;
        // A footnote being edited takes the title itself, so no leader is needed. This is the same
        // precedence that setTitleHighlight() follows.
        if (m_delegate && m_delegate->editingFootNote())
            return true;
        const std::shared_ptr<CvBookNote> leader = rangeLeader(selection.rangeId);
        return leader && NoteEditability::isEditable(leader.get()) && !leader->noteid().isEmpty();
    }
    case SelectionAction::Other:
        break;
    }
    return false;
}

// ---- Highlights from the selection --------------------------------------------------------------------

void EPubWebView::highlight(int delayMs)
{
    if (isSelectionEmpty() || !m_web)
        return;
    // A setter: a note asked for after this is the new highlight's, never the old focus.
    m_web->callSetter(QStringLiteral("dropFocus"));
    if (m_delegate)
        m_delegate->dismissReference();
    if (delayMs > 0) {
        fnd::DelayedCalls::perform(target(this), "delayHighlight", {}, delayMs, [this] { delayHighlight(); });
        return;
    }
    delayHighlight();
}

// Passes 0 so that the highlight has been requested before currNote() is read. The result can be
// null, since dropFocus has already cleared the old focus.
std::shared_ptr<CvBookNote> EPubWebView::highlightFromSelection()
{
    highlight(0);
    return currNote();
}

void EPubWebView::highlightType(int slot)
{
    // The colour must be set before highlight(), which may create the highlight at once.
    setColorType(slot, false);
    highlight();
}

void EPubWebView::delayHighlight()
{
    // Checked again because this can run from a delayed call, well after highlight() tested it.
    if (!m_web)
        return;
    QString style = fnd::UserDefaults::standardUserDefaults().stringForKey(kDefaultHighlightStyleKey);
    if (style.isEmpty())
        style = QStringLiteral("tarnel-annotation0");
    // A setter: the page's focus (the new highlight) is mirrored before anything reads it.
    m_web->callSetter(QStringLiteral("highlightSelection"), { style, GetUUID() });
    refreshHighlights(0);
    // Ends the selection's handles.
    m_web->setUserInteractionEnabled(false);
    m_web->setUserInteractionEnabled(true);
}

void EPubWebView::audioHighlight()
{
    highlight();
    followUp(FollowUp::Audio, fnd::Clock::monotonicMs());
}

void EPubWebView::textHighlight()
{
    highlight();
    followUp(FollowUp::Text, fnd::Clock::monotonicMs());
}

// Waits for the new highlight's note, then opens its text or audio comment. It acts only when
// currNote() returns a note and the undo manager isn't in its run loop; otherwise it schedules
// itself again every kFollowUpMs until kFollowUpGiveUpMs has passed, then stops silently.
void EPubWebView::followUp(FollowUp kind, qint64 startMs)
{
    const std::shared_ptr<CvBookNote> note = currNote();
    const CvUndoManager *undo = CvUndoManager::sharedInstance();
    if (note && !(undo && undo->inRunloop())) {
        if (kind == FollowUp::Text) {
            if (m_delegate)
                m_delegate->appendSubnoteToNote(note);
            return;
        }
        // The context point arrives through a callback, so m_popoverPoint is read inside it and
        // the delegate is tested there again. The note is captured by shared pointer and stays
        // alive until then. A point at (100, 40) gives a 10 by 10 anchor starting at (95, 35).
        getContextPoint([this, note](bool) {
            if (m_delegate)
                m_delegate->recordAudioComment(
                    *this, note, QRectF(m_popoverPoint - QPointF(5, 5), QSizeF(10, 10)));
        });
        return;
    }
    // The note of a highlight just made exists once the page's list is reconciled; a group being
    // closed must close first.
    if (fnd::Clock::monotonicMs() - startMs > kFollowUpGiveUpMs)
        return;
    // startMs is handed on unchanged, so the time limit counts from the first attempt and not from
    // the latest retry.
    fnd::DelayedCalls::perform(target(this),
        kind == FollowUp::Text ? "delayTextHighlight" : "delayAudioHighlight", startMs, kFollowUpMs,
        [this, kind, startMs] { followUp(kind, startMs); });
}

// ---- Title, emphasis, comment ---------------------------------------------------------------------------

void EPubWebView::setTitleHighlight()
{
    const SelectionState selection = selectionState();
    const QString text = correctSelectionText(selection.text);
    if (!m_delegate)
        return;
    // A footnote in editing wins over the note under the selection, and only one of them receives
    // the title.
    if (const std::shared_ptr<CvBookNote> editing = m_delegate->editingFootNote()) {
        m_delegate->setNoteTitle(text, editing);
        return;
    }
    if (const std::shared_ptr<CvBookNote> leader = rangeLeader(selection.rangeId))
        m_delegate->setNoteTitle(text, leader);
}

// Makes the selection a highlight of its own, links it to the leader and marks its phrase inside
// the leader's text.
void EPubWebView::setEmphasisHighlight()
{
    // The leader has to be found first: highlight() drops the focus and acts on the selection, so
    // the range id may no longer be available afterwards.
    const std::shared_ptr<CvBookNote> leader = rangeLeader(selectionState().rangeId);
    if (!leader)
        return;
    highlight(0);
    const std::shared_ptr<CvBookNote> emphasis = currNote();
    if (!emphasis || emphasis == leader)
        return; // no new highlight was made
    // The leader's notebook is the one edited, whichever reader is the pane's current one.
    EditCommit edit(QStringLiteral("changeTitle"),
        { { QStringLiteral("noteid"), leader->noteid() }, { QStringLiteral("topicid"), leader->topicid() } });
    const QString phrase = trimmed(emphasis->highlight_text());
    // The link is made even when one of the texts is empty; only the marking and recolouring below
    // need both.
    leader->addNoteLink(emphasis);
    if (!leader->highlight_text().isEmpty() && !phrase.isEmpty()) {
        leader->setHighlight_text(SelectionMenuText::emphasize(leader->highlight_text(), phrase));
        // Picks a colour that differs from the leader's, so the emphasis stands out: a leader of
        // type 11 gets 9, and any other type gets 11.
        emphasis->setHighlight_style(
            getHighlightStyleFromColorType(leader->highStyleColorType() == 11 ? 9 : 11, 0));
    }
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (leader->qaPartCount() > 1 && tool)
        tool->checkStudyOfNote(leader->noteid(), leader->topicid());
    edit.commit();
}

// Works only while a footnote is being edited, since the text is appended to that editor's comment
// field.
void EPubWebView::setCommentHighlight()
{
    if (!m_delegate || !m_delegate->editingFootNote())
        return;
    m_delegate->appendToCommentField(correctSelectionText(selectionString()));
}

// ---- Look-ups, copy and drag ------------------------------------------------------------------------------

void EPubWebView::goWiki(bool update)
{
    if (m_delegate)
        m_delegate->dismissReference();
    const SelectionState selection = selectionState();
    if (selection.collapsed || selection.text.isEmpty())
        return;
    const QString text = correctSelectionText(selection.text);
    const QString language = m_textLan.isEmpty() ? systemLanguage() : m_textLan;
    const QStringList corners = selection.corners.split(QLatin1Char(','));
    if (selection.corners.isEmpty() || corners.size() != 4)
        return;
    const QPointF offset = innerScrollView() ? innerScrollView()->contentOffset() : QPointF();
    // Corners arrive as "x1,y1,x2,y2" in content coordinates, and subtracting the scroll offset
    // makes them relative to the visible area. With corners "10,220,90,240" and an offset of (0,
    // 200), the start is (10, 20) and the end is (90, 40).
    const QPointF start = QPointF(corners.at(0).toDouble(), corners.at(1).toDouble()) - offset;
    const QPointF end = QPointF(corners.at(2).toDouble(), corners.at(3).toDouble()) - offset;
    const QPointF point = contextPointFor(start, end).first;
    if (update) {
        if (!text.isEmpty()) {
            notifications().post(notif::kUpdateResearchOnWeb, target(this),
                { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language } });
        }
        return;
    }
    ui::View *space = workspaceView();
    // Without a workspace the point stays in this view's own coordinates, and the view sent below
    // is null.
    const QPointF at = space ? convertPointTo(point, space) : point;
    notifications().post(notif::kResearchOnWeb, target(this),
        { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language },
            { QStringLiteral("view"), QVariant::fromValue(static_cast<void *>(space)) },
            { QStringLiteral("rect"), QRectF(at - QPointF(5, 5), QSizeF(10, 10)) },
            { QStringLiteral("browserMode"), 2 } });
}

void EPubWebView::goWikiNote(bool update)
{
    const std::shared_ptr<CvBookNote> note = currNote();
    if (!note || note->highlight_text().isEmpty())
        return;
    // Comment and title are added only to give the language guess more text to work on. The
    // look-up itself still sends just the highlighted text.
    QString sample = note->highlight_text();
    if (!note->notes_text().isEmpty())
        sample += QLatin1Char(' ') + note->notes_text();
    if (!note->notetitle().isEmpty())
        sample += QLatin1Char(' ') + note->notetitle();
    QString language = services::LanguageGuess::bestLanguage(sample).left(2);
    if (language.isEmpty())
        language = systemLanguage();
    const QString text = note->highlight_text();
    if (update) {
        notifications().post(notif::kUpdateResearchOnWeb, target(this),
            { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language } });
        return;
    }
    // No selection geometry exists here, so the look-up is anchored to the rectangle of the last
    // context menu.
    notifications().post(notif::kResearchOnWeb, target(this),
        { { QStringLiteral("text"), text }, { QStringLiteral("lan"), language },
            { QStringLiteral("view"), QVariant::fromValue(static_cast<void *>(workspaceView())) },
            { QStringLiteral("rect"), m_lastContextMenuRect }, { QStringLiteral("browserMode"), 2 } });
}

void EPubWebView::goDictionary()
{
    const SelectionState selection = selectionState();
    if (selection.collapsed || selection.text.isEmpty())
        return;
    const QString text = correctSelectionText(selection.text);
    if (!text.trimmed().isEmpty() && m_delegate)
        m_delegate->presentReference(*this, text, selection.rect);
}

void EPubWebView::dragDrop()
{
    const SelectionState selection = selectionState();
    if (selection.collapsed || selection.text.isEmpty())
        return;
    ui::Pasteboard::generalPasteboard()->setString(correctSelectionText(selection.text));
    // Only the visible part of the selection counts, so the drag starts from a point on screen. A
    // selection at (0, -100) sized 200 by 300 is cut to 200 by 200 at the origin, with its centre
    // at (100, 100). One entirely out of view falls back to the view's centre.
    QRectF rect = selection.rect.intersected(bounds());
    if (rect.isEmpty())
        rect = bounds();
    notifications().post(notif::kCreateDraggingAtPoint, target(this),
        { { QStringLiteral("point"), convertPointTo(rect.center(), nullptr) } });
}

// ---- The focused note -------------------------------------------------------------------------------------

void EPubWebView::noteHighlight()
{
    // The note is looked up when the delay ends, not when the command is given, so the focus at
    // that later moment decides which note opens.
    fnd::DelayedCalls::perform(target(this), "delayNoteHighlight", {}, kFocusedCommandMs, [this] {
        const std::shared_ptr<CvBookNote> note = currNote();
        if (!note)
            return;
        notifications().post(notif::kPopupEditNote, target(this),
            { { QStringLiteral("note"), QVariant::fromValue(note) },
                { QStringLiteral("hasNoteLine"), m_delegate && m_delegate->noteMode() != 0 },
                { QStringLiteral("autoAddText"), false } });
    });
}

void EPubWebView::actionHighlight(const ui::View &sender)
{
    // Measured right away, so the delayed call holds a plain rectangle and doesn't depend on the
    // sender still existing.
    const QRectF rect = sender.convertRectTo(sender.bounds(), nullptr);
    fnd::DelayedCalls::perform(target(this), "delayActionHighlight", {}, kFocusedCommandMs, [this, rect] {
        const std::shared_ptr<CvBookNote> note = currNote();
        if (!note)
            return;
        notifications().post(notif::kShareNote, target(this),
            { { QStringLiteral("note"), QVariant::fromValue(note) }, { QStringLiteral("sender"), rect } });
    });
}

void EPubWebView::delHighlight()
{
    fnd::DelayedCalls::perform(
        target(this), "delayDelHighlight", {}, kFocusedCommandMs, [this] { delayDelHighlight(); });
}

// A note with neither title nor comments is deleted without asking; one that holds either needs
// confirmation first.
void EPubWebView::delayDelHighlight()
{
    const std::shared_ptr<CvBookNote> note = currNote();
    if (!note)
        return;
    if (note->notetitle().isEmpty() && note->notes().isEmpty()) {
        call(QStringLiteral("deleteFocusSoon"));
        return;
    }
    // Only the OK button deletes: Escape presses Cancel, and a closed window answers nothing.
    auto alert = ui::AlertController::alertControllerWithTitle(
        localized("DeleteNoteWarningTitle"), localized("DeleteNoteWarning"));
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    // The handler holds the alert weakly, because the alert owns the handler and a strong pointer
    // would keep both alive forever.
    const std::weak_ptr<ui::AlertController> shown = alert;
    alert->setTapHandler([this, alive = std::weak_ptr<bool>(m_alive), shown](int index) {
        // The liveness test must come first, as m_deleteAlert can't be read once the view is gone.
        // The second test ignores an alert that has since been replaced by a newer one.
        if (alive.expired() || m_deleteAlert != shown.lock())
            return;
        m_deleteAlert.reset();
        if (index == 0)
            call(QStringLiteral("deleteFocusSoon"));
    });
    // Stored before showing, because the handler accepts a tap only from the alert held here.
    m_deleteAlert = alert;
    if (!window() || !alert->showInWindow(window()))
        m_deleteAlert.reset(); // nowhere to ask: nothing is deleted
}

// Toggles hiding for the notes that getAllChildnotesOfNote returns for the focused note.
void EPubWebView::showHighlight()
{
    const std::shared_ptr<CvBookNote> note = currNote();
    CvModelTool *tool = CvModelTool::sharedInstance();
    if (!note || !tool)
        return;
    const QString topicId = m_delegate ? m_delegate->currTopicId() : note->topicid();
    EditCommit edit(QStringLiteral("hideMultiNotes"), { { QStringLiteral("topicid"), topicId } });
    // The new state comes from the focused note alone and is applied to every member, so a group
    // with mixed states ends up uniform. All of them share one timestamp too.
    const bool hidden = !note->hidden();
    const QDateTime now = fnd::Clock::now();
    for (const auto &member : tool->getNotesFromIds(tool->getAllChildnotesOfNote(note))) {
        if (!member)
            continue;
        member->setHidden(hidden);
        member->setNote_date(now);
    }
    edit.commit();
    // Posted after the commit, so listeners that reload see the finished change.
    notifications().post(notif::kRefreshAfterDBChange, target(this),
        { { QStringLiteral("topicid"), topicId }, { QStringLiteral("note"), QVariant::fromValue(note) } });
}

void EPubWebView::copyHighlight()
{
    if (const std::shared_ptr<CvBookNote> note = currNote(); note && m_delegate)
        m_delegate->copyNote(note);
}

void EPubWebView::pasteHighlight()
{
    const std::shared_ptr<CvBookNote> note = currNote();
    if (!note || !m_delegate)
        return;
    // Pasting comes before showNoteLinks, so the links are shown for the note as it is after the
    // paste.
    m_delegate->pasteIntoNote(note);
    showNoteLinks(note);
}

// ---- Rectangle selection and focus ------------------------------------------------------------------------

void EPubWebView::zoomSelectFromStartPoint(const QPointF &start, const QPointF &end)
{
    QString style = fnd::UserDefaults::standardUserDefaults().stringForKey(kDefaultHighlightStyleKey);
    if (style.isEmpty())
        style = QStringLiteral("tarnel-annotation0");
    // Coordinates are cut to whole numbers, so 12.9 becomes 12. The new id travels with the call,
    // as it does for a text highlight.
    call(QStringLiteral("multiSelect"),
        { int(start.x()), int(start.y()), int(end.x()), int(end.y()), style, GetUUID() });
}

void EPubWebView::stopZoomSelect()
{
    call(QStringLiteral("closeMultiSelect"));
}

// The focus is set before the menu is refreshed, so the menu is rebuilt for the new note and not
// the previous one.
void EPubWebView::setCurrentNote(const QString &noteId, bool hasMenu)
{
    if (m_web)
        m_web->callSetter(QStringLiteral("setFocus"), { noteId });
    if (hasMenu)
        refreshContextMenu();
}

void EPubWebView::clearFocus()
{
    if (m_web)
        m_web->callSetter(QStringLiteral("clearFocus"));
}
