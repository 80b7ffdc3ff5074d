/*
 * Opens one comment of a note for text editing, in a popover over a dimmed window or in an editor
 * lent through setTextEditController(). Both ways end in SaveTextNote: its observer here takes the
 * remembered note and index, sets them on the shared editor and hands over the text. A popover
 * closes in a fixed order: the should-dismiss step saves, the popover is dismissed, and the
 * did-dismiss step releases the editors and runs closed(). The remembered edit has to be in place
 * before any save, as a save without it is ignored.
 */
#include "notes/comments/NotePopoverEditor.h"

#include "base/InterfaceTheme.h"
#include "base/NoteEditTarget.h"
#include "base/views/CvUIGradientView.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notes/comments/AudioRecViewController2.h"
#include "notes/comments/CommentTextEditor.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteEditHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

#include <QRegularExpression>

namespace {
ui::View *rootView()
{
    ui::Window *window = ui::Application::shared().keyWindow();
    ui::ViewController *root = window ? window->rootViewController() : nullptr;
    return root && root->isViewLoaded() ? root->view() : nullptr;
}

// The cover's alpha: the panes show through, dimmed a little, and take no clicks.
constexpr qreal kCoverAlpha = 0.4;

// Main thread only.
CommentTextEditor *s_textEditController = nullptr;

// The text edit that a SaveTextNote ends: its note and index, remembered when it opened (-1: a
// new comment). Cleared by the save and by any other editor taking over.
struct OpenTextEdit
{
    // Weak, so an open edit does not keep its note alive; if the note has gone by the time of the
    // save, the text is dropped.
    std::weak_ptr<CvBookNote> note;
    int index = -1;
    bool open = false;
};
OpenTextEdit s_textEdit;

void saveTextNote(const fnd::Notification &n)
{
    const OpenTextEdit edit = s_textEdit;
    // Cleared before the text is handed on, so a second SaveTextNote, even one posted while this
    // one is handled, finds no open edit and does nothing.
    s_textEdit = {};
    const std::shared_ptr<CvBookNote> note = edit.note.lock();
    if (!edit.open || !note)
        return;
    NotePopoverEditor &editor = NotePopoverEditor::shared();
    editor.setNote(note);
    editor.setCurrentNoteLinkIndex(edit.index);
    const QVariant value = n.value(QStringLiteral("size"));
    // A plain-text save sends no "size"; the default QSizeF is invalid (-1 by -1) and so differs
    // from a zero size.
    const QSizeF size = value.canConvert<QSizeF>() ? value.toSizeF() : QSizeF();
    editor.setCurrentNoteText(
        n.value(QStringLiteral("text")).toString(), n.value(QStringLiteral("html")).toString(), size);
    editor.textSaved();
}

// Each opened comment registers the observer anew, so it hears SaveTextNote after every observer
// that was there when the comment opened: those hear SaveTextNote before the CreateSubNote it
// leads to, whatever was opened before.
void observeSaving()
{
    static const int token = 0;
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    // The token's address identifies the observer. Without the removal each opened comment would
    // add another registration.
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
    NotePopoverEditor &editor = shared();
    if (editor.m_paintPopover)
        editor.dismissModalViewController();
    editor.closePopover();
    // closePopover() returns at once when no popover is open, so the cover is removed here as
    // well; removeCover() may run twice.
    editor.removeCover();
}

void NotePopoverEditor::forgetTextEdit()
{
    // From here on a SaveTextNote is ignored until another comment is opened.
    s_textEdit = {};
}

void NotePopoverEditor::layout()
{
    NotePopoverEditor &editor = shared();
    if (!editor.m_gradientView)
        return;
    if (ui::View *root = editor.m_gradientView->superview())
        editor.m_gradientView->setFrame(root->bounds());
}

bool NotePopoverEditor::editing()
{
    // An edit in the lent editor alone answers false, since it opens neither popover.
    return shared().m_popover != nullptr || shared().m_paintPopover != nullptr;
}

void NotePopoverEditor::setTextEditController(CommentTextEditor *controller)
{
    s_textEditController = controller;
}

CommentTextEditor *NotePopoverEditor::textEditController()
{
    return s_textEditController;
}

// An index outside the list means a new comment. With three items, index 1 edits the second; -1 or
// 7 gives the editor index 3, the place after the last item, while -1 is remembered for the save.
void NotePopoverEditor::noteHighlight(const std::shared_ptr<CvBookNote> &note, ui::View *view,
    const std::weak_ptr<NoteEditTarget> &target, const QRectF &popoverRect, int index)
{
    if (!note)
        return;
    dismiss(); // an open recorder or text popover saves first
    // Read only after dismiss(), because the save it may trigger can change the list that `index`
    // is checked against.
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
    // Has to follow dismiss(): closing a popover calls forgetTextEdit(), which would wipe an edit
    // remembered earlier.
    s_textEdit = { note, existing ? index : -1, true };
    NotePopoverEditor &editor = shared();
    editor.setNote(note);
    editor.setView(view);
    editor.setCurrentNoteLinkIndex(existing ? index : int(items.size()));
    QString text;
    if (existing) {
        // The HTML form wins. Without it "text" is used whenever the key is present, even if
        // empty, and "q_htext" only when it is absent. Just these plain forms have "<br/>" turned
        // into line breaks: "a<br/>b" opens as two lines.
        text = item.value(QStringLiteral("html")).toString();
        if (text.isEmpty()) {
            static const QRegularExpression lineBreak(QStringLiteral("<br/>"));
            const QVariant plain = item.value(QStringLiteral("text"));
            text = plain.isValid() ? plain.toString() : item.value(QStringLiteral("q_htext")).toString();
            text.replace(lineBreak, QStringLiteral("\n"));
        }
    }
    // For a new comment the text is null, not merely empty, so a lent editor keeps its content
    // instead of being cleared.
    editor.popoverEditNote(existing ? text : QString(), popoverRect, note->noteid(), target);
}

void NotePopoverEditor::popoverEditNote(const QString &text, const QRectF &popoverRect, const QString &noteId,
    const std::weak_ptr<NoteEditTarget> &target)
{
    m_target = target;
    m_popoverEditNoteId = noteId;
    if (s_textEditController) {
        // The lent editor: no popover, no cover; its owner posts SaveTextNote when editing ends.
        if (!text.isNull())
            s_textEditController->setEditText(text);
        return;
    }
    NoteEditHost *host = m_editHost;
    std::shared_ptr<CommentTextEditor> textEditor = host ? host->makeCommentTextEditor() : nullptr;
    if (!textEditor || !m_view) {
        // Nothing to show the text in: the edit never opened.
        forgetTextEdit();
        m_target.reset();
        return;
    }
    // Must come before the assignment below: closing resets m_textEditor and would drop the new
    // editor.
    closePopover();
    m_textEditor = textEditor;
    // The popover holds the editor through its controller, which is the editor itself.
    const std::shared_ptr<ui::ViewController> controller(textEditor, &textEditor->editorController());
    // `controller` points at the controller but shares ownership of the whole editor, so the
    // editor lives as long as that pointer is held.
    m_popover = std::make_shared<CvUIPopoverController>(controller);
    m_popover->setPopoverPreferContentSize(kTextPopoverSize);
    m_popover->setDelegate(this);
    showCover();
    controller->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    textEditor->setEditText(text);
    m_popover->presentPopoverFromRect(
        popoverRect, m_view, ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown, true);
}

void NotePopoverEditor::saveText()
{
    if (!m_textEditor || !s_textEdit.open)
        return;
    // A value means the editor holds rich text: the value becomes "text" and editText() is sent as
    // "html". Without one, editText() is itself the plain text and neither "html" nor "size" is
    // sent.
    const std::optional<QString> plain = m_textEditor->htmlPlainText();
    QVariantMap info;
    if (plain) {
        info = { { QStringLiteral("text"), *plain }, { QStringLiteral("html"), m_textEditor->editText() },
            { QStringLiteral("size"), m_textEditor->htmlSize() } };
    } else {
        info = { { QStringLiteral("text"), m_textEditor->editText() } };
    }
    // The post reaches textSaved() before it returns. Without this flag textSaved() would call
    // closePopover() again from inside the closing that asked for this save.
    m_savingText = true;
    fnd::NotificationCenter::defaultCenter().post(
        notif::kSaveTextNote, static_cast<const void *>(this), info);
    m_savingText = false;
}

void NotePopoverEditor::textSaved()
{
    if (m_savingText)
        return; // the closing popover cleans up when it has gone
    // Reached when the save was posted by someone else while the popover is up. Closing it calls
    // saveText() once more, which does nothing because saveTextNote() has already cleared the open
    // edit.
    if (m_popover && m_textEditor) {
        closePopover();
        return;
    }
    // The lent editor's path: there is no popover to close, so the clean-up runs directly.
    closed();
}

void NotePopoverEditor::closed()
{
    // Popover and lent editor both end here. The target is held weakly, so one that has gone is
    // not told.
    if (auto target = m_target.lock())
        target->editOver();
    m_target.reset();
    m_view = nullptr;
    removeCover();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kShowBar, static_cast<const void *>(this), { { QStringLiteral("show"), true } });
}

std::optional<bool> NotePopoverEditor::popoverControllerShouldDismissPopover(CvUIPopoverController &popover)
{
    if (&popover != m_popover.get())
        return true;
    // The wait display covers the save; both are posted in this call, the save being synchronous.
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kWaitHUD, static_cast<const void *>(this),
        { { QStringLiteral("view"),
            QVariant::fromValue<ui::View *>(ui::Application::shared().keyWindow()) } });
    // A recorder takes precedence: while there is one, no text is saved. It is told to resign
    // first, so its recording is complete before saveRecording() runs.
    if (m_recorder) {
        m_recorder->resignActive();
        saveRecording();
    } else if (m_textEditor) {
        saveText();
    }
    center.post(notif::kStopWaitHUD, static_cast<const void *>(this));
    return true;
}

void NotePopoverEditor::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    if (&popover != m_popover.get())
        return;
    // A delayed "record" call still pending would otherwise arrive after the recorder has been
    // released.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "record", {});
    m_popover->setDelegate(nullptr);
    // The popover itself may be calling this method, so it is handed to releaseLater() instead of
    // being destroyed under its own running code.
    CvUIPopoverController::releaseLater(std::move(m_popover));
    m_popover.reset();
    m_recorder.reset();
    m_textEditor.reset();
    m_popoverEditNoteId.clear();
    forgetTextEdit(); // a text popover that closed unsaved (nothing was open) leaves no edit behind
    closed();
}

void NotePopoverEditor::closePopover()
{
    if (!m_popover)
        return;
    // The local reference keeps the popover alive until the end, although the did-dismiss step
    // empties m_popover.
    std::shared_ptr<CvUIPopoverController> popover = m_popover;
    popoverControllerShouldDismissPopover(*popover);
    popover->dismissPopoverAnimated(false);
    // If the dismissal has already led to the did-dismiss step, m_popover no longer matches and
    // the clean-up is not run twice.
    if (m_popover == popover)
        popoverControllerDidDismissPopover(*popover);
}

void NotePopoverEditor::showCover()
{
    // An earlier cover leaves the root view first; otherwise covers would pile up and dim the
    // window further.
    removeCover();
    ui::View *root = rootView();
    if (!root)
        return;
    m_gradientView = std::make_shared<CvUIGradientView>(root->bounds());
    m_gradientView->setAlpha(kCoverAlpha);
    m_gradientView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root->addSubview(m_gradientView);
}

void NotePopoverEditor::removeCover()
{
    if (m_gradientView)
        m_gradientView->removeFromSuperview();
    m_gradientView.reset();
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
    // The view is the sender of both messages, so this has to run before closed(), which clears
    // m_view; afterwards the sender would be null.
    const void *object = m_view;
    center.post(notif::kReloadDigestNotes, object,
        { { QStringLiteral("note"), QVariant::fromValue(m_note) },
            { QStringLiteral("command"), QStringLiteral("modify") } });
    EditCommit::tellPanes(StoreChange { StoreChange::Note, m_note->topicid() }, object);
}

void NotePopoverEditor::UpdateHashtags()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateHashtags, static_cast<const void *>(this));
}
