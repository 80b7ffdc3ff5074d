#pragma once
// The home shelf: the library as one screen over the whole root view. Along the top a tab bar
// (Books, Notebooks, Notes, and iCloud while cloud sync is on); on the left a column that shows the
// category panel (the book tag tree on Books and Notebooks, the reader pane's hashtag list on
// Notes) over the navigation column it keeps hidden; on the right the content panel with the list
// of the current tab: the book grid (fBooksController, always at the back of the panel), the
// notebook chooser's grid of cards, the study notes list, or the Dropbox home.
//
// The current tab (currentHomeIndex: 0 Dropbox home, 1 books, 2 notebooks, 3 notes, 4 review queue)
// changes only through the navigation's selection handler (rows, tabs, selectIndex, goBook,
// goNoteBook); it is kept in the user default "corvane_libraryshelfindex" (1 when absent). A change
// closes the edit bar ("SwitchBar" {editmode: NO}) and reloads the lists; choosing the current tab
// again only stores the index.
//
// Layout: a side column 216 points wide, 150 below 640 points (and no help button), none below 370
// points high (the bars turn transparent, the root's support button hides, the panel takes the
// whole width). refreshHome re-hosts and re-themes and reloads the current tab 0.05 s later, so a
// burst of refreshes loads once.
//
// The parts with one job each: ShelfNavigation (the navigation rows and their cells), ShelfEditBar
// (the edit bar's commands over the lists' selection), ShelfBackup (backup and restore of the note
// database).
// Thread contract: main thread only.
#include "base/views/CvUIDragProcess.h"
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/TabBarDelegate.h"
#include "platform/uikit/ViewController.h"

#include <functional>
#include <memory>

class CvBookTagTableView;
class CvBookTagViewController;
class CvUIHomeNotesController;
class CvUITopicSelectController;
class CvUITopicSwitchController;
class ShelfBackup;
class ShelfEditBar;
class ShelfHost;
class ShelfNavigation;
class ShelfTagDrops;
namespace ui {
class BadgeView;
class CollectionView;
class GestureRecognizer;
class PanGestureRecognizer;
class Button;
class TabBar;
class TabBarItem;
class TableView;
class View;
} // namespace ui

class CvUIBookShelfViewController : public ui::ViewController,
                                    public CvUIDragProcess,
                                    private ui::TabBarDelegate,
                                    private ui::GestureRecognizerDelegate
{
public:
    enum HomeIndex { kDropboxHome = 0, kBooks = 1, kNotebooks = 2, kNotes = 3, kReviewQueue = 4 };
    static const QString kShelfIndexKey; // "corvane_libraryshelfindex"
    static const QString kUseICloudSyncKey; // "corvane_useicloudsync"
    static constexpr qreal kSideWidth = 216;
    static constexpr qreal kNarrowSideWidth = 150;
    static constexpr qreal kNarrowBelow = 640;
    static constexpr qreal kLowBelow = 370;
    static constexpr qreal kTabBarHeight = 40;
    static constexpr int kReloadDelayMs = 50;
    static constexpr int kRetryMs = 200;
    static constexpr int kNotesLoadDelayMs = 200;
    static constexpr double kEditBarSlideSeconds = 0.2;
    static constexpr qreal kBadgeInset = 10;
    static constexpr qreal kBadgeScale = 0.8;

    // Observes its notifications for its life ("RefreshTheme", "BackupDB", "RestoreDB",
    // "RefreshAfterDBChange", "RefreshTagOnShelf", "OpenImportBookMenu", "SwitchDropbox",
    // "GotoForum", "CloseCategory", "SwitchBar", "UpdateShelfEditSelection",
    // "RecalcDueCount").
    CvUIBookShelfViewController();
    ~CvUIBookShelfViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // Not owned; the owner clears it (null) before it goes.
    void setHost(ShelfHost *host);
    ShelfHost *host() const { return m_host; }

    // ---- Refreshing ------------------------------------------------------------------------------
    // Once the application has started (retried every 0.2 s): the stored tab, then refreshHome.
    void delayInit();
    // Re-hosts the lists, re-themes the pane and reloads the current tab 0.05 s later (a pending
    // reload is replaced).
    void refreshHome();
    // A theme change: refreshHome and the lists' own colours.
    void refreshTheme();
    // While the workspace shows (the shelf is out of sight) the lists drop their contents.
    void didReceiveMemoryWarning();
    // The workspace loaded a notebook: the lists empty and the chooser and notes list leave.
    void clearTopics();

    // ---- Tabs --------------------------------------------------------------------------------------
    int currentHomeIndex() const { return m_homeIndex; }
    // Selects the index's row and runs the selection handler, as a click would.
    void selectIndex(int index);
    // Selects the index's row without running the handler; answers its row.
    ui::IndexPath updateIndex(int index);
    // Shows and loads the list of the current tab (nothing while the workspace shows).
    void reloadTopics();
    void goBook();
    void goNoteBook();
    // The iCloud tab: the item does not stay selected; with cloud sync on, "iCloudManage".
    void cloudClick();
    // Without cloud sync the iCloud item leaves the tab bar (it never comes back).
    void delayCheckTabBar();
    // The selection handler of the navigation rows.
    void didSelectIndex(int index);
    // A click on a tab item: Books, Notebooks and Notes select their index, iCloud cloudClick.
    void chooseTabItem(ui::TabBarItem *item);

    // ---- Category panel ----------------------------------------------------------------------------
    // Shows the category panel in place of the navigation column (from viewDidLoad).
    void initCatetory();
    // Puts the list of the tab into the category panel.
    void updateCategory();

    // ---- Edit bar ----------------------------------------------------------------------------------
    // The lists' edit mode ("SwitchBar"): open, the edit bar slides over the side column with no
    // command enabled; closed, it goes back under the content panel.
    void switchBar(bool editmode);

    // ---- Review-due count ------------------------------------------------------------------------
    // Saves the store and counts the due flashcards again ("RecalcDueCount"; refreshHome counts
    // without saving).
    void recalcDueCount();
    // A count arrived: the badge on the Notes tab and the notes list show it.
    void setDueCount(int count);
    int dueCount() const { return m_dueCount; }
    // Redraws the badge: none at 0, else the count, its left edge 10 points left of the Notes
    // item's right edge, at the item's top.
    void refreshDueCount();
    ui::BadgeView *badge() const { return m_badge.get(); }

    // ---- Key commands ------------------------------------------------------------------------------
    // The shelf's one key command, "BackupDB", taken only without modifiers; it posts "BackupDB"
    // with the temporary backup file's path.
    bool canProcessKeyDown(const QString &command, unsigned flags, bool *checked) const;
    void keyDown(const QString &command, unsigned flags);

    // ---- Drags onto the tags -------------------------------------------------------------------
    // Outside drops on the books and notebooks tabs (ShelfTagDrops). A routing test may set its
    // own answer in place of the shelf's.
    void setDragAnswer(std::function<CvUIDragProcess *(const QVariantMap &info)> answer)
    {
        m_dragAnswer = std::move(answer);
    }
    CvUIDragProcess *checkDragging(const QVariantMap &info) override;
    void exitDragging(const QVariantMap &info) override;
    bool performDragOperation(const QVariantMap &info) override;
    // The inner drag: a mouse drag that starts on an item of the book grid or the notebook
    // chooser's grid (books and notebooks tabs only).
    ui::PanGestureRecognizer *dragRecognizer() const { return m_longG.get(); }
    ShelfTagDrops &drops() { return *m_drops; }

    // ---- Views -------------------------------------------------------------------------------------
    ui::View *mainBar() const { return m_mainBar.get(); }
    ui::View *hashtagsBar() const { return m_hashtagsBar.get(); }
    ui::View *hashtagsPane() const { return m_hashtagsPane.get(); }
    ui::View *editBar() const { return m_editBar.get(); }
    ui::View *topicsPanel() const { return m_topicsPanel.get(); }
    ui::TabBar *tabBar() const { return m_tabBar.get(); }
    ui::TableView *naviBar() const;
    ui::Button *helpButton() const { return m_helpBtn.get(); }
    ui::Button *settingButton() const { return m_settingBtn.get(); }
    ui::TabBarItem *bookBarItem() const { return m_bookBarItem.get(); }
    ui::TabBarItem *boardsBarItem() const { return m_boardsBarItem.get(); }
    ui::TabBarItem *tagsBarItem() const { return m_tagsBarItem.get(); }
    ui::TabBarItem *cloudBarItem() const { return m_cloudBarItem.get(); }
    // The Dropbox home of tab 0 while it shows.
    ui::ViewController *dropboxHome() const { return m_dropboxHome.get(); }

    ShelfBackup &backup() { return *m_backup; }
    ShelfEditBar &edit() { return *m_edit; }

    // The panes of the shelf, set by the launch before the view loads.
    std::shared_ptr<CvUITopicSwitchController> fBooksController;
    std::shared_ptr<CvUITopicSelectController> fTopicsController;
    std::shared_ptr<CvUIHomeNotesController> fNotesController;
    std::shared_ptr<CvBookTagViewController> fTagsController;

private:
    void observeNotifications();
    void tabBarDidSelectItem(ui::TabBar *tabBar, ui::TabBarItem *item) override;
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    bool gestureRecognizerShouldBeRequiredToFailBy(
        ui::GestureRecognizer *recognizer, ui::GestureRecognizer *other) override;
    void handleLongPress(ui::GestureRecognizer &recognizer);
    // The grid of the tab (books or notebooks; null on the others).
    ui::CollectionView *tabGrid() const;
    // The tag tree while the category panel shows it.
    CvBookTagTableView *shownTagTree() const;
    ui::TabBarItem *tabItemOf(int index) const;
    bool workspaceShows() const;
    void applyTheme();
    void dropDropboxHome();
    // Empties the notes and notebooks panels and takes them and the synced-folder home off screen.
    void dropNotesAndTopics();
    // The book grid at the back of the content panel, over the panel's bounds.
    void hostBooks();
    void showBooks();
    void showNotebooks();
    void showNotes();
    void showDropboxHome();
    // The tag list or the hashtag list, as the tab asks, in the category panel.
    void hostCategoryList();
    void removeFromParent(ui::ViewController *list);
    // Asks the host for a new due count.
    void countDue();

    std::unique_ptr<ShelfBackup> m_backup;
    std::unique_ptr<ShelfEditBar> m_edit;
    std::unique_ptr<ShelfNavigation> m_navigation;
    std::unique_ptr<ShelfTagDrops> m_drops;
    std::shared_ptr<ui::PanGestureRecognizer> m_longG;
    ShelfHost *m_host = nullptr;
    std::function<CvUIDragProcess *(const QVariantMap &)> m_dragAnswer;
    int m_homeIndex = 0;
    int m_dueCount = 0;
    std::shared_ptr<ui::BadgeView> m_badge;

    std::shared_ptr<ui::View> m_mainBar, m_topBar, m_tagsPanel, m_bottomBar;
    std::shared_ptr<ui::View> m_hashtagsBar, m_hashtagsPane, m_editBar, m_editPane, m_topicsPanel;
    std::shared_ptr<ui::Button> m_settingBtn, m_helpBtn;
    std::shared_ptr<ui::TabBar> m_tabBar;
    std::shared_ptr<ui::TabBarItem> m_bookBarItem, m_boardsBarItem, m_tagsBarItem, m_cloudBarItem;
    std::shared_ptr<ui::ViewController> m_dropboxHome;
};
