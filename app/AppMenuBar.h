#pragma once
// The menu bar of the main window, made from our own description (AppMenuBar.cpp): the
// application menu, File, Edit, View, Study and Help. Command items (CvMenuItem) run their command
// through the root view controller's dispatcher exactly as the matching key would; the Edit
// actions go to the focused text field first; Help opens the user guide, the manual and the
// feedback page.
//
// Validation: each item is enabled (and checked) by validateMenuItem(), which asks the root
// whether its command can run now. It runs when a menu is about to show and before a key
// shortcut is matched (on the ShortcutOverride the platform sends first), so a shortcut fires only
// for an item enabled at that moment. A key that is both a menu shortcut and a key command of the
// window runs once: the shortcut takes the key event, and the window then never sees it.
//
// The preferences window is made on first use and kept for the life of the process.
// Thread contract: main thread only.
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class AppDelegate;
class CvMenuItem;
class MenuCommandTarget;
class PreferencesWindowController;
class QAction;

class QMenu;
class QMenuBar;
class QWidget;

class AppMenuBar : public QObject
{
    Q_OBJECT
public:
    static const QString kFeedbackUrl;
    static const QString kManualUrl;

    // Builds the menu bar into `window` (which keeps it). Its Quit item asks the delegate to quit.
    AppMenuBar(AppDelegate &delegate, QMainWindow *window);
    ~AppMenuBar() override;

    QMenuBar *menuBar() const { return m_menuBar; }
    // Where commands go: the touch delegate's root view controller by default (null before the
    // touch interface started, when command items are disabled).
    void setRootSource(std::function<MenuCommandTarget *()> source) { m_rootSource = std::move(source); }
    // Every item of the bar (submenus included) that carries this command, or null.
    CvMenuItem *itemWithCommand(const QString &command) const;
    QAction *undoItem() const { return m_undoItem; }
    QAction *redoItem() const { return m_redoItem; }

    // Replaces the titles of auto-translated items (and their submenus' titles) by their
    // string-table texts; walks submenus of every item.
    void translateMenu(QMenu *menu);
    // translateMenu() over every menu of the bar (once, at launch).
    void translateMenuBar();
    // The application menu's About and Quit titles, formatted with the product name.
    void updateProductNames();
    QString aboutItemTitle() const { return m_aboutTitle; }
    QString quitItemTitle() const { return m_quitTitle; }
    // Reads the account names of the sync engines; nothing the user sees changes.
    void refreshMenuItems();

    // Answers whether the item is enabled, and sets its enabled and checked state.
    bool validateMenuItem(QAction *item);
    void validateMenu(QMenu *menu);

    // ---- Actions -----------------------------------------------------------------------------
    void copy();
    void paste();
    void cut();
    void selectAll();
    void undo();
    void redo();
    void doCommand(CvMenuItem *item);
    void openPreferences();
    void userManual();
    void goRoot();
    void dropboxSignIn();
    void dropboxSignOut();
    void evernoteSignIn();
    void evernoteSignOut();

    // The preferences window (made on first use): pane 0 General, pane 1 Cloud.
    PreferencesWindowController *preferencesWindowController();
    // RefreshQuickDialog {index}: "cloudSetting" selects pane 1, "noteStyle" pane 0, on a window
    // that exists already; anything else, or no window yet, does nothing.
    void refreshQuickDialog(const QVariantMap &userInfo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    MenuCommandTarget *root() const;
    // The focused text field of the main window when it has this slot ("copy()"), else null.
    QWidget *firstResponderFor(const char *slot) const;
    // An Edit action: the field first, else the command through the root.
    void editAction(const char *slot, const QString &command);
    void openUrl(const QString &url);

    AppDelegate &m_delegate;
    QPointer<QMainWindow> m_window;
    QMenuBar *m_menuBar = nullptr;
    QAction *m_undoItem = nullptr;
    QAction *m_redoItem = nullptr;
    QAction *m_aboutItem = nullptr;
    QAction *m_quitItem = nullptr;
    QString m_aboutTitle;
    QString m_quitTitle;
    std::unique_ptr<PreferencesWindowController> m_preferences;
    std::function<MenuCommandTarget *()> m_rootSource;
};
