// The reader pane's key commands and the commands they share with its buttons: undo and redo of the
// store's edit groups and paging by key (see the key commands block of CvUIDetailViewController.h).
//
// Commands arrive from the study workspace as the root translated them: a command name with flags 0
// from a menu item or a translated key, or a key as typed (arrows, "=", "-", "c") with its flags.
// Part A of the table (tools, selection granularity, reader count, contents, page layout, themes
// and note line options) answers whatever popover of the pane is open; part B (the page note, the
// note edits, the bookmark, copying and zooming) only while none is and after the open card editor.
//
// Failure modes: a command the pane does not know, or one whose condition fails, is refused by
// canProcessKeyDown and does nothing in keyDown.
#include "reader/NoteCommands.h"
#include "study/CvUIDetailViewController.h"

#include "base/InterfaceTheme.h"
#include "drawing/HighlightViewController.h"
#include "model/CvBookNote.h"
#include "model/CvUndoManager.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/comments/NotePopoverEditor.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/Slider.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/Window.h"
#include "reader/BookContents.h"
#include "reader/BookViewController.h"
#include "reader/PDFPageScrollView.h"
#include "reader/PageBookmarks.h"
#include "reader/ReaderGestures.h"
#include "reader/SelectionCommands.h"
#include "study/CvUIBrowseBar.h"
#include "study/CvUIToolBar.h"
#include "study/CvUIView.h"

#include <QCoreApplication>
#include <QSet>
#include <optional>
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

const QString kNonWholeWordKey = QStringLiteral("corvane_nonwholeword");
const QString kBooksBarStatusKey = QStringLiteral("corvane_booksbarstatus");
const QString kHideNumberKey = QStringLiteral("corvane_hidenumberonbook");
const QString kHideLinksKey = QStringLiteral("corvane_hidelinks");
const QString kEpubEmbeddedKey = QStringLiteral("corvane_epubembedded");

// A missing user default reads as off.
bool defaultOn(const QString &key)
{
    return fnd::UserDefaults::standardUserDefaults().boolForKey(key);
}

// The contents tab a contents command opens (-1: none).
int contentsModeOf(const QString &command)
{
    if (is(command, "BookTOC"))
        return 0;
    if (is(command, "BookSearch"))
        return 1;
    if (is(command, "BookPageList"))
        return 2;
    if (is(command, "BookMarkList"))
        return 3;
    return -1;
}

// The theme a scheme command chooses (empty: none).
QString themeOf(const QString &command)
{
    if (is(command, "BookSchemeDefault"))
        return QStringLiteral("Default");
    if (is(command, "BookSchemeSepia"))
        return QStringLiteral("Sepia");
    if (is(command, "BookSchemeNight"))
        return QStringLiteral("Gray");
    return {};
}

// The zoom a command asks for, if any.
std::optional<CvUIDetailViewController::PdfZoom> zoomOf(const QString &command)
{
    using Zoom = CvUIDetailViewController::PdfZoom;
    if (is(command, "PdfZoomIn") || is(command, "="))
        return Zoom::In;
    if (is(command, "PdfZoomOut") || is(command, "-"))
        return Zoom::Out;
    if (is(command, "PdfActualSize"))
        return Zoom::ActualSize;
    return std::nullopt;
}

} // namespace

// ---- Part A: answered whatever popover is open --------------------------------------------------

CvUIDetailViewController::RowMatch CvUIDetailViewController::canProcessPartA(
    const QString &command, bool *checked) const
{
    const BookViewController *reader = m_bookViewController.get();
    const bool reviewFree = fNoteLineController->reviewMode() == 0;
    for (const ToolRow &row : kToolRows) {
        if (!is(command, row.command))
            continue;
        if (!reviewFree || !reader)
            return RowMatch::None;
        const qint64 mode = reader->highlightMode();
        setChecked(checked, row.tool == 4 ? mode > 3 : mode == row.tool);
        return RowMatch::Yes;
    }
    if (is(command, "SelectWord") || is(command, "SelectChar")) {
        if (!reviewFree)
            return RowMatch::None;
        setChecked(checked, wholeWord() == is(command, "SelectWord"));
        return RowMatch::Yes;
    }
    for (const char *name : { "OneBookView", "TwoBookView", "ThreeBookView" }) {
        if (!is(command, name))
            continue;
        if (!reviewFree)
            return RowMatch::None;
        const int count = is(command, "OneBookView") ? 1 : is(command, "TwoBookView") ? 2 : 3;
        setChecked(checked, bookViewControllerCount() == count);
        return RowMatch::Yes;
    }
    if (contentsModeOf(command) >= 0)
        return reviewFree && reader ? RowMatch::Yes : RowMatch::None;
    if (is(command, "BookPageFlip") || is(command, "BookPageScroll")) {
        if (!reader)
            return RowMatch::None;
        setChecked(checked, reader->pageLayout() == (is(command, "BookPageFlip") ? 1 : 0));
        return RowMatch::Yes;
    }
    if (const QString theme = themeOf(command); !theme.isEmpty()) {
        setChecked(checked, InterfaceTheme::currentTheme() == theme);
        return RowMatch::Yes;
    }
    if (is(command, "BookDisplayTopList")) {
        setChecked(checked, defaultOn(kBooksBarStatusKey));
        return RowMatch::Yes;
    }
    if (is(command, "BookMarginSwitch")) {
        setChecked(checked, m_notemode != 0);
        return RowMatch::Yes;
    }
    if (is(command, "BookMarginNumbers")) {
        setChecked(checked, !defaultOn(kHideNumberKey));
        return RowMatch::Yes;
    }
    if (is(command, "BookMarginLinks")) {
        setChecked(checked, !defaultOn(kHideLinksKey));
        return RowMatch::Yes;
    }
    if (is(command, "BookMarginEmbedNotes")) {
        if (!reader || !reader->isEpub())
            return RowMatch::No;
        setChecked(checked, defaultOn(kEpubEmbeddedKey));
        return RowMatch::Yes;
    }
    return RowMatch::None;
}

// ---- Part B: answered after the popover check and the card editor --------------------------------

CvUIDetailViewController::RowMatch CvUIDetailViewController::canProcessPartB(
    const QString &command, unsigned flags, bool *checked) const
{
    const BookViewController *reader = m_bookViewController.get();
    NoteEditView *editor = fNoteLineController->noteEditView();
    const bool reviewFree = fNoteLineController->reviewMode() == 0;
    const bool popoverEditing = NotePopoverEditor::editing();
    if (is(command, "EditMargin"))
        return reviewFree && !editor && !popoverEditing && reader ? RowMatch::Yes : RowMatch::None;
    if (noteEditCommands().contains(command)) {
        if (!reviewFree || (editor && editor->isCommenting()) || popoverEditing || !reader)
            return RowMatch::None;
        const std::shared_ptr<CvBookNote> &note = reader->focusNote();
        if (!note)
            return RowMatch::None;
        return reader->isNoteEditable(note.get()) || !changesTheNote(command) ? RowMatch::Yes : RowMatch::No;
    }
    if (is(command, "EditNewBookmark") && flags == 0) {
        if (!reviewFree || !reader || !reader->pdfHandle() || !m_browseBar->bookmarkButton()->isEnabled())
            return RowMatch::None;
        setChecked(checked, reader->bookmarks().isCurrentPageBookmarking());
        return RowMatch::Yes;
    }
    if ((is(command, "EditCopy") || is(command, "EditCopyLink")) && flags == 0) {
        return reader
                && (reader->canPerformAction(QStringLiteral("copy:"), {})
                    || reader->noteCommands().visibleFocusNote() != nullptr)
            ? RowMatch::Yes
            : RowMatch::None;
    }
    // An EPUB book has no PDF to zoom.
    if (zoomOf(command))
        return reader && reader->pdfHandle() && !reader->isEpub() ? RowMatch::Yes : RowMatch::None;
    return RowMatch::None;
}

bool CvUIDetailViewController::canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const
{
    const BookViewController *reader = m_bookViewController.get();
    NoteLineViewController &line = *fNoteLineController;
    NoteEditView *editor = line.noteEditView();
    // 1. No book and no card: nothing.
    if ((!reader || !reader->currBook()) && !editor)
        return false;
    // 2. The notebook alone on screen: nothing.
    if (const StudyWorkspaceState *board = StudyWorkspaceState::current();
        board && board->displayMode() == StudyDisplayMode::NotebookOnly)
        return false;
    // 3. Part A.
    switch (canProcessPartA(command, checked)) {
    case RowMatch::Yes:
        return true;
    case RowMatch::No:
        return false;
    case RowMatch::None:
        break;
    }
    // 4. A popover of the pane holds everything else.
    if (m_popover || m_popoverTopicSwitch)
        return false;
    // 5. The open card editor takes what it accepts.
    if (editor && editor->canProcessKeyDown(command, flags, checked))
        return true;
    // 6. Part B.
    switch (canProcessPartB(command, flags, checked)) {
    case RowMatch::Yes:
        return true;
    case RowMatch::No:
        return false;
    case RowMatch::None:
        break;
    }
    // 7. The rest of the keyboard, while nothing else takes typing.
    const std::shared_ptr<NoteSearchViewController> notebook = m_notebookPane.lock();
    if (editor || line.linkPopupView() || (notebook && notebook->searchBarEditing()))
        return false;
    if (isArrow(command) && isArrowFlags(flags))
        return true;
    if (!reader || reader->isEpub())
        return false;
    return is(command, "c") && flags == kCommand;
}

void CvUIDetailViewController::keyDown(const QString &command, unsigned flags)
{
    NoteLineViewController &line = *fNoteLineController;
    // 1. The notebook pane's book tip goes.
    if (const std::shared_ptr<NoteSearchViewController> notebook = m_notebookPane.lock())
        notebook->dismissBookTips();
    // 2. The card editor runs what it accepts, and nothing else happens.
    if (NoteEditView *editor = line.noteEditView();
        editor && editor->canProcessKeyDown(command, flags, nullptr)) {
        editor->keyDown(command, flags);
        return;
    }
    if (!canProcessKeyDown(command, flags, nullptr))
        return;
    BookViewController *reader = m_bookViewController.get();
    if (!reader)
        return;

    // 3. The rows: copying, the bookmark, the page note, the note edits, part A, zooming.
    if ((is(command, "EditCopy") || is(command, "EditCopyLink")) && flags == 0
        && canProcessPartB(command, flags, nullptr) == RowMatch::Yes) {
        if (copyFocus(*reader, is(command, "EditCopyLink")))
            return;
    } else if (is(command, "EditNewBookmark") && flags == 0) {
        bookmark0();
    } else if (is(command, "EditMargin")) {
        vellorance();
    } else if (noteEditCommands().contains(command)) {
        if (reader->focusNote())
            reader->noteCommands().doCommand(command);
    } else if (canProcessPartA(command, nullptr) == RowMatch::Yes) {
        if (!keyDownPartA(*reader, command))
            return;
    } else if (const std::optional<PdfZoom> zoom = zoomOf(command); zoom && reader->pdfHandle()) {
        zoomPdf(*reader, *zoom);
    }

    // 4. The arrows and "c".
    if (isArrow(command))
        keyDownArrow(*reader, command, flags);
    else if (is(command, "c") && flags == kCommand && !reader->isEpub())
        reader->selectionCommands().copySelection({});
}

bool CvUIDetailViewController::keyDownPartA(BookViewController &reader, const QString &command)
{
    for (const ToolRow &row : kToolRows) {
        if (!is(command, row.command))
            continue;
        if (row.tool == 4) {
            // Drawing already on: the pen stays as it is.
            if (reader.highlightMode() <= 3)
                pencilHighlight();
        } else {
            if (reader.highlightMode() >= 4)
                doneDraw();
            setHighlightTool(row.tool);
        }
        return true;
    }
    fnd::UserDefaults &defaults = fnd::UserDefaults::standardUserDefaults();
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    const void *self = this;
    if (is(command, "SelectWord") || is(command, "SelectChar")) {
        defaults.setBool(is(command, "SelectChar"), kNonWholeWordKey);
    } else if (is(command, "OneBookView")) {
        oneView();
    } else if (is(command, "TwoBookView")) {
        twoView();
    } else if (is(command, "ThreeBookView")) {
        threeView();
    } else if (const int mode = contentsModeOf(command); mode >= 0) {
        // The contents command clears the search text first; the search command puts the typing
        // into the search field once the search bar shows.
        ui::SearchBar &bar = *m_skUIView->fSearchBar();
        if (mode == 0)
            bar.setText(QString());
        if (mode == 1)
            fnd::DelayedCalls::perform(self, "searchFieldFocus", {}, 1000, [this] {
                if (summaryShown())
                    m_skUIView->fSearchBar()->becomeFirstResponder();
            });
        setContentsMode(mode);
        refreshContentsMode();
        togglePopContents(m_toolBar->contentsButton().get());
    } else if (is(command, "BookPageFlip") || is(command, "BookPageScroll")) {
        // The layout already in place ends the command.
        if ((reader.pageLayout() != 0) == is(command, "BookPageFlip"))
            return false;
        for (const std::shared_ptr<BookViewController> &each : m_bookViewControllers)
            each->layout().transLayoutDir();
        const char *message = reader.pageLayout() != 0 ? "BookDirHorizon" : "BookDirVertical";
        center.post(notif::kShowHUD, self,
            { { QStringLiteral("message"), QCoreApplication::translate("Localizable", message) },
                { QStringLiteral("frame"), view()->frame() }, { QStringLiteral("duration"), 3.0 } });
    } else if (const QString theme = themeOf(command); !theme.isEmpty()) {
        InterfaceTheme::setCurrentTheme(theme, self);
    } else if (is(command, "BookDisplayTopList")) {
        switchBooksBar();
    } else if (is(command, "BookMarginSwitch")) {
        center.post(notif::kSwitchNoteLine, self, QVariantMap {});
    } else if (is(command, "BookMarginNumbers")) {
        defaults.setBool(!defaultOn(kHideNumberKey), kHideNumberKey);
        center.post(notif::kReloadDigestNotes, self);
    } else if (is(command, "BookMarginLinks")) {
        defaults.setBool(!defaultOn(kHideLinksKey), kHideLinksKey);
        reader.refreshNotelineAsync({}, 0.2);
    } else if (is(command, "BookMarginEmbedNotes")) {
        defaults.setBool(!defaultOn(kEpubEmbeddedKey), kEpubEmbeddedKey);
        center.post(
            notif::kRefreshAfterDBChange, view(), { { QStringLiteral("topicid"), reader.currTopicId() } });
    }
    return true;
}

bool CvUIDetailViewController::copyFocus(BookViewController &reader, bool link)
{
    if (reader.canPerformAction(QStringLiteral("copy:"), {})) {
        reader.selectionCommands().copySelection({});
        return true;
    }
    const std::shared_ptr<CvBookNote> note = reader.noteCommands().visibleFocusNote();
    if (!note || note->noteid().isEmpty())
        return false;
    ui::Pasteboard::generalPasteboard()->setItems(
        { link ? note->pasteboardItemUrl() : note->pasteboardItemForCopy() });
    // The pane's place in the window.
    const ui::Window *window = view()->window();
    const QRectF frame = window ? view()->convertRectTo(view()->bounds(), window) : view()->frame();
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, static_cast<const void *>(this),
        { { QStringLiteral("message"), QCoreApplication::translate("Localizable", "LinkCopyied") },
            { QStringLiteral("duration"), 2.0 }, { QStringLiteral("frame"), frame } });
    return false;
}

void CvUIDetailViewController::zoomPdf(BookViewController &reader, PdfZoom zoom)
{
    // The vertical layout zooms the whole strip of pages, the paged one the page in view.
    ui::ScrollView *zoomed = reader.pageLayout() == 0
        ? dynamic_cast<ui::ScrollView *>(reader.view())
        : static_cast<ui::ScrollView *>(reader.currPageView().get());
    if (!zoomed)
        return;
    const auto apply = [zoomed](double scale) {
        zoomed->setZoomScale(scale);
        return zoomed->contentSize();
    };
    const QPointF offset = zoomed->contentOffset();
    const QSizeF size = zoomed->bounds().size();
    const double s0 = zoomed->zoomScale();
    const ZoomResult result = zoom == PdfZoom::ActualSize
        ? zoomToScaleOf(
            offset, size, s0, qBound(zoomed->minimumZoomScale(), 1.0, zoomed->maximumZoomScale()), apply)
        : zoomStepOf(offset, size, s0, zoomed->minimumZoomScale(), zoomed->maximumZoomScale(),
            zoom == PdfZoom::In, apply);
    zoomed->setContentOffset(result.offset);
}

CvUIDetailViewController::ZoomResult CvUIDetailViewController::zoomStepOf(const QPointF &offset,
    const QSizeF &size, double s0, double minimum, double maximum, bool in,
    const std::function<QSizeF(double)> &applyScale)
{
    double s1;
    // A step across 1 stops at 1 first.
    if (in) {
        s1 = (s0 / kZoomStep > 1 && s0 < 1) ? 1.0 : s0 / kZoomStep;
        if (s1 > maximum)
            s1 = maximum;
    } else {
        s1 = (s0 * kZoomStep < 1 && s0 > 1) ? 1.0 : s0 * kZoomStep;
        if (minimum > s1)
            s1 = minimum;
    }
    return zoomToScaleOf(offset, size, s0, s1, applyScale);
}

CvUIDetailViewController::ZoomResult CvUIDetailViewController::zoomToScaleOf(const QPointF &offset,
    const QSizeF &size, double s0, double s1, const std::function<QSizeF(double)> &applyScale)
{
    // The centre of the visible area in unzoomed content stays the centre.
    const QPointF centre((offset.x() + size.width() / 2) / s0, (offset.y() + size.height() / 2) / s0);
    const QSizeF content = applyScale(s1);
    double x = centre.x() * s1 - size.width() / 2;
    double y = centre.y() * s1 - size.height() / 2;
    if (x + size.width() > content.width())
        x = content.width() - size.width();
    if (y + size.height() > content.height())
        y = content.height() - size.height();
    return { s1, QPointF(qMax(0.0, x), qMax(0.0, y)) };
}

void CvUIDetailViewController::keyDownArrow(
    BookViewController &reader, const QString &command, unsigned flags)
{
    const bool back = command == ui::KeyCommand::kInputLeftArrow || command == ui::KeyCommand::kInputUpArrow;
    const ui::View *contents
        = summaryShown() && m_contentsMode == 0 ? m_skUIView->fSummaryTableView().get() : nullptr;
    if (flags == 0 && contents && contents->window()) {
        // The contents list on screen: the arrows walk its rows and open the entry.
        ui::TableView *table = m_skUIView->fSummaryTableView().get();
        const std::optional<ui::IndexPath> selected = table->indexPathForSelectedRow();
        int row = 0;
        if (selected)
            row = back ? qMax(0, selected->row - 1) : selected->row + 1;
        if (row < int(reader.contents().toc().size())) {
            const ui::IndexPath path = ui::IndexPath::forRow(row, 0);
            table->selectRowAtIndexPath(path, true, ui::TableView::ScrollPosition::None);
            reader.contents().tableViewDidSelectRowAtIndexPath(table, path);
        }
        return;
    }
    if (flags != 0 && !isArrowFlags(flags))
        return;
    const QString &c = command;
    if (c == ui::KeyCommand::kInputLeftArrow)
        pageup(reader.view()->bounds().height() - kPageOverlap);
    else if (c == ui::KeyCommand::kInputRightArrow)
        pagedown(reader.view()->bounds().height() - kPageOverlap);
    else if (c == ui::KeyCommand::kInputUpArrow)
        pageup(kArrowStep);
    else
        pagedown(kArrowStep);
}

// ---- Escape, drags and edit actions ----------------------------------------------------------------

CvUIDragProcess *CvUIDetailViewController::checkDragging(const QVariantMap &info)
{
    return fNoteLineController->checkDragging(info);
}

void CvUIDetailViewController::exitDragging(const QVariantMap &) { }

bool CvUIDetailViewController::performDragOperation(const QVariantMap &)
{
    return false;
}

bool CvUIDetailViewController::canPerformAction(const ui::Action &, void *) const
{
    return false;
}

void CvUIDetailViewController::zoomBookView()
{
    if (StudyWorkspaceState *board = StudyWorkspaceState::current())
        board->setDisplayMode(board->displayMode() == StudyDisplayMode::SideBySide
                ? StudyDisplayMode::DocumentOnly
                : StudyDisplayMode::SideBySide);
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
    EditCommit::tellPanes(
        StoreChange {
            StoreChange::Note | StoreChange::Notebook | StoreChange::Tree | StoreChange::Review, topicid },
        nullptr);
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
