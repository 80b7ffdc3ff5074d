// The workspace's bar and "more" menu commands: the three view modes with the note they carry
// from one pane to the other, review, export and style, the menu itself, and the current book's
// commands it offers (page layout, recall mode, the notebook's books, bookmark, contents and
// search, going to a page number, history).
//
// Failure modes: without an open card or a focused note the view modes only change the mode; a
// page number that names no page of the open PDF changes nothing; the page layout switch with no
// document open still shows its message.
#include "study/CvUIRidovezuzeController.h"

#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "library/CvUIBookSwitchController.h"
#include "model/CvBook.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/comments/CommentsNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/PageBookmarks.h"
#include "reader/PageLayout.h"
#include "study/CvUIBrowseBar.h"
#include "study/CvUIDetailViewController.h"
#include "study/StudyNotifications.h"

namespace {

// bookViewMode and booknotesViewMode both queue their delayed opening under this name.
// cancelPendingDigestNote cancels by the same name, so one cancel reaches a call queued by either
// of them.
const QByteArray kOpenDigestNote = "delayOpenDigestNote:";
const QByteArray kChangeBookSwitchMode = "delayChangeBookSwitchMode";
// The notebook pane's note opens this long after the document alone shows.
constexpr int kOpenDigestNoteMs = 1000;
// A note carried from the document alone is focused in the notebook pane this much later.
constexpr double kFocusFromDocumentSeconds = 1.0;
// The card's note is focused in the notebook alone this much later.
constexpr int kFocusCardNoteMs = 200;
// The time the topic list gets between being popped up by manageBooks and being put into editing
// by delayChangeBookSwitchMode.
constexpr int kChangeBookSwitchModeMs = 500;
// The menu: its width, a row's and a section header's height; narrower boards add rows.
constexpr qreal kMenuWidth = 240;
constexpr int kMenuRowHeight = 50;
constexpr int kMenuSectionHeight = 30;
// The Undo and Redo rows appear strictly below this width: a board exactly 380 wide does not get
// them.
constexpr qreal kUndoRowsBelowWidth = 380;
constexpr double kLayoutMessageSeconds = 3.0;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

// ---- The card and the note waiting for the notebook pane -----------------------------------------

void CvUIRidovezuzeController::leaveOpenCard()
{
    // The view mode methods read the card's note before calling this, since afterwards the editor
    // may no longer show it.
    NoteEditView *editor = openNoteEditor();
    if (!editor)
        return;
    // A review ends with its progress stored; the editor then asks the note line to close it.
    if (reviewing())
        editor->closeNoteEdit();
    else
        fnd::NotificationCenter::defaultCenter().post(
            notif::kCancelEditNote, static_cast<const void *>(this));
}

// m_lastDigestNote doubles as the flag that an opening is queued: it is set just before the call
// is scheduled and reset when the call runs or is cancelled. A new request must be stored after
// this has run; stored before, its flag would be wiped and a later mode change could not cancel
// it.
void CvUIRidovezuzeController::cancelPendingDigestNote()
{
    if (!m_lastDigestNote)
        return;
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), kOpenDigestNote, {});
    m_lastDigestNote.reset();
}

// Runs when the queued call fires. The callers pass the copy held by the scheduling lambda, not
// the member, so resetting the member first does not take the note away.
void CvUIRidovezuzeController::delayOpenDigestNote(const std::shared_ptr<CvBookNote> &note)
{
    m_lastDigestNote.reset();
    if (!note)
        return;
    // The flag is up only while the post runs; work that a handler puts off until later happens
    // with it down again.
    m_lockDisplayMode = true;
    fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookDigestView, static_cast<const void *>(this),
        { { key("noteid"), note->noteid() }, { key("topicid"), note->topicid() }, { key("nomenu"), true } });
    m_lockDisplayMode = false;
}

namespace {

// The note of the card the note line shows (null: none).
std::shared_ptr<CvBookNote> cardNote(const NoteEditView *editor)
{
    // A null editor and an editor without a note both end as an empty id, and the model is then
    // not asked. Callers test the result before using it.
    const QString noteid = editor ? editor->editingNoteId() : QString();
    return noteid.isEmpty() ? nullptr : CvModelTool::sharedInstance()->getNoteFromId(noteid);
}

} // namespace

// Shows the document alone. With a card open, its note is handed over by notification before the
// mode changes. Without one, and coming from the notebook alone, the focused note is remembered
// and opened by a delayed call.
void CvUIRidovezuzeController::bookViewMode(ui::View *)
{
    std::shared_ptr<CvBookNote> remembered;
    if (NoteEditView *editor = openNoteEditor()) {
        // The note and the note line's state are read before leaveOpenCard, because that closes
        // the editor or asks for it to be closed.
        const std::shared_ptr<CvBookNote> note = cardNote(editor);
        const bool noteLineOn = m_detailController && m_detailController->notemode() != 0;
        leaveOpenCard();
        m_lockDisplayMode = true;
        // A missing note goes out as empty ids; the request is still sent. hasNoteLine reports the
        // state from before the card was left, and booknotesViewMode sends no such entry.
        fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookDigestView,
            static_cast<const void *>(this),
            { { key("noteid"), note ? note->noteid() : QString() },
                { key("topicid"), note ? note->topicid() : QString() }, { key("noselect"), true },
                { key("NoteClick"), true }, { key("hasNoteLine"), noteLineOn } });
        m_lockDisplayMode = false;
    } else if (m_displayMode == StudyDisplayMode::NotebookOnly && fSearchViewController) {
        remembered = fSearchViewController->focusNote();
    }
    setDisplayMode(StudyDisplayMode::DocumentOnly);
    // The order matters here: take back an older request, store the new note, then schedule.
    // Cancelling last would drop the request just made.
    cancelPendingDigestNote();
    if (!remembered)
        return;
    m_lastDigestNote = remembered;
    // The lambda captures the shared pointer by value, so the note stays alive through the wait
    // whatever happens to m_lastDigestNote.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kOpenDigestNote, {}, kOpenDigestNoteMs,
        [this, remembered] { delayOpenDigestNote(remembered); });
}

// Each branch ends side by side. They differ in where the carried note comes from: the open card,
// posted at once; the notebook's focus, opened by the queued call; the document's focus, scheduled
// for the notebook pane; or nowhere in the last branch.
void CvUIRidovezuzeController::booknotesViewMode(ui::View *)
{
    std::shared_ptr<CvBookNote> remembered;
    if (NoteEditView *editor = openNoteEditor()) {
        const std::shared_ptr<CvBookNote> note = cardNote(editor);
        leaveOpenCard();
        m_lockDisplayMode = true;
        fnd::NotificationCenter::defaultCenter().post(notif::kOpenBookDigestView,
            static_cast<const void *>(this),
            { { key("noteid"), note ? note->noteid() : QString() },
                { key("topicid"), note ? note->topicid() : QString() }, { key("noselect"), true },
                { key("NoteClick"), true } });
        m_lockDisplayMode = false;
        setDisplayMode(StudyDisplayMode::SideBySide);
    } else if (m_displayMode == StudyDisplayMode::NotebookOnly) {
        remembered = fSearchViewController ? fSearchViewController->focusNote() : nullptr;
        setDisplayMode(StudyDisplayMode::SideBySide);
    } else if (m_displayMode == StudyDisplayMode::DocumentOnly) {
        const std::shared_ptr<BookViewController> reader
            = m_detailController ? m_detailController->fBookViewController() : nullptr;
        // Focus is read before the mode changes and used after it. A note with an empty id
        // schedules nothing.
        const std::shared_ptr<CvBookNote> focused = reader ? reader->focusNote() : nullptr;
        setDisplayMode(StudyDisplayMode::SideBySide);
        if (focused && !focused->noteid().isEmpty())
            scheduleFocusInDigestView(focused->noteid(), kFocusFromDocumentSeconds);
    } else {
        setDisplayMode(StudyDisplayMode::SideBySide);
    }
    // Drops an opening left by an earlier switch. If the document alone was chosen 400 ms ago, its
    // 1000 ms call would otherwise still fire 600 ms from now, over the mode chosen here.
    cancelPendingDigestNote();
    if (!remembered)
        return;
    m_lastDigestNote = remembered;
    // No wait here, against 1000 ms in bookViewMode. The call still goes through DelayedCalls
    // under the shared name, so that cancelPendingDigestNote can take it back while it is queued.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kOpenDigestNote, {}, 0,
        [this, remembered] { delayOpenDigestNote(remembered); });
}

void CvUIRidovezuzeController::notebookViewMode(ui::View *)
{
    // Kept because the switch on the next line changes the current mode, while the last branch
    // must know whether the document alone was showing. Unlike the two methods above, this one
    // switches first and leaves the card afterwards.
    const StudyDisplayMode before = m_displayMode;
    setDisplayMode(StudyDisplayMode::NotebookOnly);
    if (NoteEditView *editor = openNoteEditor()) {
        const std::shared_ptr<CvBookNote> note = cardNote(editor);
        leaveOpenCard();
        if (note)
            fnd::DelayedCalls::perform(
                static_cast<const void *>(this), "delayFocusNote:", {}, kFocusCardNoteMs, [note] {
                    // Posted without a sender and carrying the note object itself, not its id. The
                    // lambda holds the note and not the controller, so it needs nothing of the
                    // controller when it runs.
                    fnd::NotificationCenter::defaultCenter().post(notif::kFocusNoteInDigestView, nullptr,
                        { { QStringLiteral("note"), QVariant::fromValue(note) } });
                });
    } else if (before == StudyDisplayMode::DocumentOnly) {
        const std::shared_ptr<BookViewController> reader
            = m_detailController ? m_detailController->fBookViewController() : nullptr;
        const std::shared_ptr<CvBookNote> focused = reader ? reader->focusNote() : nullptr;
        // Asks for the focus with no delay, where booknotesViewMode waits a second.
        if (focused && !focused->noteid().isEmpty())
            scheduleFocusInDigestView(focused->noteid(), 0);
    }
    // This mode queues no opening of its own; the call only takes back one left by an earlier
    // switch.
    cancelPendingDigestNote();
}

void CvUIRidovezuzeController::flashcardsViewMode(ui::View *sender)
{
    if (fSearchViewController)
        fSearchViewController->flashcards(sender);
}

// Decides where a command's own popup hangs. A bar button is its own anchor and the open popover
// is left alone. Menu rows pass a null sender, for which the cast fails: the menu is closed and
// the more button serves instead.
ui::View *CvUIRidovezuzeController::commandAnchor(ui::View *sender)
{
    if (dynamic_cast<ui::Button *>(sender))
        return sender;
    dismissPopover(false);
    return m_moreBtn.get();
}

void CvUIRidovezuzeController::exportNotebook(ui::View *sender)
{
    // The anchor is worked out before the pane is checked, so the menu closes even when there is
    // no notebook pane to export from. styleSetting keeps the same order.
    ui::View *anchor = commandAnchor(sender);
    if (fSearchViewController)
        fSearchViewController->actionNotebook(anchor);
}

void CvUIRidovezuzeController::styleSetting(ui::View *sender)
{
    ui::View *anchor = commandAnchor(sender);
    if (m_detailController)
        m_detailController->fontChanged(anchor);
}

// ---- The menu ------------------------------------------------------------------------------------

void CvUIRidovezuzeController::dismissPopover(bool animated)
{
    // The member is emptied before the dismissal. If dismissing calls
    // popoverControllerDidDismissPopover, the pointers no longer match there and the popover is
    // not released twice.
    if (const std::shared_ptr<CvUIPopoverController> popover = std::exchange(m_popover, nullptr)) {
        popover->dismissPopoverAnimated(animated);
        // A row's action can get here from inside the menu being closed. Dropping the last
        // reference on the spot could destroy the lambda that is still running, so the popover is
        // handed on instead.
        CvUIPopoverController::releaseLater(popover);
    }
}

void CvUIRidovezuzeController::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    // A popover already replaced, or closed through dismissPopover, no longer matches and is
    // ignored.
    if (m_popover.get() == &popover)
        CvUIPopoverController::releaseLater(std::exchange(m_popover, nullptr));
}

void CvUIRidovezuzeController::more(ui::View *sender)
{
    // A view not yet loaded counts as width 0, so the menu gets the narrow rows and the Undo and
    // Redo rows. It is still built, but not presented.
    const bool loaded = isViewLoaded();
    const qreal width = loaded ? view()->bounds().width() : 0;
    const bool narrow = !loaded || width < kNarrowWidth;
    auto menu = std::make_shared<CvUIMenuController>();
    dismissPopover(false);

    using Action = void (CvUIRidovezuzeController::*)(ui::View *);
    // One flat list holds the rows of both sections, so the order of the row() calls below is the
    // order of the table and fixes the section offsets.
    QVariantList rows;
    const auto row = [this, &rows](const char *title, Action action, const char *image, bool disabled = false,
                         std::optional<bool> checked = std::nullopt) {
        // The selector ignores its two arguments and calls the action with a null sender. That
        // null is how commandAnchor and cloudSetting tell a menu row from a bar button.
        QVariantMap command { { key("title"), localized(title) }, { key("image"), key(image) },
            { key("selector"),
                QVariant::fromValue(CvUIMenuController::Selector(
                    [this, action](const QVariant &, const QVariant &) { (this->*action)(nullptr); })) } };
        if (disabled)
            command.insert(key("disabled"), true);
        // Inserted only when a state was given, so a row without a check state stays distinct from
        // an unchecked one. Study mode is the one row that passes it.
        if (checked)
            command.insert(key("checked"), *checked);
        rows.append(command);
    };
    row("Styles", &CvUIRidovezuzeController::styleSetting, "styles50");
    if (narrow) {
        row("Export", &CvUIRidovezuzeController::exportNotebook, "upload50");
        row("Cloud", &CvUIRidovezuzeController::cloudSetting, "cloud64");
    }
    row("ManageReferences", &CvUIRidovezuzeController::manageBooks, "bookshelf50");
    // The desktop reports the pad idiom: the browser and the look-ups are offered.
    row("Web browser", &CvUIRidovezuzeController::webBrowser, "domain50");
    row("Translate&Research", &CvUIRidovezuzeController::research, "translate50");
    if (!loaded || width < kUndoRowsBelowWidth) {
        row("Undo", &CvUIRidovezuzeController::undoRow, "undo50",
            !(m_detailController && m_detailController->canUndo()));
        row("Redo", &CvUIRidovezuzeController::redoRow, "redo50",
            !(m_detailController && m_detailController->canRedo()));
    }
    // Becomes the first section's count and the second one's offset, so it must be read between
    // the two groups of rows. It is 8 for a view not yet loaded and 4 on a board wide enough to
    // need none of the extra rows.
    const int firstSection = int(rows.size());

    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    row("Contents & Search", &CvUIRidovezuzeController::searchBook, "booksearch50");
    if (reader && reader->isPdf()) {
        // Study mode is offered only when the book has highlighted notes in the current topic. The
        // second section thus has seven rows for a PDF with such notes, six for a PDF without them
        // and five otherwise.
        const std::shared_ptr<CvBook> book = reader->currBook();
        if (book
            && !CvModelTool::sharedInstance()
                    ->getHighlightedNoteIds(reader->currTopicId(), book->md5real())
                    .isEmpty())
            row("Study mode", &CvUIRidovezuzeController::studyMode, "review50", false, reader->blurMode());
        row("Go page number", &CvUIRidovezuzeController::goPage, "goto50");
        row(reader->bookmarks().isCurrentPageBookmarking() ? "Remove bookmark" : "Add bookmark",
            &CvUIRidovezuzeController::bookmark, "mark50");
    } else {
        row("View Pictures", &CvUIRidovezuzeController::viewPictures, "photos50");
    }
    // The row names the layout to switch to, not the present one: togglePagelayout reports a
    // non-zero layout as horizontal, and here non-zero offers vertical.
    if (reader && reader->pageLayout() != 0)
        row("BookDirVerticalN", &CvUIRidovezuzeController::togglePagelayout, "vertical50");
    else
        row("BookDirHorizonN", &CvUIRidovezuzeController::togglePagelayout, "flip50");
    // Without a browse bar both history rows are shown disabled, not left out.
    const CvUIBrowseBar *browse = m_detailController ? m_detailController->browseBar().get() : nullptr;
    row("Go back", &CvUIRidovezuzeController::goBack, "left50",
        !(browse && browse->backButton()->isEnabled()));
    row("Go forward", &CvUIRidovezuzeController::goForward, "right50",
        !(browse && browse->forwardButton()->isEnabled()));

    menu->commandTable = rows;
    menu->sections = { QVariantMap { { key("title"), localized("Display styles") }, { key("offset"), 0 },
                           { key("count"), firstSection }, { key("noheader"), true } },
        QVariantMap { { key("title"), localized("Current book") }, { key("offset"), firstSection },
            { key("count"), int(rows.size()) - firstSection } } };
    menu->rowHeight = kMenuRowHeight;
    menu->secHeight = kMenuSectionHeight;
    const int sections = int(menu->sections.size());
    // One header height is taken off because the first section is marked noheader. With 4 + 7 rows
    // the height is 11 * 50 + 2 * 30 - 30 = 580.
    const QSizeF size(
        kMenuWidth, rows.size() * kMenuRowHeight + sections * kMenuSectionHeight - kMenuSectionHeight);
    menu->setPreferredContentSize(size);
    menu->view()->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    m_popover = std::make_shared<CvUIPopoverController>(menu);
    m_popover->setPopoverPreferContentSize(size);
    m_popover->setDelegate(this);
    // Without a window the menu stays in m_popover unpresented, until the next dismissPopover
    // takes it out.
    if (!loaded || !view()->window())
        return;
    const QRectF from = sender ? sender->convertRectTo(sender->bounds(), view()) : QRectF();
    m_popover->presentPopoverFromRect(
        from, view(), ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown, true);
}

// ---- The menu's commands -------------------------------------------------------------------------

void CvUIRidovezuzeController::togglePagelayout(ui::View *)
{
    dismissPopover(true);
    // The document has to be on show for the change to be seen, so an open card or the notebook
    // alone first gives way to the document alone.
    if (m_displayMode == StudyDisplayMode::NotebookOnly || openNoteEditor())
        bookViewMode(nullptr);
    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    if (m_detailController) {
        // Each reader flips its own direction and none is set to a shared value, so two readers
        // with different layouts stay different.
        for (const std::shared_ptr<BookViewController> &each : m_detailController->bookViewControllers())
            each->layout().transLayoutDir();
    }
    // Read after the flip, so the message names the new layout of the current reader. No reader
    // counts as vertical.
    const char *message = reader && reader->pageLayout() != 0 ? "BookDirHorizon" : "BookDirVertical";
    fnd::NotificationCenter::defaultCenter().post(notif::kShowHUD, static_cast<const void *>(this),
        { { key("message"), localized(message) },
            { key("frame"), m_detailController ? m_detailController->view()->frame() : QRectF() },
            { key("duration"), kLayoutMessageSeconds } });
}

void CvUIRidovezuzeController::studyMode(ui::View *)
{
    dismissPopover(true);
    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    if (!reader)
        return;
    if (reader->isPdf()) {
        const QString topicid = reader->currTopicId();
        const std::shared_ptr<CvBook> book = reader->currBook();
        CvModelTool *tool = CvModelTool::sharedInstance();
        // When the current page has no notes of this topic there is nothing on it to recall, so
        // the first highlighted note of the book is made active instead.
        const bool pageHasNotes
            = book && tool->getNoteCountOfTopic(topicid, book->md5real(), reader->currPage()) > 0;
        if (book && !pageHasNotes) {
            const QList<QVariantMap> notes = tool->getHighlightedNoteIds(topicid, book->md5real());
            if (!notes.isEmpty())
                fnd::NotificationCenter::defaultCenter().post(notif::kActiveDigestNote,
                    static_cast<const void *>(this),
                    { { key("noteid"), notes.first().value(key("noteid")) }, { key("topicid"), topicid } });
        }
    }
    // The new state comes from the current reader and is then set on the others, not flipped on
    // each. Readers whose states differed agree afterwards.
    const bool on = !reader->blurMode();
    reader->setBlurMode(on);
    // m_detailController needs no test here: a non-null reader can only have come from it.
    for (const std::shared_ptr<BookViewController> &each : m_detailController->bookViewControllers()) {
        if (each != reader)
            each->setBlurMode(on);
    }
}

void CvUIRidovezuzeController::closeMenuShowingTheDocument()
{
    // Shared by the commands whose popup or jump concerns the document. The notebook alone gives
    // way to side by side; other modes are kept.
    dismissPopover(true);
    if (m_displayMode == StudyDisplayMode::NotebookOnly)
        setDisplayMode(StudyDisplayMode::SideBySide);
}

void CvUIRidovezuzeController::manageBooks(ui::View *)
{
    closeMenuShowingTheDocument();
    if (m_detailController)
        m_detailController->popTopicList(m_moreBtn.get());
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kChangeBookSwitchMode, {},
        kChangeBookSwitchModeMs, [this] { delayChangeBookSwitchMode(); });
}

void CvUIRidovezuzeController::delayChangeBookSwitchMode()
{
    // Tested when the call fires, not when it was queued, since half a second has passed in
    // between.
    if (m_detailController && m_detailController->bookSwitchController)
        m_detailController->bookSwitchController->edit(static_cast<const void *>(this));
}

void CvUIRidovezuzeController::bookmark(ui::View *)
{
    dismissPopover(true);
    if (!m_detailController)
        return;
    // On a wide board the contents are popped up as well, unless the summary is already shown.
    // bookmark0 runs in either case.
    if (!m_detailController->summaryShown() && isViewLoaded() && view()->bounds().width() >= kNarrowWidth)
        m_detailController->popContents(m_moreBtn.get());
    m_detailController->bookmark0();
}

void CvUIRidovezuzeController::searchBook(ui::View *)
{
    closeMenuShowingTheDocument();
    if (m_detailController)
        m_detailController->popContents(m_moreBtn.get());
}

// ---- "Go page number" ----------------------------------------------------------------------------

namespace {

// The "Go page number" alert's button that goes to the page (Cancel is 0).
constexpr int kPageAlertGo = 1;

// The page `text` names (1-based) when it lies between 1 and `pages`, else 0.
int pageNamedBy(const QString &text, int pages)
{
    // With 12 pages, " 7 " gives 7, while "", "abc", "0" and "13" give 0. A number too large for
    // an int fails in toInt and gives 0 too. As pages start at 1, 0 is free to mean none.
    const QString trimmed = text.trimmed();
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    return ok && value >= 1 && value <= pages ? value : 0;
}

} // namespace

void CvUIRidovezuzeController::goPage(ui::View *)
{
    closeMenuShowingTheDocument();
    // Index -1 is not kPageAlertGo, so closing an alert that is still up changes no page.
    if (m_pageAlert)
        m_pageAlert->dismissWithButtonIndex(-1);
    m_pageAlert = ui::AlertController::alertControllerWithTitle(localized("Go page number"), {});
    m_pageAlert->addTextField(ui::AlertController::TextFieldStyle::Plain);
    // A desktop dialog: Cancel (and Escape) closes it, OK (and Return in the field) goes to the
    // page; OK waits for a page number of the book.
    m_pageAlert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    // Added second, which gives it index 1, the value of kPageAlertGo. Changing the order of the
    // actions means changing that constant.
    m_pageAlert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    m_pageAlert->setShouldEnableFirstOtherButtonHandler([this](ui::AlertController &alert) {
        return alertViewShouldEnableFirstOtherButton(alert.textFieldText(0));
    });
    // The handler may be called after the controller has gone; the weak pointer lets it notice
    // before it touches a member.
    const std::weak_ptr<bool> alive = m_alive;
    m_pageAlert->setTextHandler([this, alive](int index, const QStringList &texts) {
        if (!alive.lock())
            return;
        m_pageAlert.reset();
        // texts.value(0) is an empty string when the list is empty, and that names no page.
        if (index == kPageAlertGo)
            alertViewClickedButton(texts.value(0));
    });
    if (ui::Window *window = isViewLoaded() ? view()->window() : nullptr)
        m_pageAlert->showInWindow(window);
}

bool CvUIRidovezuzeController::alertViewShouldEnableFirstOtherButton(const QString &text) const
{
    // Uses the same range check as the jump itself, so OK is enabled for exactly the numbers that
    // lie in the current reader's range. Without a reader it stays disabled.
    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    return reader && pageNamedBy(text, reader->imageCount()) > 0;
}

void CvUIRidovezuzeController::alertViewClickedButton(const QString &text)
{
    const std::shared_ptr<BookViewController> reader
        = m_detailController ? m_detailController->fBookViewController() : nullptr;
    if (!reader || !reader->isPdf())
        return;
    // Checked again because the reader is looked up anew and may have another page count by now.
    // Typed pages count from 1 and the layout from 0: page 12 goes to index 11.
    if (const int page = pageNamedBy(text, reader->imageCount()); page > 0)
        reader->layout().setPageAtIndex(page - 1);
}

// ---- Rows that come with later screens ----------------------------------------------------------

void CvUIRidovezuzeController::undoRow(ui::View *)
{
    undo(nullptr);
}

void CvUIRidovezuzeController::redoRow(ui::View *)
{
    redo(nullptr);
}
