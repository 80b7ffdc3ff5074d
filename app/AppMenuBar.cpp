/*
 * Builds the application's menu bar from a constant table and routes each chosen item to what
 * should act on it. Editing items go first to a focused widget with the matching slot, then to the
 * study side; other commands go to the root by name, and a few are run here or by the delegate and
 * the account managers. Enabled and checked states are worked out just before they matter: when a
 * menu opens, and in an application-wide event filter before a shortcut is matched. Titles start
 * as string-table keys, so translateMenuBar has to run after construction to turn them into text.
 */
#include "app/AppMenuBar.h"

#include "app/AppDelegate.h"
#include "app/CloudPreferenceController.h"
#include "app/CvMenuItem.h"
#include "app/GeneralPreferenceController.h"
#include "app/MenuCommandTarget.h"
#include "app/MenuShortcutStyle.h"
#include "app/PreferencePane.h"
#include "app/PreferencesWindowController.h"
#include "app/RovudozevAppDelegate.h"
#include "base/Localized.h"
#include "model/DropboxSyncManager.h"
#include "model/EverNoteSyncManager.h"
#include "platform/uikit/KeyCommand.h"
#include "reader/BookViewController.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

const QString AppMenuBar::kFeedbackUrl = QStringLiteral("https://vellorance.app/feedback");
const QString AppMenuBar::kManualUrl = QStringLiteral("https://vellorance.app/manual");

namespace {

// Put into the About and Quit titles, and shown as the text of the About box.
const QString kProductName = QStringLiteral("Vellorance");

// What an item does when chosen. Command items run their command through the root.
enum class Role {
    Command,
    Separator,
    About,
    Preferences,
    Quit,
    // From here to SelectAll an item acts on the focused field when that has the matching slot,
    // and on the study content otherwise.
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    // The four account items carry no command, so validateMenuItem leaves them enabled whether or
    // not an account is signed in.
    DropboxSignIn,
    DropboxSignOut,
    EvernoteSignIn,
    EvernoteSignOut,
    SyncMenu, // a submenu: the four account items follow it, up to the next separator
};

// One row of the table. The title is only for display, while the command also names the action and
// is what validation and dispatch compare. About and Quit leave the title null because
// updateProductNames writes theirs.
struct ItemSpec
{
    Role role;
    const char *title; // a string-table key (auto-translated) unless the role titles it
    const char *command; // the dispatcher's command name, or null
    const char *shortcut; // portable key sequence text, or null
    const char *alternate = nullptr; // a second key sequence for the same item, or null
};

struct MenuSpec
{
    const char *title; // a string-table key
    // An initializer list does not own its elements; they last here because kMenus is a
    // namespace-scope constant braced in place. A MenuSpec put together at run time would need a
    // real container.
    std::initializer_list<ItemSpec> items;
};

// Only the role of this row is read: build() moves on to the next row before it looks at the
// title, command or shortcut.
constexpr ItemSpec kSeparator { Role::Separator, nullptr, nullptr, nullptr };

// The menu bar. Command names are those the root's dispatcher knows; shortcuts follow the key
// translation (Ctrl plays Command, Meta plays Control), so the menu and the keys agree.
const MenuSpec kMenus[] = {
    { "MenuApplication",
        {
            { Role::About, nullptr, nullptr, nullptr },
            kSeparator,
            { Role::Preferences, "MenuPreferences", nullptr, "Ctrl+," },
            kSeparator,
            { Role::Quit, nullptr, nullptr, "Ctrl+Q" },
        } },
    { "MenuFile",
        {
            { Role::Command, "MenuGoLibrary", "GoLibrary", "Ctrl+Shift+L" },
            kSeparator,
            { Role::Command, "MenuImportFromDropbox", "ImportFromDropbox", nullptr },
            { Role::Command, "MenuImportEvernote", "ImportEvernote", nullptr },
            { Role::Command, "MenuGoiCloud", "GoiCloud", nullptr },
            kSeparator,
            { Role::Command, "MenuBackupDB", "BackupDB", nullptr },
            kSeparator,
            { Role::SyncMenu, "MenuSync", nullptr, nullptr },
            { Role::DropboxSignIn, "MenuDropboxSignIn", nullptr, nullptr },
            { Role::DropboxSignOut, "MenuDropboxSignOut", nullptr, nullptr },
            { Role::EvernoteSignIn, "MenuEvernoteSignIn", nullptr, nullptr },
            { Role::EvernoteSignOut, "MenuEvernoteSignOut", nullptr, nullptr },
            kSeparator,
            { Role::Command, "MenuClearTemp", "ClearTemp", nullptr },
        } },
    { "MenuEdit",
        {
            { Role::Undo, "MenuUndo", nullptr, "Ctrl+Z" },
            { Role::Redo, "MenuRedo", nullptr, "Ctrl+Shift+Z" },
            kSeparator,
            { Role::Cut, "MenuCut", "EditCut", "Ctrl+X" },
            { Role::Copy, "MenuCopy", "EditCopy", "Ctrl+C" },
            { Role::Command, "MenuEditCopyLink", "EditCopyLink", nullptr },
            { Role::Paste, "MenuPaste", "EditPaste", "Ctrl+V" },
            { Role::SelectAll, "MenuSelectAll", "EditSelAll", "Ctrl+A" },
            kSeparator,
            { Role::Command, "MenuEditNewText", "EditNewText", "Ctrl+T" },
            { Role::Command, "MenuEditAddText", "EditAddText", "Ctrl+N" },
            { Role::Command, "MenuEditAddVoice", "EditAddVoice", "Ctrl+K" },
            { Role::Command, "MenuEditAddPicture", "EditAddPicture", nullptr },
            { Role::Command, "MenuEditAddEvernote", "EditAddEvernote", nullptr },
            { Role::Command, "MenuEditAddTitle", "EditAddTitle", "Ctrl+Return" },
            { Role::Command, "MenuNewChildNote", "NewChildNote", "Ctrl+." },
            { Role::Command, "MenuEditDeleteNote", "EditDeleteNote", "Ctrl+Backspace" },
            { Role::Command, "MenuEditCloneNote", "EditCloneNote", nullptr },
            { Role::Command, "MenuEditTagNote", "EditTagNote", nullptr },
            { Role::Command, "MenuEditColorNote", "EditColorNote", nullptr },
            kSeparator,
            { Role::Command, "MenuBookMarkAdd", "BookMarkAdd", "Ctrl+I" },
            { Role::Command, "MenuNotebookSearch", "NotebookSearch", "Ctrl+F" },
            { Role::Command, "MenuEditMargin", "EditMargin", "Ctrl+P" },
        } },
    { "MenuView",
        {
            { Role::Command, "MenuBookMode", "BookMode", "Ctrl+1" },
            { Role::Command, "MenuSideNotesMode", "SideNotesMode", "Ctrl+2" },
            { Role::Command, "MenuFullNotesMode", "FullNotesMode", "Ctrl+3" },
            { Role::Command, "MenuFlashcardsMode", "FlashcardsMode", "Ctrl+4" },
            { Role::Command, "MenuSpeechMode", "SpeechMode", "Ctrl+5" },
            { Role::Command, "MenuOutlineMode", "OutlineMode", "Ctrl+6" },
            { Role::Command, "MenuMindmapMode", "MindmapMode", "Ctrl+7" },
            { Role::Command, "MenuHybridMode", "HybridMode", "Ctrl+8" },
            { Role::Command, "MenuMiscMode", "MiscMode", "Ctrl+B" },
            { Role::Command, "MenuSnippetMode", "SnippetMode", "Ctrl+L" },
            kSeparator,
            { Role::Command, "MenuBookTOC", "BookTOC", "Ctrl+D" },
            { Role::Command, "MenuViewExpandAll", "ViewExpandAll", "Ctrl+Meta+9" },
            { Role::Command, "MenuViewCollapseAll", "ViewCollapseAll", "Ctrl+Meta+0" },
            { Role::Command, "MenuViewExpandRows", "ViewExpandRows", "Ctrl+9" },
            { Role::Command, "MenuViewCollapseRows", "ViewCollapseRows", "Ctrl+0" },
            kSeparator,
            // The reader or the map, whichever has the focus. Ctrl+0, the usual key of Actual
            // Size, is Collapse Rows' already.
            { Role::Command, "MenuZoomIn", "ZoomIn", "Ctrl+=", "Ctrl++" },
            { Role::Command, "MenuZoomOut", "ZoomOut", "Ctrl+-" },
            { Role::Command, "MenuActualSize", "ActualSize", "Ctrl+Shift+0" },
        } },
    { "MenuStudy",
        {
            { Role::Command, "MenuStudyResearch", "StudyResearch", "Ctrl+R" },
            { Role::Command, "MenuListNotebooks", "ListNotebooks", nullptr },
            kSeparator,
            { Role::Command, "MenuFlashcardsPlay", "FlashcardsPlay", nullptr },
            { Role::Command, "MenuFlashcardFlip", "FlashcardFlip", nullptr },
            { Role::Command, "MenuFlashcardHard", "FlashcardHard", nullptr },
            { Role::Command, "MenuFlashcardGood", "FlashcardGood", nullptr },
            { Role::Command, "MenuFlashcardEasy", "FlashcardEasy", nullptr },
            kSeparator,
            { Role::Command, "MenuNewSiblingNote", "NewSiblingNote", nullptr },
            { Role::Command, "MenuDoneMultiEdit", "DoneMultiEdit", nullptr },
            { Role::Command, "MenuToggleExpand", "ToggleExpand", nullptr },
            { Role::Command, "MenuEditOutlineIncLevel", "EditOutlineIncLevel", nullptr },
            { Role::Command, "MenuEditOutlineDecLevel", "EditOutlineDecLevel", nullptr },
            { Role::Command, "MenuEditMergeChildren", "EditMergeChildren", nullptr },
            { Role::Command, "MenuEditMergeNotes", "EditMergeNotes", nullptr },
            { Role::Command, "MenuEditGroupNotes", "EditGroupNotes", nullptr },
            kSeparator,
            { Role::Command, "MenuSortOutlinePage", "SortOutlinePage", nullptr },
            { Role::Command, "MenuSortOutlineDate", "SortOutlineDate", nullptr },
        } },
    { "MenuHelp",
        {
            { Role::Command, "MenuUserGuide", "UserGuide", nullptr },
            { Role::Command, "MenuManualHelp", "ManualHelp", nullptr },
            { Role::Command, "MenuSendFeedback", "SendFeedback", nullptr },
        } },
};

// Items the menu bar runs itself: always enabled.
bool isOwnCommand(const QString &command)
{
    // These names must match the branches of doCommand. A command handled there but missing here
    // would be enabled only when the root says it can process it.
    return command == QLatin1String("SendFeedback") || command == QLatin1String("UserGuide")
        || command == QLatin1String("ManualHelp");
}

} // namespace

AppMenuBar::AppMenuBar(AppDelegate &delegate, QMainWindow *window)
    : m_delegate(delegate)
    , m_window(window)
{
    build();
    // The filter sits on the application because ShortcutOverride goes to whichever widget has the
    // focus, not to the menu bar or the window. It is installed after build(), so it finds the
    // menus complete.
    qApp->installEventFilter(this);
}

AppMenuBar::~AppMenuBar()
{
    // The application object may already be gone at shutdown, in which case qApp is null and there
    // is no filter to remove.
    if (qApp)
        qApp->removeEventFilter(this);
}

void AppMenuBar::build()
{
    m_menuBar = new QMenuBar(m_window);
    // The window takes ownership of the bar here, and with it of the menus and actions below it.
    if (m_window)
        m_window->setMenuBar(m_menuBar);
    for (const MenuSpec &spec : kMenus) {
        QMenu *menu = new QMenu(QString::fromLatin1(spec.title), m_menuBar);
        // The object name keeps the table key, such as "MenuFile", after translation has replaced
        // the title, so the menu can still be found by it.
        menu->menuAction()->setObjectName(QString::fromLatin1(spec.title));
        m_menuBar->addMenu(menu);
        QMenu *target = menu; // the sync submenu takes the items after it up to a separator
        for (const ItemSpec &item : spec.items) {
            if (item.role == Role::Separator) {
                // A separator ends a submenu. In the File menu the sync row moves the target to
                // its submenu, the four account rows land there, and the separator brings the
                // target back, so "MenuClearTemp" is in File again.
                target = menu;
                menu->addSeparator();
                continue;
            }
            const QString title = item.title ? QString::fromLatin1(item.title) : QString();
            // The third argument marks the title as a string-table key. It is false for About and
            // Quit, which translateMenu must leave alone because their text already comes from
            // updateProductNames.
            auto *action = new CvMenuItem(title, item.command ? QString::fromLatin1(item.command) : QString(),
                item.title != nullptr, menu);
            // Named by the command, or by the title key when there is none: the Preferences item
            // is "MenuPreferences". About and Quit have neither and stay unnamed.
            action->setObjectName(item.command ? QString::fromLatin1(item.command) : title);
            if (item.shortcut) {
                // Portable text is parsed the same way in every locale. The first sequence is the
                // one the menu shows; Zoom In, for example, shows Ctrl+= and also answers to
                // Ctrl++.
                QList<QKeySequence> keys { QKeySequence(
                    QString::fromLatin1(item.shortcut), QKeySequence::PortableText) };
                if (item.alternate)
                    keys << QKeySequence(QString::fromLatin1(item.alternate), QKeySequence::PortableText);
                action->setShortcuts(keys);
            }
            switch (item.role) {
            case Role::SyncMenu: {
                auto *sync = new QMenu(title, menu);
                action->setMenu(sync);
                connect(sync, &QMenu::aboutToShow, this, [this] { refreshMenuItems(); });
                menu->addAction(action);
                target = sync;
                // Continues the row loop, skipping the addAction below the switch: the item is
                // already in the parent menu, and the target is now its own submenu, to which it
                // would otherwise be added.
                continue;
            }
            case Role::Command:
                // One handler serves all command rows; it gets the action itself and reads the
                // command from it when chosen.
                connect(action, &QAction::triggered, this, [this, action] { doCommand(action); });
                break;
            case Role::About:
                m_aboutItem = action;
                // The title is read when the item is chosen, so a later updateProductNames shows
                // in the box too.
                connect(action, &QAction::triggered, this,
                    [this] { QMessageBox::about(m_window, m_aboutTitle, kProductName); });
                break;
            case Role::Preferences:
                // On macOS the platform uses this role to place the item in the application menu,
                // whatever menu it was added to.
                action->setMenuRole(QAction::PreferencesRole);
                connect(action, &QAction::triggered, this, [this] { openPreferences(); });
                break;
            case Role::Quit:
                m_quitItem = action;
                // The default context would limit the key to the window holding the menu; Quit
                // also has to work while another window, such as the preferences, is active.
                action->setShortcutContext(Qt::ApplicationShortcut);
                connect(action, &QAction::triggered, this, [this] { m_delegate.requestQuit(); });
                break;
            case Role::Undo:
                m_undoItem = action;
                connect(action, &QAction::triggered, this, [this] { undo(); });
                break;
            case Role::Redo:
                m_redoItem = action;
                connect(action, &QAction::triggered, this, [this] { redo(); });
                break;
            case Role::Cut:
                // Cut, copy, paste and select all have commands in the table but are not connected
                // to doCommand, which would go straight to the root and pass over a focused text
                // field.
                connect(action, &QAction::triggered, this, [this] { cut(); });
                break;
            case Role::Copy:
                connect(action, &QAction::triggered, this, [this] { copy(); });
                break;
            case Role::Paste:
                connect(action, &QAction::triggered, this, [this] { paste(); });
                break;
            case Role::SelectAll:
                connect(action, &QAction::triggered, this, [this] { selectAll(); });
                break;
            case Role::DropboxSignIn:
                connect(action, &QAction::triggered, this, [this] { dropboxSignIn(); });
                break;
            case Role::DropboxSignOut:
                connect(action, &QAction::triggered, this, [this] { dropboxSignOut(); });
                break;
            case Role::EvernoteSignIn:
                connect(action, &QAction::triggered, this, [this] { evernoteSignIn(); });
                break;
            case Role::EvernoteSignOut:
                connect(action, &QAction::triggered, this, [this] { evernoteSignOut(); });
                break;
            case Role::Separator:
                break;
            }
            target->addAction(action);
        }
        // Covers opening with the mouse; shortcuts used with the menu closed are covered by
        // eventFilter.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
    }
    // Made last among the bar's children, so it is deleted after the menus that draw with it.
    auto *style = new MenuShortcutStyle;
    // A widget does not take ownership of the style set on it, so the bar is made its owner. The
    // recursive search below also reaches the sync submenu.
    style->setParent(m_menuBar);
    for (QMenu *menu : m_menuBar->findChildren<QMenu *>())
        menu->setStyle(style);
    // The About and Quit items have no text until this call.
    updateProductNames();
}

CvMenuItem *AppMenuBar::itemWithCommand(const QString &command) const
{
    // The search is recursive, so items in submenus are found too; the first match is returned,
    // and an unknown command gives null.
    for (CvMenuItem *item : m_menuBar->findChildren<CvMenuItem *>()) {
        if (item->command() == command)
            return item;
    }
    return nullptr;
}

void AppMenuBar::translateMenu(QMenu *menu)
{
    // Goes through the items and down into submenus. Separators and items not marked for
    // translation keep their text, but a submenu is entered either way.
    for (QAction *action : menu->actions()) {
        auto *item = qobject_cast<CvMenuItem *>(action);
        if (item && item->autoTranslate()) {
            // The current text is the key, and a key without a translation comes back unchanged.
            // The key is overwritten by the result, so a second pass would look up the translated
            // text.
            item->setText(QCoreApplication::translate("Localizable", qPrintable(item->text())));
            if (QMenu *sub = item->menu())
                sub->setTitle(QCoreApplication::translate("Localizable", qPrintable(sub->title())));
        }
        if (QMenu *sub = action->menu())
            translateMenu(sub);
    }
}

void AppMenuBar::translateMenuBar()
{
    for (QAction *top : m_menuBar->actions()) {
        QMenu *menu = top->menu();
        if (!menu)
            continue;
        // The bar's own titles are string-table keys too.
        menu->setTitle(QCoreApplication::translate("Localizable", qPrintable(menu->title())));
        translateMenu(menu);
    }
}

void AppMenuBar::updateProductNames()
{
    // The table's text keeps a "%@" where the name belongs: "About %@" becomes "About Vellorance".
    // Both titles are stored even if the items do not exist yet.
    m_aboutTitle = localized("About %@").replace(QLatin1String("%@"), kProductName);
    m_quitTitle = localized("Quit %@").replace(QLatin1String("%@"), kProductName);
    if (m_aboutItem)
        m_aboutItem->setText(m_aboutTitle);
    if (m_quitItem)
        m_quitItem->setText(m_quitTitle);
}

void AppMenuBar::refreshMenuItems()
{
    // The account names are read for the sync menu's sake; no title shows them.
    if (EverNoteSyncManager *evernote = m_delegate.evernoteSyncManager())
        (void)evernote->userInfo();
}

// Finds the command target afresh at each call: from the installed source when there is one, whose
// answer stands even when null, else from the touch interface. Callers must handle null.
MenuCommandTarget *AppMenuBar::root() const
{
    if (m_rootSource)
        return m_rootSource();
    RovudozevAppDelegate *touch = m_delegate.rovudozevApp();
    return touch ? touch->menuCommands() : nullptr;
}

QWidget *AppMenuBar::firstResponderFor(const char *slot) const
{
    QWidget *focus = QApplication::focusWidget();
    // A widget in another window, such as a field in the preferences, does not count: isAncestorOf
    // is true only within one window. The editing item then falls back to the study side.
    if (!focus || !m_window || (focus != m_window && !m_window->isAncestorOf(focus)))
        return nullptr;
    // The slot is given as a full signature, such as "copy()". Any widget that declares it
    // qualifies, so text fields need not be known here by class.
    return focus->metaObject()->indexOfSlot(slot) >= 0 ? focus : nullptr;
}

// Sets the action's enabled state and returns it. The order is: undo and redo by their key, items
// that are always enabled, editing items with a fitting focused field, and last the root's answer
// for the command.
bool AppMenuBar::validateMenuItem(QAction *action)
{
    // Sets and returns the same value, so no exit can report a state it did not apply.
    auto apply = [action](bool enabled) {
        action->setEnabled(enabled);
        return enabled;
    };
    MenuCommandTarget *r = root();
    if (action == m_undoItem || action == m_redoItem) {
        const bool undo = action == m_undoItem;
        if (firstResponderFor(undo ? "undo()" : "redo()"))
            return apply(true);
        // Undo and redo have no command name, so the root is asked about the key instead: "z" with
        // Command for undo, "z" with Command and Shift for redo. When it agrees, the empty command
        // below enables the item.
        const unsigned flags = undo ? ui::KeyModifierCommand : ui::KeyModifierCommand | ui::KeyModifierShift;
        if (!r || !r->canProcessKeyDown(QStringLiteral("z"), flags, nullptr))
            return apply(false);
    }
    auto *item = qobject_cast<CvMenuItem *>(action);
    const QString command = item ? item->command() : QString();
    if (command.isEmpty() || isOwnCommand(command))
        return apply(true);
    // Pairs each editing command with the slot its action would call, so that an item is enabled
    // for a text field exactly when editAction would find that field.
    static const struct
    {
        const char *command;
        const char *slot;
    } kFieldSlots[] = { { "EditCopy", "copy()" }, { "EditPaste", "paste()" }, { "EditCut", "cut()" },
        { "EditSelAll", "selectAll()" } };
    for (const auto &f : kFieldSlots) {
        if (command == QLatin1String(f.command) && firstResponderFor(f.slot))
            return apply(true);
    }
    bool checked = false;
    // The root answers two things at once: whether it can run the command now and, through the
    // pointer, whether the item shows a mark. Without a root the item is disabled.
    if (!r || !r->canProcessKeyDown(command, 0, &checked)) {
        action->setChecked(false);
        return apply(false);
    }
    // A checkable action flips its own mark when triggered. Making it checkable only while the
    // root reports it on means that choosing an item that is off does not mark it; the next
    // validation does. Checkable is set first because a mark needs it.
    action->setCheckable(checked);
    action->setChecked(checked);
    return apply(true);
}

void AppMenuBar::validateMenu(QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // An item that opens a submenu is not validated itself and stays enabled; the items inside
        // it are.
        if (QMenu *sub = action->menu())
            validateMenu(sub);
        else
            validateMenuItem(action);
    }
}

bool AppMenuBar::eventFilter(QObject *, QEvent *event)
{
    // The platform sends ShortcutOverride to the focus before it matches shortcuts: the items'
    // enabled states must be current by then. A field that takes the key accepts the override and
    // no shortcut runs.
    if (event->type() == QEvent::ShortcutOverride && m_menuBar) {
        // Validates all menus, not only the one holding the key, because at this point it is not
        // yet known which shortcut will match.
        for (QAction *top : m_menuBar->actions()) {
            if (QMenu *menu = top->menu())
                validateMenu(menu);
        }
    }
    // Nothing is swallowed: the filter only refreshes states, and the event goes on to the focused
    // widget.
    return false;
}

// ---- Actions ------------------------------------------------------------------------------------

void AppMenuBar::editAction(const char *slot, const QString &command)
{
    // A focused field with the slot takes the action and the root is not told, so copying in a
    // text field does not also copy the selected note.
    if (QWidget *field = firstResponderFor(slot)) {
        // The lookup wants the signature, the call wants the bare name: cutting the last two
        // characters turns "selectAll()" into "selectAll".
        const QByteArray name = QByteArray(slot).chopped(2);
        QMetaObject::invokeMethod(field, name.constData());
        return;
    }
    // Without a fitting field the command goes to the root by name with no modifiers; without a
    // root nothing happens.
    if (MenuCommandTarget *r = root())
        r->keyDown(command, 0);
}

void AppMenuBar::copy()
{
    editAction("copy()", QStringLiteral("EditCopy"));
}

void AppMenuBar::paste()
{
    editAction("paste()", QStringLiteral("EditPaste"));
}

void AppMenuBar::cut()
{
    editAction("cut()", QStringLiteral("EditCut"));
}

void AppMenuBar::selectAll()
{
    editAction("selectAll()", QStringLiteral("EditSelAll"));
}

void AppMenuBar::undo()
{
    // Same field-first order as editAction, but the fallback differs: it calls the workspace pane
    // directly instead of sending a command name.
    if (QWidget *field = firstResponderFor("undo()")) {
        QMetaObject::invokeMethod(field, "undo");
        return;
    }
    MenuCommandTarget *r = root();
    // The pane may be missing even when there is a root, for instance before the workspace is
    // made, so both are tested.
    if (r && r->workspacePane())
        r->workspacePane()->undo(this);
}

void AppMenuBar::redo()
{
    if (QWidget *field = firstResponderFor("redo()")) {
        QMetaObject::invokeMethod(field, "redo");
        return;
    }
    MenuCommandTarget *r = root();
    if (r && r->workspacePane())
        r->workspacePane()->redo(this);
}

void AppMenuBar::doCommand(CvMenuItem *item)
{
    const QString &command = item->command();
    // The names the menu bar handles itself are compared first and never reach the root's keyDown;
    // everything else is passed on unchanged. Feedback and the manual are plain addresses and work
    // without a root.
    if (command == QLatin1String("SendFeedback")) {
        openUrl(kFeedbackUrl);
    } else if (command == QLatin1String("UserGuide")) {
        userManual();
    } else if (command == QLatin1String("ManualHelp")) {
        openUrl(kManualUrl);
    } else if (MenuCommandTarget *r = root()) {
        r->keyDown(command, 0);
    }
}

void AppMenuBar::openUrl(const QString &url)
{
    m_delegate.openUrl(url);
}

void AppMenuBar::openPreferences()
{
    preferencesWindowController()->showWindow();
}

void AppMenuBar::userManual()
{
    // The guide is shown by the root, with this object passed as the sender; without a root the
    // call does nothing.
    if (MenuCommandTarget *r = root())
        r->userManual(this);
}

void AppMenuBar::goRoot()
{
    // Opens the workspace's guidance popup, and does nothing while there is no workspace pane.
    MenuCommandTarget *r = root();
    if (r && r->workspacePane())
        r->workspacePane()->popupGuidance();
}

void AppMenuBar::dropboxSignIn()
{
    // The manager is asked for at each use and may be null; the item then has no effect. The other
    // account actions follow the same pattern.
    if (DropboxSyncManager *dropbox = m_delegate.dropboxSyncManager())
        dropbox->authenticate();
}

void AppMenuBar::dropboxSignOut()
{
    if (DropboxSyncManager *dropbox = m_delegate.dropboxSyncManager())
        dropbox->logout();
}

void AppMenuBar::evernoteSignIn()
{
    if (EverNoteSyncManager *evernote = m_delegate.evernoteSyncManager())
        evernote->authenticate();
}

void AppMenuBar::evernoteSignOut()
{
    if (EverNoteSyncManager *evernote = m_delegate.evernoteSyncManager())
        evernote->logout();
}

// ---- Preferences --------------------------------------------------------------------------------

PreferencesWindowController *AppMenuBar::preferencesWindowController()
{
    // Made on the first request and kept, so later openings show the same window with its panes as
    // they were left.
    if (!m_preferences) {
        GeneralPreferenceController::Services generalServices;
        // The panes get functions instead of pointers, so they see the reader and managers that
        // exist when they ask. The functions capture this object, which owns the window and so
        // must outlive the panes' use of them.
        generalServices.activeReader = [this]() -> BookViewController * {
            RovudozevAppDelegate *touch = m_delegate.rovudozevApp();
            CvUIDetailViewController *reader = touch ? touch->readerController() : nullptr;
            // A borrowed pointer, or null when there is no touch interface, reader pane or active
            // reader.
            return reader ? reader->fBookViewController().get() : nullptr;
        };
        generalServices.quit = [this] { m_delegate.requestQuit(); };
        CloudPreferenceController::Services cloudServices;
        cloudServices.dropbox = [this] { return m_delegate.dropboxSyncManager(); };
        cloudServices.evernote = [this] { return m_delegate.evernoteSyncManager(); };
        cloudServices.quit = [this] { m_delegate.requestQuit(); };
        cloudServices.icloud = [this] { return m_delegate.icloudSyncManager(); };
        auto *general = new GeneralPreferenceController(std::move(generalServices));
        auto *cloud = new CloudPreferenceController(std::move(cloudServices));
        m_preferences = std::make_unique<PreferencesWindowController>(localized("Preferences"));
        // The order counts: refreshQuickDialog selects the general pane as index 0 and the cloud
        // pane as index 1.
        m_preferences->addPane(general);
        m_preferences->addPane(cloud);
    }
    return m_preferences.get();
}

void AppMenuBar::refreshQuickDialog(const QVariantMap &userInfo)
{
    // Only an existing window is switched; this never creates or shows one.
    if (!m_preferences)
        return;
    // "cloudSetting" selects pane 1 and "noteStyle" pane 0. A missing or different value leaves
    // the selection as it is.
    const QString index = userInfo.value(QStringLiteral("index")).toString();
    if (index == QLatin1String("cloudSetting"))
        m_preferences->selectPaneAtIndex(1);
    else if (index == QLatin1String("noteStyle"))
        m_preferences->selectPaneAtIndex(0);
}
