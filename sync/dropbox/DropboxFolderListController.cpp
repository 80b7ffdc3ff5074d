/*
 * Shows one folder of the synced Dropbox folder as a table and lets the user switch book sync per
 * folder, open or fetch a book or notebook, and create or delete items. A listing is read on a
 * background queue and handed to the main thread, where it replaces the rows and reloads the
 * table; the folder watch starts the same path again. Rows take their state from the engine's
 * BookFileTables each time they are filled, and a file still on its way refreshes its row by a
 * timer. Whether the workspace shows, asked of the host, decides which files, switches and buttons
 * appear. A subfolder opens as a further list pushed on the navigation.
 */
#include "sync/dropbox/DropboxFolderListController.h"

#include "base/BookIdentity.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/FileIntakeNotifications.h"
#include "base/views/FlatUIKit.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PngImage.h"
#include "platform/services/FolderWatch.h"
#include "platform/uikit/ActivityIndicatorView.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/Switch.h"
#include "platform/uikit/TableView.h"
#include "sync/dropbox/BookFilePass.h"
#include "sync/dropbox/BookFileTables.h"
#include "sync/dropbox/DropboxSyncEngine.h"
#include "sync/dropbox/SyncedFolder.h"
#include "sync/dropbox/SyncedFolderListHost.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The delay between looks at a file that is still coming in.
constexpr int kRefreshMs = 500;
constexpr int kForgottenRefreshMs = 2000;
const QString kLoadingId = QStringLiteral("DropboxLoadingCell");

// "/Course/Book.pdf" gives "/Course", and "/Course" gives "/". The root is its own parent, so a
// loop that climbs must stop there itself.
QString parentOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Avoids a doubled slash under the root: "/" and "Course" give "/Course", the form in which sync
// paths are stored and compared.
QString childOf(const QString &folder, const QString &name)
{
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + name;
}

} // namespace

// ---- The row -----------------------------------------------------------------------------------------

const QString DropboxFolderListCell::kReuseIdentifier = QStringLiteral("DropboxFolderCell");

DropboxFolderListCell::DropboxFolderListCell()
    : ui::TableViewCell(Style::Default, kReuseIdentifier)
    , m_switch(std::make_shared<ui::Switch>(QRectF(0, 0, 80, 30)))
    , m_indicator(std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Kind::Gray))
{
    m_switch->setOnText(localized("Syncing"));
    m_switch->setOffText(localized("Sync"));
    ui::SwitchStyle look = m_switch->style();
    look.offTrack = QColor::fromRgbF(0.95, 0.95, 0.95, 1);
    look.textFontSize = 12;
    m_switch->setStyle(look);
    // The handler reads controller and path when the switch moves, not when it is built, so it
    // acts for whichever row the reused cell shows at that moment.
    m_switch->addTarget(
        [this](ui::Control &, ui::Event *) {
            if (controller)
                controller->switchChanged(path, m_switch->isOn());
        },
        ui::ControlEventValueChanged);
    contentView()->addSubview(m_switch);
    m_indicator->setHidesWhenStopped(true);
    contentView()->addSubview(m_indicator);
    setBackgroundColor(Qt::transparent);
}

// The base class lays out first, because the image's left edge and width are taken from its
// result.
void DropboxFolderListCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    QRectF image = imageView()->frame();
    // setTop() moves only the top edge and so changes the height; setHeight() has to follow to
    // give the final 4 to 46.
    image.setTop(4);
    image.setHeight(42);
    imageView()->setFrame(image);
    // Leaves 60 points free at the right for the disclosure arrow: in a cell 400 wide the switch
    // runs from 260 to 340.
    m_switch->setFrame(QRectF(bounds().width() - 140, 10, 80, 30));
    m_indicator->setFrame(image);
}

// ---- The list ----------------------------------------------------------------------------------------

const QString DropboxFolderListController::kRootPath = QStringLiteral("/");

// An empty path means the root. The account id is read once here, so account() keeps answering the
// one the list was opened for, even after the engine's folder changes. The queue runs one listing
// at a time at low priority.
DropboxFolderListController::DropboxFolderListController(
    dropbox::DropboxSyncEngine *engine, SyncedFolderListHost *host, const QString &path)
    : m_engine(engine)
    , m_host(host)
    , m_path(path.isEmpty() ? kRootPath : path)
    , m_lister(std::make_unique<fnd::OperationQueue>(QStringLiteral("Synced folder listing")))
{
    m_lister->setMaxConcurrentOperationCount(1);
    m_lister->setThreadPriority(QThread::LowPriority);
    if (dropbox::SyncedFolder *folder = m_engine ? m_engine->folder() : nullptr)
        m_account = folder->userId();
    // The last path component is the title: "/Course/Week 1" shows "Week 1". The root has none and
    // shows "Dropbox".
    const QString name = m_path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    setTitle(name.isEmpty() ? QStringLiteral("Dropbox") : name);
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("CloseTopicSwitchPopover"), nullptr, [this](const fnd::Notification &) {
            if (m_host)
                m_host->dismissModal();
        });
}

// The observer, the delayed refreshes and the watch handlers all hold a bare pointer to this list,
// so each is taken back before the members go.
DropboxFolderListController::~DropboxFolderListController()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    stopWatching();
    m_lister.reset();
    // The table is shared and may outlive the list, so its bare pointers back to it are cleared.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

QString DropboxFolderListController::account() const
{
    return m_account;
}

// Asked anew on each use, since the host may change between library and workspace while the list
// is open. Without a host the list behaves as in the library.
bool DropboxFolderListController::fromWorkspace() const
{
    return m_host && m_host->workspaceShows();
}

// Empty when there is no engine, no linked folder, or the path would leave the folder; callers
// treat empty as "nothing there".
QString DropboxFolderListController::absolutePath(const QString &path) const
{
    dropbox::SyncedFolder *folder = m_engine ? m_engine->folder() : nullptr;
    return folder ? dropbox::BookFilePass::absolutePath(*folder, path) : QString();
}

void DropboxFolderListController::loadView()
{
    ui::ViewController::loadView();
    view()->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    m_table = std::make_shared<ui::TableView>(view()->bounds());
    m_table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_table->registerCellFactory(
        DropboxFolderListCell::kReuseIdentifier, [] { return std::make_shared<DropboxFolderListCell>(); });
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setBackgroundColor(Qt::transparent);
    view()->addSubview(m_table);
    // Stands as the only row until the first listing arrives. It is a single cell held by the
    // list, not one from the reuse pool.
    m_loadingCell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kLoadingId);
    m_loadingCell->textLabel()->setText(localized("Dropbox initializing..."));
    m_loadingCell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    // The first listing does not wait for the appearance: a list pushed while its dialog is still
    // being presented may hear of its appearance late.
    watchFolder();
    loadFiles();
}

// Can be called repeatedly: a negative observer id or an empty m_watch marks what is not yet
// running, and only that is started. The account observer comes before the folder check, so it is
// there even while no folder is linked, and a later call can add the watch.
void DropboxFolderListController::watchFolder()
{
    if (m_engine && m_accountObserver < 0)
        m_accountObserver = m_engine->addAccountObserver([this] { reload(); });
    const QString folder = absolutePath(m_path);
    if (m_watch || folder.isEmpty())
        return;
    m_watch = std::make_unique<services::FolderWatch>(folder);
    m_watch->setHandler([this](const services::FolderWatch::Change &) { loadFiles(); });
}

// Setting the id back to -1 lets watchFolder() register again at the next appearance and makes a
// second call, from the destructor, do nothing.
void DropboxFolderListController::stopWatching()
{
    m_watch.reset();
    if (m_engine && m_accountObserver >= 0)
        m_engine->removeAccountObserver(m_accountObserver);
    m_accountObserver = -1;
}

void DropboxFolderListController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    // viewWillDisappear() ended the watch, so it is started again before the new listing, which
    // picks up what changed while the list was hidden. reload() shows the rows already known in
    // the meantime.
    watchFolder();
    view()->setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    reload();
    loadFiles();
    setPreferredContentSize(fromWorkspace() ? kWorkspaceSize : kLibrarySize);
}

void DropboxFolderListController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    stopWatching();
}

// Runs on the main thread and starts at most one listing; m_loadingFiles is set here and cleared
// by listed(). The old rows stay visible until the new ones arrive.
void DropboxFolderListController::loadFiles()
{
    if (m_loadingFiles)
        return;
    const QString shown = absolutePath(m_path);
    // Without a folder the list becomes known and empty, so the table shows no rows instead of the
    // loading row.
    if (shown.isEmpty()) {
        listed({});
        return;
    }
    m_loadingFiles = true;
    // Whatever depends on the host or on this object is read here on the main thread and copied
    // into the operation, which must not ask for it from the queue's thread.
    const bool workspace = fromWorkspace();
    // Folders with exactly these names are left out at every level, not only at the root.
    const QStringList hidden { localized("DropboxRoot"), dropbox::SyncedFolder::kRootName };
    QObject *context = &m_listingContext;
    // Only the rows' hand-over touches the list, on the main thread and while the list lives.
    m_lister->addOperation([this, context, shown, workspace, hidden, path = m_path] {
        QList<Entry> entries;
        for (const QString &name : dropbox::SyncedFolder::folders(shown)) {
            if (!hidden.contains(name))
                entries.append({ childOf(path, name), name, true });
        }
        for (const QString &name : dropbox::SyncedFolder::files(shown)) {
            // Books are matched in any case, so "Notes.PDF" is listed. In the workspace only
            // notebook packages remain.
            const QString suffix = QFileInfo(name).suffix().toLower();
            const bool notebook = dropbox::BookFilePass::isNotebookFile(name);
            const bool book = suffix == QLatin1String("pdf") || suffix == QLatin1String("epub");
            if (notebook || (book && !workspace))
                entries.append({ childOf(path, name), name, false });
        }
        // Folders and files are mixed in one order by character code, so "/Zoo" comes before
        // "/algebra".
        std::sort(
            entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.path < b.path; });
        fnd::MainThread::async(context, [this, entries] { listed(entries); });
    });
}

// The one place where a listing becomes the shown rows. From here on m_contents is set, even if
// empty, and the loading row does not come back.
void DropboxFolderListController::listed(const QList<Entry> &entries)
{
    m_contents = entries;
    m_loadingFiles = false;
    reload();
}

// Redraws from what is already known and does not read the disk; loadFiles() does that. The
// buttons are rebuilt each time so they follow a change between library (Done) and workspace
// (create and save, with the toolbar shown).
void DropboxFolderListController::reload()
{
    if (m_table)
        m_table->reloadData();
    if (ui::NavigationController *navigation = navigationController())
        navigation->setToolbarHidden(!fromWorkspace(), false);
    if (fromWorkspace()) {
        setToolbarItems({ ui::BarButtonItem::flexibleSpace(),
            ui::BarButtonItem::withTitle(localized("Create Folder"), ui::BarButtonItem::Style::Plain,
                [this](ui::BarButtonItem &) { didPressAdd(); }) });
        navigationItem()->setRightBarButtonItem(
            ui::BarButtonItem::withTitle(localized("Save to current folder"), ui::BarButtonItem::Style::Plain,
                [this](ui::BarButtonItem &) { didPressExport(); }));
    } else {
        navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(localized("Done"),
            ui::BarButtonItem::Style::Plain, [this](ui::BarButtonItem &) { didPressDone(); }));
    }
}

// The row is checked again because a delayed call may come after a new listing or a deletion has
// made the list shorter.
void DropboxFolderListController::refreshRow(int row)
{
    if (m_table && m_contents && row < m_contents->size())
        m_table->reloadRowsAtIndexPaths({ ui::IndexPath { 0, row } }, ui::TableView::RowAnimation::Automatic);
}

// Together with configureFile() this forms the polling loop: the reload fills the row again, and
// if its file is still waiting, that asks for the next refresh. The loop ends when configureFile()
// no longer asks.
void DropboxFolderListController::refreshRowLater(int row, int ms)
{
    // A newer refresh of the row replaces one still pending.
    const void *self = static_cast<const void *>(this);
    fnd::DelayedCalls::cancel(self, "refreshRow", row);
    fnd::DelayedCalls::perform(self, "refreshRow", row, ms, [this, row] { refreshRow(row); });
}

void DropboxFolderListController::didPressDone()
{
    if (m_host)
        m_host->dismissModal();
}

void DropboxFolderListController::didPressAdd()
{
    m_creatingFolder = true;
    m_alert = ui::AlertController::alertControllerWithTitle(localized("Create Folder"), QString());
    m_alert->addTextField(ui::AlertController::TextFieldStyle::Plain);
    m_alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    m_alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    m_alert->setTextHandler([this](int index, const QStringList &texts) {
        if (index != m_alert->cancelButtonIndex())
            createAt(texts.value(0));
        m_creatingFolder = false;
        loadFiles();
    });
    if (view()->window())
        m_alert->showInWindow(view()->window());
}

void DropboxFolderListController::createAt(const QString &name)
{
    // One path component, nothing else: a typed "a/b" or ".." makes nothing.
    dropbox::SyncedFolder *folder = m_engine ? m_engine->folder() : nullptr;
    const QString target = absolutePath(childOf(m_path, name));
    const bool plain = dropbox::BookFilePass::isPlainName(name) && !name.trimmed().isEmpty();
    // The order counts: makeFolder() comes last, so nothing is created unless the folder is
    // linked, the name is plain and not blank, and no item of that name exists.
    if (!folder || !plain || target.isEmpty() || QFileInfo::exists(target) || !folder->makeFolder(target)) {
        showAlert(QStringLiteral("Unable to be create folder"), QStringLiteral("An error has occurred"),
            QStringLiteral("OK"));
        return;
    }
    // Success leads straight into the new folder.
    pushList(childOf(m_path, name));
}

// Only announces the wish: the notification carries the topic and this list's folder path, not a
// file name. Without a host the topic id is empty.
void DropboxFolderListController::didPressExport()
{
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("DropboxExport"),
        static_cast<const void *>(this),
        { { QStringLiteral("topicid"), m_host ? m_host->currentTopicId() : QString() },
            { QStringLiteral("storePath"), m_path } });
}

// The engine gets the row's path as listed, capitals included, since sync paths are compared
// exactly, unlike the lower-cased file keys. The reload then sets the switches from the stored
// paths.
void DropboxFolderListController::switchChanged(const QString &path, bool on)
{
    if (!m_engine)
        return;
    if (on)
        m_engine->addSyncPath(path);
    else
        m_engine->removeSyncPath(path);
    reload();
}

// Each level is a controller of its own with its own watch and listing, sharing only the engine
// and the host.
void DropboxFolderListController::pushList(const QString &path)
{
    auto list = std::make_shared<DropboxFolderListController>(m_engine, m_host, path);
    list->setPreferredContentSize(kPushedSize);
    if (ui::NavigationController *navigation = navigationController())
        navigation->pushViewController(list, true);
}

// The alert is held in m_alert, and it is shown only when the view is in a window.
void DropboxFolderListController::showAlert(
    const QString &title, const QString &message, const QString &button)
{
    m_alert = ui::AlertController::alertControllerWithTitle(title, message);
    m_alert->addAction({ button, ui::AlertController::ActionStyle::Default, {} });
    if (view()->window())
        m_alert->showInWindow(view()->window());
}

// ---- Table -------------------------------------------------------------------------------------------

int DropboxFolderListController::numberOfRowsInSection(ui::TableView *, int)
{
    // No listing yet gives one row for the loading cell; an empty listing gives none.
    return m_contents ? int(m_contents->size()) : 1;
}

std::optional<qreal> DropboxFolderListController::heightForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &)
{
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> DropboxFolderListController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    if (!m_contents || indexPath.row >= m_contents->size())
        return m_loadingCell;
    const Entry &entry = m_contents->at(indexPath.row);
    auto cell = std::static_pointer_cast<DropboxFolderListCell>(
        tableView->dequeueReusableCell(DropboxFolderListCell::kReuseIdentifier, indexPath));
    QString text = entry.name;
    // Shortens only the shown text; entry.path keeps the suffix for the lookups and the engine.
    if (!entry.isFolder && text.endsWith(QLatin1String(".opf"), Qt::CaseInsensitive))
        text.chop(4);
    cell->textLabel()->setText(text);
    // Set on each fill, because configureFile() gives rows with a thumbnail another font and the
    // cell may come from such a row.
    cell->textLabel()->setFont(ui::Font::fontWithNameOrSystem(QStringLiteral("Helvetica-Light"), 16));
    cell->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
    cell->controller = this;
    cell->path = entry.path;
    cell->syncSwitch()->setHidden(!entry.isFolder || fromWorkspace());
    cell->setAccessoryType(entry.isFolder ? ui::TableViewCell::AccessoryType::DisclosureIndicator
                                          : ui::TableViewCell::AccessoryType::None);
    if (entry.isFolder)
        configureFolder(*cell, entry);
    else
        configureFile(*cell, entry, indexPath.row);
    return cell;
}

// The switch shows on when the folder itself or one above it is synced. The image and the
// indicator are reset because a reused cell may last have shown a file.
void DropboxFolderListController::configureFolder(DropboxFolderListCell &cell, const Entry &entry)
{
    cell.imageView()->setImage(ui::Image());
    const QStringList synced = m_engine ? m_engine->bookFiles().pathSyncing() : QStringList();
    bool on = synced.contains(entry.path);
    bool above = false; // a folder above the row's is synced
    // Climbs to the root unless a synced folder above settles it first. With "/Course" synced, the
    // row "/Course/Week 1" is not in the list itself, but its parent is, so on and above both
    // become true and the climb ends.
    for (QString folder = parentOf(entry.path); !on || !above; folder = parentOf(folder)) {
        if (synced.contains(folder))
            above = on = true;
        if (folder == kRootPath)
            break;
    }
    cell.syncSwitch()->setOn(on);
    // A switch acts on its own row's path only and could not undo the sync of a folder above, so
    // it is locked while one covers the row.
    cell.syncSwitch()->setEnabled(!above);
    cell.indicator()->stopAnimating();
}

// Three cases in turn: a waiting file spins and is looked at again, one without a recorded hash
// keeps the download picture, and a recorded one shows its thumbnail if the library has it. The
// download picture is set first, so each early return leaves a valid row.
void DropboxFolderListController::configureFile(DropboxFolderListCell &cell, const Entry &entry, int row)
{
    cell.imageView()->setImage(FlatUIKit::tintedImage(
        ui::Image::imageNamed(QStringLiteral("download2")), toQColor(InterfaceTheme::defaultTintColor())));
    if (!m_engine)
        return;
    const QString key = dropbox::BookFileTables::keyOf(entry.path);
    const dropbox::BookFileTables::FileState state = m_engine->bookFiles().stateOf(key);
    if (state.waiting) {
        cell.indicator()->startAnimating();
        refreshRowLater(row, kRefreshMs);
        return;
    }
    // Needed even for a file that never waited, since the reused cell may still be spinning for
    // another.
    cell.indicator()->stopAnimating();
    const QString hash = m_engine->bookFiles().hashOf(key);
    if (hash.isEmpty()) {
        // Coming later only when the pass looks at it: asked for, or in a synced folder.
        if (m_engine->bookFiles().hasState(key))
            refreshRowLater(row, kRefreshMs);
        return;
    }
    // The recorded hash is a book's identity or a notebook's id, so both are looked up. The book's
    // thumbnail comes first, then the first one of the topic.
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto book = tool->getBookFromMd5(hash);
    const auto topic = tool->getTopicFromId(hash);
    QByteArray png;
    if (book)
        png = fnd::PngImage::bytesOf(book->value(attr::kThumbnail));
    if (png.isEmpty() && topic) {
        const QVariantList thumbnails = topic->value(attr::kThumbnails).toList();
        if (!thumbnails.isEmpty())
            png = fnd::PngImage::bytesOf(thumbnails.first());
    }
    // The regular font in place of the light one marks a row whose thumbnail was found.
    if (!png.isEmpty()) {
        cell.imageView()->setImage(ui::Image::imageWithData(png));
        cell.textLabel()->setFont(ui::Font::fontWithNameOrSystem(QStringLiteral("Helvetica"), 16));
    }
}

// A folder opens as a new list. A file recorded earlier is opened in the library; if that fails,
// or nothing is recorded, or the workspace shows, the engine is asked to fetch it.
void DropboxFolderListController::didSelectRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (!m_contents || indexPath.row >= m_contents->size())
        return;
    // A copy, since m_contents may be replaced while the tap is being handled.
    const Entry entry = m_contents->at(indexPath.row);
    if (entry.isFolder) {
        pushList(entry.path);
        return;
    }
    if (!m_engine)
        return;
    const QString key = dropbox::BookFileTables::keyOf(entry.path);
    const QString hash = m_engine->bookFiles().hashOf(key);
    if (!fromWorkspace() && !hash.isEmpty()) {
        const bool opened
            = dropbox::BookFilePass::isNotebookFile(entry.name) ? openNotebook(hash) : openBook(hash);
        if (opened)
            return;
        // The library no longer has what the hash names, so the hash is dropped before the file is
        // asked for again; kept, it would send the next tap into the same failed opening.
        forgetHash(entry.path, indexPath.row);
    }
    m_engine->addTempSyncPath(entry.path);
    refreshRowLater(indexPath.row, kRefreshMs);
}

// False means only that the library has no such book, and the caller then fetches it. Showing the
// chooser also counts as opened.
bool DropboxFolderListController::openBook(const QString &hash)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto book = tool->getBookFromMd5(hash);
    if (!book)
        return false;
    const QString md5 = book->md5real();
    std::shared_ptr<CvTopic> topic = tool->getTopicFromId(book->string(attr::kCurrenttopicid));
    // The book's current topic is used only if it really belongs to this book; otherwise the first
    // of the book's topics is taken, which may be none.
    if (!topic || !isEqualToMd5(topic->localbookmd5(), md5)) {
        tool->getMyTopicOfBook(book);
        const auto topics = tool->getTopicsOfBook(md5);
        topic = topics.isEmpty() ? nullptr : topics.first();
    }
    // With no notebook or just one there is nothing to choose, and the book opens directly.
    // Without a host the count is 0, which takes the same way.
    const int notebooks = m_host ? m_host->loadNotebookChooser(md5) : 0;
    if (notebooks < 2) {
        openInWorkspace(topic, 2);
    } else if (m_host) {
        // 160 points per notebook plus 74, kept 20 below the root's height: three notebooks want
        // 554, but with a root height of 500 they get 480.
        m_host->presentNotebookChooser(qMin(m_host->rootHeight() - 20, 160.0 * notebooks + 74));
    }
    return true;
}

// The list is closed first, then the display mode set, and the topic announced last. A missing
// topic, or one without a book, still closes the list and changes the mode.
void DropboxFolderListController::openInWorkspace(const std::shared_ptr<CvTopic> &topic, int mode)
{
    fnd::NotificationCenter &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kPopDropboxFolderList, static_cast<const void *>(this));
    if (m_host)
        m_host->setDisplayMode(mode);
    if (topic && !topic->localbookmd5().isEmpty())
        center.post(notif::kChangeCurrentTopic, static_cast<const void *>(this),
            { { QStringLiteral("topicid"), topic->topicid() },
                { QStringLiteral("bookmd5"), topic->localbookmd5() } });
}

// True as soon as the library knows the notebook, even if its book is missing. The user then gets
// a message, and the hash is kept, because fetching the package again would not bring the book.
bool DropboxFolderListController::openNotebook(const QString &hash)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const auto topic = tool->getTopicFromId(hash);
    if (!topic)
        return false;
    const QString book = topic->localbookmd5();
    if (!book.isEmpty() && tool->hasBook(book)) {
        openInWorkspace(topic, 0);
    } else {
        showAlert(localized("BookDownloadTitle"), localized("BookDownloadMsg").arg(topic->title()),
            localized("OKButton"));
    }
    return true;
}

// Needs m_engine, which the caller has checked. Only the hash goes; the recorded date stays in its
// own table.
void DropboxFolderListController::forgetHash(const QString &path, int row)
{
    QHash<QString, QString> table = m_engine->bookFiles().fileHashTable();
    table.remove(dropbox::BookFileTables::keyOf(path));
    m_engine->bookFiles().setFileHashTable(table);
    refreshRowLater(row, kForgottenRefreshMs);
}

// Keeps the loading row from being swiped away.
bool DropboxFolderListController::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    return m_contents && indexPath.row < m_contents->size();
}

void DropboxFolderListController::commitEditingStyle(
    ui::TableView *tableView, EditingStyle style, const ui::IndexPath &indexPath)
{
    if (style != EditingStyle::Delete || !m_contents || indexPath.row >= m_contents->size())
        return;
    const Entry entry = m_contents->at(indexPath.row);
    dropbox::SyncedFolder *folder = m_engine ? m_engine->folder() : nullptr;
    const QString file = absolutePath(entry.path);
    // Evaluated from left to right, so an empty path, one that leaves the folder, never reaches a
    // delete call.
    const bool removed = folder
        && !file.isEmpty()
        // A folder goes only when empty: one swipe never takes a tree of someone's files.
        && (entry.isFolder ? QDir().rmdir(file) : folder->remove(file));
    if (removed) {
        // The entry must leave m_contents before the table removes the row, because the table asks
        // numberOfRowsInSection() for the count and the two have to agree.
        m_contents->removeAt(indexPath.row);
        tableView->deleteRowsAtIndexPaths({ indexPath }, ui::TableView::RowAnimation::None);
    } else {
        showAlert(QStringLiteral("Error"), QStringLiteral("There was an error deleting that file."),
            QStringLiteral("OK"));
        // The item may have changed or gone outside the program, so the folder is read again to
        // show what is really there.
        loadFiles();
    }
}
