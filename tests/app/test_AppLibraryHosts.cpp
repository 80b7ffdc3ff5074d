// The library's answers from the shell in a launched application: a request to send a notebook
// shows the send sheet over the library, whose Send sends that notebook and which goes away once
// the notebook is sent.
#include "LaunchedApp.h"
#include "app/AppDelegate.h"
#include "app/CvUIRootViewController.h"
#include "app/RovudozevAppDelegate.h"
#include "base/CallTrace.h"
#include "exchange/CvUINotebookShareController.h"
#include "exchange/SharingNotifications.h"
#include "library/CvUIBookShelfViewController.h"
#include "library/CvUITopicSwitchController.h"
#include "library/LibraryNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QMainWindow>

// The sheet is driven only through notifications and its own bar button. Both posts come from the
// test itself, since no peer is connected to receive a notebook.
TEST(AppLibraryHosts, TheSendSheetShowsTheNotebookAndGoesOnceItIsSent)
{
    const launchedapp::FirstStartPromptsSeen promptsSeen;
    QMainWindow window;
    auto *host = new ui::HostWidget(&window);
    window.setCentralWidget(host);
    AppDelegate delegate(&window, host, QString::fromStdString(vltest::makeTempDir("data")));
    delegate.applicationDidFinishLaunching();
    // The root controller may not exist yet when the launch call returns, so the test polls for up
    // to ten seconds. The app delegate is checked before its root because either can still be null
    // on an early turn.
    ASSERT_TRUE(vltest::waitUntil(
        [&delegate] { return delegate.rovudozevApp() && delegate.rovudozevApp()->rootController(); }, 10000));
    CvUIRootViewController *root = delegate.rovudozevApp()->rootController();
    // The returned view is dropped. The call is made for what asking for the view sets off, and it
    // has to come before the post below.
    root->shelfController()->fBooksController->view();
    // The list's address also serves as the observer key, so one removeObserver call at the end
    // drops both registrations.
    QStringList sent;
    auto &center = fnd::NotificationCenter::defaultCenter();
    for (const QString &name : { notif::kShareNotebookWithBonjour, notif::kShareNotebooksWithBonjour })
        center.addObserver(&sent, name, nullptr, [&sent](const fnd::Notification &n) { sent << n.name(); });

    center.post(
        notif::kEvernoteShareTopic, nullptr, { { "arrow", 3 }, { "topic", QStringLiteral("T-send") } });
    // Nothing is waited for here: the sheet has to be presented by the time post() returns. The
    // cast also fails for a controller presented without a navigation bar around it.
    auto *sheet = dynamic_cast<ui::NavigationController *>(root->presentedViewController());
    ASSERT_NE(sheet, nullptr) << "a sheet over the library";
    EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    EXPECT_EQ(sheet->preferredContentSize(), QSizeF(500, 500));
    ASSERT_EQ(sheet->viewControllers().size(), 1);
    auto *pane = dynamic_cast<CvUINotebookShareController *>(sheet->viewControllers().first().get());
    ASSERT_NE(pane, nullptr) << "the send pane";
    EXPECT_EQ(pane->topicid(), "T-send");
    ui::NavigationItem *item = pane->navigationItem();
    ASSERT_EQ(item->leftBarButtonItems().size(), 1);
    ASSERT_EQ(item->rightBarButtonItems().size(), 1);
    EXPECT_EQ(
        item->leftBarButtonItems().first()->title(), QCoreApplication::translate("Localizable", "Close"));
    EXPECT_EQ(
        item->rightBarButtonItems().first()->title(), QCoreApplication::translate("Localizable", "Send"));

    // The Send item wraps a button as its view, so the press goes to that button as a touch-up,
    // the way a tap would end.
    auto *send = dynamic_cast<ui::Button *>(item->rightBarButtonItems().first()->view());
    ASSERT_NE(send, nullptr);
    send->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_TRUE(sent.isEmpty()) << "no peer connected, no notebook ticked: nothing is announced";
    EXPECT_FALSE(pane->sendEnabled());
    // This post stands in for a finished send. The sheet may need some turns of the event loop to
    // leave, hence the wait.
    center.post(notif::kClearNotebookShare, nullptr);
    EXPECT_TRUE(vltest::waitUntil([root] { return root->presentedViewController() == nullptr; }, 10000))
        << "sent: the sheet goes away";
    // The observers write into a local list by reference, so they must be gone before it leaves
    // scope.
    center.removeObserver(&sent);
    delegate.requestQuit();
}
