// The reader pane's key commands and the commands they share with its buttons: undo and redo of the
// store's edit groups and paging by key (see the key commands block of CvUIDetailViewController.h).
//
// Commands arrive as the root translated them: a command name with flags 0 from a menu item or a
// translated key, or a key as typed (arrows, "=", "-", "c") with its flags. The pane holds no
// popovers of its own yet (its contents list is a popover of the tool bar), so nothing here waits on
// one; the notebook pane's search field is not built, so it never holds the keys.
//
// Failure modes: a command the pane does not know, or one whose condition fails, is refused by
// canProcessKeyDown and does nothing in keyDown.
#include "reader/NoteCommands.h"
#include "study/CvUIDetailViewController.h"

#include "drawing/HighlightViewController.h"
#include "model/CvUndoManager.h"
#include "model/ModelNotifications.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/Slider.h"
#include "reader/BookViewController.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PageBookmarks.h"
#include "reader/ReaderGestures.h"
#include "reader/SelectionCommands.h"
#include "study/CvUIToolBar.h"

#include <QSet>
#include <utility>

namespace {

constexpr unsigned kCommand = ui::KeyModifierCommand;
// Up and down arrows step this far; left and right turn a page.
constexpr double kArrowStep = 100;
// A page is the reader's height less this much, so a line stays in view across the step.
constexpr double kPageOverlap = 100;
// The book header comes back this long after the last paging step.
const QByteArray kDelayShowHeader = QByteArrayLiteral("delayShowHeader");
constexpr int kDelayShowHeaderMs = 500;
// One zoom key multiplies or divides the scale by this; a step across 1 stops at 1.
constexpr double kZoomStep = 0.7;

bool is(const QString &command, const char *name)
{
    return command == QLatin1String(name);
}

bool isArrow(const QString &command)
{
    return command == ui::KeyCommand::kInputLeftArrow || command == ui::KeyCommand::kInputRightArrow
        || command == ui::KeyCommand::kInputUpArrow || command == ui::KeyCommand::kInputDownArrow;
}

// No flags, or exactly one of Control, Option, Command.
bool isArrowFlags(unsigned flags)
{
    return flags == 0 || flags == ui::KeyModifierControl || flags == ui::KeyModifierAlternate
        || flags == kCommand;
}

const QSet<QString> &noteEditCommands()
{
    static const QSet<QString> commands { QStringLiteral("EditDeleteNote"), QStringLiteral("EditCloneNote"),
        QStringLiteral("EditTagNote"), QStringLiteral("EditColorNote"), QStringLiteral("EditAddTitle"),
        QStringLiteral("EditAddText"), QStringLiteral("EditAddPicture"), QStringLiteral("EditAddVoice"),
        QStringLiteral("EditAddEvernote") };
    return commands;
}

// Commands that change the note itself, refused on a note the user may not edit.
bool changesTheNote(const QString &command)
{
    return is(command, "EditDeleteNote") || is(command, "EditTagNote") || is(command, "EditColorNote")
        || is(command, "EditAddTitle");
}

// The tool rows: command, tool number (4 is the drawing pen).
struct ToolRow
{
    const char *command;
    qint64 tool;
};
constexpr ToolRow kToolRows[] = {
    { "SelectTool", 0 },
    { "TextHighlightTool", 1 },
    { "RectHighlightTool", 2 },
    { "LassoHighlightTool", 3 },
    { "ScribbleHighlightTool", 4 },
};

void setChecked(bool *checked, bool value)
{
    if (checked)
        *checked = value;
}

} // namespace

bool CvUIDetailViewController::canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const
{
    const BookViewController *reader = m_bookViewController.get();
    NoteLineViewController &line = *fNoteLineController;
    NoteEditView *editor = line.noteEditView();
    // 1.
    if ((!reader || !reader->currBook()) && !editor)
        return false;
    const bool reviewFree = line.reviewMode() == 0;

    // 2. The rows that answer whatever else is open.
    for (const ToolRow &row : kToolRows) {
        if (is(command, row.command) && reviewFree && reader) {
            const qint64 mode = reader->highlightMode();
            setChecked(checked, row.tool == 4 ? mode > 3 : mode == row.tool);
            return true;
        }
    }
    if ((is(command, "BookTOC") || is(command, "BookSearch")) && reviewFree && reader)
        return true;
    if (is(command, "BookPageFlip") || is(command, "BookPageScroll")) {
        if (!reader)
            return false;
        setChecked(checked, reader->pageLayout() == (is(command, "BookPageFlip") ? 1 : 0));
        return true;
    }
    if (is(command, "BookMarginSwitch")) {
        setChecked(checked, m_notemode != 0);
        return true;
    }

    // 3. The open card editor takes what it accepts.
    if (editor && editor->canProcessKeyDown(command, flags, checked))
        return true;

    // 4. Commands on the focus note, the page and the selection.
    const bool popoverEditing = NotePopoverEditor::editing();
    if (is(command, "EditMargin"))
        return reviewFree && !editor && !popoverEditing && reader && reader->pdfHandle();
    if (noteEditCommands().contains(command)) {
        if (!reviewFree || (editor && editor->isCommenting()) || popoverEditing || !reader)
            return false;
        const std::shared_ptr<CvBookNote> &note = reader->focusNote();
        // Without a focus note, a text note goes onto the page, as the bar's button of the same
        // title does.
        if (!note)
            return is(command, "EditAddText") && !editor && reader->pdfHandle();
        return reader->isNoteEditable(note.get()) || !changesTheNote(command);
    }
    if (is(command, "EditNewBookmark") && flags == 0) {
        if (!reviewFree || !reader || !reader->pdfHandle())
            return false;
        setChecked(checked, reader->bookmarks().isCurrentPageBookmarking());
        return true;
    }
    if ((is(command, "EditCopy") || is(command, "EditCopyLink")) && flags == 0) {
        return reader
            && (reader->canPerformAction(QStringLiteral("copy:"), {})
                || reader->noteCommands().visibleFocusNote() != nullptr);
    }
    if (is(command, "PdfZoomIn") || is(command, "=") || is(command, "PdfZoomOut") || is(command, "-"))
        return reader && reader->pdfHandle();

    // 5. The rest of the keyboard.
    if (editor || line.linkPopupView())
        return false;
    if (isArrow(command) && isArrowFlags(flags))
        return true;
    return is(command, "c") && flags == kCommand && reader && !reader->isEpub();
}

void CvUIDetailViewController::keyDown(const QString &command, unsigned flags)
{
    BookViewController *reader = m_bookViewController.get();
    NoteLineViewController &line = *fNoteLineController;
    // The card editor runs what it accepts, and nothing else happens.
    if (NoteEditView *editor = line.noteEditView();
        editor && editor->canProcessKeyDown(command, flags, nullptr)) {
        editor->keyDown(command, flags);
        return;
    }
    if (!canProcessKeyDown(command, flags, nullptr))
        return;

    if (is(command, "EditCopy") || is(command, "EditCopyLink")) {
        if (reader->canPerformAction(QStringLiteral("copy:"), {}))
            reader->selectionCommands().copySelection({});
        else if (const std::shared_ptr<CvBookNote> note = reader->noteCommands().visibleFocusNote())
            reader->selectionCommands().copyHighlight({});
        return;
    }
    if (is(command, "EditNewBookmark")) {
        bookmark0();
        return;
    }
    if (is(command, "EditMargin")) {
        vellorance();
        return;
    }
    if (noteEditCommands().contains(command)) {
        if (reader->focusNote())
            reader->noteCommands().doCommand(command);
        else
            vellorance();
        return;
    }
    for (const ToolRow &row : kToolRows) {
        if (!is(command, row.command))
            continue;
        if (row.tool == 4) {
            if (reader->highlightMode() <= 3)
                pencilHighlight();
        } else {
            if (reader->highlightMode() >= 4)
                doneDraw();
            setHighlightTool(row.tool);
        }
        return;
    }
    if (is(command, "BookTOC") || is(command, "BookSearch")) {
        showContents();
        return;
    }
    if (is(command, "BookPageFlip") || is(command, "BookPageScroll")) {
        if (reader->pageLayout() != (is(command, "BookPageFlip") ? 1 : 0))
            reader->layout().transLayoutDir();
        return;
    }
    if (is(command, "BookMarginSwitch")) {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kSwitchNoteLine, static_cast<const void *>(this));
        return;
    }
    if (is(command, "PdfZoomIn") || is(command, "=") || is(command, "PdfZoomOut") || is(command, "-")) {
        const bool in = is(command, "PdfZoomIn") || is(command, "=");
        // The vertical layout zooms the whole strip of pages, the paged one the page in view.
        ui::ScrollView *zoomed = reader->pageLayout() == 0
            ? dynamic_cast<ui::ScrollView *>(reader->view())
            : static_cast<ui::ScrollView *>(reader->currPageView().get());
        if (!zoomed)
            return;
        const QPointF offset = zoomed->contentOffset();
        const QSizeF size = zoomed->bounds().size();
        const double s0 = zoomed->zoomScale();
        const QPointF centre((offset.x() + size.width() / 2) / s0, (offset.y() + size.height() / 2) / s0);
        double s1;
        if (in) {
            s1 = (s0 / kZoomStep > 1 && s0 < 1) ? 1.0 : s0 / kZoomStep;
            s1 = qMin(s1, double(zoomed->maximumZoomScale()));
        } else {
            s1 = (s0 * kZoomStep < 1 && s0 > 1) ? 1.0 : s0 * kZoomStep;
            s1 = qMax(s1, double(zoomed->minimumZoomScale()));
        }
        zoomed->setZoomScale(s1);
        const QSizeF content = zoomed->contentSize();
        double x = qMin(centre.x() * s1 - size.width() / 2, content.width() - size.width());
        double y = qMin(centre.y() * s1 - size.height() / 2, content.height() - size.height());
        zoomed->setContentOffset(QPointF(qMax(0.0, x), qMax(0.0, y)));
        return;
    }
    if (isArrow(command)) {
        const QString &c = command;
        if (c == ui::KeyCommand::kInputLeftArrow)
            pageup(reader->view()->bounds().height() - kPageOverlap);
        else if (c == ui::KeyCommand::kInputRightArrow)
            pagedown(reader->view()->bounds().height() - kPageOverlap);
        else if (c == ui::KeyCommand::kInputUpArrow)
            pageup(kArrowStep);
        else
            pagedown(kArrowStep);
        return;
    }
    if (is(command, "c"))
        reader->selectionCommands().copySelection({});
}

// ---- Paging ---------------------------------------------------------------------------------------

void CvUIDetailViewController::hideHeaderWhilePaging()
{
    if (!m_bookHeaderView)
        return;
    if (!m_headerHiddenForPaging) {
        // A header the bars or the user hid stays hidden after paging.
        if (m_bookHeaderView->isHidden())
            return;
        m_bookHeaderView->setHidden(true);
        m_headerHiddenForPaging = true;
    }
    const void *self = this;
    fnd::DelayedCalls::cancel(self, kDelayShowHeader, {});
    fnd::DelayedCalls::perform(self, kDelayShowHeader, {}, kDelayShowHeaderMs, [this] { delayShowHeader(); });
}

void CvUIDetailViewController::delayShowHeader()
{
    if (!std::exchange(m_headerHiddenForPaging, false) || !m_bookHeaderView)
        return;
    m_bookHeaderView->setHidden(false);
}

bool CvUIDetailViewController::tapEpubTurningZone(BookViewController &reader, bool forward)
{
    // While an EPUB still counts its pages the slider knows no page to go to: the page turns as a
    // tap in the middle of its turning zone at that edge turns it.
    const ui::ProgressView *counting = m_toolBar->progressView().get();
    if (!reader.isEpub() || !counting || counting->isHidden())
        return false;
    const QRectF bounds = reader.view()->bounds();
    const double inset = reader.gestures().scrollMarginWidth() / 2;
    const QPointF tap(
        forward ? bounds.x() + bounds.width() - inset : bounds.x() + inset, bounds.y() + bounds.height() / 2);
    reader.gestures().checkScroll(tap);
    return true;
}

void CvUIDetailViewController::pageup(double step)
{
    BookViewController *reader = m_bookViewController.get();
    if (!reader || !reader->isViewLoaded())
        return;
    hideHeaderWhilePaging();
    if (reader->viewmode() == 1) {
        reader->verticalScrollup(step);
        return;
    }
    if (tapEpubTurningZone(*reader, false))
        return;
    ui::Slider &slider = *m_toolBar->slider();
    if (slider.value() > slider.minimumValue()) {
        slider.setValue(slider.value() - 1);
        reader->refreshSlider();
        reader->refreshSliderLabel();
    }
}

void CvUIDetailViewController::pagedown(double step)
{
    BookViewController *reader = m_bookViewController.get();
    if (!reader || !reader->isViewLoaded())
        return;
    hideHeaderWhilePaging();
    if (reader->viewmode() == 1) {
        reader->verticalScrolldown(step);
        return;
    }
    if (tapEpubTurningZone(*reader, true))
        return;
    ui::Slider &slider = *m_toolBar->slider();
    if (slider.value() < slider.maximumValue()) {
        slider.setValue(slider.value() + 1);
        reader->refreshSlider();
        reader->refreshSliderLabel();
    }
}

// ---- Undo and redo --------------------------------------------------------------------------------

namespace {
// The active reader's open drawing editor (null: none), whose own strokes undo and redo first.
HighlightViewController *drawingOf(const BookViewController *reader)
{
    return reader ? reader->highlightViewController().get() : nullptr;
}

// After an undo or redo of the store the pages and the note line are drawn again from it. The
// undo manager commits the step itself, so the reverted state is on disk before this runs.
void afterUndoRedo(const BookViewController *reader)
{
    const QString topicid = reader ? reader->currTopicId() : QString();
    fnd::NotificationCenter::defaultCenter().post(
        notif::kRefreshAfterDBChange, nullptr, { { QStringLiteral("topicid"), topicid } });
}
} // namespace

bool CvUIDetailViewController::canUndo() const
{
    if (const HighlightViewController *drawing = drawingOf(m_bookViewController.get());
        drawing && drawing->canUndo())
        return true;
    return CvUndoManager::sharedInstance()->canUndo();
}

// While a drawing editor is open it alone answers for redo: a stroke undone there comes back
// before any note does.
bool CvUIDetailViewController::canRedo() const
{
    if (const HighlightViewController *drawing = drawingOf(m_bookViewController.get()))
        return drawing->canRedo();
    return CvUndoManager::sharedInstance()->canRedo();
}

// A stroke of the open drawing editor goes first; it changes no note, so nothing is announced.
void CvUIDetailViewController::undo()
{
    if (HighlightViewController *drawing = drawingOf(m_bookViewController.get());
        drawing && drawing->canUndo()) {
        drawing->undo();
        return;
    }
    if (!CvUndoManager::sharedInstance()->canUndo())
        return;
    if (m_bookViewController)
        m_bookViewController->closeHighlightEdit();
    CvUndoManager::sharedInstance()->undo();
    afterUndoRedo(m_bookViewController.get());
}

void CvUIDetailViewController::redo()
{
    if (HighlightViewController *drawing = drawingOf(m_bookViewController.get())) {
        drawing->redo();
        return;
    }
    if (!CvUndoManager::sharedInstance()->canRedo())
        return;
    CvUndoManager::sharedInstance()->redo();
    afterUndoRedo(m_bookViewController.get());
}
