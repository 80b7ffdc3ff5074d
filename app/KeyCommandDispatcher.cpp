/*
 * Takes keys and menu commands, as raw input or as a command name, and hands them to the root, the
 * study workspace and the shelf. The offered list is filtered through canProcessKeyDown, and a
 * chosen entry calls keyDown. Both use the same translator and pane state, so their early steps
 * must change together, or a key would be offered for one command and run another. Between calls
 * the dispatcher keeps the lock, which a comment stop sets and a delayed call clears, and the flag
 * for a showing keyboard.
 */
#include "app/KeyCommandDispatcher.h"

#include "app/AppNotifications.h"
#include "app/CvWindow.h"
#include "app/KeyCommandHost.h"
#include "app/ReaderRequests.h"
#include "app/RootPanes.h"
#include "app/RootPopoverSlot.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/CvUIUserSwitchController.h"
#include "mindmap/MindMapCanvas.h"
#include "model/ModelNotifications.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteLineViewController.h"
#include "notes/comments/NotePopoverEditor.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/View.h"
#include "reader/BookViewController.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "sync/iCloudSyncManager.h"

// Read by both the running and the availability of GoiCloud. It is built during static
// initialization, so static objects of other source files must not use it while they are being
// built.
const QString KeyCommandDispatcher::kUseICloudSyncKey = QStringLiteral("corvane_useicloudsync");

namespace {

using ui::KeyCommand;
constexpr unsigned kCommand = ui::KeyModifierCommand;
constexpr unsigned kOption = ui::KeyModifierAlternate;
constexpr unsigned kControl = ui::KeyModifierControl;
constexpr unsigned kShift = ui::KeyModifierShift;

const QString kReturn = QStringLiteral("\r");
const QString kNewSiblingNote = QStringLiteral("NewSiblingNote");
// No translator row yields this name; it replaces the typed key here, with flags 0.
const QString kEditStopComment = QStringLiteral("EditStopComment");

// Works before and after translation, since Escape has no row and keeps its input. With a modifier
// held it is an ordinary key and gets none of Escape's exceptions.
bool isEscape(const QString &command, unsigned flags)
{
    return command == KeyCommand::kInputEscape && flags == 0;
}

bool is(const QString &command, const char *name)
{
    return command == QLatin1String(name);
}

void post(const QString &name, RootPanes &panes)
{
    fnd::NotificationCenter::defaultCenter().post(
        name, static_cast<const void *>(&panes.rootViewController()));
}

} // namespace

KeyCommandDispatcher::KeyCommandDispatcher(
    RootPanes &panes, KeyCommandHost &host, ReaderRequests &reader, RootPopoverSlot &popovers)
    : m_panes(panes)
    , m_host(host)
    , m_reader(reader)
    , m_popovers(popovers)
{
}

KeyCommandDispatcher::~KeyCommandDispatcher()
{
    // The pending unlock holds a bare this; cancelling it here keeps it from running on a
    // destroyed object.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

// Works in two passes: the first drops what is not offered while writing, the second asks
// canProcessKeyDown about the rest. Of the 35 entries, 8 are dropped while writing (the four plain
// arrows, and = and - plain and with Command), which leaves 27 to ask about. With
// m_keyboardShowing set, Escape alone gets through the second pass.
QList<ui::KeyCommand> KeyCommandDispatcher::keyCommands()
{
    struct Offer
    {
        QString input;
        unsigned flags;
        bool whileWriting; // offered while text is being typed
    };
    const QString arrows[] = { KeyCommand::kInputLeftArrow, KeyCommand::kInputRightArrow,
        KeyCommand::kInputUpArrow, KeyCommand::kInputDownArrow };
    QList<Offer> offers;
    offers.append({ QStringLiteral("z"), kCommand, true });
    offers.append({ QStringLiteral("z"), kCommand | kShift, true });
    // Four modifiers, one at a time, with four arrows give 16 entries; an arrow with two modifiers
    // held is not among them.
    for (unsigned flags : { kCommand, kOption, kControl, kShift })
        for (const QString &arrow : arrows)
            offers.append({ arrow, flags, true });
    for (const QString &arrow : arrows)
        offers.append({ arrow, 0, false });
    offers.append({ QStringLiteral("="), 0, false });
    offers.append({ QStringLiteral("-"), 0, false });
    offers.append({ QStringLiteral("="), kCommand, false });
    offers.append({ QStringLiteral("-"), kCommand, false });
    offers.append({ KeyCommand::kInputEscape, 0, true });
    offers.append({ QStringLiteral("\t"), 0, true });
    offers.append({ QStringLiteral("\t"), kShift, true });
    offers.append({ kReturn, 0, true });
    for (const char *input : { ".", "1", "2", "3", " " })
        offers.append({ QString::fromLatin1(input), 0, true });

    const bool writing = !noTextBeingWritten();
    QList<KeyCommand> out;
    out.reserve(offers.size());
    // The dispatcher lives as long as the root whose window offers the commands.
    KeyCommandDispatcher *self = this;
    for (const Offer &o : offers) {
        if (writing && !o.whileWriting)
            continue;
        // keyDown judges the input and flags again when the key arrives, because the state may
        // have changed since the list was made.
        out.append(KeyCommand(
            o.input, o.flags, [self](const KeyCommand &c) { self->keyDown(c.input(), c.modifierFlags()); }));
    }
    // Going from the end, removeAt shifts only entries already tested, so none is skipped.
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (!canProcessKeyDown(out.at(i).input(), out.at(i).modifierFlags(), nullptr))
            out.removeAt(i);
    }
    return out;
}

void KeyCommandDispatcher::keyDown(const QString &input, unsigned inputFlags)
{
    QString command = input;
    unsigned flags = inputFlags;
    // 1. The idle time the sync engines wait on counts keys too, ignored ones included.
    ui::ViewController &root = m_panes.rootViewController();
    // The view is asked for only once it is loaded. A root without a window, or in one that is not
    // a CvWindow, gives null here and no time is noted.
    if (auto *window = root.isViewLoaded() ? dynamic_cast<CvWindow *>(root.view()->window()) : nullptr)
        window->setLastTouchDate(fnd::Clock::now());
    // 2.
    if (m_keyboardLocked)
        return;
    // 3. Return accepts the note-service export once its dialog is past the first page; the key
    // then goes on as the new sibling note.
    if (popoverShown() && (command == kReturn || command == kNewSiblingNote) && exportDialogPastFirstPage())
        post(notif::kAcceptNotebookExport, m_panes);
    // 4. The comment stop skips the keyboard block and the translation.
    if (isCommentStop(command, flags)) {
        // This call still runs to its end, while later ones return at step 2. Without the lock a
        // repeated Command-N, with the comment no longer being edited, would be translated to
        // EditAddText.
        m_keyboardLocked = true;
        fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayUnlockKeyboard", {},
            kCommentStopLockMs, [this] { delayUnlockKeyboard(); });
        // Must not go through the translator, whose rows would turn Command-Return into
        // EditAddTitle and Command-N into EditAddText.
        command = kEditStopComment;
        flags = 0;
    } else {
        // 5. Escape still passes: the panes end editing on it.
        if (m_keyboardShowing && !isEscape(command, flags))
            return;
        // 6.
        const auto key = KeyCommandTranslator::translate({ command, flags }, paneState());
        command = key.command;
        flags = key.flags;
    }
    // 7.
    if (!runRootCommand(command, flags))
        return;
    // 8 and 9: the shelf is asked whatever the workspace did.
    if (CvUIRidovezuzeController *study = m_panes.workspacePane()) {
        if (study->canProcessKeyDown(command, flags, nullptr))
            study->keyDown(command, flags);
    }
    if (CvUIBookShelfViewController *shelf = m_panes.shelfPane()) {
        if (shelf->canProcessKeyDown(command, flags, nullptr))
            shelf->keyDown(command, flags);
    }
}

bool KeyCommandDispatcher::popoverShown() const
{
    // A popover its own button closed (the user guide's Close) stays the root's until the next
    // one replaces it; only one on screen holds the keys.
    return m_popovers.isShowing();
}

// A command handled here, or matching nothing here, still returns true and goes on to the panes.
// Only Escape can return false, when a menu or the popover has used it up.
bool KeyCommandDispatcher::runRootCommand(const QString &command, unsigned flags)
{
    if (is(command, "ClearTemp")) {
        m_host.clearTempStorage();
    } else if (is(command, "GoLibrary")) {
        if (CvUIRidovezuzeController *study = m_panes.workspacePane())
            study->goRoot(nullptr);
    } else if (is(command, "ImportEvernote")) {
        post(notif::kBookImportFromEvernote, m_panes);
    } else if (is(command, "GoiCloud")) {
        // The setting alone: the menu offers it only when signed in, but a sign-out since then
        // is the iCloud pane's to report.
        if (fnd::UserDefaults::standardUserDefaults().boolForKey(kUseICloudSyncKey))
            post(notif::kICloudManage, m_panes);
    } else if (isEscape(command, flags)) {
        // A menu shown in the window (a note's menu) goes first, as any menu does on Escape.
        if (ui::PopupMenu::shownMenu()) {
            // One Escape closes one layer: with a menu over a popover, the first closes the menu,
            // the second the popover, and a third goes on to the panes.
            ui::PopupMenu::dismissShownMenu(true);
            return false;
        }
        if (popoverShown()) {
            m_popovers.dismiss(RootPopoverSlot::Animation::Animated);
            return false;
        }
        ui::ViewController &root = m_panes.rootViewController();
        if (root.presentedViewController())
            root.dismissViewController(false);
        // The reader the user reads in stops its PDF export; the note editors end editing.
        m_reader.escape();
        post(notif::kEscapeCommand, m_panes);
    } else if (is(command, "ImportFromDropbox")) {
        post(notif::kDropboxSelect, m_panes);
    } else if (is(command, "StudyResearch")) {
        // The reader pane opens the browser beside the document.
        CvUIRidovezuzeController *study = m_panes.workspacePane();
        if (CvUIDetailViewController *reader = study ? study->detailController().get() : nullptr)
            reader->webBrowser();
        else
            post(notif::kWebDownload, m_panes);
    } else if (is(command, "ListNotebooks")) {
        // The notebooks of the open book, in manage mode, beside the book's title (the title's
        // text: the button spans the reader's header, leaving no room beside it).
        if (CvUIDetailViewController *reader = openBookReader()) {
            ui::Button *title = reader->bookTitleButton();
            // Without a label the button itself is the anchor, and without a button the anchor is
            // null. The cast gives both branches the type View*, since Label* and Button* do not
            // convert to each other.
            reader->userSwitch(
                title && title->titleLabel() ? static_cast<ui::View *>(title->titleLabel()) : title);
        }
    }
    return true;
}

// The first step that decides gives the answer, so their order matters. The popover check stands
// before the root's commands; moved below them, it would leave GoLibrary or ClearTemp available
// under an open popover.
bool KeyCommandDispatcher::canProcessKeyDown(const QString &input, unsigned inputFlags, bool *checked) const
{
    QString command = input;
    unsigned flags = inputFlags;
    // 1.
    if (isCommentStop(command, flags)) {
        command = kEditStopComment;
        flags = 0;
    } else {
        // 2. Escape still passes, as in the dispatcher.
        if (m_keyboardShowing && !isEscape(command, flags))
            return false;
        // 3.
        const auto key = KeyCommandTranslator::translate({ command, flags }, paneState());
        command = key.command;
        flags = key.flags;
    }
    // 4.
    if (isEscape(command, flags))
        return true;
    // 5.
    if (popoverShown())
        return command == kNewSiblingNote && exportDialogPastFirstPage();
    // 6.
    if (is(command, "ImportEvernote") || is(command, "GoLibrary") || is(command, "ClearTemp"))
        return true;
    // 7.
    if (is(command, "GoiCloud")) {
        return fnd::UserDefaults::standardUserDefaults().boolForKey(kUseICloudSyncKey)
            && m_host.icloudSyncManager() && m_host.icloudSyncManager()->isAuthenticated();
    }
    CvUIRidovezuzeController *study = m_panes.workspacePane();
    CvUIDetailViewController *reader = study ? study->detailController().get() : nullptr;
    // Null without a workspace or a reader, which step 8 counts as not reviewing. In review mode
    // its two commands are not refused there but left to the steps below.
    NoteLineViewController *noteLine = reader ? reader->fNoteLineController.get() : nullptr;
    // 8.
    if ((!noteLine || !noteLine->reviewMode())
        && (is(command, "ImportFromDropbox") || is(command, "StudyResearch")))
        return true;
    // 9. The account switcher on screen takes the keys.
    if (reader && reader->fUserSwitchController && reader->fUserSwitchController->isViewLoaded()
        && reader->fUserSwitchController->view()->window())
        return false;
    if (is(command, "ListNotebooks"))
        return openBookReader() != nullptr;
    // 10.
    if (study && study->canProcessKeyDown(command, flags, checked))
        return true;
    CvUIBookShelfViewController *shelf = m_panes.shelfPane();
    // Reached only when the workspace declines, whereas keyDown asks both panes. The workspace may
    // therefore have been given the same checked pointer first.
    return shelf && shelf->canProcessKeyDown(command, flags, checked);
}

void KeyCommandDispatcher::delayUnlockKeyboard()
{
    m_keyboardLocked = false;
}

bool KeyCommandDispatcher::isCommentStop(const QString &command, unsigned flags) const
{
    // Flags are compared for equality, so Command-Shift-N does not count. The editor lookup comes
    // last and runs only for these two keys.
    return flags == kCommand && (command == kReturn || command == QLatin1String("n")) && commentBeingEdited();
}

bool KeyCommandDispatcher::commentBeingEdited() const
{
    if (NotePopoverEditor::editing())
        return true;
    CvUIRidovezuzeController *study = m_panes.workspacePane();
    CvUIDetailViewController *reader = study ? study->detailController().get() : nullptr;
    const NoteEditView *editor = reader ? reader->fNoteLineController->noteEditView() : nullptr;
    return editor && editor->isCommenting();
}

CvUIDetailViewController *KeyCommandDispatcher::openBookReader() const
{
    CvUIRidovezuzeController *study = m_panes.workspacePane();
    CvUIDetailViewController *reader = study ? study->detailController().get() : nullptr;
    if (!reader || !reader->isViewLoaded() || !reader->view()->window())
        return nullptr;
    // The shared pointer keeps the book controller alive during the check. The reader is returned
    // as a plain pointer without ownership, so use it at once rather than storing it.
    const std::shared_ptr<BookViewController> book = reader->fBookViewController();
    return book && book->currBook() ? reader : nullptr;
}

bool KeyCommandDispatcher::exportDialogPastFirstPage() const
{
    ui::ViewController *dialog = m_host.exportChooser();
    if (!dialog)
        return false;
    // The chooser may be the navigation controller itself or a page inside one. The stack holds
    // one controller on the first page, so two or more mean a later page is showing.
    auto *nav = dynamic_cast<ui::NavigationController *>(dialog);
    if (!nav)
        nav = dialog->navigationController();
    return nav && nav->viewControllers().size() >= 2;
}

bool KeyCommandDispatcher::noTextBeingWritten() const
{
    CvUIRidovezuzeController *study = m_panes.workspacePane();
    // Without a workspace there is no editor to look in, so nothing counts as being written.
    if (!study)
        return true;
    if (CvUIDetailViewController *reader = study->detailController().get()) {
        const NoteLineViewController &noteLine = *reader->fNoteLineController;
        if (noteLine.editingFootNoteView() || (noteLine.noteEditView() && noteLine.noteEditView()->writing()))
            return false;
    }
    const NoteSearchViewController &notebook = *study->fSearchViewController;
    return !(notebook.mindmapView() && notebook.mindmapView()->writing())
        && !(notebook.noteTableView() && notebook.noteTableView()->writing());
}

KeyCommandTranslator::PaneState KeyCommandDispatcher::paneState() const
{
    // The defaults stand when there is no workspace: a plain Return then becomes NewSiblingNote,
    // and space stays a space.
    KeyCommandTranslator::PaneState state;
    CvUIRidovezuzeController *study = m_panes.workspacePane();
    if (!study)
        return state;
    state.displayMode = study->displayMode();
    state.multiEditing = study->fSearchViewController->isEditing();
    if (CvUIDetailViewController *reader = study->detailController().get()) {
        if (const NoteEditView *editor = reader->fNoteLineController->noteEditView()) {
            state.studyQuestion = editor->studyQuestion();
            state.studyAnswer = editor->studyAnswer();
        }
    }
    return state;
}
