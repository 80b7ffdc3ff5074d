#pragma once
// Every key command and menu command of the window, for the root view controller: the list of key
// commands the window offers, the dispatcher that runs a key or command, and the availability
// answer menus and the key list are built from.
//
// Dispatch (keyDown): note the window's last touch (even for a key then ignored); drop everything
// while the keyboard is locked; Return in the note-service export dialog past its first page
// accepts the export; Command-Return and Command-N while a comment is edited stop the comment and
// lock the keyboard for 0.5 s; drop everything but Escape while a native editor has the keyboard
// (the panes end editing on Escape); translate
// (KeyCommandTranslator); run the root's own commands; then hand the command to the study
// workspace and, independently, to the shelf, each when it accepts it.
//
// Availability (canProcessKeyDown) follows the same order: the comment stop, the keyboard block,
// the translation; Escape is always available; with a popover open nothing else is (but Return in
// the export dialog's case); the root's commands; then the workspace's answer, else the shelf's.
// `checked` is never written here: it is passed on to the panes, which may set it for a menu
// item's check mark.
//
// Thread contract: main thread only; the 0.5 s unlock is a delayed call on the main thread.
#include "app/KeyCommandTranslator.h"
#include "platform/uikit/KeyCommand.h"

#include <QList>
#include <QString>

class CvUIDetailViewController;
class KeyCommandHost;
class ReaderRequests;
class RootPanes;
class RootPopoverSlot;

class KeyCommandDispatcher
{
public:
    static constexpr int kCommentStopLockMs = 500;
    static const QString kUseICloudSyncKey; // "corvane_useicloudsync"

    // `panes`, `host` and `reader` (the root) and `popovers` (the root's one popover) outlive
    // this object.
    KeyCommandDispatcher(
        RootPanes &panes, KeyCommandHost &host, ReaderRequests &reader, RootPopoverSlot &popovers);
    ~KeyCommandDispatcher();

    // The 35 key commands, filtered by availability (walked from the last to the first). Made anew
    // on every call: what is offered follows the current editing state.
    QList<ui::KeyCommand> keyCommands();
    void keyDown(const QString &command, unsigned flags);
    bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const;
    void delayUnlockKeyboard();
    // Locked for 0.5 s after a comment stop: every key is dropped meanwhile.
    bool isKeyboardLocked() const { return m_keyboardLocked; }
    // A native editor has the keyboard (between the keyboard's show and hide notifications).
    bool keyboardShowing() const { return m_keyboardShowing; }
    void setKeyboardShowing(bool showing) { m_keyboardShowing = showing; }

    // True when no text is typed anywhere: no inline comment of a card, the note editor, the
    // mind-map canvas or the outline.
    bool noTextBeingWritten() const;

private:
    bool isCommentStop(const QString &command, unsigned flags) const;
    bool commentBeingEdited() const;
    bool exportDialogPastFirstPage() const;
    // The reader pane on screen with a book open (its notebooks can be listed), or null.
    CvUIDetailViewController *openBookReader() const;
    KeyCommandTranslator::PaneState paneState() const;
    // Runs a root command; false when the dispatch stops there.
    bool runRootCommand(const QString &command, unsigned flags);
    // The root's popover is on screen.
    bool popoverShown() const;

    RootPanes &m_panes;
    KeyCommandHost &m_host;
    ReaderRequests &m_reader;
    RootPopoverSlot &m_popovers;
    bool m_keyboardLocked = false;
    bool m_keyboardShowing = false;
};
