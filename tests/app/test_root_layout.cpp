// The root's layout pass (the library page for wide and tall windows, the notebook-pane width),
// its drop-target routing, and the user guide menu and video guide it presents, in-process with
// the workspace and shelf stand-ins (their calls read from the call trace).
#include "RootTestSupport.h"

#include "app/AppNotifications.h"
#include "app/CvRootLayout.h"
#include "app/CvUIRootViewController.h"
#include "app/CvUIWebView.h"
#include "app/LocalizableTranslator.h"
#include "app/RootDialogs.h"
#include "app/RootLibraryPage.h"
#include "app/RootPopoverSlot.h"
#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIMenuController.h"
#include "base/views/CvUIPopoverController.h"
#include "exchange/CvUIFileImportViewController.h"
#include "library/CvUIBookShelfViewController.h"
#include "notebook/NoteSearchViewController.h"
#include "outline/DigestTableView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/AnimationClock.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Control.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Popover.h"
#include "platform/uikit/SplitViewController.h"
#include "platform/uikit/Window.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"
#include "support/FakeAppServices.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// A drop target that only says who it is.
struct Target : CvUIDragProcess
{
    // Hands back its own address, so a test can tell by comparing pointers which pane answered the
    // drag.
    CvUIDragProcess *checkDragging(const QVariantMap &) override { return this; }
    void exitDragging(const QVariantMap &) override { }
    bool performDragOperation(const QVariantMap &) override { return true; }
};

// A root in a window of `size`, with a study workspace and a shelf, laid out once.
struct Stage
{
    // Builds the whole scene in the constructor. Members are initialised in the order they are
    // declared at the end of the struct, not in the order of this list, so the services come first
    // and are destroyed last.
    explicit Stage(const QSizeF &size = { 1200, 800 })
        : window(std::make_shared<ui::Window>(QRectF(QPointF(0, 0), size)))
        , root(std::make_shared<CvUIRootViewController>())
        , workspace(std::make_shared<CvUIRidovezuzeController>())
        , shelf(std::make_shared<CvUIBookShelfViewController>())
    {
        // Stops animations from running on real time. They move when settle() advances the clock.
        ui::AnimationClock::shared().setManual(true);
        root->setPanes({ workspace, nullptr, shelf });
        // Set before the root's view is placed in the window, so the first layout already works
        // with the window's size.
        root->setInitialFrame(window->bounds());
        window->addSubview(root->sharedView());
        root->view()->addSubview(workspace->sharedView());
        layout();
    }
    // layoutIfNeeded() passes over a view that is not marked, so the mark comes first to force a
    // real pass.
    void layout()
    {
        root->view()->setNeedsLayout();
        root->view()->layoutIfNeeded();
    }
    // Jumps the animation clock ahead by 2 so that running presentations and dismissals reach
    // their end, then lays out whatever they changed.
    void settle()
    {
        ui::AnimationClock::shared().advanceTo(ui::AnimationClock::shared().now() + 2);
        window->layoutIfNeeded();
    }
    // Kept as the first member, so it outlives the controllers that are declared after it.
    vltest::FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<CvUIRootViewController> root;
    std::shared_ptr<CvUIRidovezuzeController> workspace;
    std::shared_ptr<CvUIBookShelfViewController> shelf;
};

} // namespace

// A window counts as wide when its width is greater than its height. Wide puts the books pane on
// the right half, tall puts it on the lower half, and the notes table takes what remains.
TEST(RootLayout, WideAndTallWindowsPlaceTheLibraryPageByTheirTable)
{
    struct Case
    {
        QSizeF size;
        QRectF pane, table, tableBack;
        bool wide;
        const char *why;
    };
    // The table starts at 50 and ends 8 short of its area. For 1200 by 800 the height is 800 - 50
    // - 8 = 742, for 800 by 1200 it is 600 - 50 - 8 = 542, and for the square 450 - 50 - 8 = 392.
    // The tall inset of 20 on both sides turns 800 into 760 and 900 into 860, while the background
    // keeps the full width.
    const Case cases[] = {
        { { 1200, 800 }, { 600, 0, 600, 800 }, { 0, 50, 600, 742 }, { 0, 50, 600, 742 }, true,
            "wide: books pane on the right half, notes table under the header on the left" },
        { { 800, 1200 }, { 0, 600, 800, 600 }, { 20, 50, 760, 542 }, { 0, 50, 800, 542 }, false,
            "tall: books pane below, the table inset 20 on its full-width background" },
        { { 900, 900 }, { 0, 450, 900, 450 }, { 20, 50, 860, 392 }, { 0, 50, 900, 392 }, false,
            "a square lays out as tall" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s(c.size);
        CvUIRootViewController &root = *s.root;
        EXPECT_EQ(root.libraryPage().booksPane()->frame(), c.pane);
        EXPECT_EQ(root.libraryPage().noteTable()->frame(), c.table);
        EXPECT_EQ(root.libraryPage().tableBackground()->frame(), c.tableBack);
        EXPECT_EQ(root.libraryPage().webView()->frame(), c.table)
            << "the home web view takes the table's place";
        EXPECT_EQ(root.libraryPage().verticalBorder()->isHidden(), !c.wide)
            << "the vertical separator only beside a wide pane";
        EXPECT_EQ(root.libraryPage().horizontalBorder()->isHidden(), c.wide);
        // Both separators keep a valid frame even while hidden, so changing between wide and tall
        // needs no more than a change of visibility.
        EXPECT_EQ(root.libraryPage().verticalBorder()->frame(), QRectF(0, 0, 1, c.pane.height()));
        EXPECT_EQ(root.libraryPage().horizontalBorder()->frame(), QRectF(0, 0, c.pane.width(), 1));
        // The height is read from the bar itself and used below, so the checks hold for any bar
        // height: the bar sits at the bottom and the shelf background takes the rest.
        const QRectF bar = root.libraryPage().toolBar()->frame();
        EXPECT_EQ(bar, QRectF(0, c.pane.height() - bar.height(), c.pane.width(), bar.height()))
            << "the tool bar is docked at the pane's bottom";
        EXPECT_EQ(root.libraryPage().shelfBackground()->frame(),
            QRectF(0, 0, c.pane.width(), c.pane.height() - bar.height()))
            << "the shelf background stops at the tool bar, inside the pane";
        // The search bar keeps its width of 300 whatever the window's shape.
        EXPECT_EQ(root.libraryPage().searchBar()->frame().width(), 300);
        // The line under the header spans the notes side: half the window when wide, the full
        // width when tall.
        EXPECT_EQ(
            root.libraryPage().headerBorder()->frame().width(), c.wide ? c.size.width() / 2 : c.size.width());
        EXPECT_EQ(s.workspace->view()->frame(), QRectF(QPointF(0, 0), c.size))
            << "the workspace fills the root";
        EXPECT_EQ(s.shelf->view()->frame(), QRectF(QPointF(0, 0), c.size)) << "the shelf fills the root";
    }
}

TEST(RootLayout, NotebookPaneWidthSteps8AndLeaves250ForTheDocumentNeverBelowZero)
{
    struct Case
    {
        double ratio;
        qreal width;
        int panel;
        const char *why;
    };
    // The share is rounded down to a multiple of 8 first and limited afterwards. 0.3 x 1000 = 300
    // gives 37 x 8 = 296, and 0.382 x 1200 = 458.4 gives 57 x 8 = 456. The limits need not be
    // multiples of 8: 0.1 x 1000 is raised to 250, and 0.9 x 1000 is cut to 1000 - 250 = 750.
    // Where they conflict the upper one wins, so a width of 400 gives 400 - 250 = 150 and not the
    // minimum of 250. A negative remainder becomes 0.
    const Case cases[] = {
        { 0.3, 1000, 296, "300 rounded down to a multiple of 8" },
        { 0.1, 1000, 250, "at least 250" },
        { 0.9, 1000, 750, "the document keeps 250" },
        { 0.3, 400, 150, "under 500 the document's 250 come first" },
        { 0.5, 250, 0, "exactly 250 wide leaves nothing" },
        { 0.5, 100, 0, "narrower than 250: 0, never negative" },
        { 0.382, 1200, 456, "the workspace's default share" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CvRootLayout::boardPanelWidth(c.ratio, c.width), c.panel);
    }
}

TEST(RootLayout, TheNotebookPaneTakesTheWorkspacesNewPanelWidth)
{
    Stage s({ 1000, 700 });
    // A pane beside the document exists only in this mode, and its frame is what the last check
    // reads.
    s.workspace->setDisplayMode(StudyDisplayMode::SideBySide);
    s.workspace->setBoardPanelRatio(0.3);
    // Calls the root's layout hook directly, so the new ratio is applied without waiting for a
    // layout pass.
    s.root->viewWillLayoutSubviews();
    EXPECT_EQ(s.workspace->boardPanelWidth(), 296);
    // The bar's real height is used, so the expected frame follows it: the pane starts below the
    // bar and fills the rest of the 700.
    const qreal bar = s.workspace->studyNavigationBar()->frame().height();
    EXPECT_EQ(s.workspace->fSearchViewController->view()->frame(), QRectF(0, bar, 296, 700 - bar))
        << "the notebook pane beside the document takes the new width, under the workspace's bar";
}

TEST(RootDragRouting, TheVisibleWorkspaceAnswersFirstAndTheShelfOtherwise)
{
    // Declared outside the loop because the answers given to each stage point at them and must
    // stay valid as long as the stage does.
    Target inWorkspace, onShelf;
    struct Case
    {
        bool workspaceHidden, workspaceAccepts;
        CvUIDragProcess *expected;
        const char *why;
    };
    // The third case is the telling one: the workspace would accept, so getting the shelf's target
    // proves that visibility is checked before the question is asked.
    const Case cases[] = {
        { false, true, &inWorkspace, "a shown workspace that accepts takes the drag" },
        { false, false, &onShelf, "a shown workspace that declines leaves it to the shelf" },
        { true, true, &onShelf, "a hidden workspace is not asked, even when it would accept" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.workspace->view()->setHidden(c.workspaceHidden);
        s.workspace->setDragAnswer(
            [&](const QVariantMap &) { return c.workspaceAccepts ? &inWorkspace : nullptr; });
        // The shelf accepts in each case, so the outcome depends on the workspace alone.
        s.shelf->setDragAnswer([&](const QVariantMap &) { return &onShelf; });
        EXPECT_EQ(s.root->checkDragging({}), c.expected);
        // The root finds the target through checkDragging() and leaves the drop to it, so its own
        // answer stays false even when a target was found.
        EXPECT_FALSE(s.root->performDragOperation({})) << "the root itself takes no drop";
    }
}

TEST(RootGuides, TheGuideMenuIsASixRowDialogOf500By524ThatReplacesTheRootsPopover)
{
    // The titles are compared as English text, so the translator must be installed before the menu
    // is built.
    LocalizableTranslator strings;
    QCoreApplication::installTranslator(&strings);
    vltest::CallRecorder calls;
    Stage s;
    s.root->userGuide();
    // Holding a shared pointer keeps the replaced popover alive, so it can still be asked whether
    // it is visible, and its address cannot be reused by the second one, which would spoil the
    // comparison.
    std::shared_ptr<CvUIPopoverController> first = s.root->popovers().current();
    s.root->userManual(nullptr); // the help action opens the same menu
    ASSERT_TRUE(s.root->popovers().current());
    EXPECT_NE(s.root->popovers().current(), first) << "a second opening replaces the first popover";
    EXPECT_FALSE(first->isPopoverVisible()) << "the replaced popover is gone";
    CvUIPopoverController &popover = *s.root->popovers().current();
    EXPECT_EQ(popover.mode(), CvUIPopoverController::Mode::Package);
    EXPECT_TRUE(popover.preferDialogPresent());
    EXPECT_EQ(popover.popoverPreferContentSize(), QSizeF(500, 524));
    // The presentation is animated, so visibility is checked after the clock has moved on.
    s.settle();
    EXPECT_TRUE(popover.isPopoverVisible());

    // The popover holds a navigation controller and the menu is the top of its stack, so the menu
    // is reached in two steps. The cast gives null for any other type, and the ASSERT stops the
    // test there.
    auto *navigation = dynamic_cast<ui::NavigationController *>(popover.contentViewController());
    ASSERT_NE(navigation, nullptr);
    auto *menu = dynamic_cast<CvUIMenuController *>(navigation->topViewController());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QString("User Guide"));
    EXPECT_EQ(menu->fontSize, 22);
    // Six rows of 80 take 480 of the popover's height of 524.
    EXPECT_EQ(menu->rowHeight, 80);
    struct Row
    {
        const char *title;
        const char *call; // the coach's tour it plays; null: it opens the video guide
        bool bold;
    };
    // The rows are in the menu's order and are matched by index. The row without a tour comes
    // last, because it puts a new controller on screen and the tours are tried before that.
    const Row rows[] = {
        { "Import a book and open it", "CvCoachTaskManager::showCoachMarkImportBookAndOpen", false },
        { "Make highlights and take notes in the margin",
            "CvCoachTaskManager::showCoachMarkHighlightAndVellorance", false },
        { "Edit a note as a flashcard", "CvCoachTaskManager::showCoachMarkEditCard", false },
        { "Organize in an outline and a mind map", "CvCoachTaskManager::showCoachMarkOutlineAndMindmap",
            false },
        { "Review with flashcards", "CvCoachTaskManager::showCoachMarkFlashcards", false },
        { "Tips", nullptr, true },
    };
    // Stops the test on any other size, so the loop below cannot read past the end of the command
    // table.
    ASSERT_EQ(menu->commandTable.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].title);
        const QVariantMap command = menu->commandTable.at(i).toMap();
        EXPECT_EQ(command.value("title").toString(), QString(rows[i].title));
        EXPECT_EQ(command.value("bold").toBool(), rows[i].bold);
        // The result is dropped, as the call serves to clear the recorder. The count after the
        // selection then belongs to this row alone.
        calls.takeNames();
        // Selects the row through the menu's own handler, as a tap would, with no table view
        // behind it.
        menu->didSelectRowAtIndexPath(nullptr, ui::IndexPath { 0, i });
        if (rows[i].call)
            EXPECT_EQ(calls.count(rows[i].call), 1) << "the row plays its tour";
        else
            EXPECT_TRUE(s.root->presentedViewController()) << "the row opens the video guide";
    }
    // The video guide the last row opened comes down before the root goes.
    s.root->dismissViewController(false);
    // Lets the dismissal finish while the stage and the translator still exist.
    s.settle();
    // The translator is a local object and the application would otherwise keep a pointer to it.
    QCoreApplication::removeTranslator(&strings);
}

TEST(RootGuides, TheVideoGuideIsAFormSheetOfTheRootsAspectRatio100PointsLower)
{
    struct Case
    {
        QSizeF root;
        QSizeF sheet;
        const char *why;
    };
    // The height loses 100 and the width loses the same share. 1200 by 800 gives 1200 - 100 x 1200
    // / 800 = 1050 by 700, and 800 by 1000 gives 800 - 80 = 720 by 900.
    const Case cases[] = {
        { { 1200, 800 }, { 1050, 700 }, "wide: W - 100 W / H by H - 100" },
        { { 800, 1000 }, { 720, 900 }, "tall keeps its ratio too" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s(c.root);
        // The menu is opened first so that there is a popover for the video guide to dismiss.
        s.root->userGuide();
        s.root->videoUserGuide();
        EXPECT_FALSE(s.root->popovers().current()) << "the guide menu is dismissed and forgotten";
        auto *sheet = dynamic_cast<ui::SplitViewController *>(s.root->presentedViewController());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
        EXPECT_EQ(sheet->preferredContentSize(), c.sheet);
        // Checks the size function on its own too, so a failure shows whether the calculation or
        // its use in the sheet is wrong.
        EXPECT_EQ(CvRootLayout::videoGuideSize(c.root.width(), c.root.height()), c.sheet);
        auto *list = dynamic_cast<ui::NavigationController *>(sheet->primaryViewController());
        auto *player = dynamic_cast<ui::NavigationController *>(sheet->secondaryViewController());
        ASSERT_TRUE(list && player) << "the list and the player each in a navigation controller";
        // Brings the sheet to its final state before the list's bar items are read and pressed.
        s.settle();
        ui::NavigationItem *item = list->topViewController()->navigationItem();
        ASSERT_EQ(item->leftBarButtonItems().size(), 1);
        // The button is pressed through the view of its bar item, so this view has to be a control
        // that can send events.
        auto *close = dynamic_cast<ui::Control *>(item->leftBarButtonItems().first()->view());
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(item->leftBarButtonItems().first()->title(), "Close");
        close->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        // The dismissal is animated as well, and the root gives up the presented controller by the
        // end of it.
        s.settle();
        EXPECT_EQ(s.root->presentedViewController(), nullptr) << "Close dismisses the sheet";
    }
}

TEST(RootLibraryBar, TheShelfCoversTheRootAndTakesTheClicksOverTheOldBar)
{
    LocalizableTranslator strings;
    QCoreApplication::installTranslator(&strings);
    // Pointers to the page's accessors let one loop test both buttons, each on a fresh stage.
    const struct
    {
        const char *why;
        ui::Button *(RootLibraryPage::*button)() const;
    } cases[] = {
        { "the bar's help button lies under the shelf", &RootLibraryPage::helpButton },
        { "the bar's add button lies under the shelf", &RootLibraryPage::addFileButton },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        s.root->dialogs().setImportMenu(std::make_shared<CvUIFileImportViewController>());
        s.workspace->view()->setHidden(true); // the library shows
        s.settle();
        EXPECT_TRUE(s.root->libraryPage().webView()->isHidden()) << "the home web page stays out of sight";
        ui::Button &button = *(s.root->libraryPage().*c.button)();
        // Converting to a null view gives window coordinates, which is what the window's hit test
        // expects.
        const QPointF at = button.convertPointTo(button.bounds().center(), nullptr);
        // Checked first because a point outside the shelf would miss the button for another reason
        // and the next check would then prove nothing. The shelf fills the root from the origin,
        // so its frame and the window share coordinates.
        ASSERT_TRUE(s.shelf->view()->frame().contains(at)) << "the shelf lies over the bar";
        EXPECT_NE(s.window->hitTest(at, nullptr), &button) << "the shelf takes the click";
    }
    QCoreApplication::removeTranslator(&strings);
}

// A theme change repaints the root's library views in both cases. The status strips have one
// painter at a time: the root while the library shows, and the workspace, asked by a notification,
// while the reader shows.
TEST(RootTheme, ARefreshRepaintsTheLibraryAndLeavesTheStatusStripsToAShownReader)
{
    struct Case
    {
        bool readerShown;
        const char *why;
    };
    const Case cases[] = {
        { false, "with the library showing, the root paints its status strips" },
        { true, "with the reader showing, the workspace is asked to paint them" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        Stage s;
        auto reader = std::make_shared<CvUIDetailViewController>();
        reader->view()->setHidden(!c.readerShown);
        // Replaces the stage's panes, which had no reader. The reader's visibility is set
        // beforehand, so the root never sees it in the wrong state.
        s.root->setPanes({ s.workspace, reader, s.shelf });
        // Taken before the theme changes, to show later that the strip kept its colour when the
        // reader is shown.
        const QColor before = s.root->libraryPage().statusView()->backgroundColor();
        int statusPosts = 0;
        // Counts just the requests sent during the theme change, because the handler is added
        // right before it and removed right after.
        const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kRefreshStatusView, nullptr, [&](const fnd::Notification &) { ++statusPosts; });
        // The repaint happens inside this call: the colours are compared below without running the
        // event loop.
        InterfaceTheme::setCurrentTheme("Gray", nullptr);
        fnd::NotificationCenter::defaultCenter().removeObserverById(id);
        const QColor background = toQColor(InterfaceTheme::defaultBackgroundColor());
        const QColor notebook = toQColor(InterfaceTheme::defaultNotebookColor());
        // If both themes had the same background, the comparisons below would pass without any
        // repaint.
        ASSERT_NE(before, background) << "the test theme differs from the default";
        EXPECT_EQ(s.root->view()->backgroundColor(), background);
        EXPECT_EQ(s.root->libraryPage().searchBar()->backgroundColor(), background);
        EXPECT_EQ(s.root->libraryPage().shelfBackground()->backgroundColor(), background)
            << "the shelf colour of the theme";
        EXPECT_EQ(s.root->libraryPage().tableBackground()->backgroundColor(), notebook);
        EXPECT_EQ(s.root->libraryPage().noteTable()->backgroundColor(), notebook);
        // With the reader shown the root leaves the strip alone and posts one request. Otherwise
        // it paints the strip itself and posts none.
        EXPECT_EQ(s.root->libraryPage().statusView()->backgroundColor(), c.readerShown ? before : background);
        EXPECT_EQ(statusPosts, c.readerShown ? 1 : 0);
        // The theme is shared by the whole process, so it is put back for the next case, whose
        // starting colour must again differ from the test theme.
        InterfaceTheme::setCurrentTheme("Default", nullptr);
    }
}
