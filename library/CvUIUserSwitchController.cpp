/*
 * Shows the notebooks of a book in a table, the book's own in section 0 and the referring ones in
 * section 1, and lets the user open, pick or add one. updateDBFromBookList fills both lists and
 * ends in reload, so rows, selection and bar buttons follow the same data. Two flags steer taps:
 * import mode collects a selection, manage mode ignores taps and shows the top band, and with
 * neither set a tap posts the notebook change and then the request to close. Row pictures live in
 * a cache that exists only between viewWillAppear and viewWillDisappear; saveMindMapThumbnail
 * fills it and fillCell reads it.
 */
#include "library/CvUIUserSwitchController.h"

#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FlatUIKit.h"
#include "base/views/StudyWorkspaceState.h"
#include "library/CvUserTableViewCell.h"
#include "library/LibraryNotifications.h"
#include "library/NotebookListHost.h"
#include "model/AppStoreServices.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/EverNoteSyncManager.h"
#include "model/ModelNotifications.h"
#include "model/StoreQuery.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PngImage.h"
#include "platform/store/Context.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/BarButtonItem.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/NavigationBar.h"
#include "platform/uikit/NavigationBarStyle.h"
#include "platform/uikit/NavigationController.h"
#include "platform/uikit/NavigationItem.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/Window.h"

#include <QPainter>
#include <algorithm>

namespace {

// One key serves both directions: saveMindMapThumbnail reads the notebook id under it, and a tap
// on a row posts the id under it.
const QString kTopicKey = QStringLiteral("topicid");
const QString kTitleFace = QStringLiteral("Helvetica-Light");
constexpr qreal kTitleSize = 16;
constexpr qreal kBadgeScale = 0.8;
constexpr qreal kThumbBorderShare = 0.8;
constexpr qreal kThumbCornerRadius = 10;
constexpr qreal kThumbInset = 140;
constexpr qreal kThumbHeight = 200;
constexpr qreal kDismissSide = 22;

// The close button's cross: two diagonals from corner to corner.
ui::Image dismissImage(qreal scale)
{
    // The bitmap is sized in device pixels while the drawing below is in points; at scale 2 the 22
    // point side becomes 44 pixels and the painter's scaling makes the lines fit.
    QImage image(QSize(qRound(kDismissSide * scale), qRound(kDismissSide * scale)),
        QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before the two lines are drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.setPen(QPen(QColor(91, 107, 118), 2));
    painter.drawLine(QPointF(0, 0), QPointF(kDismissSide, kDismissSide));
    painter.drawLine(QPointF(kDismissSide, 0), QPointF(0, kDismissSide));
    painter.end();
    return ui::Image(image, scale);
}

// Signed in means that the service holds user info with a non-empty "username". Missing services,
// a missing manager or missing info all give false, and `user`, when passed, then receives an
// empty string.
bool noteServiceSignedIn(QString *user = nullptr)
{
    const EverNoteSyncManager *service
        = AppStoreServices::current() ? AppStoreServices::current()->evernoteSyncManager() : nullptr;
    const QString name = service && service->userInfo().has_value()
        ? service->userInfo()->value(QStringLiteral("username")).toString()
        : QString();
    if (user)
        *user = name;
    return !name.isEmpty();
}

} // namespace

CvUIUserSwitchController::CvUIUserSwitchController()
{
    CallTrace::record(QStringLiteral("CvUIUserSwitchController::init"));
}

CvUIUserSwitchController::~CvUIUserSwitchController()
{
    // Observers and delayed calls are registered under this object's address, so both must go
    // before the object does; otherwise a later call would reach freed memory. The popover can
    // outlive the controller through other owners, so its delegate is cleared too.
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    if (m_popover)
        m_popover->setDelegate(nullptr);
}

void CvUIUserSwitchController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 440, 480));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_tableView = std::make_shared<ui::TableView>(root->bounds());
    m_tableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // The factory must be in place before the first row is asked for: cellForRowAtIndexPath
    // dequeues by this identifier and casts the result to CvUserTableViewCell without a check.
    m_tableView->registerCellFactory(
        CvUserTableViewCell::kReuseIdentifier, [] { return std::make_shared<CvUserTableViewCell>(); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    root->addSubview(m_tableView);

    // The band on top (manage mode): the close button, the prompt and the new-notebook button.
    const qreal w = root->bounds().width();
    // Added after the table, so the band lies over it. The frames given here are only a start;
    // viewWillLayoutSubviews sets the band's and the table's frames again for the current mode.
    m_barBack = std::make_shared<ui::View>(QRectF(0, 0, w, kBarHeight));
    m_barBack->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    root->addSubview(m_barBack);
    m_dismissButton
        = std::make_shared<ui::Button>(ui::Button::ButtonType::Custom, QRectF(0, 0, kBarHeight, kBarHeight));
    m_dismissButton->addTarget(
        [this](ui::Control &, ui::Event *) { dismiss(); }, ui::ControlEventTouchUpInside);
    m_barBack->addSubview(m_dismissButton);
    m_userListPrompt
        = std::make_shared<ui::Label>(QRectF(kBarHeight, 0, w - 2 * kBarHeight - 60, kBarHeight));
    m_userListPrompt->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_userListPrompt->setFont(ui::Font::systemFont(14));
    m_barBack->addSubview(m_userListPrompt);
    // With the root 440 wide the button runs from 336 to 436, which leaves 4 points at the right
    // edge; the flexible left margin keeps that distance when the width changes.
    m_createBtn
        = std::make_shared<ui::Button>(ui::Button::ButtonType::System, QRectF(w - 104, 0, 100, kBarHeight));
    m_createBtn->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_createBtn->setTitle(localized("NewNotebook"), ui::ControlStateNormal);
    m_createBtn->addTarget(
        [this](ui::Control &, ui::Event *) { createNewNotebook(); }, ui::ControlEventTouchUpInside);
    m_barBack->addSubview(m_createBtn);
    setView(root);
}

void CvUIUserSwitchController::viewDidLoad()
{
    setModalTransitionStyle(ui::ModalTransitionStyle::CoverVertical);
    setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    m_userListPrompt->setText(localized("UserListPrompt"));
}

void CvUIUserSwitchController::viewWillLayoutSubviews()
{
    QRectF frame = view()->bounds();
    if (m_editMode) {
        // setTop moves only the upper edge and keeps the lower one, so the table gets shorter by
        // the band's height instead of sliding out at the bottom.
        frame.setTop(frame.top() + kBarHeight);
    }
    m_tableView->setFrame(frame);
    m_barBack->setHidden(!m_editMode);
    m_barBack->setFrame(QRectF(0, 0, view()->bounds().width(), kBarHeight));
}

void CvUIUserSwitchController::viewWillAppear(bool)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // No notebook can be made for a book that is not in the library.
    m_createBtn->setHidden(m_bookList.isEmpty() || !tool->getBookFromMd5(m_bookList.first()));
    const QColor notebook = toQColor(InterfaceTheme::defaultNotebookColor());
    view()->setBackgroundColor(notebook);
    m_tableView->setBackgroundColor(notebook);
    m_barBack->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
    m_userListPrompt->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    // A new cache starts empty and must exist before the reload below, since filling the rows
    // looks pictures up in it. Its limit is a number of pictures, as each is inserted with the
    // default cost of 1.
    m_boardThumbCache = std::make_unique<QCache<QString, QImage>>(kThumbnailCacheCount);
    const qreal scale = view()->window() ? view()->window()->screenScale() : 1;
    // The cross appears only when there is a holder, because dismiss does nothing without one.
    m_dismissButton->setImage(m_holderController ? dismissImage(scale) : ui::Image(), ui::ControlStateNormal);
    if (ui::NavigationController *navigation = navigationController()) {
        // The bar's current style is read, changed in two colours and written back, so its other
        // settings are kept.
        ui::NavigationBar *bar = navigation->navigationBar();
        ui::NavigationBarStyle style = bar->style();
        style.background = toQColor(InterfaceTheme::defaultBookHeaderColor());
        style.title = toQColor(InterfaceTheme::defaultTintColorForDarkBackground());
        bar->setStyle(style);
        bar->setTintColor(toQColor(InterfaceTheme::defaultTintColorForDarkBackground()));
    }
    // Called directly so that the table and the band have the frames of the current mode before
    // the rows are filled.
    viewWillLayoutSubviews();
    reload();
}

void CvUIUserSwitchController::viewWillDisappear(bool)
{
    // Pictures are drawn again on the next showing.
    m_boardThumbCache.reset();
}

void CvUIUserSwitchController::updateDB(const QString &bookmd5)
{
    // Only a null md5 is ignored and leaves the old rows standing. An empty but non-null one goes
    // on, and outside import mode it clears both lists.
    if (bookmd5.isNull())
        return;
    updateDBFromBookList({ bookmd5 });
}

// Import mode lists the notebooks referring to any of the books, all in section 1, and leaves
// section 0 empty. The other modes look at the first book alone. An empty list of books is allowed
// and, outside import mode, gives an empty table.
void CvUIUserSwitchController::updateDBFromBookList(const QStringList &books)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    m_bookList = books;
    m_topics.clear();
    m_refTopics.clear();
    // Asking for the view loads it if needed, and loadView creates m_tableView, which the
    // setEditing calls below use without a null check.
    view(); // the table takes the new rows
    if (m_importNotesMode) {
        for (const QString &id : tool->getRefTopicsOfBookList(books)) {
            // The current notebook is left out of the import choices. This branch does not work it
            // out anew, so m_currTopic must already hold the right id when import mode fills the
            // list.
            if (id == m_currTopic)
                continue;
            if (const auto topic = tool->getTopicFromId(id))
                m_refTopics.append(topic);
        }
        m_tableView->setEditing(true, false);
    } else {
        m_tableView->setEditing(false, false);
        const QString first = books.value(0);
        if (!first.isEmpty()) {
            m_topics = getTopicsOfBook(first);
            // The latest visit comes first: a notebook visited at 10:00 stands above one visited
            // at 9:00. The stable sort keeps notebooks with equal times in the order in which the
            // model gave them.
            std::stable_sort(m_topics.begin(), m_topics.end(), [](const auto &a, const auto &b) {
                return b->value(attr::kLastvisit).toDateTime() < a->value(attr::kLastvisit).toDateTime();
            });
            m_refTopics = tool->getRefTopicsOfBook(first);
        }
        // The notebook open in the reader wins; only when the host is missing or names none does
        // the book's own stored current notebook count. With neither, the id stays empty.
        m_currTopic = m_host ? m_host->activeReaderTopic() : QString();
        if (m_currTopic.isEmpty()) {
            const auto book = first.isEmpty() ? nullptr : tool->getBookFromMd5(first);
            m_currTopic = book ? book->string(attr::kCurrenttopicid) : QString();
        }
    }
    // Must come last: the table asks for its row counts and cells from the lists filled above, and
    // the selection report depends on them as well.
    reload();
}

QList<std::shared_ptr<CvTopic>> CvUIUserSwitchController::getTopicsOfBook(const QString &bookmd5)
{
    QList<std::shared_ptr<CvTopic>> topics;
    // Asked once before the loop, so all notebooks of one call are judged by the same sign-in
    // state.
    const bool signedIn = noteServiceSignedIn();
    for (const auto &topic : CvModelTool::sharedInstance()->getTopicsOfBook(bookmd5)) {
        if (!topic)
            continue;
        // Linked notebooks only for a signed-in user, and only those the service knows.
        if (topic->boolValue(attr::kIslink) && (!signedIn || topic->string(attr::kEvernoteid).isEmpty()))
            continue;
        topics.append(topic);
    }
    return topics;
}

int CvUIUserSwitchController::getNoteCount(const QString &topicid, bool withoutHidden)
{
    const auto context = CvModelTool::sharedInstance()->managedObjectContext();
    if (!context)
        return 0;
    // A null id counts every note in the store, without the group or hidden conditions. For a
    // given id, notes inside a group are left out, and `withoutHidden` also drops those with a
    // negative zindex. An empty but non-null id is still used as a filter.
    StoreQuery query = topicid.isNull() ? StoreQuery(context, entity::kBookNote)
        : withoutHidden                 ? StoreQuery(context, entity::kBookNote,
                              QStringLiteral("topicid = %@ and groupnoteid = nil and zindex >= 0"), { topicid })
                                        : StoreQuery(context, entity::kBookNote,
                                            QStringLiteral("topicid = %@ and groupnoteid = nil"), { topicid });
    // Only the note id of each match is fetched, since nothing but the number of results is
    // needed.
    return int(query.properties({ attr::kNoteid }).dictionaries().size());
}

QStringList CvUIUserSwitchController::topics() const
{
    QStringList ids;
    for (const auto &topic : m_topics)
        ids.append(topic->topicid());
    return ids;
}

QStringList CvUIUserSwitchController::refTopics() const
{
    QStringList ids;
    for (const auto &topic : m_refTopics)
        ids.append(topic->topicid());
    return ids;
}

QStringList CvUIUserSwitchController::selectedTopics() const
{
    QStringList ids;
    if (!m_tableView)
        return ids;
    for (const ui::IndexPath &path : m_tableView->indexPathsForSelectedRows()) {
        const auto &list = path.section == 0 ? m_topics : m_refTopics;
        // The table's selected paths are checked against the current lists, so a path beyond their
        // end is skipped instead of read out of range.
        if (path.row >= 0 && path.row < list.size())
            ids.append(list.at(path.row)->topicid());
    }
    return ids;
}

void CvUIUserSwitchController::setSelectedTopics(const QStringList &topicids)
{
    // Loads the view first, so a selection can be set before the controller has been shown.
    view();
    for (const ui::IndexPath &path : m_tableView->indexPathsForSelectedRows())
        m_tableView->deselectRowAtIndexPath(path, false);
    for (const QString &id : topicids) {
        // Both sections are searched for each id, so a notebook listed in both gets both rows
        // selected, and an id that is in neither is passed over.
        for (int section = 0; section < 2; ++section) {
            const auto &list = section == 0 ? m_topics : m_refTopics;
            for (int row = 0; row < list.size(); ++row)
                if (list.at(row)->topicid() == id)
                    m_tableView->selectRowAtIndexPath(
                        ui::IndexPath { section, row }, false, ui::TableView::ScrollPosition::None);
        }
    }
    // Reported here once, after all rows are settled, so the callback finds the final selection
    // through selectedTopics.
    selectionDidChange();
}

void CvUIUserSwitchController::selectionDidChange()
{
    const bool chosen = !selectedTopics().isEmpty();
    // The right bar buttons act on the picked notebooks in import mode, so they are usable only
    // while at least one row is selected. Outside import mode their state is left alone.
    if (m_importNotesMode) {
        for (const auto &item : navigationItem()->rightBarButtonItems())
            item->setEnabled(chosen);
    }
    if (m_selectionChanged)
        m_selectionChanged();
}

void CvUIUserSwitchController::reload()
{
    if (m_tableView)
        m_tableView->reloadData();
    // Runs even before the table exists; selectedTopics then answers an empty list, so listeners
    // still hear of the change.
    selectionDidChange();
}

void CvUIUserSwitchController::saveMindMapThumbnail(const QVariantMap &info)
{
    // A picture that arrives while the list is not in a window is dropped, neither cached nor
    // shown.
    if (!isViewLoaded() || !view()->window())
        return;
    const QString topicid = info.value(kTopicKey).toString();
    const QImage image = info.value(QStringLiteral("image")).value<QImage>();
    // The cache takes ownership of the new QImage and deletes it when it is pushed out. A null
    // picture is not stored, so an earlier one stays cached although the visible row is blanked
    // below.
    if (!image.isNull() && m_boardThumbCache)
        m_boardThumbCache->insert(topicid, new QImage(image));
    for (ui::TableViewCell *visible : m_tableView->visibleCells()) {
        auto *cell = dynamic_cast<CvUserTableViewCell *>(visible);
        // Cells are matched by the topic that fillCell put into them, not by row number, so a cell
        // reused for another notebook meanwhile does not get the wrong picture.
        if (cell && cell->topic && cell->topic->topicid() == topicid) {
            cell->boardThumb()->setImage(image.isNull() ? ui::Image() : ui::Image(image));
            break;
        }
    }
}

QImage CvUIUserSwitchController::cachedThumbnail(const QString &topicid) const
{
    const QImage *image = m_boardThumbCache ? m_boardThumbCache->object(topicid) : nullptr;
    // Returned by value, because the cache may delete its own object on a later insert. A null
    // image stands for no cache or no entry.
    return image ? *image : QImage();
}

void CvUIUserSwitchController::createNewNotebook()
{
    // The books are copied for the handler, so the notebook goes to the book that was listed when
    // the prompt opened, even if the list is filled for another one before the user answers.
    const QStringList books = m_bookList;
    if (books.isEmpty() || !isViewLoaded() || !view()->window())
        return;
    m_alert = ui::AlertController::alertControllerWithTitle(
        localized("InputNotebookTitle"), localized("InputNotebookName"));
    m_alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    m_alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    m_alert->addTextField(ui::AlertController::TextFieldStyle::Plain);
    // OK stays disabled while the name is empty; the handler below tests for an empty name again.
    m_alert->setShouldEnableFirstOtherButtonHandler(
        [](ui::AlertController &alert) { return !alert.textFieldText(0).isEmpty(); });
    m_alert->setTextHandler([this, books](int index, const QStringList &texts) {
        // Index 1 is OK, the second action added above; the order of the two addAction calls and
        // this number belong together.
        if (index != 1 || texts.value(0).isEmpty())
            return;
        CvModelTool *tool = CvModelTool::sharedInstance();
        const auto context = tool->managedObjectContext();
        const auto services = AppStoreServices::current();
        if (!context || !services)
            return;
        const QDateTime now = fnd::Clock::now();
        const QString topicid = services->GetUUID();
        {
            // The edit has a block of its own, so it is over before updateDBFromBookList reads the
            // model again.
            EditCommit edit;
            auto topic = store::recordCast<CvTopic>(context->insertNewObject(entity::kTopic));
            if (!topic)
                return;
            topic->setTopicid(topicid);
            topic->setValue(attr::kDate, now);
            topic->setLocalbookmd5(books.first());
            topic->setTitle(texts.first());
            // The notebook takes the book's cover as the single entry of its list of thumbnails;
            // without a book or a cover the attribute is left unset.
            if (const auto book = tool->getBookFromMd5(books.first()); book && !book->isNil(attr::kThumbnail))
                topic->setValue(attr::kThumbnails, QVariantList { book->value(attr::kThumbnail) });
            topic->setValue(attr::kSyncdirty, true);
            // A visit time of now puts the new notebook ahead of those visited earlier when the
            // list is sorted again.
            topic->setValue(attr::kLastvisit, now);
            edit.markTopicDirty(topicid);
            if (!edit.commit().isStored())
                return; // told to the user; no notebook is listed
        }
        // Reached only after a successful commit. It also sets the list back to the books captured
        // when the prompt opened.
        updateDBFromBookList(books);
        auto &center = fnd::NotificationCenter::defaultCenter();
        center.post(notif::kRefreshHomeWebView, static_cast<const void *>(this));
    });
    m_alert->showInWindow(view()->window());
}

void CvUIUserSwitchController::dismiss()
{
    if (m_holderController)
        m_holderController->dismissViewController(true);
}

CvUIPopoverController *CvUIUserSwitchController::createPopover(
    const std::shared_ptr<ui::ViewController> &content)
{
    // At most one popover is held, so the old one is taken down first. The returned pointer is not
    // owned by the caller; this controller's reference goes when the popover is dismissed or
    // replaced.
    removePopover();
    m_popover = std::make_shared<CvUIPopoverController>(content);
    m_popover->setDelegate(this);
    return m_popover.get();
}

void CvUIUserSwitchController::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    // A popover other than the held one is ignored. The held one is still inside its call to this
    // method, so its release is put off rather than done here.
    if (m_popover.get() == &popover) {
        popover.setDelegate(nullptr);
        CvUIPopoverController::releaseLater(std::exchange(m_popover, nullptr));
    }
}

void CvUIUserSwitchController::removePopover()
{
    // The member is emptied and the delegate cleared before the dismissal, so the popover cannot
    // call back into this controller and be released a second time.
    if (const auto popover = std::exchange(m_popover, nullptr)) {
        popover->setDelegate(nullptr);
        popover->dismissPopoverAnimated(false);
        CvUIPopoverController::releaseLater(popover);
    }
}

// ---- Table ----------------------------------------------------------------------------------------

int CvUIUserSwitchController::numberOfSectionsInTableView(ui::TableView *)
{
    // Both sections exist in every mode, even when one has no rows, so section numbers keep their
    // meaning for the lists.
    return 2;
}

int CvUIUserSwitchController::numberOfRowsInSection(ui::TableView *, int section)
{
    return int(section == 0 ? m_topics.size() : m_refTopics.size());
}

std::optional<qreal> CvUIUserSwitchController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &)
{
    return kRowHeight;
}

std::optional<qreal> CvUIUserSwitchController::heightForHeaderInSection(ui::TableView *, int)
{
    return 0;
}

std::shared_ptr<ui::TableViewCell> CvUIUserSwitchController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    auto cell = std::static_pointer_cast<CvUserTableViewCell>(
        tableView->dequeueReusableCell(CvUserTableViewCell::kReuseIdentifier, indexPath));
    const auto &list = indexPath.section == 0 ? m_topics : m_refTopics;
    // A row outside the list yields a cell that is returned unfilled, which keeps the list access
    // within range.
    if (indexPath.row >= 0 && indexPath.row < list.size())
        fillCell(*cell, list.at(indexPath.row), indexPath.section);
    return cell;
}

// Cells are reused, so every property that depends on the notebook or the mode is set on each
// call, including to empty or hidden; a skipped one would show the state of the previous row.
void CvUIUserSwitchController::fillCell(
    CvUserTableViewCell &cell, const std::shared_ptr<CvTopic> &topic, int section)
{
    cell.setBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
    cell.topic = topic;
    cell.controller = this;

    ui::Label *title = cell.textLabel();
    title->setFont(ui::Font::fontWithNameOrSystem(kTitleFace, kTitleSize));
    title->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    title->setText(topic->title());
    title->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));

    ui::ImageView *thumb = cell.boardThumb();
    const QImage cached = cachedThumbnail(topic->topicid());
    thumb->setImage(cached.isNull() ? ui::Image() : ui::Image(cached));
    // A picture is requested only when none is cached. The width asked for is twice the view's
    // width less 140: a view 440 wide gives 600 by 200. Before the view is loaded the width counts
    // as 0, and qMax keeps the result from turning negative.
    if (cached.isNull() && m_host) {
        const qreal width = isViewLoaded() ? view()->bounds().width() : 0;
        m_host->renderMapThumbnail(
            topic->topicid(), QSizeF(qMax<qreal>(0, width - kThumbInset) * 2, kThumbHeight), kThumbnailZoom);
    }
    ui::Layer *layer = thumb->layer();
    layer->setCornerRadius(kThumbCornerRadius);
    layer->setBorderWidth(1);
    layer->setBorderColor(FlatUIKit::mix(toQColor(InterfaceTheme::defaultBookShelfColor()),
        toQColor(InterfaceTheme::defaultBookHeaderColor()), kThumbBorderShare));
    thumb->setClipsToBounds(true);
    thumb->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));

    ui::View *counts = cell.noteCountView();
    // The badge of the cell's earlier use is removed, or badges would pile up with each reuse.
    for (const ui::ViewPtr &old : counts->subviews())
        old->removeFromSuperview();
    ui::BadgeViewStyle style;
    style.text = toQColor(InterfaceTheme::defaultTintColor());
    style.inset = toQColor(InterfaceTheme::defaultNotebookColor());
    style.framed = false;
    style.frame = Qt::white;
    style.shining = false;
    style.scale = kBadgeScale;
    auto badge = std::make_shared<ui::BadgeView>(counts->bounds());
    badge->setStyle(style);
    // The number comes from a store query run each time a row is filled, so it is current then but
    // costs a fetch per row.
    badge->setText(QString::number(getNoteCount(topic->topicid())));
    badge->setUserInteractionEnabled(false);
    counts->addSubview(badge);

    // The menu and clone buttons belong to the book's own notebooks in manage mode; referring ones
    // in section 1 do not get them.
    const bool buttons = m_editMode && section == 0;
    cell.menuBtn()->setHidden(!buttons);
    cell.cloneBtn()->setHidden(!buttons);
    cell.setAccessoryType(m_editMode ? ui::TableViewCell::AccessoryType::None
                                     : ui::TableViewCell::AccessoryType::DisclosureIndicator);
    cell.setNeedsLayout();
}

std::optional<ui::IndexPath> CvUIUserSwitchController::willSelectRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    // In manage mode a tap changes nothing.
    if (m_editMode && !m_importNotesMode)
        return std::nullopt;
    return indexPath;
}

void CvUIUserSwitchController::didSelectRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    if (m_editMode && !m_importNotesMode)
        return;
    if (m_importNotesMode) {
        // The row stays selected here, unlike in the plain mode below, because the selection is
        // what import mode collects.
        selectionDidChange();
        return;
    }
    const auto &list = indexPath.section == 0 ? m_topics : m_refTopics;
    if (indexPath.row < 0 || indexPath.row >= list.size())
        return;
    // The id is copied before anything is posted, since an observer may refill the lists and
    // `list` refers to one of them.
    const QString topicid = list.at(indexPath.row)->topicid();
    tableView->deselectRowAtIndexPath(indexPath, false);
    // The display mode is set before the notebook change is posted, so observers of that change
    // already find the document-only mode.
    if (StudyWorkspaceState *workspace = StudyWorkspaceState::current())
        workspace->setDisplayMode(StudyDisplayMode::DocumentOnly);
    auto &center = fnd::NotificationCenter::defaultCenter();
    // The book sent along is the first of the list, also for a notebook from section 1; with no
    // books it is an empty string.
    center.post(notif::kChangeCurrentTopic, static_cast<const void *>(this),
        { { kTopicKey, topicid }, { QStringLiteral("bookmd5"), m_bookList.value(0) } });
    center.post(notif::kCloseTopicSwitchPopover, static_cast<const void *>(this));
}

void CvUIUserSwitchController::didDeselectRowAtIndexPath(ui::TableView *, const ui::IndexPath &)
{
    // Taking a row back can leave nothing selected, which has to disable the bar buttons again. In
    // the other modes the selection carries no meaning, so nothing is reported.
    if (m_importNotesMode)
        selectionDidChange();
}
