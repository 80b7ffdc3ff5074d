#include "notes/comments/NotePopoverEditor.h"

#include "base/CallTrace.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/comments/CommentTextEditor.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"

#include "platform/rtf/RtfWriter.h"

#include <QRegularExpression>
#include <QSizeF>
#include <QTextDocument>

#include <optional>

namespace {
// Main thread only.
bool s_editing = false;
CommentTextEditor *s_textEditController = nullptr;
// The comment being edited: its note and index (-1: a new one).
std::weak_ptr<CvBookNote> s_note;
int s_index = -1;

// The comment list of `note` with `text` (and `html` of `size`, for rich text) saved at `index`,
// or nothing when that changes nothing. Appending answers the new item's index.
struct TextChange
{
    QVariantList items;
    QString group; // the undo group: addSubNote, chgSubNote or delSubNote
    int index = -1;
};

bool isMathHtml(const QString &html)
{
    static const QRegularExpression math(
        QStringLiteral("<\\s*span\\s+class\\s*=\\s*(\"math-tex\")|('math-tex')\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    return math.match(html).hasMatch();
}

QVariantMap textItem(const QString &text, const QString &html, const QSizeF &size)
{
    QVariantMap item { { QStringLiteral("type"),
                           html.isEmpty() ? CvBookNote::kTextNote : CvBookNote::kHtmlNote },
        { QStringLiteral("text"), text } };
    if (html.isEmpty())
        return item;
    item.insert(QStringLiteral("html"), html);
    item.insert(QStringLiteral("htmlSize"), size);
    // Other applications read the comment's RTF; formulas have none.
    if (!isMathHtml(html)) {
        QTextDocument document;
        document.setHtml(html);
        if (const QByteArray rtf = rtf::RtfWriter::write(document); !rtf.isEmpty())
            item.insert(QStringLiteral("rtf"), rtf);
    }
    return item;
}

std::optional<TextChange> textChange(
    const CvBookNote &note, int index, const QString &text, const QString &html, const QSizeF &size)
{
    TextChange change;
    change.items = note.notes();
    const bool existing = index >= 0 && index < change.items.size();
    if (!existing) {
        if (text.isEmpty())
            return std::nullopt;
        change.items.append(textItem(text, html, size));
        change.index = int(change.items.size()) - 1;
        change.group = QStringLiteral("addSubNote");
        return change;
    }
    change.index = index;
    if (text.isEmpty()) {
        change.items.removeAt(index);
        change.index = -1;
        change.group = QStringLiteral("delSubNote");
        return change;
    }
    QVariantMap item = change.items.at(index).toMap();
    const QString type = item.value(QStringLiteral("type")).toString();
    change.group = QStringLiteral("chgSubNote");
    if (type == QLatin1String("LinkNote")) {
        if (item.value(QStringLiteral("q_htext")).toString() == text
            && item.value(QStringLiteral("html")).toString() == html)
            return std::nullopt;
        item.insert(QStringLiteral("q_htext"), text);
        const QVariantMap rich = textItem(text, html, size);
        if (!html.isEmpty() && rich.contains(QStringLiteral("rtf"))) {
            item.insert(QStringLiteral("html"), html);
            item.insert(QStringLiteral("rtf"), rich.value(QStringLiteral("rtf")));
        }
        change.items[index] = item;
        return change;
    }
    if ((type == CvBookNote::kTextNote || type == CvBookNote::kHtmlNote)
        && item.value(QStringLiteral("text")).toString() == text
        && item.value(QStringLiteral("html")).toString() == html)
        return std::nullopt;
    change.items[index] = textItem(text, html, size);
    return change;
}

void saveTextNote(const fnd::Notification &n)
{
    const std::shared_ptr<CvBookNote> note = s_note.lock();
    const QVariant value = n.value(QStringLiteral("size"));
    const QSizeF size = value.canConvert<QSizeF>() ? value.toSizeF() : QSizeF();
    if (note)
        s_index = NotePopoverEditor::setCurrentNoteText(note, s_index,
            n.value(QStringLiteral("text")).toString(), n.value(QStringLiteral("html")).toString(), size);
    s_note.reset();
    s_index = -1;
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

void NotePopoverEditor::dismiss()
{
    CallTrace::record(QStringLiteral("NotePopoverEditor::dismiss"));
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
    observeSaving();
    const QVariantList items = note->notes();
    const bool existing = index >= 0 && index < items.size();
    s_note = note;
    s_index = existing ? index : -1;
    if (!existing)
        return;
    const QVariantMap item = items.at(index).toMap();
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

int NotePopoverEditor::setCurrentNoteText(const std::shared_ptr<CvBookNote> &note, int index,
    const QString &text, const QString &html, const QSizeF &size)
{
    const std::optional<TextChange> change = note ? textChange(*note, index, text, html, size) : std::nullopt;
    if (!change)
        return index;
    const QString topicid = note->topicid();
    {
        // The comment is on disk before the editor closes: a crash right after Done loses nothing.
        EditCommit edit(change->group,
            { { QStringLiteral("noteid"), note->noteid() }, { QStringLiteral("topicid"), topicid } });
        note->setNotesAndUpdateMediaList(change->items);
        note->setNote_date(fnd::Clock::now());
        if (note->qaPartCount() >= 2)
            CvModelTool::sharedInstance()->checkStudyOfNote(note->noteid(), topicid);
        edit.commit();
    }
    auto &center = fnd::NotificationCenter::defaultCenter();
    if (change->group == QLatin1String("addSubNote"))
        center.post(notif::kCreateSubNote, nullptr,
            { { QStringLiteral("note"), QVariant::fromValue(note) },
                { QStringLiteral("type"), QStringLiteral("text") } });
    center.post(notif::kReloadDigestNotes, nullptr,
        { { QStringLiteral("note"), QVariant::fromValue(note) },
            { QStringLiteral("command"), QStringLiteral("modify") } });
    center.post(notif::kRefreshAfterDBChange, nullptr, { { QStringLiteral("topicid"), topicid } });
    return change->index;
}
