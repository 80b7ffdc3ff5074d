// The menu bar in-process: translation of its titles, validation of items against the root's
// availability answer (enabled, check marks, Undo and the Edit items with a focused field), the
// Edit actions, shortcuts that run a command once, the preferences window's panes and the quick
// dialog refresh, and closing the main window through the termination check.
#include "KeyAnswerWorkspace.h"
#include "LaunchedApp.h"
#include "app/AppDelegate.h"
#include "app/AppMenuBar.h"
#include "app/AppNotifications.h"
#include "app/CvMenuItem.h"
#include "app/CvUIRootViewController.h"
#include "app/CvWindow.h"
#include "app/MenuCommandTarget.h"
#include "app/MenuShortcutStyle.h"
#include "app/PreferencePane.h"
#include "app/PreferencesWindowController.h"
#include "app/RootPopoverSlot.h"
#include "base/CallTrace.h"
#include "base/views/CvUIPopoverController.h"
#include "library/CvUIBookShelfViewController.h"
#include "model/CorvaneSchema.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/FakeOpenPanel.h"
#include "platform/store/Context.h"
#include "platform/uikit/HostWidget.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/QtPrinters.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMutex>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <utility>

namespace {

// The calls the stand-in panes and the root record, in order.
class Calls
{
public:
    // The trace sink is one for the whole process and holds this object's address, so only one
    // recorder can be in use at a time. A traced call with a "command" entry is stored as its
    // name, a space and the command; one without it is stored as the bare name.
    Calls()
    {
        CallTrace::setSink([this](const QString &name, const QVariantMap &info) {
            QMutexLocker locker(&m_lock);
            const QString command = info.value("command").toString();
            m_names << (command.isEmpty() ? name : name + ' ' + command);
        });
    }
    // An empty sink replaces the one that captured this object, so a call traced later does not
    // write into a destroyed list.
    ~Calls() { CallTrace::setSink({}); }
    // Hands over the record and leaves it empty, so each check sees only the calls made since the
    // previous take().
    QStringList take()
    {
        QMutexLocker locker(&m_lock);
        return std::exchange(m_names, {});
    }

private:
    // Held both when a call is added and when the list is taken, so a call traced on another
    // thread cannot collide with a reader.
    QMutex m_lock;
    QStringList m_names;
};

// A main window with the menu bar over a touch window whose root has a workspace and a shelf.
struct Menu
{
    // Builds from the inside out: the panes go into the root, the root into the touch window, and
    // the touch window into the host widget that the main window shows. The menu gets its root
    // last, and the record is then emptied so that a test starts with no calls.
    Menu()
    {
        root->setPanes({ study, nullptr, shelf });
        study->setDetailController(std::make_shared<CvUIDetailViewController>());
        // An empty table means the workspace accepts no command from it; each test names the ones
        // it needs.
        study->keyAnswers().setAccepted({});
        root->setInitialFrame(touch->bounds());
        touch->setRootViewController(root);
        host = new ui::HostWidget(&window, touch);
        window.setCentralWidget(host);
        // The menu is given a function and not a pointer, so a test can put another target, or
        // none, in the root's place later.
        menu.setRootSource([this] { return root.get(); });
        menu.translateMenuBar();
        window.resize(800, 600);
        calls.take(); // the panes' creation
    }
    // Looks a command up by name. EXPECT is used because ASSERT cannot return from a function that
    // has a result: a missing command is recorded as a failure and null still comes back, so a
    // caller that goes on to use the item would dereference null.
    CvMenuItem *item(const char *command) const
    {
        CvMenuItem *i = menu.itemWithCommand(QString::fromLatin1(command));
        EXPECT_TRUE(i) << command;
        return i;
    }
    // Needed by the tests that depend on keyboard focus or key presses, since a widget gets focus
    // only in an active window. The ASSERT leaves only this helper; the calling test carries on
    // after the failure.
    void show()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // A window shown after none were brings the app to the foreground, which restarts the
        // root's sharing server; the cases look at what their own keys and items do.
        QCoreApplication::processEvents();
        calls.take();
    }

    // Members are built in this order and destroyed in reverse. The delegate and the window come
    // before the menu, which is given both, so they outlive it.
    AppDelegate delegate { nullptr, nullptr, QString::fromStdString(vltest::makeTempDir("data")) };
    QMainWindow window;
    std::shared_ptr<CvWindow> touch = std::make_shared<CvWindow>(QRectF(0, 0, 800, 560));
    std::shared_ptr<CvUIRootViewController> root = std::make_shared<CvUIRootViewController>();
    std::shared_ptr<KeyAnswerWorkspace> study = std::make_shared<KeyAnswerWorkspace>();
    std::shared_ptr<CvUIBookShelfViewController> shelf = std::make_shared<CvUIBookShelfViewController>();
    // Created in the constructor with the main window as its parent, which deletes it; it must not
    // be deleted here.
    ui::HostWidget *host = nullptr;
    AppMenuBar menu { delegate, &window };
    // Last on purpose: the recorder is ready before the constructor's body sets up the panes, and
    // it takes its sink away before any of the other members are destroyed.
    Calls calls;
};

// A notebook whose title the user changed through `titles` (each an undo step) on the menu's
// store; undo and redo show on its title.
store::RecordPtr retitledNotebook(const QStringList &titles)
{
    // The list must hold at least one title. The first is saved as the starting state and the rest
    // become edits on top of it: "first", "second", "third" gives two undo steps, and undoing one
    // leaves "second".
    auto topic = CvModelTool::sharedInstance()->managedObjectContext()->insertNewObject(entity::kTopic);
    topic->setValue(attr::kTopicid, QStringLiteral("T1"));
    topic->setValue(attr::kTitle, titles.first());
    EditCommit::save();
    for (const QString &title : titles.mid(1)) {
        // The edit lives for one turn of the loop and ends after the title is set, which keeps
        // each title a step of its own. Declared outside the loop, it would gather all the changes
        // into one.
        EditCommit edit(
            QStringLiteral("changeTitle"), { { QStringLiteral("topicid"), QStringLiteral("T1") } });
        topic->setValue(attr::kTitle, title);
    }
    return topic;
}

// Lists only the bar's own entries in their order, not the items inside the menus.
QStringList menuTitles(const QMenuBar &bar)
{
    QStringList out;
    for (QAction *a : bar.actions())
        out << a->text();
    return out;
}

} // namespace

// Two kinds of title are checked: those looked up by key in the string table, and those built from
// the product's name, which the translation pass leaves alone.
TEST(AppMenuBar, AutoTranslatedTitlesComeFromTheStringTableAndProductTitlesKeepTheirOwn)
{
    Menu m;
    EXPECT_EQ(menuTitles(*m.menu.menuBar()),
        (QStringList { "Vellorance", "File", "Edit", "View", "Study", "Help" }));
    struct Case
    {
        const char *command;
        const char *title;
        const char *why;
    };
    const Case cases[] = {
        { "BookMode", "Book", "the key MenuBookMode is replaced by its text" },
        { "EditCopy", "Copy", "Edit items too" },
        { "UserGuide", "User Guide", "Help items too" },
        { "EditCopyLink", "Copy Link", "the outline's and the map's commands without a shortcut" },
        { "SortOutlineDate", "Sort by Date", "...in the Study menu too" },
        { "EditGroupNotes", "Group Notes", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(m.item(c.command)->text(), c.title);
    }
    // The sync submenu's own title is translated with its item.
    QMenu *sync = nullptr;
    // The search goes through all levels below the bar, which is what finds a submenu that is not
    // one of the bar's own entries.
    for (QMenu *sub : m.menu.menuBar()->findChildren<QMenu *>())
        if (sub->title() == "Accounts")
            sync = sub;
    ASSERT_TRUE(sync) << "the sync submenu is titled from the table";
    EXPECT_EQ(sync->actions().size(), 4);
    EXPECT_EQ(m.menu.aboutItemTitle(), "About Vellorance") << "not auto-translated: the product format";
    EXPECT_EQ(m.menu.quitItemTitle(), "Quit Vellorance");

    // Translating again changes nothing: a title that is no key answers itself.
    m.menu.translateMenuBar();
    EXPECT_EQ(m.item("BookMode")->text(), "Book");
}

// Validation both returns the enabled state and writes it to the item along with the check mark,
// so each row checks the result and the item.
TEST(AppMenuBar, ItemsFollowTheRootsAnswerWithCheckMarks)
{
    Menu m;
    struct Case
    {
        // A command missing from the table is refused. One that is present is accepted, and its
        // value is the check mark: { "OutlineMode", true } means enabled and ticked.
        QHash<QString, bool> workspace;
        bool enabled;
        bool checked;
        const char *why;
    };
    // The rows run in order on one item. The last repeats the second after a ticked row, to show
    // that a mark is taken off again and not only put on.
    const Case cases[] = {
        { {}, false, false, "a command no pane runs is disabled" },
        { { { "OutlineMode", false } }, true, false, "accepted without a mark" },
        { { { "OutlineMode", true } }, true, true, "the mark follows the answer" },
        { { { "OutlineMode", false } }, true, false, "...and goes when the answer drops it" },
    };
    CvMenuItem *outline = m.item("OutlineMode");
    // The library on screen: the workspace's own table answers nothing, only what the test names.
    m.study->view()->setHidden(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m.study->keyAnswers().setAccepted(c.workspace);
        EXPECT_EQ(m.menu.validateMenuItem(outline), c.enabled);
        EXPECT_EQ(outline->isEnabled(), c.enabled);
        EXPECT_EQ(outline->isChecked(), c.checked);
    }
    EXPECT_TRUE(m.menu.validateMenuItem(m.item("GoLibrary"))) << "a root command";
    EXPECT_TRUE(m.menu.validateMenuItem(m.item("UserGuide"))) << "Help runs in the menu bar";
    // A null root is a valid answer. Root commands are then disabled, and validation must not call
    // through the pointer.
    m.menu.setRootSource([] { return nullptr; });
    EXPECT_FALSE(m.menu.validateMenuItem(m.item("GoLibrary"))) << "before the touch interface started";
}

namespace {

// A stand-in of the root the menu bar's commands go to: it accepts the commands of its table, each
// with its check mark, and holds the study workspace the test gives it.
struct LoneCommandTarget : MenuCommandTarget
{
    // Refuses what is not in the table and leaves the caller's mark untouched. The pointer may be
    // null when the caller wants only the yes or no, so it is tested before the write.
    bool canProcessKeyDown(const QString &command, unsigned, bool *checked) const override
    {
        if (!accepted.contains(command))
            return false;
        if (checked)
            *checked = accepted.value(command);
        return true;
    }
    // Commands sent here are dropped, so a title change seen by the test cannot have come through
    // a key command. It has to come through the workspace below.
    void keyDown(const QString &, unsigned) override { }
    void userManual(const void *) override { }
    CvUIRidovezuzeController *workspacePane() const override { return workspace.get(); }

    QHash<QString, bool> accepted;
    // Null until a test sets it, which gives the state where the menu has a target but no
    // workspace to undo in.
    std::shared_ptr<CvUIRidovezuzeController> workspace;
};

} // namespace

// Availability and action are tested apart here. The accepted table decides whether Undo is
// enabled, while undo() itself goes to whatever workspace the target returns.
TEST(AppMenuBar, OnItsOwnItsItemsFollowTheAnswerOfWhatItsCommandsGoToAndUndoReachesTheWorkspace)
{
    Menu m;
    LoneCommandTarget target;
    m.menu.setRootSource([&target] { return &target; });
    struct Case
    {
        QHash<QString, bool> accepted;
        bool outlineEnabled, outlineChecked, undoEnabled;
        const char *why;
    };
    // Undo's availability is asked under the key "z" and not under a command name, so only the row
    // that holds "z" enables it.
    const Case kCases[] = {
        { {}, false, false, false, "nothing accepted: both disabled" },
        { { { "OutlineMode", false } }, true, false, false, "accepted without a mark" },
        { { { "OutlineMode", true }, { "z", false } }, true, true, true, "marked, and Ctrl+Z can run" },
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.why);
        target.accepted = c.accepted;
        // This call has to come before the check mark is read, because it is what brings the mark
        // up to date.
        EXPECT_EQ(m.menu.validateMenuItem(m.item("OutlineMode")), c.outlineEnabled);
        EXPECT_EQ(m.item("OutlineMode")->isChecked(), c.outlineChecked);
        EXPECT_EQ(m.menu.validateMenuItem(m.menu.undoItem()), c.undoEnabled);
    }
    // One edit gives one undo step. The first undo() finds no workspace and leaves "after"; the
    // second, with the workspace in place, brings back "before".
    const auto topic = retitledNotebook({ "before", "after" });
    m.menu.undo();
    EXPECT_EQ(topic->value(attr::kTitle).toString(), "after") << "no workspace yet: nothing undone";
    target.workspace = m.study;
    m.menu.undo();
    EXPECT_EQ(topic->value(attr::kTitle).toString(), "before") << "the workspace undid the title change";
}

// The same menu calls are made twice, first with no field focused and then with one, and only the
// focus decides where they go.
TEST(AppMenuBar, UndoAndTheEditItemsServeAFocusedFieldFirst)
{
    Menu m;
    m.show();
    m.study->keyAnswers().setAccepted({ { "EditCopy", false } });
    QAction *undo = m.menu.undoItem();
    EXPECT_FALSE(m.menu.validateMenuItem(undo)) << "nothing to undo anywhere";
    m.study->keyAnswers().setAccepted({ { "EditCopy", false }, { "z", false } });
    EXPECT_TRUE(m.menu.validateMenuItem(undo)) << "the root can process Ctrl+Z with no field focused";

    // Elsewhere Copy runs the command; Undo reaches the workspace, which undoes the last edit.
    const auto topic = retitledNotebook({ "before", "after" });
    // Two calls but one record: copy() runs as the EditCopy command, while undo() goes to the
    // workspace directly and leaves no key command behind.
    m.menu.copy();
    m.menu.undo();
    EXPECT_EQ(m.calls.take(), (QStringList { "CvUIRidovezuzeController::keyDown:modifierFlags: EditCopy" }));
    EXPECT_EQ(topic->value(attr::kTitle).toString(), "before") << "the title change was undone";

    // A focused field takes Copy and Undo, and enables them whatever the root says.
    auto *field = new QLineEdit(QStringLiteral("field text"), m.host);
    field->show();
    field->setFocus();
    // Focus is asserted before going on, because without it the calls below would take the other
    // route and the failures would point at the wrong cause.
    ASSERT_EQ(QApplication::focusWidget(), field);
    field->selectAll();
    // With the table emptied the root refuses both commands, so the two items can be enabled only
    // on the field's account.
    m.study->keyAnswers().setAccepted({});
    EXPECT_TRUE(m.menu.validateMenuItem(undo));
    EXPECT_TRUE(m.menu.validateMenuItem(m.item("EditCopy")));
    // Emptied first, so the text found afterwards can only have been put there by the copy below.
    QApplication::clipboard()->clear();
    m.menu.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "field text");
    EXPECT_EQ(m.calls.take(), QStringList()) << "the command did not run";
}

// The same key can reach both a menu item's shortcut and the window's key commands. Each press
// must have one effect, whichever way it arrives.
TEST(AppMenuBar, AShortcutThatIsAlsoAKeyCommandRunsOnce)
{
    Menu m;
    m.show();
    m.host->setFocus();
    // The library on screen: the workspace's own table answers nothing, only what the test names.
    m.study->view()->setHidden(true);
    m.study->keyAnswers().setAccepted({ { "z", false } });
    // Two undo steps are prepared so that a double run would show: one undo leaves "second", two
    // would leave "first".
    const auto topic = retitledNotebook({ "first", "second", "third" });
    QTest::keyClick(m.host, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(topic->value(attr::kTitle).toString(), "second") << "one step undone";
    EXPECT_EQ(m.calls.take(), QStringList()) << "the Undo item ran, the window's Ctrl+Z key command did not";
    // The item was disabled when last validated; the workspace accepts it now.
    m.menu.validateMenuItem(m.item("BookMode"));
    ASSERT_FALSE(m.item("BookMode")->isEnabled());
    m.study->keyAnswers().setAccepted({ { "z", false }, { "BookMode", false } });
    // The item was just left disabled while the table now accepts BookMode. The single record
    // shows both that the item was validated again on the key press and that the command ran only
    // once.
    QTest::keyClick(m.host, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(m.calls.take(), QStringList { "CvUIRidovezuzeController::keyDown:modifierFlags: BookMode" })
        << "validated before the shortcut: the item came on as the workspace accepts it";
    // The opposite case: the item is forced on although the table does not hold OutlineMode, so
    // the press must turn it off again before it can run.
    m.item("OutlineMode")->setEnabled(true); // a stale state from before the workspace changed
    QTest::keyClick(m.host, Qt::Key_6, Qt::ControlModifier);
    EXPECT_EQ(m.calls.take(), QStringList()) << "validated before the shortcut: disabled, it does not run";
}

// The window is made on the first request for it. A refresh posted earlier is dropped, not
// remembered: had it been kept, the cloud pane at index 1 would be selected at once.
TEST(AppMenuBar, ThePreferencesWindowIsMadeOnceWithTwoPanesAndFollowsQuickDialogRefreshes)
{
    Menu m;
    m.menu.refreshQuickDialog({ { "index", "cloudSetting" } });
    PreferencesWindowController *prefs = m.menu.preferencesWindowController();
    EXPECT_EQ(prefs->selectedIndex(), 0) << "a refresh before the window existed did nothing";
    EXPECT_EQ(m.menu.preferencesWindowController(), prefs) << "made once";
    ASSERT_EQ(prefs->paneCount(), 2);
    EXPECT_EQ(prefs->paneAt(0)->identifier(), "GeneralPreference");
    EXPECT_EQ(prefs->paneAt(1)->identifier(), "CloudPreference");
    EXPECT_FALSE(prefs->paneAt(0)->icon().isNull()) << "a theme icon or the style's";
    const QList<QAction *> buttons = prefs->toolBar()->actions();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons.at(1)->text(), "Cloud");
    EXPECT_EQ(prefs->window()->windowTitle(), "Preferences");

    struct Case
    {
        const char *index;
        int selected;
        const char *why;
    };
    // The rows build on each other. The unknown index is tried while pane 1 is selected, so a
    // fallback to the first pane would show as 0.
    const Case cases[] = {
        { "cloudSetting", 1, "the cloud pane" },
        { "somethingElse", 1, "an unknown index changes nothing" },
        { "noteStyle", 0, "the general pane" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m.menu.refreshQuickDialog({ { "index", c.index } });
        EXPECT_EQ(prefs->selectedIndex(), c.selected);
    }
    // The last row left pane 0 selected, so reaching 1 is the button's doing.
    buttons.at(1)->trigger();
    EXPECT_EQ(prefs->selectedIndex(), 1) << "the tool bar selects too";
    // Valid indexes are 0 and 1. The selection stays at 1, neither cleared nor moved to the
    // nearest pane.
    prefs->selectPaneAtIndex(5);
    EXPECT_EQ(prefs->selectedIndex(), 1) << "an index outside the panes does nothing";
}

TEST(AppMenuBar, HelpAndAccountItemsReachTheirServices)
{
    Menu m;
    QStringList opened;
    // Replaces the delegate's way of opening pages, so the Help items leave their addresses in the
    // list and start no browser.
    m.delegate.setUrlOpener([&opened](const QString &url) { opened << url; });
    m.item("SendFeedback")->trigger();
    m.item("ManualHelp")->trigger();
    EXPECT_EQ(opened, (QStringList { AppMenuBar::kFeedbackUrl, AppMenuBar::kManualUrl }));
    m.item("UserGuide")->trigger();
    // Asserted because the next line calls through the pointer.
    ASSERT_TRUE(m.root->popovers().current());
    EXPECT_TRUE(m.root->popovers().current()->isPopoverVisible()) << "the guides' menu shows";
    int wentHome = 0;
    m.study->setLibraryReturn([&wentHome] { ++wentHome; });
    m.item("GoLibrary")->trigger();
    EXPECT_EQ(wentHome, 1) << "the workspace goes back to the library";
    m.menu.goRoot();
    EXPECT_TRUE(m.study->guidanceShown()) << "the board panel slides in";
}

// The full launch is used here because the account items need engines that the launch creates. The
// delegate gets a real window, which is what gives it a menu bar of its own.
TEST(AppMenuBar, TheLaunchedMenuReachesEnginesAndPreferencesAndClosingQuitsThroughTheCheck)
{
    const launchedapp::FirstStartPromptsSeen promptsSeen;
    QMainWindow window;
    auto *host = new ui::HostWidget(&window);
    window.setCentralWidget(host);
    AppDelegate delegate(&window, host, QString::fromStdString(vltest::makeTempDir("data")));
    ASSERT_TRUE(delegate.menuBar()) << "a main window gets the menu bar";
    QStringList steps;
    // The observer keeps only the two termination steps, so the comparison at the end does not
    // depend on what else is reported. It writes into a list declared after the delegate, which is
    // therefore destroyed first.
    delegate.setStepObserver([&steps](const QString &s) {
        if (s == "shouldTerminate" || s == "willTerminate")
            steps << s;
    });
    delegate.applicationDidFinishLaunching();
    // The account items reach the engines the launch made: the synced folder's sign-in asks for its
    // folder.
    services::FakeOpenPanel panel;
    // Put in place before the account items run, so the folder request lands in this object and no
    // real dialog opens.
    services::OpenPanel::setCurrent(&panel);
    for (const char *title :
        { "Sign In to Dropbox", "Sign Out of Dropbox", "Sign In to Evernote", "Sign Out of Evernote" }) {
        for (QAction *a : delegate.menuBar()->menuBar()->findChildren<QAction *>())
            if (a->text() == title)
                a->trigger();
    }
    // This build names no note service: its sign-in says so (signed out, its sign-out has nothing
    // to end).
    QStringList noteServiceAlerts;
    // The alert is a window of its own to which the test has no pointer, so it is found among all
    // widgets by type and object name. Its text is read before it is closed.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == "NoteServiceAlert") {
            noteServiceAlerts << box->text();
            box->close();
        }
    EXPECT_EQ(noteServiceAlerts,
        QStringList { "This copy of Vellorance has no key for the Evernote service, so it cannot sign in." });
    // Four items ran but only the folder sign-in asks for a folder, so exactly one request is
    // expected.
    ASSERT_EQ(panel.requests().size(), 1);
    EXPECT_TRUE(panel.isOpen()) << "the folder choice is open";
    // The request is answered with an empty result, and the current panel is then reset, both
    // before the local panel object goes out of scope.
    panel.complete({});
    services::OpenPanel::setCurrent(nullptr);
    // RefreshQuickDialog reaches the preferences window once it exists.
    auto refresh = [] {
        fnd::NotificationCenter::defaultCenter().post(
            notif::kRefreshQuickDialog, nullptr, { { "index", "cloudSetting" } });
    };
    refresh();
    PreferencesWindowController *prefs = delegate.menuBar()->preferencesWindowController();
    EXPECT_EQ(prefs->selectedIndex(), 0) << "the post before the window did nothing";
    refresh();
    EXPECT_EQ(prefs->selectedIndex(), 1);
    window.show();
    // close() returns true only if the window accepted it, so the termination check let the close
    // through. The two steps must then appear in this order.
    EXPECT_TRUE(window.close());
    EXPECT_EQ(steps, (QStringList { "shouldTerminate", "willTerminate" }));
    // Dropped before the list it writes to is destroyed; the delegate lives longer than that list.
    delegate.setStepObserver({});
}

// Measured on the drawn pixels of one menu row, since the position of the shortcut text is a
// matter of painting that the item's properties do not show.
TEST(AppMenuBar, ShortcutsStandFlushRightInAColumnApartFromTheLabels)
{
    Menu m;
    QMenu *study = nullptr;
    for (QMenu *sub : m.menu.menuBar()->findChildren<QMenu *>())
        if (sub->title() == "Study")
            study = sub;
    ASSERT_TRUE(study);
    CvMenuItem *research = m.item("StudyResearch");
    ASSERT_TRUE(research);
    // Without a shortcut there would be no second column to measure, and the right edge of the
    // label would be tested in its place.
    ASSERT_FALSE(research->shortcut().isEmpty());
    // The menu has to be on screen before its rows are measured, hence the wait for exposure ahead
    // of the grab.
    study->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(study));
    const QImage shot = study->grab().toImage();
    const QRect row = study->actionGeometry(research);
    // The columns of the row that hold text: dark pixels.
    QList<bool> inked(shot.width(), false);
    for (int x = row.left(); x <= row.right(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            inked[x] = inked[x] || qGray(shot.pixel(x, y)) < 128;
    const int last = int(inked.lastIndexOf(true));
    ASSERT_GT(last, 0) << "the row shows text";
    // The four extra pixels allow for the last glyph not filling its cell up to the margin.
    EXPECT_GE(last, row.right() - MenuShortcutStyle::kRightMargin - 4)
        << "the shortcut ends at the right edge";
    // The widest blank run inside the text: the gap between the label and its shortcut.
    int widest = 0, run = 0;
    // Counting starts at the first inked column, so the margin before the label is left out. Each
    // inked column resets the run: ink, blank, blank, ink, blank, ink gives runs of 2 and 1, and
    // the widest is 2.
    for (int x = int(inked.indexOf(true)); x <= last; ++x) {
        run = inked[x] ? 0 : run + 1;
        widest = std::max(widest, run);
    }
    EXPECT_GE(widest, 24) << "the label and the shortcut read apart";
    // Written the way the desktop writes it.
    EXPECT_EQ(research->shortcut().toString(QKeySequence::NativeText), "Ctrl+R");
    study->close();
}

TEST(AppMenuBar, TheViewMenuZoomsWithTheDesktopsKeys)
{
    Menu m;
    struct Case
    {
        const char *command;
        const char *title;
        QStringList keys; // as the menu writes them
    };
    const Case cases[] = {
        { "ZoomIn", "Zoom In", { "Ctrl+=", "Ctrl++" } },
        { "ZoomOut", "Zoom Out", { "Ctrl+-" } },
        { "ActualSize", "Actual Size", { "Ctrl+Shift+0" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        CvMenuItem *item = m.item(c.command);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(), c.title);
        QStringList keys;
        // shortcuts() returns the full list where shortcut() gives only the first. Zoom In has
        // two, and their order counts in the comparison.
        for (const QKeySequence &key : item->shortcuts())
            keys << key.toString(QKeySequence::NativeText);
        EXPECT_EQ(keys, c.keys);
        QMenu *menu = qobject_cast<QMenu *>(item->parent());
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->title(), "View");
    }
    // Ctrl+0 belongs to this item, which is why Actual Size must keep its Shift. Two enabled items
    // with the same keys would make the shortcut ambiguous, and Qt would then trigger neither.
    EXPECT_EQ(m.item("ViewCollapseRows")->shortcut().toString(QKeySequence::NativeText), "Ctrl+0")
        << "Collapse Rows keeps its key";
}
