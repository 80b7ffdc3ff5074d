/*
 * Runs the library's home screen: a tab bar on top, a side column for categories or the edit bar,
 * and a content panel that shows one list at a time. A choice of tab goes through selectIndex to
 * didSelectIndex, which records it in m_homeIndex; reloadTopics then puts the matching list into
 * the panel and the matching tag list into the side column. Much of the rest is driven by
 * notifications, registered once in the constructor. Reloads are delayed and merged, and they are
 * skipped while the workspace shows. Backup, edit bar, navigation and tag drops are helpers that
 * reach the views through callbacks.
 */
#include "library/CvUIBookShelfViewController.h"

#include "base/AppServices.h"
#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/FileIntakeNotifications.h"
#include "base/views/FlatUIKit.h"
#include "base/views/UIButtonUIEx.h"
#include "library/BookGridHeader.h"
#include "library/BookGridHost.h"
#include "library/CvBookCollectionViewCell.h"
#include "library/CvBookTagTableView.h"
#include "library/CvBookTagViewController.h"
#include "library/CvTopicCollectionViewCell.h"
#include "library/CvUIHashtagViewController.h"
#include "library/CvUITopicSelectController.h"
#include "library/CvUITopicSwitchController.h"
#include "library/HashtagUpdateOperation.h"
#include "library/LibraryNotifications.h"
#include "library/ShelfBackup.h"
#include "library/ShelfEditBar.h"
#include "library/ShelfHost.h"
#include "library/ShelfNavigation.h"
#include "library/ShelfTagDrops.h"
#include "model/CvBook.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/PanGestureRecognizer.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TabBar.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/View.h"
#include "review/CvUIHomeNotesController.h"
#include "review/ReviewNotifications.h"

#include <QRegularExpression>

// Holds the number of the last chosen home, written by didSelectIndex and read back by delayInit.
const QString CvUIBookShelfViewController::kShelfIndexKey = QStringLiteral("corvane_libraryshelfindex");
const QString CvUIBookShelfViewController::kUseICloudSyncKey = QStringLiteral("corvane_useicloudsync");

namespace {

// A grid's search header in the theme's colours.
void themeHeader(BookGridHeader *header, const QColor &background, const QColor &notebook)
{
    // A list may have no header yet; it is then left as it is and themed by a later applyTheme.
    if (!header)
        return;
    header->searchBar()->setSearchFieldBackgroundColor(notebook);
    header->searchBar()->setBackgroundImage(FlatUIKit::imageWithColor(background, QSizeF(1, 1)));
    header->lineView()->setBackgroundColor(notebook);
}

// A starting size that just gives the frames in loadView consistent proportions. The resizing
// masks and viewWillLayoutSubviews fit them to the real window.
constexpr qreal kInitialWidth = 768;
constexpr qreal kInitialHeight = 1048;
constexpr qreal kBarButtonSide = 44;

fnd::NotificationCenter &center()
{
    return fnd::NotificationCenter::defaultCenter();
}

fnd::UserDefaults &defaults()
{
    return fnd::UserDefaults::standardUserDefaults();
}

std::shared_ptr<ui::View> makeView(const QRectF &frame, ui::AutoresizingMask mask)
{
    auto view = std::make_shared<ui::View>(frame);
    view->setAutoresizingMask(mask);
    return view;
}

// Without application services the answer is yes; otherwise delayInit would keep retrying for as
// long as there are none.
bool appStarted()
{
    AppServices *services = AppServices::current();
    return !services || services->appStarted();
}

} // namespace

// The helpers are made before any view exists, so they get functions to ask for one and not the
// view itself. These answer null until the view is loaded, and null for the tag tree while it is
// not in the side column.
CvUIBookShelfViewController::CvUIBookShelfViewController()
    : m_backup(std::make_unique<ShelfBackup>(static_cast<const void *>(this),
        [this]() -> ui::View * { return isViewLoaded() ? view()->superview() : nullptr; }))
    , m_edit(std::make_unique<ShelfEditBar>(
          static_cast<const void *>(this),
          [this]() -> ui::View * { return isViewLoaded() ? view() : nullptr; },
          [this] { return fTopicsController.get(); }))
    , m_navigation(std::make_unique<ShelfNavigation>([this](int index) { didSelectIndex(index); },
          [this] { return isViewLoaded() && view()->bounds().width() < kNarrowBelow; }))
    , m_drops(std::make_unique<ShelfTagDrops>(
          static_cast<const void *>(this),
          [this]() -> ui::View * { return isViewLoaded() ? view() : nullptr; },
          [this] { return shownTagTree(); }))
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::init"));
    observeNotifications();
}

CvUIBookShelfViewController::~CvUIBookShelfViewController()
{
    // Observers and delayed calls are both kept under this object's address and their closures
    // hold a plain this, so both must be gone before the object is.
    center().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void CvUIBookShelfViewController::observeNotifications()
{
    const void *self = static_cast<const void *>(this);
    // Each handler is registered without naming a sender. The shelf relies on this for its own
    // posts too: didSelectIndex posts kSwitchBar and keyDown posts kBackupDB, and both are
    // answered here.
    const auto on = [&](const QString &name, std::function<void(const fnd::Notification &)> handler) {
        center().addObserver(self, name, nullptr, std::move(handler));
    };
    on(InterfaceTheme::kRefreshThemeName, [this](const fnd::Notification &) { refreshTheme(); });
    on(notif::kBackupDB,
        [this](const fnd::Notification &n) { m_backup->backupDB(n.value("fileName").toString()); });
    on(notif::kRestoreDB,
        [this](const fnd::Notification &n) { m_backup->restoreDB(n.value("fileName").toString()); });
    // A database change reloads the notes and review homes and is ignored on the others.
    // Cancelling the pending call first merges a burst of changes into one reload, kReloadDelayMs
    // after the last of them.
    on(notif::kRefreshAfterDBChange, [this](const fnd::Notification &) {
        if (m_homeIndex != kNotes && m_homeIndex != kReviewQueue)
            return;
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), "reloadTopics", {});
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "reloadTopics", {}, kReloadDelayMs, [this] { reloadTopics(); });
    });
    // Redraws the grid or table of the current tab so its tags are up to date, without loading the
    // list again, then reports the books' data as changed on any tab.
    on(notif::kRefreshTagOnShelf, [this](const fnd::Notification &) {
        if (m_homeIndex == kBooks && fBooksController && fBooksController->collectionView())
            fBooksController->collectionView()->reloadData();
        if (m_homeIndex == kNotebooks && fTopicsController && fTopicsController->isViewLoaded()) {
            if (fTopicsController->tableView())
                fTopicsController->tableView()->reloadData();
            if (fTopicsController->collectionView())
                fTopicsController->collectionView()->reloadData();
        }
        center().post(notif::kBookMetaDirty, static_cast<const void *>(this));
    });
    // Goes to the books tab first, so the grid is on screen when the add menu opens at its
    // header's add button.
    on(notif::kOpenImportBookMenu, [this](const fnd::Notification &) {
        goBook();
        BookGridHost *grid = fBooksController ? fBooksController->gridHost() : nullptr;
        if (grid && fBooksController->header())
            grid->addBook(fBooksController->header()->addBtn());
    });
    on(notif::kSwitchDropbox, [this](const fnd::Notification &) { selectIndex(kDropboxHome); });
    // The switch is posted first because reloadTopics does nothing while the workspace shows.
    on(notif::kGotoForum, [this](const fnd::Notification &) {
        center().post(notif::kSwitchStudyStream, static_cast<const void *>(this));
        reloadTopics();
    });
    on(notif::kSwitchBar,
        [this](const fnd::Notification &n) { switchBar(n.value(QStringLiteral("editmode")).toBool()); });
    on(notif::kUpdateShelfEditSelection, [this](const fnd::Notification &n) {
        m_edit->updateSelection(n.value(QStringLiteral("selection")).toList());
    });
    on(notif::kRecalcDueCount, [this](const fnd::Notification &) { recalcDueCount(); });
    on(notif::kCloseCategory, [](const fnd::Notification &) {
        // The panel toggles on the phone idiom only: on the desktop it stays.
    });
}

// Passes the host on to the two helpers that need it. The pointer is not owned, and the shelf's
// own code checks it for null at each use, so a shelf without a host still works.
void CvUIBookShelfViewController::setHost(ShelfHost *host)
{
    m_host = host;
    m_backup->setHost(host);
    m_edit->setHost(host);
}

// ---- The view tree ----------------------------------------------------------------------------------

void CvUIBookShelfViewController::loadView()
{
    // The order in which views are added to the root is their stacking order: navigation column,
    // category panel, edit bar, content panel, tab bar. The edit bar can therefore cover the
    // categories when it slides out, and disappear under the content when it slides back.
    const qreal w = kInitialWidth, h = kInitialHeight;
    auto root = makeView(QRectF(0, 0, w, h), ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setView(root);
    const ui::AutoresizingMask sideBar = ui::AutoresizingFlexibleHeight | ui::AutoresizingFlexibleRightMargin;
    m_mainBar = makeView(QRectF(0, kTabBarHeight, kSideWidth, h - kTabBarHeight), sideBar);
    root->addSubview(m_mainBar);

    // Starts at x kSideWidth, the left edge of the content panel, which is added later and covers
    // it.
    m_editBar = makeView(QRectF(kSideWidth, kTabBarHeight, kSideWidth, h - kTabBarHeight), sideBar);
    m_editBar->setBackgroundColor(Qt::white);
    // Parked under the content panel it cannot be seen: until the lists' edit mode slides it out,
    // its buttons take no part in the screen.
    m_editBar->setHidden(true);
    const qreal barHeight = h - kTabBarHeight;
    m_editPane = makeView(QRectF(0, kBarButtonSide, kSideWidth, barHeight - kBarButtonSide),
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_editBar->addSubview(m_editPane);
    // The pane already has its frame here, so the helper can lay out its buttons against a known
    // width.
    m_edit->build(*m_editPane, kSideWidth);

    m_hashtagsBar = makeView(QRectF(kSideWidth, kTabBarHeight, kSideWidth, h - kTabBarHeight), sideBar);
    m_hashtagsBar->setBackgroundColor(Qt::white);
    m_hashtagsPane = makeView(
        QRectF(0, 0, kSideWidth, barHeight), ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_hashtagsBar->addSubview(m_hashtagsPane);
    root->addSubview(m_hashtagsBar);
    // Added after the category panel, so that the open edit bar lies above it in the same column.
    root->addSubview(m_editBar);

    m_topicsPanel = makeView(QRectF(kSideWidth, kTabBarHeight, w - kSideWidth, h - kTabBarHeight),
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root->addSubview(m_topicsPanel);

    m_topBar = makeView(QRectF(0, 0, kSideWidth, kBarButtonSide),
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    // Fills the column between the top and the bottom bar, hence twice the bar's height is taken
    // off.
    m_tagsPanel = makeView(QRectF(0, kBarButtonSide, kSideWidth, barHeight - 2 * kBarButtonSide),
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_bottomBar = makeView(QRectF(0, barHeight - kBarButtonSide, kSideWidth, kBarButtonSide),
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_mainBar->addSubview(m_topBar);
    m_mainBar->addSubview(m_tagsPanel);
    m_mainBar->addSubview(m_bottomBar);
    ui::TableView *navi = m_navigation->table();
    navi->setFrame(m_tagsPanel->bounds());
    navi->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_tagsPanel->addSubview(m_navigation->sharedTable());

    // The settings and user guide buttons, pictures named in a tooltip.
    const auto barButton = [&](qreal x, ui::AutoresizingMask mask, const char *tipKey,
                               std::function<void(ShelfHost &, ui::View *)> open) {
        // The lambda keeps a plain pointer to the button, since a shared one would make the button
        // own itself. The host is read at the click, so it may be set after the view is loaded.
        auto button = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
        button->setFrame(QRectF(x, 0, kBarButtonSide, kBarButtonSide));
        button->setAutoresizingMask(mask | ui::AutoresizingFlexibleTopMargin);
        ui::Button *sender = button.get();
        button->addTarget(
            [this, sender, open](ui::Control &, ui::Event *) {
                if (m_host)
                    open(*m_host, sender);
            },
            ui::ControlEventTouchUpInside);
        ui::ToolTip::setFor(*button, localized(tipKey));
        m_topBar->addSubview(button);
        return button;
    };
    m_settingBtn = barButton(0, ui::AutoresizingFlexibleRightMargin, "MenuPreferences",
        [](ShelfHost &host, ui::View *sender) { host.openSettings(sender); });
    m_helpBtn = barButton(kSideWidth - kBarButtonSide, ui::AutoresizingFlexibleLeftMargin, "UserGuide",
        [](ShelfHost &host, ui::View *sender) { host.openUserManual(sender); });

    m_tabBar = std::make_shared<ui::TabBar>(QRectF(0, 0, w, kTabBarHeight));
    m_tabBar->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    m_bookBarItem
        = std::make_shared<ui::TabBarItem>(localized("Books"), ui::Image::imageNamed("literature50"), 0);
    m_boardsBarItem
        = std::make_shared<ui::TabBarItem>(localized("Ridovezuzes"), ui::Image::imageNamed("mind_map50"), 1);
    m_tagsBarItem = std::make_shared<ui::TabBarItem>(localized("Notes"), ui::Image::imageNamed("tag50"), 2);
    // Carries the same number as the notes item. This does no harm to the choice of tab, since
    // chooseTabItem tells the items apart by pointer.
    m_cloudBarItem
        = std::make_shared<ui::TabBarItem>(localized("iCloud"), ui::Image::imageNamed("cloud64"), 2);
    m_tabBar->setItems({ m_bookBarItem, m_boardsBarItem, m_tagsBarItem, m_cloudBarItem });
    m_tabBar->setDelegate(this);
    root->addSubview(m_tabBar);
}

void CvUIBookShelfViewController::viewDidLoad()
{
    // 1.
    m_hashtagsBar->setHidden(true);
    // 2. The book grid stays at the back of the panel on every tab.
    if (fBooksController)
        fBooksController->view()->setAutoresizingMask(
            ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // Hosts the grid before the theme is applied, so that its loaded view and header are coloured
    // in the same pass.
    hostBooks();
    m_navigation->table()->reloadData();
    // 3. The edit bar titles its buttons as it builds them.
    // 4.
    applyTheme();
    // 6.
    initCatetory();
    // The inner drag: one button held down and moved from an item of the tab's grid.
    m_longG = std::make_shared<ui::PanGestureRecognizer>(
        [this](ui::GestureRecognizer &recognizer) { handleLongPress(recognizer); });
    // Limited to one touch. As the delegate, the shelf decides in gestureRecognizerShouldBegin
    // whether a drag starts on an item, and makes the grid's scrolling wait for that decision.
    m_longG->setMaximumNumberOfTouches(1);
    m_longG->setDelegate(this);
    view()->addGestureRecognizer(m_longG);
}

void CvUIBookShelfViewController::viewWillAppear(bool)
{
    // Runs at each appearance, so coming back to the shelf restores the stored tab and refreshes
    // the lists.
    delayInit();
}

void CvUIBookShelfViewController::viewWillLayoutSubviews()
{
    ui::View *root = view();
    const QSizeF size = root->bounds().size();
    // 1.
    m_edit->mergeButton()->setTitle(localized("MergeNotebook"), ui::ControlStateNormal);
    // 3.
    m_helpBtn->setHidden(false);
    bool supportShown = true;
    // The side column has three widths: kSideWidth normally, kNarrowSideWidth in a narrow window,
    // and none at all in a low one. The height is tested last, so a window both narrow and low
    // gets 0.
    qreal side = kSideWidth;
    if (size.width() < kNarrowBelow) {
        m_helpBtn->setHidden(true);
        side = kNarrowSideWidth;
    }
    if (size.height() < kLowBelow) {
        supportShown = false;
        side = 0;
    }
    if (m_host)
        m_host->setSupportButtonHidden(!supportShown);
    // 4.
    for (ui::View *bar : { m_mainBar.get(), m_editBar.get(), m_hashtagsBar.get() }) {
        if (side > 0) {
            bar->setAlpha(1);
            QRectF frame = bar->frame();
            // Keeps each bar in its place relative to the column while the width changes: a bar
            // parked to the left moves to -side, one parked under the content to side, and one in
            // the column stays at 0.
            const qreal x = frame.x() < 0 ? -side : frame.x() > 0 ? side : 0;
            frame.setX(x);
            frame.setWidth(side);
            // In Qt, setX moves the left edge and leaves the right one, which changes the width,
            // so setWidth has to follow it. The content panel below depends on the same order.
            bar->setFrame(frame);
        } else {
            // Without a column the bars just turn transparent and keep their frames. Placing them
            // at a side of 0 would put them all at x 0 and lose which of them was parked where.
            bar->setAlpha(0);
        }
    }
    // 5.
    QRectF panel = m_topicsPanel->frame();
    panel.setX(side);
    panel.setWidth(size.width() - side);
    m_topicsPanel->setFrame(panel);
    m_navigation->table()->reloadData();
    // When the table has no selected row after the reload, the row of the current home is marked
    // again. This does not switch or reload anything.
    if (const auto path = m_navigation->table()->indexPathForSelectedRow(); !path)
        updateIndex(m_homeIndex);
}

ui::TableView *CvUIBookShelfViewController::naviBar() const
{
    return m_navigation->table();
}

// ---- Refreshing ---------------------------------------------------------------------------------------

void CvUIBookShelfViewController::delayInit()
{
    // Waits for the application to start by trying again every kRetryMs. The earlier call is
    // cancelled first, so several appearances in that time leave a single one pending.
    if (!appStarted()) {
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayInit", {});
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "delayInit", {}, kRetryMs, [this] { delayInit(); });
        return;
    }
    // A missing value is told apart from a stored number, so a first start opens the books and not
    // whatever home has the number 0.
    const QVariant stored = defaults().objectForKey(kShelfIndexKey);
    selectIndex(stored.isValid() ? stored.toInt() : int(kBooks));
    refreshHome();
    delayCheckTabBar();
}

// Without a host there is no workspace to cover the shelf, so the shelf counts as shown and its
// reloads go ahead.
bool CvUIBookShelfViewController::workspaceShows() const
{
    return m_host && m_host->workspaceShows();
}

void CvUIBookShelfViewController::refreshHome()
{
    // Brings the lists, colours, side panel and due count up to date without changing the tab.
    // Hosting and theming happen at once, while loading the list is left to the delayed
    // reloadTopics.
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::refreshHome"));
    if (!isViewLoaded())
        return;
    // 1.
    if (!workspaceShows()) {
        hostBooks();
        // The chooser can be lent to another pane. Its frame is set just when it has no parent or
        // sits in this panel, so a pane that borrowed it keeps its own layout.
        if (fTopicsController && fTopicsController->isViewLoaded()) {
            ui::View *chooser = fTopicsController->view();
            if (!chooser->superview() || chooser->superview() == m_topicsPanel.get())
                chooser->setFrame(m_topicsPanel->bounds());
        }
    }
    // 2.
    if (fBooksController) {
        // The grid is told which notebook belongs to the open book, or an empty string when there
        // is no grid host, and loses its search text and pending steps, so the reload below starts
        // from a clean state.
        CvUITopicSwitchController &books = *fBooksController;
        const BookGridHost *grid = books.gridHost();
        books.setCurrentTopic(grid ? grid->openBookTopic() : QString());
        if (books.header())
            books.header()->searchBar()->setText(QString());
        books.cancelPendingSteps();
    }
    // 3, 6.
    applyTheme();
    // 4.
    if (fBooksController && fBooksController->isViewLoaded())
        fBooksController->header();
    if (fTopicsController)
        fTopicsController->refreshTagButton();
    if (fNotesController)
        fNotesController->refreshTagButton();
    if (fTagsController)
        fTagsController->enableEditMode();
    // 5.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "reloadTopics", {});
    // Uses the same name as the database handler, so a refresh and a change close together end in
    // one reload.
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "reloadTopics", {}, kReloadDelayMs, [this] { reloadTopics(); });
    // 7.
    if (!m_hashtagsBar->isHidden()) {
        // Finds out which list the side panel should hold and hosts it again if it is not there,
        // for instance because another pane took it. The review queue is not covered here; its
        // panel is filled by reloadTopics.
        ui::ViewController *belongs = nullptr;
        if (m_homeIndex == kBooks || m_homeIndex == kNotebooks)
            belongs = fTagsController.get();
        else if (m_homeIndex == kNotes)
            belongs = m_host ? m_host->hashtagList() : nullptr;
        if (belongs && (!belongs->isViewLoaded() || belongs->view()->superview() != m_hashtagsPane.get()))
            hostCategoryList();
    }
    // 8.
    countDue();
}

void CvUIBookShelfViewController::applyTheme()
{
    // Needs the views made in loadView. Its callers are viewDidLoad and refreshHome, which checks
    // for them. The lists are coloured just when loaded, because asking for their view would load
    // it too early.
    const QColor background = toQColor(InterfaceTheme::defaultBackgroundColor());
    const QColor notebook = toQColor(InterfaceTheme::defaultNotebookColor());
    const QColor shelf = toQColor(InterfaceTheme::defaultBookShelfColor());
    if (fBooksController && fBooksController->isViewLoaded()) {
        CvUITopicSwitchController &books = *fBooksController;
        books.view()->setBackgroundColor(background);
        if (books.collectionView())
            books.collectionView()->setBackgroundColor(notebook);
        themeHeader(books.header(), background, notebook);
    }
    if (fTopicsController && fTopicsController->isViewLoaded()) {
        CvUITopicSelectController &chooser = *fTopicsController;
        chooser.view()->setBackgroundColor(background);
        if (chooser.collectionView())
            chooser.collectionView()->setBackgroundColor(notebook);
        if (chooser.tableView())
            chooser.tableView()->setBackgroundColor(notebook);
        themeHeader(chooser.header(), background, notebook);
    }
    if (fNotesController && fNotesController->isViewLoaded())
        fNotesController->view()->setBackgroundColor(background);
    view()->setBackgroundColor(background);
    setSimpleImageForDarkBackground(*m_settingBtn, QStringLiteral("settings50"));
    setSimpleImageForDarkBackground(*m_helpBtn, QStringLiteral("help50"));
    m_topBar->setBackgroundColor(background);
    m_bottomBar->setBackgroundColor(background);
    m_navigation->table()->setBackgroundColor(shelf);
    m_hashtagsBar->setBackgroundColor(background);
    m_editBar->setBackgroundColor(background);
    m_editPane->setBackgroundColor(shelf);
    m_tabBar->setTintColor(toQColor(InterfaceTheme::defaultTintColor()));
    // The style is read, changed in one field and written back, which leaves its other settings as
    // they were.
    ui::TabBarStyle style = m_tabBar->barStyle();
    style.background = toQColor(InterfaceTheme::defaultTabBarColor());
    m_tabBar->setBarStyle(style);
}

// refreshHome does nothing before the view is loaded, but the lists are told of the new theme on
// their own conditions, since they can be loaded and shown elsewhere.
void CvUIBookShelfViewController::refreshTheme()
{
    refreshHome();
    if (fTopicsController && fTopicsController->isViewLoaded())
        fTopicsController->refreshUI();
    if (fBooksController && fBooksController->isViewLoaded())
        fBooksController->refreshUI();
    if (fNotesController)
        fNotesController->refreshUI();
    if (isViewLoaded())
        m_navigation->table()->reloadData();
}

void CvUIBookShelfViewController::didReceiveMemoryWarning()
{
    // Gives up the lists' contents just while the workspace covers them; on a visible shelf the
    // user would see them go empty.
    if (!workspaceShows())
        return;
    if (fNotesController)
        fNotesController->clear();
    if (fBooksController)
        fBooksController->clear();
    if (fTopicsController)
        fTopicsController->clear();
}

void CvUIBookShelfViewController::removeFromParent(ui::ViewController *list)
{
    // Tests isViewLoaded first, because asking an unloaded controller for its view would build the
    // view just to remove it. The controller itself is kept.
    if (list && list->isViewLoaded())
        list->view()->removeFromSuperview();
}

void CvUIBookShelfViewController::clearTopics()
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::clearTopics"));
    if (fBooksController)
        fBooksController->clear();
    dropNotesAndTopics();
}

// ---- Tabs -----------------------------------------------------------------------------------------------

ui::TabBarItem *CvUIBookShelfViewController::tabItemOf(int index) const
{
    // The Dropbox home and the review queue have no tab of their own and give null, which leaves
    // the tab bar without a selected item.
    switch (index) {
    case kBooks:
        return m_bookBarItem.get();
    case kNotebooks:
        return m_boardsBarItem.get();
    case kNotes:
        return m_tagsBarItem.get();
    default:
        return nullptr;
    }
}

void CvUIBookShelfViewController::selectIndex(int index)
{
    // Asking for the view loads it if needed, so the table and the tab bar used by the next two
    // calls exist. updateIndex moves the mark in the navigation table; didSelectIndex does the
    // actual switch.
    view();
    updateIndex(index);
    didSelectIndex(index);
}

ui::IndexPath CvUIBookShelfViewController::updateIndex(int index)
{
    const ui::IndexPath path = ShelfNavigation::pathOf(index);
    m_navigation->table()->selectRowAtIndexPath(path, false, ui::TableView::ScrollPosition::None);
    return path;
}

// The tab bar and the stored number are updated even when the home stays the same, which corrects
// a tab bar that shows something else. The switch and the reload below are skipped in that case.
void CvUIBookShelfViewController::didSelectIndex(int index)
{
    // 2.
    m_tabBar->setSelectedItem(tabItemOf(index));
    // 3.
    defaults().setInteger(index, kShelfIndexKey);
    // 4.
    if (index == m_homeIndex)
        return;
    // Set before the post and the reload, since both switchBar and reloadTopics work from it. The
    // post closes the edit bar, because its commands belong to the home that is being left.
    m_homeIndex = index;
    center().post(
        notif::kSwitchBar, static_cast<const void *>(this), { { QStringLiteral("editmode"), false } });
    reloadTopics();
}

void CvUIBookShelfViewController::tabBarDidSelectItem(ui::TabBar *tabBar, ui::TabBarItem *item)
{
    if (tabBar == m_tabBar.get())
        chooseTabItem(item);
}

void CvUIBookShelfViewController::chooseTabItem(ui::TabBarItem *item)
{
    if (item == m_bookBarItem.get())
        selectIndex(kBooks);
    else if (item == m_boardsBarItem.get())
        selectIndex(kNotebooks);
    else if (item == m_tagsBarItem.get())
        selectIndex(kNotes);
    else if (item == m_cloudBarItem.get())
        cloudClick();
}

void CvUIBookShelfViewController::goBook()
{
    // Loads the view first, because the tab bar used on the next line is made in loadView.
    view();
    m_tabBar->setSelectedItem(m_bookBarItem.get());
    selectIndex(kBooks);
}

void CvUIBookShelfViewController::goNoteBook()
{
    view();
    m_tabBar->setSelectedItem(m_boardsBarItem.get());
    selectIndex(kNotebooks);
}

void CvUIBookShelfViewController::cloudClick()
{
    // The cloud item is a command and not a tab, so the mark goes back to the current home whether
    // or not anything is opened.
    m_tabBar->setSelectedItem(tabItemOf(m_homeIndex));
    if (defaults().boolForKey(kUseICloudSyncKey))
        center().post(notif::kICloudManage, static_cast<const void *>(this));
}

void CvUIBookShelfViewController::delayCheckTabBar()
{
    // With cloud sync in use the item stays. Otherwise it is taken off the bar, and the test for
    // its presence avoids setting the items again on later appearances.
    if (!isViewLoaded() || defaults().boolForKey(kUseICloudSyncKey))
        return;
    if (m_tabBar->items().contains(m_cloudBarItem))
        m_tabBar->setItems({ m_bookBarItem, m_boardsBarItem, m_tagsBarItem });
}

void CvUIBookShelfViewController::dropDropboxHome()
{
    if (m_dropboxHome && m_dropboxHome->isViewLoaded())
        m_dropboxHome->view()->removeFromSuperview();
    // Released and not just hidden, so the next showDropboxHome asks the host for a new one.
    m_dropboxHome.reset();
}

void CvUIBookShelfViewController::showDropboxHome()
{
    // An existing home is left as it is, so repeated reloads do not rebuild it. If the host gives
    // none, the other lists are still taken off and the next reload asks again.
    if (!m_dropboxHome) {
        m_dropboxHome = m_host ? m_host->makeDropboxHome() : nullptr;
        if (m_dropboxHome) {
            ui::View *home = m_dropboxHome->view();
            home->setFrame(m_topicsPanel->bounds());
            home->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        }
        removeFromParent(fNotesController.get());
        removeFromParent(fTopicsController.get());
        if (fNotesController)
            fNotesController->clear();
        if (fTopicsController)
            fTopicsController->clear();
        if (m_dropboxHome)
            m_topicsPanel->addSubview(m_dropboxHome->sharedView());
    }
}

void CvUIBookShelfViewController::hostBooks()
{
    if (!fBooksController)
        return;
    ui::View *books = fBooksController->view();
    // Hosts the grid at index 0, behind whatever list the panel shows, so removing that list
    // uncovers it. A grid already in the panel just gets its frame again at the end.
    if (books->superview() != m_topicsPanel.get()) {
        books->removeFromSuperview();
        books->setFrame(m_topicsPanel->bounds());
        // The grid's header takes the theme's titles and pictures as it appears.
        fBooksController->beginAppearanceTransition(true, false);
        m_topicsPanel->insertSubview(fBooksController->sharedView(), 0);
        // The two transition calls enclose the insertion so that the grid sees a full appearance,
        // even though it is moved in by hand.
        fBooksController->endAppearanceTransition();
    }
    books->setFrame(m_topicsPanel->bounds());
}

void CvUIBookShelfViewController::dropNotesAndTopics()
{
    if (fNotesController)
        fNotesController->clear();
    if (fTopicsController)
        fTopicsController->clear();
    removeFromParent(fNotesController.get());
    removeFromParent(fTopicsController.get());
    dropDropboxHome();
}

void CvUIBookShelfViewController::showBooks()
{
    // The grid is already at the back of the panel, so taking the other lists off is what brings
    // it into view.
    dropNotesAndTopics();
    if (!fBooksController)
        return;
    CvUITopicSwitchController &books = *fBooksController;
    // Tests for a window and not for the parent, so a grid that hangs in a pane off the screen is
    // fetched back as well.
    if (!books.view()->window())
        hostBooks();
    books.setForumListMode(false);
    books.loadTopics(QString());
    if (books.header())
        books.header()->searchBar()->setText(QString());
}

void CvUIBookShelfViewController::showNotebooks()
{
    if (!fTopicsController)
        return;
    CvUITopicSelectController &chooser = *fTopicsController;
    ui::View *shown = chooser.view();
    shown->setFrame(m_topicsPanel->bounds());
    shown->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // An empty current notebook also puts the chooser's rows into their normal layout; with one
    // set they would be laid out for picking a target.
    chooser.setCurrentTopic(QString());
    if (shown->superview() != m_topicsPanel.get()) {
        chooser.beginAppearanceTransition(true, false);
        m_topicsPanel->addSubview(chooser.sharedView());
        chooser.endAppearanceTransition();
    }
    removeFromParent(fNotesController.get());
    dropDropboxHome();
    if (fNotesController)
        fNotesController->clear();
    // The book grid is emptied but stays hosted behind the chooser; showBooks loads it again.
    if (fBooksController)
        fBooksController->clear();
    // The chooser may come back from use as a picker, so the notes to copy and the map to import
    // are cleared before loading. Otherwise a click on a notebook here could still act on them.
    chooser.setNotes({});
    chooser.setImportURL(QString());
    chooser.loadTopics(QString());
    chooser.setSearchText(QString());
}

void CvUIBookShelfViewController::showNotes()
{
    if (!fNotesController)
        return;
    ui::View *notes = fNotesController->view();
    notes->setFrame(m_topicsPanel->bounds());
    notes->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    if (notes->superview() != m_topicsPanel.get())
        m_topicsPanel->addSubview(fNotesController->sharedView());
    removeFromParent(fTopicsController.get());
    dropDropboxHome();
    if (fBooksController)
        fBooksController->clear();
    if (fTopicsController)
        fTopicsController->clear();
    // Held weakly, since the list may be gone when the delay ends. The search text is read at that
    // point and not now, so a search changed in between is used.
    std::weak_ptr<CvUIHomeNotesController> list = fNotesController;
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "loadNotes", {}, kNotesLoadDelayMs, [list] {
        if (const auto shown = list.lock())
            shown->loadNotes(shown->searchText());
    });
}

// Shows the list of the current home. It can be called at any time: it does nothing before the
// view is loaded or while the workspace shows, and each home's function takes off the lists of the
// others.
void CvUIBookShelfViewController::reloadTopics()
{
    // 1.
    if (!isViewLoaded() || workspaceShows())
        return;
    // 2. Another pane borrowed the notebook chooser: try again later.
    if (fTopicsController && fTopicsController->isViewLoaded()) {
        // A chooser with no parent is free to use; one with a different parent is in use there.
        // Taking it now would pull it out of that pane, so the call repeats every kRetryMs until
        // it is returned.
        ui::View *parent = fTopicsController->view()->superview();
        if (parent && parent != m_topicsPanel.get()) {
            fnd::DelayedCalls::cancel(static_cast<const void *>(this), "reloadTopics", {});
            fnd::DelayedCalls::perform(
                static_cast<const void *>(this), "reloadTopics", {}, kRetryMs, [this] { reloadTopics(); });
            return;
        }
    }
    // 3.
    switch (m_homeIndex) {
    case kDropboxHome:
        showDropboxHome();
        break;
    case kBooks:
        showBooks();
        break;
    case kNotebooks:
        showNotebooks();
        break;
    case kNotes:
    case kReviewQueue:
        showNotes();
        break;
    // An unknown number, for example from an old stored value, leaves the panel, the mark and the
    // category list as they are.
    default:
        return;
    }
    // 4.
    updateIndex(m_homeIndex);
    // Comes after the content, since the hashtag list marks its entries from the notes list's
    // search text.
    updateCategory();
}

// ---- Category panel ----------------------------------------------------------------------------------

void CvUIBookShelfViewController::initCatetory()
{
    // The category panel takes over the column at x 0, and the navigation column is moved out by
    // its own width. Its negative x is also what viewWillLayoutSubviews uses to keep it outside
    // when the width changes.
    m_hashtagsBar->setHidden(false);
    // Out of sight to the left for good: the tab bar changes tabs.
    QRectF main = m_mainBar->frame();
    main.moveLeft(-main.width());
    m_mainBar->setFrame(main);
    m_mainBar->setHidden(true);
    QRectF panel = m_hashtagsBar->frame();
    panel.moveLeft(0);
    m_hashtagsBar->setFrame(panel);
}

void CvUIBookShelfViewController::updateCategory()
{
    // 1.
    if (m_hashtagsBar->isHidden())
        return;
    // Fills the panel anew at each reload, even when the right list is already in it, so its
    // counts and selection match the current home.
    hostCategoryList();
}

void CvUIBookShelfViewController::hostCategoryList()
{
    // 2.
    removeFromParent(fTagsController.get());
    ui::ViewController *hashtags = m_host ? m_host->hashtagList() : nullptr;
    // Both possible lists are taken out first, so the panel holds at most one afterwards, and none
    // for the Dropbox home.
    removeFromParent(hashtags);
    // 3.
    if ((m_homeIndex == kBooks || m_homeIndex == kNotebooks) && fTagsController) {
        CvBookTagTableView *tree = fTagsController->tagsView();
        fTagsController->view();
        // The same tree serves books and notebooks, so its modes are set for the current tab
        // before loadTags uses them. Notebooks are counted on their tab, and no choice of tags for
        // selected books is left over.
        tree->setDisplayTopicCount(m_homeIndex == kNotebooks);
        tree->setForumMode(false);
        tree->setTagsSelecting(false);
        tree->setSelectedBooks(std::nullopt);
        tree->loadTags();
        ui::View *list = fTagsController->view();
        list->setFrame(m_hashtagsPane->bounds());
        list->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        // The tree's controller overrides viewWillAppear, which a view moved in by hand would not
        // trigger without these calls.
        fTagsController->beginAppearanceTransition(true, false);
        m_hashtagsPane->addSubview(fTagsController->sharedView());
        fTagsController->endAppearanceTransition();
        return;
    }
    // 4.
    if ((m_homeIndex == kNotes || m_homeIndex == kReviewQueue) && hashtags) {
        // The host returns a plain controller, and this cast relies on it being the hashtag list;
        // a host that returns another type would break it.
        auto *list = static_cast<CvUIHashtagViewController *>(hashtags);
        const QStringList known = HashtagUpdateOperation::storedHashtags();
        list->setDoneBlock([] {});
        list->view()->setFrame(m_hashtagsPane->bounds());
        list->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        // The search is split at bars, spaces and tabs to mark the matching tags: "work|home
        // idea" gives work, home and idea, and the gap between the two spaces is dropped.
        const QString search = fNotesController ? fNotesController->searchText() : QString();
        list->setHashTagList(
            known, search.split(QRegularExpression(QStringLiteral("[| \\t]")), Qt::SkipEmptyParts));
        m_hashtagsPane->addSubview(list->sharedView());
    }
    // 5. Tab 0 leaves the panel empty.
}

// ---- Edit bar -------------------------------------------------------------------------------------

void CvUIBookShelfViewController::switchBar(bool editmode)
{
    if (!isViewLoaded())
        return;
    // Opening fills the bar for the current home and shows it before the slide. On closing, the
    // bar has to stay visible until the slide ends, so it is hidden in the completion below.
    if (editmode) {
        m_edit->open(m_homeIndex);
        m_editBar->setHidden(false);
    }
    // The animation can outlast the shelf, so its closures hold the bars weakly and stop if one is
    // gone.
    std::weak_ptr<ui::View> main = m_mainBar, edit = m_editBar;
    ui::View::animate(
        kEditBarSlideSeconds,
        [main, edit, editmode] {
            const auto mainBar = main.lock();
            const auto editBar = edit.lock();
            if (!mainBar || !editBar)
                return;
            QRectF mainFrame = mainBar->frame();
            QRectF editFrame = editBar->frame();
            // Open: the edit bar over the side column, the navigation column out to the left.
            // Closed: the edit bar under the content panel, where it cannot be seen; the category
            // panel keeps the column (the navigation column stays out of sight on the desktop).
            if (editmode)
                mainFrame.moveLeft(-mainFrame.width());
            // Open puts the bar at x 0. Closed puts it one width to the right, which is the left
            // edge of the content panel when the bar has the column's width.
            editFrame.moveLeft(editmode ? 0 : editFrame.width());
            mainBar->setFrame(mainFrame);
            editBar->setFrame(editFrame);
        },
        [edit, editmode](bool) {
            // The position is checked again because the bar may have been opened anew while it was
            // still sliding back; it is then at x 0 and must stay visible.
            if (const auto editBar = edit.lock(); editBar && !editmode && editBar->frame().x() > 0)
                editBar->setHidden(true);
        });
}

// ---- Review-due count ------------------------------------------------------------------------------

void CvUIBookShelfViewController::countDue()
{
    if (!m_host)
        return;
    // The count arrives later, perhaps after the shelf is gone, so the callback holds it weakly
    // and drops the result in that case.
    std::weak_ptr<ui::ViewController> self = weak_from_this();
    m_host->queueReviewCount([self](int count) {
        if (const auto shelf = std::static_pointer_cast<CvUIBookShelfViewController>(self.lock()))
            shelf->setDueCount(count);
    });
}

void CvUIBookShelfViewController::recalcDueCount()
{
    // Pending edits are saved before the count is queued, so that it can take them into account.
    EditCommit::save();
    countDue();
}

// The single entry point for a new count. It is stored first because the navigation row, the tab's
// badge and the notes list are then refreshed one after the other from it.
void CvUIBookShelfViewController::setDueCount(int count)
{
    // 1.
    m_dueCount = count;
    // 2.
    if (isViewLoaded())
        m_navigation->table()->reloadRowsAtIndexPaths(
            { ShelfNavigation::pathOf(kReviewQueue) }, ui::TableView::RowAnimation::Automatic);
    // 3.
    refreshDueCount();
    // 4.
    if (fNotesController)
        fNotesController->refreshDueCount();
}

// Throws the old badge away and builds a new one, which also takes up a changed tint and a new tab
// position. A count of 0 ends after the removal, so no badge is shown.
void CvUIBookShelfViewController::refreshDueCount()
{
    // 1.
    if (m_badge) {
        m_badge->removeFromSuperview();
        m_badge.reset();
    }
    // 2.
    if (m_dueCount == 0 || !isViewLoaded())
        return;
    ui::View *item = m_tabBar->viewForItem(m_tagsBarItem.get());
    if (!item)
        return;
    // 3. White on the tint darkened by 15 % black, no frame, no shine, at 0.8.
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    // Mixing with 15 % black scales each colour by 0.85, so 0.4 becomes 0.34. The alpha gets the
    // black's 0.15 added back, which keeps an opaque tint at 1.
    const auto mixed = [](qreal c) { return 0.85 * c; };
    ui::BadgeViewStyle style;
    style.inset = QColor::fromRgbF(
        mixed(tint.redF()), mixed(tint.greenF()), mixed(tint.blueF()), mixed(tint.alphaF()) + 0.15);
    style.text = Qt::white;
    style.framed = false;
    style.shining = false;
    style.scale = kBadgeScale;
    m_badge = std::make_shared<ui::BadgeView>();
    m_badge->setStyle(style);
    // Zero has already been dealt with above, so the badge's own rule for it is switched off.
    m_badge->setHidesWhenZero(false);
    m_badge->setText(QString::number(m_dueCount));
    m_badge->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_badge->setUserInteractionEnabled(false);
    // 4.
    const QRectF itemRect = item->convertRectTo(item->bounds(), view());
    // The size depends on the text, so it is asked for after the text and style are set. The badge
    // then starts kBadgeInset to the left of the item's right edge and may reach beyond it.
    const QSizeF size = m_badge->sizeThatFits(QSizeF());
    m_badge->setFrame(QRectF(QPointF(itemRect.right() - kBadgeInset, itemRect.top()), size));
    view()->addSubview(m_badge);
}

// ---- Key commands ----------------------------------------------------------------------------------

bool CvUIBookShelfViewController::canProcessKeyDown(const QString &command, unsigned flags, bool *) const
{
    // Key commands bear the names of notifications. The shelf accepts the backup command without
    // modifier flags and refuses the others.
    return command == notif::kBackupDB && flags == 0;
}

void CvUIBookShelfViewController::keyDown(const QString &, unsigned)
{
    // Does not look at the command again, since canProcessKeyDown accepts just this one. The post
    // comes back through the shelf's own observer, which starts the backup with the given file.
    center().post(notif::kBackupDB, static_cast<const void *>(this),
        { { QStringLiteral("fileName"), ShelfBackup::temporaryBackupPath() } });
}

// ---- Drags -------------------------------------------------------------------------------------------

CvUIDragProcess *CvUIBookShelfViewController::checkDragging(const QVariantMap &info)
{
    // A set m_dragAnswer replaces the whole decision, including the check of the tab below.
    // Otherwise null refuses the drag and returning the shelf accepts it.
    if (m_dragAnswer)
        return m_dragAnswer(info);
    // 1.
    if (m_homeIndex != kBooks && m_homeIndex != kNotebooks)
        return nullptr;
    // 2.-4. Away from the tags the shelf takes the files too.
    m_drops->hover(info);
    return this;
}

void CvUIBookShelfViewController::exitDragging(const QVariantMap &)
{
    m_drops->leave();
}

bool CvUIBookShelfViewController::performDragOperation(const QVariantMap &info)
{
    // Reports the drop as taken whatever the helper makes of it.
    m_drops->drop(info);
    return true;
}

// The grid that items can be dragged from: null on the other homes, and while the list is not
// loaded, which the check avoids forcing.
ui::CollectionView *CvUIBookShelfViewController::tabGrid() const
{
    if (m_homeIndex == kBooks && fBooksController && fBooksController->isViewLoaded())
        return fBooksController->collectionView();
    if (m_homeIndex == kNotebooks && fTopicsController && fTopicsController->isViewLoaded())
        return fTopicsController->collectionView();
    return nullptr;
}

CvBookTagTableView *CvUIBookShelfViewController::shownTagTree() const
{
    // The tree counts as shown just while it hangs in the side column. When it is elsewhere, the
    // drop helper gets null and does not aim at tags that are not on the shelf.
    if (!isViewLoaded() || !fTagsController || !fTagsController->isViewLoaded()
        || fTagsController->view()->superview() != m_hashtagsPane.get())
        return nullptr;
    return fTagsController->tagsView();
}

bool CvUIBookShelfViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer)
{
    if (recognizer != m_longG.get())
        return true;
    ui::CollectionView *grid = tabGrid();
    if (!grid || !grid->window())
        return false;
    // The press point is used and not the current one, because the pointer has moved by the time a
    // drag is recognised and may have left the item. The point must also lie in the visible part
    // of the grid.
    const QPointF at = m_longG->startPointInView(grid);
    return grid->bounds().contains(at) && grid->indexPathForItemAtPoint(at).has_value();
}

bool CvUIBookShelfViewController::gestureRecognizerShouldBeRequiredToFailBy(
    ui::GestureRecognizer *recognizer, ui::GestureRecognizer *other)
{
    // A drag that starts on an item moves the item, not the grid: the grid scrolls (with the wheel,
    // or a drag from empty space) once the item drag failed.
    ui::CollectionView *grid = tabGrid();
    // Holds for this pair alone: the item drag and the current grid's own scrolling. Other
    // recognisers do not have to wait.
    return recognizer == m_longG.get() && grid && other == grid->panGestureRecognizer();
}

void CvUIBookShelfViewController::handleLongPress(ui::GestureRecognizer &recognizer)
{
    // The current point is taken in the shelf's view, because a drag runs from the content panel
    // over to the tags in the side column.
    const QPointF at = recognizer.locationInView(view());
    switch (recognizer.state()) {
    case ui::GestureRecognizer::State::Began: {
        // 1.
        ui::CollectionView *grid = tabGrid();
        const QPointF start = m_longG->startPointInView(grid);
        const std::optional<ui::IndexPath> path = grid ? grid->indexPathForItemAtPoint(start) : std::nullopt;
        // The cell can be null, for example when the point is on no item. Both casts below then
        // give null too, and no drag begins.
        ui::TableViewCell *cell = path ? grid->cellForItemAtIndexPath(*path) : nullptr;
        store::RecordPtr item;
        if (auto *book = dynamic_cast<CvBookCollectionViewCell *>(cell))
            item = book->book;
        else if (auto *card = dynamic_cast<CvTopicCollectionViewCell *>(cell))
            item = card->topic;
        // The drag begins at the press point, with the cell's content as its source, and is then
        // moved straight to the current point to catch up with the distance covered before it was
        // recognised.
        if (item)
            m_drops->beginDrag(item, *cell->contentView(), m_longG->startPointInView(view()));
        m_drops->moveDrag(at);
        break;
    }
    case ui::GestureRecognizer::State::Changed:
        // 2.
        m_drops->moveDrag(at);
        break;
    case ui::GestureRecognizer::State::Ended:
    case ui::GestureRecognizer::State::Cancelled:
        // 3.
        m_drops->moveDrag(at);
        // The last position is passed on before the end, so a drop acts on the tag under the final
        // point. The flag tells the helper whether the drag was broken off.
        m_drops->endDrag(recognizer.state() == ui::GestureRecognizer::State::Cancelled);
        break;
    default:
        break;
    }
}
