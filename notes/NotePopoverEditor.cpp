/*
 * Tracks the one text comment being edited and, once its text is saved, requests a new sub-note if
 * the comment was new. noteHighlight remembers the note and index, fills the text controller for
 * an existing comment and starts listening for SaveTextNote; saveTextNote then finishes the edit
 * and forgets the note. The state is shared by the whole program, so opening another comment
 * replaces the previous one. A text controller must be set first, since without it noteHighlight
 * only records its call. The audio, copy, paste and layout calls do nothing but record themselves.
 */
#include "notes/NotePopoverEditor.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"
#include "notes/NoteEditViewController.h"
#include "notes/NotesNotifications.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"

#include <QRegularExpression>
#include <QSizeF>

namespace {
// Main thread only.
bool s_editing = false;
// Not owned: whoever set it must replace it or set null before the controller is destroyed.
NoteEditViewController *s_textEditController = nullptr;
// The comment being edited: its note and index (-1: a new one).
std::weak_ptr<CvBookNote> s_note;
int s_index = -1;

void saveTextNote(const fnd::Notification &n)
{
    // The note is held weakly, so it may be gone by now. The save is then still traced, with an
    // empty noteid, but no sub-note is requested.
    const std::shared_ptr<CvBookNote> note = s_note.lock();
    // A copy, extended for the trace only; the other observers of the notification do not see the
    // added entries.
    QVariantMap info = n.userInfo();
    info.insert(QStringLiteral("noteid"), note ? note->noteid() : QString());
    info.insert(QStringLiteral("index"), s_index);
    // A size reads as its two numbers in the trace.
    if (const QVariant size = info.value(QStringLiteral("size")); size.canConvert<QSizeF>() && size.isValid())
        info.insert(QStringLiteral("size"), QVariantList { size.toSizeF().width(), size.toSizeF().height() });
    CallTrace::record(QStringLiteral("NotePopoverEditor::SaveTextNote"), info);
    // An index of 0 or more means an existing comment, for which nothing is posted here.
    if (note && s_index < 0) {
        fnd::NotificationCenter::defaultCenter().post(notif::kCreateSubNote, nullptr,
            { { QStringLiteral("note"), QVariant::fromValue(note) },
                { QStringLiteral("type"), QStringLiteral("text") } });
    }
    // Forgetting the note makes a further SaveTextNote, with no comment opened in between, a mere
    // trace entry.
    s_note.reset();
    s_index = -1;
}

// Each opened comment registers the observer anew, so it hears SaveTextNote after every observer
// that was there when the comment opened: those hear SaveTextNote before the CreateSubNote it
// leads to, whatever was opened before.
void observeSaving()
{
    // Only the address of the token matters, as the observer key. Removing it before adding keeps
    // a single registration.
    static const int token = 0;
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    center.removeObserver(&token);
    center.addObserver(
        &token, notif::kSaveTextNote, nullptr, [](const fnd::Notification &n) { saveTextNote(n); });
}
} // namespace

void NotePopoverEditor::dismiss()
{
    CallTrace::record(QStringLiteral("NotePopoverEditor::dismiss"));
    // The remembered note and index stay, so a save that arrives after the dismissal is still
    // handled.
    s_editing = false;
}

void NotePopoverEditor::layout()
{
    CallTrace::record(QStringLiteral("NotePopoverEditor::layout"));
}

bool NotePopoverEditor::editing()
{
    return s_editing;
}

void NotePopoverEditor::setEditing(bool editing)
{
    // The flag is set by callers; opening a comment with noteHighlight does not change it.
    s_editing = editing;
}

void NotePopoverEditor::setTextEditController(NoteEditViewController *controller)
{
    s_textEditController = controller;
}

NoteEditViewController *NotePopoverEditor::textEditController()
{
    return s_textEditController;
}

void NotePopoverEditor::noteHighlight(const std::shared_ptr<CvBookNote> &note, int index)
{
    CallTrace::record(QStringLiteral("NotePopoverEditor::noteHighlight"),
        { { QStringLiteral("noteid"), note ? note->noteid() : QString() },
            { QStringLiteral("index"), index } });
    if (!note || !s_textEditController)
        return; // the popover of its own is not built
    observeSaving();
    const QVariantList items = note->notes();
    // An index outside the list means a new comment: with three comments, 0 to 2 are existing
    // ones, while 3 or -1 is stored as -1.
    const bool existing = index >= 0 && index < items.size();
    s_note = note;
    s_index = existing ? index : -1;
    if (!existing)
        return;
    const QVariantMap item = items.at(index).toMap();
    // The html form is passed on unchanged when there is one. Otherwise the plain text is used
    // with its breaks turned into newlines, so "a<br/>b" becomes two lines; only this exact
    // spelling of the tag is replaced.
    QString text = item.value(QStringLiteral("html")).toString();
    if (text.isEmpty()) {
        static const QRegularExpression lineBreak(QStringLiteral("<br/>"));
        text = item.value(QStringLiteral("text")).toString().replace(lineBreak, QStringLiteral("\n"));
    }
    s_textEditController->setEditText(text);
}

void NotePopoverEditor::audioHighlight(const std::shared_ptr<CvBookNote> &note, ui::View *view,
    const void *target, const QRectF &popoverRect, int index)
{
    // The view and target are recorded as bare addresses and not dereferenced, so null is fine for
    // both.
    CallTrace::record(QStringLiteral("NotePopoverEditor::audioHighlight:view:target:popoverRect:index:"),
        { { QStringLiteral("noteid"), note ? note->noteid() : QString() },
            { QStringLiteral("view"), QVariant::fromValue(static_cast<void *>(view)) },
            { QStringLiteral("target"), QVariant::fromValue(const_cast<void *>(target)) },
            { QStringLiteral("popoverRect"), popoverRect }, { QStringLiteral("index"), index } });
}

void NotePopoverEditor::copyHighlight(const std::shared_ptr<CvBookNote> &note)
{
    CallTrace::record(QStringLiteral("NotePopoverEditor::copyHighlight:"),
        { { QStringLiteral("noteid"), note ? note->noteid() : QString() } });
}

void NotePopoverEditor::pasteHighlight(const std::shared_ptr<CvBookNote> &note)
{
    CallTrace::record(QStringLiteral("NotePopoverEditor::pasteHighlight:"),
        { { QStringLiteral("noteid"), note ? note->noteid() : QString() } });
}
