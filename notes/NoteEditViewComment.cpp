// The card editor's comment editing: the rich-text web editor slid in above the toolbar and lent
// to the popover comment editor, the end of editing with its SaveTextNote, the note line's delayed
// entry points and the automatic closing after a text they asked for.
//
// States: not editing (commentController null) -> editing (startNoteEditMode) -> not editing
// (endNoteEditMode, always saving from the comment button, a tap outside, a page change or the
// note line closing the card). Auto close: addText sets autoCloseMode, the Done button sets
// doneButtonClicked; with both, the popover editor's CreateSubNote closes the card 1 s later.
#include "notes/NoteEditView.h"

#include "base/views/NoteEditability.h"
#include "base/views/UIButtonUIEx.h"
#include "model/CvBookNote.h"
#include "model/ModelNotifications.h"
#include "notes/NoteEditViewController.h"
#include "notes/comments/CommentsNotifications.h"
#include "notes/comments/NoteEditHost.h"
#include "notes/comments/NotePopoverEditor.h"
#include "outline/DigestView.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Switch.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
constexpr int kEntryDelayMs = 500;
constexpr int kRemoveCommentDelayMs = 400;
constexpr int kAutoCloseDelayMs = 1000;
constexpr double kHudSeconds = 2.0;

bool notesEditable()
{
    return NoteEditability::isEditable(nullptr);
}

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}
} // namespace

// ---- The note line's entry points ---------------------------------------------------------------

void NoteEditView::invalidateTimer()
{
    if (m_timer)
        fnd::DelayedCalls::cancelById(m_timer);
    m_timer = 0;
}

void NoteEditView::addText()
{
    if (!notesEditable())
        return;
    invalidateTimer();
    m_timer = fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "addTextTimer", {}, kEntryDelayMs, [this] { addTextTimer(); });
    m_autoCloseMode = true;
}

void NoteEditView::addTextTimer()
{
    m_timer = 0;
    startNoteEditMode(QVariantMap {});
}

void NoteEditView::addTitle()
{
    if (!notesEditable())
        return;
    invalidateTimer();
    m_timer = fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "addTitleTimer", {}, kEntryDelayMs, [this] { addTitleTimer(); });
}

void NoteEditView::addTitleTimer()
{
    m_timer = 0;
    if (m_noteEditor)
        m_noteEditor->editNoteTitle(m_noteEditor->firstNote());
}

void NoteEditView::CreateSubNote()
{
    if (!m_autoCloseMode || !m_doneButtonClicked)
        return;
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "closeNoteEdit:", {}, kAutoCloseDelayMs,
        [this] { closeNoteEdit(); });
}

// ---- Editing ------------------------------------------------------------------------------------

void NoteEditView::commentButtonPressed()
{
    if (!m_commentController) {
        if (m_openingComment)
            return; // opening already
        // The editor is made with the click, so keys typed right after it are kept for it; it
        // opens on the next turn, so the button's own touch handling ends first.
        m_openingComment = std::make_shared<NoteEditViewController>();
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayAddText:", {}, 0,
            [this] { startNoteEditMode(QVariantMap {}); });
        return;
    }
    m_doneButtonClicked = true;
    endNoteEditMode(true);
}

void NoteEditView::startNoteEditMode(const QVariantMap &subNote)
{
    std::shared_ptr<NoteEditViewController> opening = std::exchange(m_openingComment, nullptr);
    if (m_commentController || !m_noteEditor)
        return; // one comment at a time; a card without notes has none to add to
    const qreal W = m_editFrameView->frame().width(), H = m_editFrameView->frame().height();
    m_commentController = opening ? opening : std::make_shared<NoteEditViewController>();
    ui::View *web = m_commentController->view();
    web->setFrame(QRectF(0, H - 90, W, m_style.commentStartHeight));
    web->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_editFrameView->addSubview(m_commentController->sharedView());
    const qreal h = defaults().boolForKey(kFullEditKey)
        ? m_editFrameView->bounds().height() - m_style.fullEditReserve
        : m_style.commentHeight;
    ui::View::animate(0.2, [web, W, H, h] { web->setFrame(QRectF(0, H - kToolbarHeight - h, W, h)); });

    // The popover editor loads the comment into the lent editor instead of a popover of its own.
    NotePopoverEditor::setTextEditController(m_commentController.get());
    if (!subNote.isEmpty())
        m_noteEditor->openTextNoteEditor(subNote);
    else
        m_noteEditor->addText(m_commentButton.get());
    NotePopoverEditor::setTextEditController(nullptr);

    m_commentButton->setTitle(QCoreApplication::translate("Localizable", "Done"), ui::ControlStateNormal);
    m_commentButton->setImage(ui::Image(), ui::ControlStateNormal);
    // The title needs more room than the image: the button grows to it, keeping its place.
    QRectF done = m_commentButton->frame();
    done.setWidth(std::max(m_style.commentButtonWidth, m_commentButton->sizeThatFits(done.size()).width()));
    m_commentButton->setFrame(done);
    m_moreButton->setHidden(true);
    m_zoomEditButton->setHidden(false);
    m_titleSwitch->setHidden(true);
    m_titleSwitchLabel->setHidden(true);
    for (const auto &b : { m_paintButton, m_tagButton, m_imageButton, m_audioButton })
        b->setHidden(true);
    m_noteEditor->setUserInteractionEnabled(false);

    const QRectF bottom(0, bounds().height() - 50, bounds().width(), 50);
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, static_cast<const void *>(this),
        { { QStringLiteral("message"), QCoreApplication::translate("Localizable", "PressCmdEnter") },
            { QStringLiteral("duration"), kHudSeconds },
            { QStringLiteral("frame"), convertRectTo(bottom, nullptr) } });
}

void NoteEditView::endNoteEditMode(bool save)
{
    if (!m_commentController)
        return;
    const std::shared_ptr<CvBookNote> note = shownNote();
    const bool editable = NoteEditability::isEditable(note.get());
    if (m_noteEditor)
        m_noteEditor->setUserInteractionEnabled(true);
    m_commentButton->setTitle(QString(), ui::ControlStateNormal);
    setSimpleImage(*m_commentButton, QStringLiteral("comment50"));
    QRectF comment = m_commentButton->frame();
    comment.setWidth(m_style.commentButtonWidth);
    m_commentButton->setFrame(comment);

    NoteEditViewController &editor = *m_commentController;
    if (save) {
        if (editor.dirty()) {
            QVariantMap info;
            if (const std::optional<QString> plain = editor.htmlPlainText()) {
                info = { { QStringLiteral("text"), *plain }, { QStringLiteral("html"), editor.editText() },
                    { QStringLiteral("size"), editor.htmlSize() } };
            } else {
                info = { { QStringLiteral("text"), editor.editText() } };
            }
            fnd::NotificationCenter::defaultCenter().post(
                notif::kSaveTextNote, static_cast<const void *>(this), info);
            // The comment is saved within the post: the card shows it at once.
            if (m_noteEditor)
                m_noteEditor->refresh();
        }
        if (!editor.editText().isEmpty())
            defaults().setBool(false, DigestView::kLastTitleFirstKey);
    }
    m_moreButton->setHidden(false);
    m_zoomEditButton->setHidden(true);
    m_titleSwitch->setHidden(true);
    m_titleSwitchLabel->setHidden(true);

    // The editor fades, then leaves the card frame; the delayed call holds it until then.
    const std::shared_ptr<NoteEditViewController> leaving = std::exchange(m_commentController, nullptr);
    ui::View *web = leaving->view();
    ui::View::animate(0.2, [web] { web->setAlpha(0); });
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayRemoveComment:", {},
        kRemoveCommentDelayMs, [leaving] { leaving->view()->removeFromSuperview(); });

    for (const auto &b : { m_paintButton, m_imageButton, m_audioButton })
        b->setHidden(false);
    m_tagButton->setHidden(!editable);
}

void NoteEditView::zoomEdit()
{
    const bool wasOn = defaults().boolForKey(kFullEditKey);
    defaults().setBool(!wasOn, kFullEditKey);
    setSimpleImage(*m_zoomEditButton, wasOn ? QStringLiteral("expand50") : QStringLiteral("collapse50"));
    layoutCommentEditor();
}

void NoteEditView::layoutCommentEditor()
{
    if (!m_commentController)
        return;
    ui::View *web = m_commentController->view();
    const qreal CH = m_editFrameView->frame().height();
    const qreal h = defaults().boolForKey(kFullEditKey)
        ? m_editFrameView->bounds().height() - m_style.fullEditReserve
        : m_style.commentHeight;
    const QRectF f = web->frame();
    web->setFrame(QRectF(f.x(), CH - 90 - (h - 50), f.width(), h));
}
