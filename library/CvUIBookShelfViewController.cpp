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
#include "library/CvBookTagTableView.h"
#include "library/CvBookTagViewController.h"
#include "library/CvUIHashtagViewController.h"
#include "library/CvUITopicSelectController.h"
#include "library/CvUITopicSwitchController.h"
#include "library/HashtagUpdateOperation.h"
#include "library/LibraryNotifications.h"
#include "library/ShelfBackup.h"
#include "library/ShelfHost.h"
#include "library/ShelfNavigation.h"
#include "library/ShelfNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TabBar.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/View.h"
#include "review/CvUIHomeNotesController.h"

#include <QRegularExpression>

const QString CvUIBookShelfViewController::kShelfIndexKey = QStringLiteral("corvane_libraryshelfindex");
const QString CvUIBookShelfViewController::kUseICloudSyncKey = QStringLiteral("corvane_useicloudsync");

namespace {

constexpr qreal kInitialWidth = 768;
constexpr qreal kInitialHeight = 1048;
constexpr qreal kBarButtonSide = 44;
constexpr qreal kEditButtonHeight = 44;
constexpr qreal kEditButtonTops[] = { 44, 96, 148, 200, 252, 304 };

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

bool appStarted()
{
    AppServices *services = AppServices::current();
    return !services || services->appStarted();
}

} // namespace

CvUIBookShelfViewController::CvUIBookShelfViewController()
    : m_backup(std::make_unique<ShelfBackup>(static_cast<const void *>(this),
        [this]() -> ui::View * { return isViewLoaded() ? view()->superview() : nullptr; }))
    , m_navigation(std::make_unique<ShelfNavigation>([this](int index) { didSelectIndex(index); },
          [this] { return isViewLoaded() && view()->bounds().width() < kNarrowBelow; }))
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::init"));
    observeNotifications();
}

CvUIBookShelfViewController::~CvUIBookShelfViewController()
{
    center().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void CvUIBookShelfViewController::observeNotifications()
{
    const void *self = static_cast<const void *>(this);
    const auto on = [&](const QString &name, std::function<void(const fnd::Notification &)> handler) {
        center().addObserver(self, name, nullptr, std::move(handler));
    };
    on(InterfaceTheme::kRefreshThemeName, [this](const fnd::Notification &) { refreshTheme(); });
    on(notif::kBackupDB,
        [this](const fnd::Notification &n) { m_backup->backupDB(n.value("fileName").toString()); });
    on(notif::kRestoreDB,
        [this](const fnd::Notification &n) { m_backup->restoreDB(n.value("fileName").toString()); });
    on(notif::kRefreshAfterDBChange, [this](const fnd::Notification &) {
        if (m_homeIndex != kNotes && m_homeIndex != kReviewQueue)
            return;
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), "reloadTopics", {});
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "reloadTopics", {}, kReloadDelayMs, [this] { reloadTopics(); });
    });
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
    on(notif::kOpenImportBookMenu, [this](const fnd::Notification &) {
        goBook();
        BookGridHost *grid = fBooksController ? fBooksController->gridHost() : nullptr;
        if (grid && fBooksController->header())
            grid->addBook(fBooksController->header()->addBtn());
    });
    on(notif::kSwitchDropbox, [this](const fnd::Notification &) { selectIndex(kDropboxHome); });
    on(notif::kGotoForum, [this](const fnd::Notification &) {
        center().post(notif::kSwitchStudyStream, static_cast<const void *>(this));
        reloadTopics();
    });
    on(notif::kCloseCategory, [](const fnd::Notification &) {
        // The panel toggles on the phone idiom only: on the desktop it stays.
    });
}

void CvUIBookShelfViewController::setHost(ShelfHost *host)
{
    m_host = host;
    m_backup->setHost(host);
}

// ---- The view tree ----------------------------------------------------------------------------------

void CvUIBookShelfViewController::loadView()
{
    const qreal w = kInitialWidth, h = kInitialHeight;
    auto root = makeView(QRectF(0, 0, w, h), ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setView(root);
    const ui::AutoresizingMask sideBar = ui::AutoresizingFlexibleHeight | ui::AutoresizingFlexibleRightMargin;
    m_mainBar = makeView(QRectF(0, kTabBarHeight, kSideWidth, h - kTabBarHeight), sideBar);
    root->addSubview(m_mainBar);

    m_editBar = makeView(QRectF(kSideWidth, kTabBarHeight, kSideWidth, h - kTabBarHeight), sideBar);
    m_editBar->setBackgroundColor(Qt::white);
    // Parked under the content panel it cannot be seen: until the lists' edit mode slides it out,
    // its buttons take no part in the screen.
    m_editBar->setHidden(true);
    const qreal barHeight = h - kTabBarHeight;
    m_editPane = makeView(QRectF(0, kBarButtonSide, kSideWidth, barHeight - kBarButtonSide),
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_editBar->addSubview(m_editPane);
    std::shared_ptr<ui::Button> *buttons[]
        = { &m_renameBtn, &m_deleteBtn, &m_categoryBtn, &m_manageBtn, &m_coverBtn, &m_mergeBtn };
    for (int i = 0; i < 6; ++i) {
        auto button = ui::Button::buttonWithType(ui::Button::ButtonType::System);
        button->setFrame(QRectF(0, kEditButtonTops[i], kSideWidth, kEditButtonHeight));
        button->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        button->setEnabled(false);
        m_editPane->addSubview(button);
        *buttons[i] = button;
    }

    m_hashtagsBar = makeView(QRectF(kSideWidth, kTabBarHeight, kSideWidth, h - kTabBarHeight), sideBar);
    m_hashtagsBar->setBackgroundColor(Qt::white);
    m_hashtagsPane = makeView(
        QRectF(0, 0, kSideWidth, barHeight), ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_hashtagsBar->addSubview(m_hashtagsPane);
    root->addSubview(m_hashtagsBar);
    root->addSubview(m_editBar);

    m_topicsPanel = makeView(QRectF(kSideWidth, kTabBarHeight, w - kSideWidth, h - kTabBarHeight),
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    root->addSubview(m_topicsPanel);

    m_topBar = makeView(QRectF(0, 0, kSideWidth, kBarButtonSide),
        ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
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

    m_settingBtn = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_settingBtn->setFrame(QRectF(0, 0, kBarButtonSide, kBarButtonSide));
    m_settingBtn->setAutoresizingMask(
        ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin);
    m_settingBtn->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_host)
                m_host->openSettings(m_settingBtn.get());
        },
        ui::ControlEventTouchUpInside);
    ui::ToolTip::setFor(*m_settingBtn, localized("MenuPreferences"));
    m_topBar->addSubview(m_settingBtn);
    m_helpBtn = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_helpBtn->setFrame(QRectF(kSideWidth - kBarButtonSide, 0, kBarButtonSide, kBarButtonSide));
    m_helpBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleTopMargin);
    m_helpBtn->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (m_host)
                m_host->openUserManual(m_helpBtn.get());
        },
        ui::ControlEventTouchUpInside);
    ui::ToolTip::setFor(*m_helpBtn, localized("UserGuide"));
    m_topBar->addSubview(m_helpBtn);

    m_tabBar = std::make_shared<ui::TabBar>(QRectF(0, 0, w, kTabBarHeight));
    m_tabBar->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
    m_bookBarItem
        = std::make_shared<ui::TabBarItem>(localized("Books"), ui::Image::imageNamed("literature50"), 0);
    m_boardsBarItem
        = std::make_shared<ui::TabBarItem>(localized("Ridovezuzes"), ui::Image::imageNamed("mind_map50"), 1);
    m_tagsBarItem = std::make_shared<ui::TabBarItem>(localized("Notes"), ui::Image::imageNamed("tag50"), 2);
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
    if (fBooksController) {
        ui::View *books = fBooksController->view();
        books->setFrame(m_topicsPanel->bounds());
        books->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        m_topicsPanel->insertSubview(fBooksController->sharedView(), 0);
    }
    m_navigation->table()->reloadData();
    // 3.
    const struct
    {
        ui::Button *button;
        const char *key;
    } titles[] = {
        { m_deleteBtn.get(), "DeleteNotebook" },
        { m_renameBtn.get(), "RenameNotebook" },
        { m_categoryBtn.get(), "EditCategories" },
        { m_manageBtn.get(), "ManageBoards" },
        { m_coverBtn.get(), "CloneNotebook" },
        { m_mergeBtn.get(), "MergeNotebook" },
    };
    for (const auto &t : titles)
        t.button->setTitle(localized(t.key), ui::ControlStateNormal);
    // 4.
    applyTheme();
    // 6.
    initCatetory();
}

void CvUIBookShelfViewController::viewWillAppear(bool)
{
    delayInit();
}

void CvUIBookShelfViewController::viewWillLayoutSubviews()
{
    ui::View *root = view();
    const QSizeF size = root->bounds().size();
    // 1.
    m_mergeBtn->setTitle(localized("MergeNotebook"), ui::ControlStateNormal);
    // 3.
    m_helpBtn->setHidden(false);
    bool supportShown = true;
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
            const qreal x = frame.x() < 0 ? -side : frame.x() > 0 ? side : 0;
            frame.setX(x);
            frame.setWidth(side);
            bar->setFrame(frame);
        } else {
            bar->setAlpha(0);
        }
    }
    // 5.
    QRectF panel = m_topicsPanel->frame();
    panel.setX(side);
    panel.setWidth(size.width() - side);
    m_topicsPanel->setFrame(panel);
    m_navigation->table()->reloadData();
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
    if (!appStarted()) {
        fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayInit", {});
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "delayInit", {}, kRetryMs, [this] { delayInit(); });
        return;
    }
    const QVariant stored = defaults().objectForKey(kShelfIndexKey);
    selectIndex(stored.isValid() ? stored.toInt() : int(kBooks));
    refreshHome();
    delayCheckTabBar();
}

bool CvUIBookShelfViewController::workspaceShows() const
{
    return m_host && m_host->workspaceShows();
}

void CvUIBookShelfViewController::refreshHome()
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::refreshHome"));
    if (!isViewLoaded())
        return;
    // 1.
    if (!workspaceShows()) {
        if (fBooksController) {
            ui::View *books = fBooksController->view();
            if (books->superview() != m_topicsPanel.get()) {
                books->removeFromSuperview();
                m_topicsPanel->insertSubview(fBooksController->sharedView(), 0);
            }
            books->setFrame(m_topicsPanel->bounds());
        }
        if (fTopicsController && fTopicsController->isViewLoaded()) {
            ui::View *chooser = fTopicsController->view();
            if (!chooser->superview() || chooser->superview() == m_topicsPanel.get())
                chooser->setFrame(m_topicsPanel->bounds());
        }
    }
    // 2.
    if (fBooksController) {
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
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "reloadTopics", {}, kReloadDelayMs, [this] { reloadTopics(); });
    // 7.
    if (!m_hashtagsBar->isHidden()) {
        ui::ViewController *belongs = nullptr;
        if (m_homeIndex == kBooks || m_homeIndex == kNotebooks)
            belongs = fTagsController.get();
        else if (m_homeIndex == kNotes)
            belongs = m_host ? m_host->hashtagList() : nullptr;
        if (belongs && (!belongs->isViewLoaded() || belongs->view()->superview() != m_hashtagsPane.get()))
            hostCategoryList();
    }
    // 8. The review count comes with the notes list.
}

void CvUIBookShelfViewController::applyTheme()
{
    const QColor background = toQColor(InterfaceTheme::defaultBackgroundColor());
    const QColor notebook = toQColor(InterfaceTheme::defaultNotebookColor());
    const QColor shelf = toQColor(InterfaceTheme::defaultBookShelfColor());
    if (fBooksController && fBooksController->isViewLoaded()) {
        CvUITopicSwitchController &books = *fBooksController;
        books.view()->setBackgroundColor(background);
        if (books.collectionView())
            books.collectionView()->setBackgroundColor(notebook);
        if (BookGridHeader *header = books.header()) {
            header->searchBar()->setSearchFieldBackgroundColor(notebook);
            header->searchBar()->setBackgroundImage(FlatUIKit::imageWithColor(background, QSizeF(1, 1)));
            header->lineView()->setBackgroundColor(notebook);
        }
    }
    if (fTopicsController && fTopicsController->isViewLoaded()) {
        CvUITopicSelectController &chooser = *fTopicsController;
        chooser.view()->setBackgroundColor(background);
        if (chooser.collectionView())
            chooser.collectionView()->setBackgroundColor(notebook);
        if (chooser.tableView())
            chooser.tableView()->setBackgroundColor(notebook);
        if (BookGridHeader *header = chooser.header()) {
            header->searchBar()->setSearchFieldBackgroundColor(notebook);
            header->searchBar()->setBackgroundImage(FlatUIKit::imageWithColor(background, QSizeF(1, 1)));
            header->lineView()->setBackgroundColor(notebook);
        }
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
    ui::TabBarStyle style = m_tabBar->barStyle();
    style.background = toQColor(InterfaceTheme::defaultTabBarColor());
    m_tabBar->setBarStyle(style);
}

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
    if (list && list->isViewLoaded())
        list->view()->removeFromSuperview();
}

void CvUIBookShelfViewController::clearTopics()
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::clearTopics"));
    if (fBooksController)
        fBooksController->clear();
    if (fNotesController)
        fNotesController->clear();
    if (fTopicsController)
        fTopicsController->clear();
    removeFromParent(fNotesController.get());
    removeFromParent(fTopicsController.get());
    dropDropboxHome();
}

// ---- Tabs -----------------------------------------------------------------------------------------------

ui::TabBarItem *CvUIBookShelfViewController::tabItemOf(int index) const
{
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

void CvUIBookShelfViewController::didSelectIndex(int index)
{
    // 2.
    m_tabBar->setSelectedItem(tabItemOf(index));
    // 3.
    defaults().setInteger(index, kShelfIndexKey);
    // 4.
    if (index == m_homeIndex)
        return;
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
    m_tabBar->setSelectedItem(tabItemOf(m_homeIndex));
    if (defaults().boolForKey(kUseICloudSyncKey))
        center().post(notif::kICloudManage, static_cast<const void *>(this));
}

void CvUIBookShelfViewController::delayCheckTabBar()
{
    if (!isViewLoaded() || defaults().boolForKey(kUseICloudSyncKey))
        return;
    if (m_tabBar->items().contains(m_cloudBarItem))
        m_tabBar->setItems({ m_bookBarItem, m_boardsBarItem, m_tagsBarItem });
}

void CvUIBookShelfViewController::dropDropboxHome()
{
    if (m_dropboxHome && m_dropboxHome->isViewLoaded())
        m_dropboxHome->view()->removeFromSuperview();
    m_dropboxHome.reset();
}

void CvUIBookShelfViewController::showDropboxHome()
{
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

void CvUIBookShelfViewController::showBooks()
{
    if (fNotesController)
        fNotesController->clear();
    if (fTopicsController)
        fTopicsController->clear();
    removeFromParent(fNotesController.get());
    removeFromParent(fTopicsController.get());
    dropDropboxHome();
    if (!fBooksController)
        return;
    CvUITopicSwitchController &books = *fBooksController;
    if (!books.view()->window() && books.view()->superview() != m_topicsPanel.get()) {
        books.view()->removeFromSuperview();
        books.view()->setFrame(m_topicsPanel->bounds());
        m_topicsPanel->insertSubview(books.sharedView(), 0);
    }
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
    if (fBooksController)
        fBooksController->clear();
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
    std::weak_ptr<CvUIHomeNotesController> list = fNotesController;
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "loadNotes", {}, kNotesLoadDelayMs, [list] {
        if (const auto shown = list.lock())
            shown->loadNotes(shown->searchText());
    });
}

void CvUIBookShelfViewController::reloadTopics()
{
    // 1.
    if (!isViewLoaded() || workspaceShows())
        return;
    // 2. Another pane borrowed the notebook chooser: try again later.
    if (fTopicsController && fTopicsController->isViewLoaded()) {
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
    default:
        return;
    }
    // 4.
    updateIndex(m_homeIndex);
    updateCategory();
}

// ---- Category panel ----------------------------------------------------------------------------------

void CvUIBookShelfViewController::initCatetory()
{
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
    hostCategoryList();
}

void CvUIBookShelfViewController::hostCategoryList()
{
    // 2.
    removeFromParent(fTagsController.get());
    ui::ViewController *hashtags = m_host ? m_host->hashtagList() : nullptr;
    removeFromParent(hashtags);
    // 3.
    if ((m_homeIndex == kBooks || m_homeIndex == kNotebooks) && fTagsController) {
        CvBookTagTableView *tree = fTagsController->tagsView();
        fTagsController->view();
        tree->setDisplayTopicCount(m_homeIndex == kNotebooks);
        tree->setForumMode(false);
        tree->setTagsSelecting(false);
        tree->setSelectedBooks(std::nullopt);
        tree->loadTags();
        ui::View *list = fTagsController->view();
        list->setFrame(m_hashtagsPane->bounds());
        list->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        fTagsController->beginAppearanceTransition(true, false);
        m_hashtagsPane->addSubview(fTagsController->sharedView());
        fTagsController->endAppearanceTransition();
        return;
    }
    // 4.
    if ((m_homeIndex == kNotes || m_homeIndex == kReviewQueue) && hashtags) {
        auto *list = static_cast<CvUIHashtagViewController *>(hashtags);
        const QStringList known = HashtagUpdateOperation::storedHashtags();
        list->setDoneBlock([] {});
        list->view()->setFrame(m_hashtagsPane->bounds());
        list->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        const QString search = fNotesController ? fNotesController->searchText() : QString();
        list->setHashTagList(
            known, search.split(QRegularExpression(QStringLiteral("[| \\t]")), Qt::SkipEmptyParts));
        m_hashtagsPane->addSubview(list->sharedView());
    }
    // 5. Tab 0 leaves the panel empty.
}

// ---- Key commands ----------------------------------------------------------------------------------

bool CvUIBookShelfViewController::canProcessKeyDown(const QString &command, unsigned flags, bool *) const
{
    return command == notif::kBackupDB && flags == 0;
}

void CvUIBookShelfViewController::keyDown(const QString &, unsigned)
{
    center().post(notif::kBackupDB, static_cast<const void *>(this),
        { { QStringLiteral("fileName"), ShelfBackup::temporaryBackupPath() } });
}

// ---- Drags -------------------------------------------------------------------------------------------

CvUIDragProcess *CvUIBookShelfViewController::checkDragging(const QVariantMap &info)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::checkDragging"));
    return m_dragAnswer ? m_dragAnswer(info) : nullptr;
}

void CvUIBookShelfViewController::exitDragging(const QVariantMap &)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::exitDragging"));
}

bool CvUIBookShelfViewController::performDragOperation(const QVariantMap &)
{
    CallTrace::record(QStringLiteral("CvUIBookShelfViewController::performDragOperation"));
    return false;
}
