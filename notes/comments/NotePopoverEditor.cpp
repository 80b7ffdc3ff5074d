#include "notes/comments/NotePopoverEditor.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentTextEditor.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"

#include <QRegularExpression>

namespace {
// Main thread only.
bool s_editing = false;
CommentTextEditor *s_textEditController = nullptr;

// The text edit that a SaveTextNote ends: its note and index, remembered when it opened (-1: a
// new comment). Cleared by the save and by any other editor taking over.
struct OpenTextEdit
{
    std::weak_ptr<CvBookNote> note;
    int index = -1;
    bool open = false;
};
OpenTextEdit s_textEdit;

void saveTextNote(const fnd::Notification &n)
{
    const OpenTextEdit edit = s_textEdit;
    s_textEdit = {};
    const std::shared_ptr<CvBookNote> note = edit.note.lock();
    if (!edit.open || !note)
        return;
    NotePopoverEditor &editor = NotePopoverEditor::shared();
    editor.setNote(note);
    editor.setCurrentNoteLinkIndex(edit.index);
    const QVariant value = n.value(QStringLiteral("size"));
    const QSizeF size = value.canConvert<QSizeF>() ? value.toSizeF() : QSizeF();
    editor.setCurrentNoteText(
        n.value(QStringLiteral("text")).toString(), n.value(QStringLiteral("html")).toString(), size);
}

// Each opened comment registers the observer anew, so it hears SaveTextNote after every observer
// that was there when the comment opened: those hear SaveTextNote before the CreateSubNote it
// leads to, whatever was opened before.
void observeSaving()
{
    static const int token = 0;
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    center.removeObserver(&token);
    center.addObserver(
        &token, notif::kSaveTextNote, nullptr, [](const fnd::Notification &n) { saveTextNote(n); });
}
} // namespace

NotePopoverEditor::NotePopoverEditor() = default;

NotePopoverEditor &NotePopoverEditor::shared()
{
    static NotePopoverEditor editor;
    return editor;
}

void NotePopoverEditor::setNote(const std::shared_ptr<CvBookNote> &note)
{
    m_note = note;
    m_popoverEditNoteId = note ? note->noteid() : QString();
}

void NotePopoverEditor::dismiss()
{
    s_editing = false;
    NotePopoverEditor &editor = shared();
    editor.closePopover();
    editor.removeCover();
}

void NotePopoverEditor::forgetTextEdit()
{
    s_textEdit = {};
}

void NotePopoverEditor::layout()
{
    CallTrace::record(QStringLiteral("NotePopoverEditor::layout"));
}

bool NotePopoverEditor::editing()
{
    return s_editing || shared().m_popover;
}

void NotePopoverEditor::setEditing(bool editing)
{
    s_editing = editing;
}

void NotePopoverEditor::setTextEditController(CommentTextEditor *controller)
{
    s_textEditController = controller;
}

CommentTextEditor *NotePopoverEditor::textEditController()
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
    dismiss(); // an open recorder saves first
    const QVariantList items = note->notes();
    const bool existing = index >= 0 && index < items.size();
    QVariantMap item;
    if (existing) {
        item = items.at(index).toMap();
        const QString type = item.value(QStringLiteral("type")).toString();
        if (type != CvBookNote::kTextNote && type != CvBookNote::kHtmlNote && type != CvBookNote::kLinkNote)
            return; // an item of another kind opens no text editor
    }
    observeSaving();
    s_textEdit = { note, existing ? index : -1, true };
    NotePopoverEditor &editor = shared();
    editor.setNote(note);
    editor.setCurrentNoteLinkIndex(existing ? index : int(items.size()));
    if (!existing)
        return;
    QString text = item.value(QStringLiteral("html")).toString();
    if (text.isEmpty()) {
        static const QRegularExpression lineBreak(QStringLiteral("<br/>"));
        const QVariant plain = item.value(QStringLiteral("text"));
        text = plain.isValid() ? plain.toString() : item.value(QStringLiteral("q_htext")).toString();
        text.replace(lineBreak, QStringLiteral("\n"));
    }
    s_textEditController->setEditText(text);
}

void NotePopoverEditor::setSyncDirty()
{
    if (!m_note)
        return;
    m_note->setNote_date(fnd::Clock::now());
    CvModelTool::sharedInstance()->setTopicDirty(m_note->topicid());
}

void NotePopoverEditor::refreshDB()
{
    if (!m_note)
        return;
    auto &center = fnd::NotificationCenter::defaultCenter();
    const void *object = m_view;
    center.post(notif::kReloadDigestNotes, object,
        { { QStringLiteral("note"), QVariant::fromValue(m_note) },
            { QStringLiteral("command"), QStringLiteral("modify") } });
    center.post(notif::kRefreshAfterDBChange, object, { { QStringLiteral("topicid"), m_note->topicid() } });
}

void NotePopoverEditor::UpdateHashtags()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateHashtags, static_cast<const void *>(this));
}
