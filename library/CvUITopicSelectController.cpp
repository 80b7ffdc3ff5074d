/*
 * Shows the notebooks as a grid of cards (the shelf, when m_currentTopic is empty) or as a table
 * grouped by book. Both lists read one flat entry list held by m_publisher, whose groups cut it
 * into table sections by offset and count. Typing, sorting and updateDB lead to loadTopics, which
 * searches and arranges the entries and starts the publisher; its callback published() then
 * reloads both lists. loadView has to run first, then viewWillAppear picks the visible list and
 * makes the thumbnail caches, which viewWillDisappear frees. In edit mode taps gather ids in
 * m_selectTopics and post the selection, otherwise a tap opens or chooses a notebook.
 */
#include "library/CvUITopicSelectController.h"

#include "base/BookIdentity.h"
#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/CvThemeColors.h"
#include "base/views/CvUIPopoverController.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "library/BookGridHeader.h"
#include "library/BookGridHost.h"
#include "library/CvTopicCollectionViewCell.h"
#include "library/CvTopicSelectTableViewCell.h"
#include "library/LibraryNotifications.h"
#include "library/NotebookChooserEntries.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Record.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/ToolTip.h"
#include "platform/uikit/Window.h"

namespace {

// The grid's flow layout (the pad's).
constexpr QSizeF kItemSize(200, 200);
constexpr qreal kLineSpacing = 40;
constexpr qreal kItemSpacing = 30;
constexpr ui::EdgeInsets kSectionInsets { 40, 20, 40, 20 };
constexpr qreal kToolLineHeight = 44;
constexpr qreal kButtonFontSize = 15;
// Names the delayed search when it is scheduled; the cancels in this class go by owner and not by
// this name.
const QByteArray kSearchAction = "loadTopics";

} // namespace

// Holds the index of the sort segment: updateSort writes it, loadTopics reads it for each load,
// and viewDidLoad shows it in the control.
const QString CvUITopicSelectController::kSortKey = QStringLiteral("corvane_currenttopicsort");

CvUITopicSelectController::CvUITopicSelectController()
    : m_publisher(static_cast<const void *>(this), [this](bool finished) { published(finished); })
{
    CallTrace::record(QStringLiteral("CvUITopicSelectController::init"));
}

// Observers and delayed calls were registered under this same pointer cast, and their blocks
// capture this, so both must be dropped before the object dies. The popover is shared and may
// outlive the controller, so it must forget its delegate.
CvUITopicSelectController::~CvUITopicSelectController()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    if (m_popover)
        m_popover->setDelegate(nullptr);
}

// ---- What the chooser is opened with ------------------------------------------------------------

QString CvUITopicSelectController::searchText() const
{
    // Once the header exists its search field is the source, so text the user typed counts;
    // m_searchText answers only before that.
    return m_header ? m_header->searchBar()->text() : m_searchText;
}

void CvUITopicSelectController::setSearchText(const QString &text)
{
    m_searchText = text;
    if (m_header)
        m_header->searchBar()->setText(text);
}

QVariantList CvUITopicSelectController::books() const
{
    QVariantList out;
    // The last field of a group is not handed out, and setBooks fills it with 0, so it does not
    // survive a round trip.
    for (const BookGroup &group : m_publisher.books())
        out.append(QVariantMap { { QStringLiteral("offset"), group.offset },
            { QStringLiteral("count"), group.count },
            { QStringLiteral("localbookmd5"), group.localbookmd5 } });
    return out;
}

// Replaces the groups and keeps the entries. Offsets index the flat entry list: offset 3 with
// count 2 covers entries 3 and 4. A key missing from a map reads as an empty string or 0.
void CvUITopicSelectController::setBooks(const QVariantList &books)
{
    QList<BookGroup> groups;
    for (const QVariant &value : books) {
        const QVariantMap map = value.toMap();
        groups.append(BookGroup { map.value(QStringLiteral("localbookmd5")).toString(),
            map.value(QStringLiteral("offset")).toInt(), map.value(QStringLiteral("count")).toInt(), 0 });
    }
    m_publisher.show(m_publisher.topicInfoList(), groups);
    reloadLists();
}

QVariantList CvUITopicSelectController::topicInfoList() const
{
    QVariantList out;
    for (const QVariantMap &entry : m_publisher.topicInfoList())
        out.append(entry);
    return out;
}

void CvUITopicSelectController::setTopicInfoList(const QVariantList &list)
{
    QList<QVariantMap> entries;
    for (const QVariant &value : list)
        entries.append(value.toMap());
    // The groups keep their offsets and counts, which now index the new entries; rows beyond the
    // end of the list are cut off by numberOfRowsInSection.
    m_publisher.show(entries, m_publisher.books());
    reloadLists();
}

bool CvUITopicSelectController::isPicker() const
{
    // Tells the two table modes apart. With a current notebook and either notes or an import URL,
    // one tap chooses a notebook; with a current notebook alone, the table ticks several rows.
    return !m_currentTopic.isEmpty() && (!m_notes.isEmpty() || !m_importURL.isEmpty());
}

std::shared_ptr<CvTopic> CvUITopicSelectController::topicAt(int index) const
{
    // An index of -1, as entryIndexOfRow gives for a bad row, ends in null here. The entry
    // supplies just an id and the notebook is looked up at each call, so callers test the result
    // even for a valid index.
    const QList<QVariantMap> &list = m_publisher.topicInfoList();
    if (index < 0 || index >= list.size())
        return nullptr;
    return CvModelTool::sharedInstance()->getTopicFromId(
        list.at(index).value(QStringLiteral("topicid")).toString());
}

// ---- Loading, sorting, search -------------------------------------------------------------------

int CvUITopicSelectController::loadTopics(const QString &text)
{
    // Picked ids belong to the list being replaced. The returned count is that of the whole
    // arranged list, while the views follow when the publisher calls published().
    m_selectTopics.clear();
    CvModelTool *tool = CvModelTool::sharedInstance();
    // The library's tag filters the shelf while nothing is searched.
    const QString tag
        = m_currentTopic.isEmpty() && text.isEmpty() && m_gridHost ? m_gridHost->currentTag() : QString();
    CvModelTool::TopicSearchOptions options;
    options.includingNoBook = true;
    options.includingForum = false;
    options.includingHidden = false;
    QList<QVariantMap> found = tool->searchTopicsAsID(text, tag, options);

    // The sort comes from the stored default and not from the header, so loading works before the
    // view exists; updateSort must therefore store its index before it loads.
    NotebookChooserEntries::Order order;
    order.sort = NotebookChooserEntries::sortFromIndex(
        fnd::UserDefaults::standardUserDefaults().integerForKey(kSortKey));
    order.currentTopic = m_currentTopic;
    if (const auto current = m_currentTopic.isEmpty() ? nullptr : tool->getTopicFromId(m_currentTopic))
        order.currentBook = current->localbookmd5();
    order.now = fnd::Clock::now();
    // The found list is moved in and must not be read afterwards. The callback lets the arranging
    // code ask by id whether a notebook has notes.
    QList<QVariantMap> sorted = NotebookChooserEntries::arrange(
        std::move(found), order, [tool](const QString &topicid) { return tool->hasNotes(topicid); });
    // Taken before the next statement, which moves the list away and leaves its size unspecified.
    const int count = int(sorted.size());
    m_publisher.start(std::move(sorted));
    return count;
}

// The flag is ignored: each report of the publisher reloads the lists, whether or not it is the
// last one.
void CvUITopicSelectController::published(bool)
{
    reloadLists();
}

void CvUITopicSelectController::reloadLists()
{
    // Either list may still be null, since setBooks and setTopicInfoList can be called before
    // loadView. The hidden list is reloaded too, but its data source reports no sections.
    if (m_tableView)
        m_tableView->reloadData();
    if (m_collectionView)
        m_collectionView->reloadData();
}

void CvUITopicSelectController::updateSort()
{
    CallTrace::record(QStringLiteral("CvUITopicSelectController::updateSort:"));
    // Must be stored before loadTopics below, which reads the sort from the defaults.
    if (m_header)
        fnd::UserDefaults::standardUserDefaults().setInteger(
            m_header->sortSegment()->selectedSegmentIndex(), kSortKey);
    // A search still waiting would load a second time with the text of an earlier moment; the load
    // below takes the field's current text.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    loadTopics(searchText());
}

void CvUITopicSelectController::updateDB()
{
    // Drops a waiting search, gives the publisher the current notebook alone as a first list, then
    // starts the full load.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    const auto current
        = m_currentTopic.isEmpty() ? nullptr : CvModelTool::sharedInstance()->getTopicFromId(m_currentTopic);
    // Without a current notebook the group still names one row over an empty list;
    // numberOfRowsInSection bounds it to qBound(0, 0 - 0, 1), which is no rows.
    if (current)
        m_publisher.show({ QVariantMap { { QStringLiteral("topicid"), m_currentTopic } } },
            { BookGroup { current->localbookmd5(), 0, 1, 0 } });
    else
        m_publisher.show({}, { BookGroup { QString(), 0, 1, 0 } });
    // Loads with no search text whatever the search field holds, so the list is not narrowed by a
    // search.
    loadTopics(QString());
}

void CvUITopicSelectController::clear()
{
    if (showsGrid()) {
        // Visible cards hold images of their own, so emptying the caches alone would not release
        // them. The cast relies on loadView registering a single cell class for the grid.
        for (ui::TableViewCell *visible : m_collectionView->visibleCells()) {
            auto *card = static_cast<CvTopicCollectionViewCell *>(visible);
            card->multiSelView()->setImage(ui::Image());
            card->bookThumb()->setImage(ui::Image());
            card->boardThumb()->setImage(ui::Image());
        }
    }
    m_publisher.clear();
    reloadLists();
    // The caches are emptied but stay in place, unlike in viewWillDisappear, so cells can go on
    // using them.
    if (m_bookThumbCache)
        m_bookThumbCache->clear();
    if (m_boardThumbCache)
        m_boardThumbCache->clear();
}

// Prefers the notebook's main book, then the first book of the "|" separated list that can be
// found. With the list "a||b" and only b known, the empty part is skipped and the md5real of b is
// returned, which need not be the text b itself.
QString CvUITopicSelectController::getOpenBookOfTopic(const CvTopic &topic)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString main = topic.localbookmd5();
    if (tool->getBookFromMd5(main))
        return main;
    for (const QString &md5 : topic.booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (const auto book = tool->getBookFromMd5(md5))
            return book->md5real();
    }
    // With no book found the main md5 is returned all the same, so a result does not prove that
    // the book is there.
    return main;
}

void CvUITopicSelectController::refreshTagButton()
{
    CallTrace::record(QStringLiteral("CvUITopicSelectController::refreshTagButton"));
}

void CvUITopicSelectController::scheduleSearch(const QString &text)
{
    // Each change restarts the wait, so typing "ab" quickly runs one search for "ab",
    // kSearchDelayMs after the last key. The block holds its own copy of the text.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    fnd::DelayedCalls::perform(static_cast<const void *>(this), kSearchAction, {}, kSearchDelayMs,
        [this, text] { loadTopics(text); });
}

void CvUITopicSelectController::searchBarTextDidChange(ui::SearchBar *, const QString &searchText)
{
    scheduleSearch(searchText);
}

void CvUITopicSelectController::searchBarSearchButtonClicked(ui::SearchBar *searchBar)
{
    // The search runs at once here, so the delayed one for the same typing must not load the list
    // again.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    loadTopics(searchBar->text());
    view()->endEditing(true);
}

void CvUITopicSelectController::searchBarCancelButtonClicked(ui::SearchBar *searchBar)
{
    searchBar->setText(QString());
    loadTopics(searchBar->text());
    view()->endEditing(true);
}

// ---- Screen -----------------------------------------------------------------------------------------

void CvUITopicSelectController::loadView()
{
    // These sizes are only a start; viewWillLayoutSubviews sets the list frames from the real
    // bounds.
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 500, 300));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    const QRectF listFrame(0, BookGridHeader::kHeight, 500, 300 - BookGridHeader::kHeight);
    m_tableView = std::make_shared<ui::TableView>(listFrame);
    m_tableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_tableView->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    m_tableView->setSectionHeaderHeight(0);
    // A row is given the width the table has when the row is made, not the starting width above.
    m_tableView->registerCellFactory(CvTopicSelectTableViewCell::kReuseIdentifier, [this] {
        auto row = std::make_shared<CvTopicSelectTableViewCell>(m_tableView->bounds().width());
        row->textLabel()->setFont(ui::Font::boldSystemFont(16));
        row->textLabel()->setNumberOfLines(0);
        return row;
    });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    root->addSubview(m_tableView);

    // Both lists are always built and share one frame; viewWillAppear hides one of them.
    m_collectionView = std::make_shared<ui::CollectionView>(listFrame);
    m_collectionView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // Needed for edit mode, where several cards are picked; outside it, didSelectItemAtIndexPath
    // treats a tap as opening the notebook.
    m_collectionView->setAllowsMultipleSelection(true);
    m_collectionView->registerCellFactory(CvTopicCollectionViewCell::kReuseIdentifier,
        [] { return std::make_shared<CvTopicCollectionViewCell>(QRectF(QPointF(), kItemSize)); });
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    root->addSubview(m_collectionView);

    // From here on m_header is set, which searchText, refreshUI and viewWillLayoutSubviews take as
    // the sign that the screen is built.
    m_header = std::make_unique<BookGridHeader>(*root);
    m_header->searchBar()->setDelegate(this);
    m_header->searchBar()->setPlaceholder(localized("Search studyboards"));
    m_header->addBtn()->addTarget([this](ui::Control &sender, ui::Event *) { createNewNotebook(&sender); },
        ui::ControlEventTouchUpInside);
    ui::ToolTip::setFor(*m_header->addBtn(), localized("InputNotebookTitle"));
    m_header->editBtn()->addTarget(
        [this](ui::Control &, ui::Event *) { edit(); }, ui::ControlEventTouchUpInside);
    m_header->sortSegment()->addTarget(
        [this](ui::Control &, ui::Event *) { updateSort(); }, ui::ControlEventValueChanged);
    m_header->cloudBtn()->addTarget(
        [this](ui::Control &, ui::Event *) { cloudSetting(); }, ui::ControlEventTouchUpInside);

    // Sits on the header's line and stays hidden until viewWillAppear finds the table in its
    // multiple selection mode.
    m_allBtn = ui::Button::buttonWithType(ui::Button::ButtonType::Custom);
    m_allBtn->setFrame(QRectF(0, 1, 80, 44));
    m_allBtn->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
    m_allBtn->titleLabel()->setFont(ui::Font::systemFont(kButtonFontSize));
    m_allBtn->setContentHorizontalAlignment(ui::Button::ContentHorizontalAlignment::Left);
    m_allBtn->setContentEdgeInsets(ui::EdgeInsets { 0, 10, 0, 0 });
    m_allBtn->setTitle(localized("ViewAllBooks"), ui::ControlStateNormal);
    m_allBtn->setHidden(true);
    m_allBtn->addTarget([this](ui::Control &, ui::Event *) { toggleAll(); }, ui::ControlEventTouchUpInside);
    m_header->lineView()->addSubview(m_allBtn);
    setView(root);
}

void CvUITopicSelectController::viewDidLoad()
{
    m_selectTopics.clear();
    m_boardThumbWaitMap.reserve(kThumbnailCacheCount);
    observeNotifications();
    // The stored number may lie outside the segments: 7 selects segment 2 and -1 selects segment
    // 0. The stored value itself is left as it is.
    m_header->sortSegment()->setSelectedSegmentIndex(int(qBound(
        qint64(0), qint64(fnd::UserDefaults::standardUserDefaults().integerForKey(kSortKey)), qint64(2))));
    m_tableView->setAllowsMultipleSelection(false);
}

void CvUITopicSelectController::observeNotifications()
{
    auto &center = fnd::NotificationCenter::defaultCenter();
    const void *me = static_cast<const void *>(this);
    center.addObserver(me, notif::kRenameShelfItem, nullptr,
        [this](const fnd::Notification &n) { renameShelfItem(n.userInfo().value(QStringLiteral("item"))); });
}

bool CvUITopicSelectController::showsGrid() const
{
    // The grid's hidden flag is the one record of which list is in use; the data sources,
    // isEditing and updateSelection all depend on it. Before loadView the answer is false.
    return m_collectionView && !m_collectionView->isHidden();
}

void CvUITopicSelectController::viewWillAppear(bool)
{
    // Asking for the view makes sure it is loaded, since the header and both lists are used below
    // without a null check.
    view();
    const bool shelf = m_currentTopic.isEmpty();
    const bool picker = isPicker();
    const bool multi = !shelf && !picker;
    const ui::View *root = view()->window();
    // A window narrower than 370 has no room for the edit button. Before the view is in a window
    // the width is unknown and the shelf shows it.
    m_header->editBtn()->setHidden(!shelf || (root && root->bounds().width() < 370));
    m_header->addBtn()->setHidden(multi);
    // The picker's add button is laid out at (0, 0, 44, 44), where the header's line also begins,
    // so it has to lie in front to be seen and tapped.
    if (picker)
        view()->bringSubviewToFront(m_header->addBtn());
    m_header->cloudBtn()->setHidden(!shelf);
    m_allBtn->setHidden(!multi);
    // The multiple selection table is in edit mode from the start, and that is what makes
    // didSelectRowAtIndexPath collect rows instead of choosing one.
    m_tableView->setEditing(multi, false);
    m_tableView->setAllowsMultipleSelection(multi);
    m_tableView->setHidden(shelf);
    m_collectionView->setHidden(!shelf);
    // Made anew for each appearance, because viewWillDisappear frees them.
    m_bookThumbCache = std::make_unique<QCache<QString, QImage>>(kThumbnailCacheCount);
    m_boardThumbCache = std::make_unique<QCache<QString, QImage>>(kThumbnailCacheCount);
    m_cloudSettingMode = false;
    refreshUI();
    // Forgetting the last bounds makes the layout call below see a change and reload both lists,
    // even when the view comes back at the same size.
    m_lastBounds = QRectF();
    viewWillLayoutSubviews();
}

void CvUITopicSelectController::refreshUI()
{
    if (!m_header)
        return;
    m_header->refreshUI(m_cloudSettingMode);
    if (m_bookThumbCache)
        m_bookThumbCache->clear();
    if (m_boardThumbCache)
        m_boardThumbCache->clear();
    const QColor tint = toQColor(InterfaceTheme::defaultTintColor());
    m_allBtn->setTitleColor(tint, ui::ControlStateNormal);
    m_allBtn->setTitleColor(FlatUIKit::mix(tint, Qt::white, 0.3), ui::ControlStateHighlighted);
    m_allBtn->setTitleColor(Qt::lightGray, ui::ControlStateDisabled);
    const QColor background = m_currentTopic.isEmpty() ? toQColor(InterfaceTheme::defaultBackgroundColor())
                                                       : QColor(Qt::transparent);
    m_header->searchBar()->setBackgroundImage(FlatUIKit::imageWithColor(background, 0));
    // Just the grid is reloaded here; when the screen appears, the table follows through the
    // bounds reset in viewWillAppear.
    if (m_collectionView)
        m_collectionView->reloadData();
}

void CvUITopicSelectController::viewWillLayoutSubviews()
{
    if (!m_header)
        return;
    const QRectF bounds = view()->bounds();
    const qreal w = bounds.width();
    const qreal h = bounds.height();
    // Outside a window the view's own width stands for the window's width in the checks below.
    const ui::View *root = view()->window() ? static_cast<const ui::View *>(view()->window()) : view();
    // Has to come first: the frames of the search bar and the sort segment that are read below
    // belong to the header.
    m_header->layout(w, root->bounds().width());
    // The cloud button is the shelf's, outside edit mode.
    if (!m_currentTopic.isEmpty() || m_editing)
        m_header->cloudBtn()->setHidden(true);
    ui::Button *add = m_header->addBtn();
    // Outside the picker the button keeps 3 points free at the right: for a width of 500 it spans
    // 453 to 497.
    add->setFrame(isPicker() ? QRectF(0, 0, 44, 44) : QRectF(w - 47, 0, 44, 44));
    ui::View *line = m_header->lineView();
    ui::SearchBar *search = m_header->searchBar();
    QRectF bar = search->frame();
    QRectF listFrame;
    if (!m_currentTopic.isEmpty()) {
        m_header->editBtn()->setHidden(true);
        line->setFrame(QRectF(0, 0, w, line->frame().height()));
        listFrame = QRectF(0, kToolLineHeight, w, qMax<qreal>(0, h - kToolLineHeight));
        // For a QRectF, right() is exactly x plus width, so the search bar starts where the sort
        // segment ends. With a segment ending at 180 in a width of 500, the bar is 320 wide.
        const qreal left = m_header->sortSegment()->frame().right();
        bar = QRectF(left, bar.y(), qMax<qreal>(0, w - left), bar.height());
    } else {
        line->setFrame(QRectF(0, kToolLineHeight, w, line->frame().height()));
        // The shelf has two tool lines above the list: for a height of 300 the list starts at 88
        // and is 212 high.
        listFrame = QRectF(0, 2 * kToolLineHeight, w, qMax<qreal>(0, h - 2 * kToolLineHeight));
        bar = QRectF(0, bar.y(), add->frame().x(), bar.height());
        // Widens a cramped bar to the left while its right edge stays at the add button. A view
        // width of 130 gives a bar of 83, which becomes x = -100 with a width of 183.
        if (bar.width() < 100 && root->bounds().width() >= 370)
            bar = QRectF(bar.x() - 100, bar.y(), bar.width() + 100, bar.height());
    }
    search->setFrame(bar);
    m_tableView->setFrame(listFrame);
    m_collectionView->setFrame(listFrame);
    // Layout can run many times at one size, and a reload each time would be wasted. Board
    // thumbnails are dropped on a change of bounds, while book thumbnails are kept.
    if (bounds != m_lastBounds) {
        m_lastBounds = bounds;
        if (m_boardThumbCache)
            m_boardThumbCache->clear();
        reloadLists();
    }
}

void CvUITopicSelectController::viewWillDisappear(bool)
{
    // Code that uses the caches must expect null from here until the next viewWillAppear.
    m_bookThumbCache.reset();
    m_boardThumbCache.reset();
    m_publisher.stop();
}

// ---- Selection, edit and cloud setting modes ----------------------------------------------------------

void CvUITopicSelectController::edit()
{
    auto &center = fnd::NotificationCenter::defaultCenter();
    const void *me = static_cast<const void *>(this);
    center.post(notif::kCloseCategory, me);
    if (isEditing()) {
        // Posted before setEditing, so an observer that asks isEditing() during the post still
        // gets the old state. The same holds for the other branch.
        center.post(notif::kSwitchBar, me, { { QStringLiteral("editmode"), false } });
        m_header->editBtn()->setTitle(localized("Edit"), ui::ControlStateNormal);
        setEditing(false, true);
        m_header->cloudBtn()->setHidden(false);
        m_collectionView->reloadData();
    } else {
        center.post(notif::kSwitchBar, me, { { QStringLiteral("editmode"), true } });
        m_header->editBtn()->setTitle(localized("Done"), ui::ControlStateNormal);
        setEditing(true, true);
        m_header->cloudBtn()->setHidden(true);
        // Cloud setting mode must end here, because its button is hidden during editing and the
        // user could not switch it off.
        m_cloudSettingMode = false;
        m_header->updateCloudButton(false);
        reloadLists();
    }
}

bool CvUITopicSelectController::isEditing() const
{
    // The grid's edit state is kept in m_editing, while the table keeps its own.
    if (showsGrid())
        return m_editing;
    return m_tableView && m_tableView->isEditing();
}

void CvUITopicSelectController::setEditing(bool editing, bool animated)
{
    if (showsGrid()) {
        m_editing = editing;
        // Runs on entering as well as on leaving edit mode, so each editing session starts with
        // nothing picked. The table is not touched in this case.
        for (const ui::IndexPath &path : m_collectionView->indexPathsForSelectedItems())
            m_collectionView->deselectItemAtIndexPath(path, false);
        m_selectTopics.clear();
        return;
    }
    if (m_tableView)
        m_tableView->setEditing(editing, animated);
}

// Turns a table position into an index of the flat list. For a group with offset 3 and count 2,
// row 1 gives 4 and row 2 gives -1. The length of the entry list is not checked here; topicAt does
// that.
int CvUITopicSelectController::entryIndexOfRow(int section, int row) const
{
    const QList<BookGroup> &groups = m_publisher.books();
    if (section < 0 || section >= groups.size() || row < 0 || row >= groups.at(section).count)
        return -1;
    return groups.at(section).offset + row;
}

void CvUITopicSelectController::updateSelection()
{
    // The selection is rebuilt from what the visible list reports instead of being changed tap by
    // tap, so calling this again does no harm.
    m_selectTopics.clear();
    QVariantList selection;
    QList<int> indexes;
    if (!showsGrid()) {
        for (const ui::IndexPath &path : m_tableView->indexPathsForSelectedRows())
            indexes.append(entryIndexOfRow(path.section, path.row));
    } else {
        // The grid has a single section over the flat list, so its row is already the entry index.
        for (const ui::IndexPath &path : m_collectionView->indexPathsForSelectedItems())
            indexes.append(path.row);
    }
    for (int index : std::as_const(indexes)) {
        // Rows without an entry or notebook give null and are left out of both the posted records
        // and the ids.
        const auto topic = topicAt(index);
        if (!topic)
            continue;
        selection.append(QVariant::fromValue(store::RecordPtr(topic)));
        m_selectTopics.append(topic->topicid());
    }
    // With 3 of 5 picked the button offers all, with 5 of 5 it offers to empty the selection. An
    // empty list compares 0 < 0 and so shows "Empty".
    m_allBtn->setTitle(
        localized(m_selectTopics.size() < m_publisher.topicInfoList().size() ? "ViewAllBooks" : "Empty"),
        ui::ControlStateNormal);
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateShelfEditSelection,
        static_cast<const void *>(this), { { QStringLiteral("selection"), selection } });
}

void CvUITopicSelectController::toggleAll()
{
    // The same comparison as for the button's title in updateSelection, so the button does what it
    // says: 3 of 5 picked selects the rest, 5 of 5 clears.
    const bool selectAll = m_selectTopics.size() < m_publisher.topicInfoList().size();
    for (int s = 0; s < m_tableView->numberOfSections(); ++s) {
        for (int r = 0; r < m_tableView->numberOfRowsInSection(s); ++r) {
            if (selectAll)
                m_tableView->selectRowAtIndexPath(
                    ui::IndexPath { s, r }, false, ui::TableView::ScrollPosition::None);
            else
                m_tableView->deselectRowAtIndexPath({ s, r }, false);
        }
    }
    // One update after the loop posts the finished selection once instead of once per row.
    updateSelection();
}

void CvUITopicSelectController::cloudSetting()
{
    // While the mode is on, taps outside edit mode open nothing; both selection handlers return
    // early.
    m_cloudSettingMode = !m_cloudSettingMode;
    m_header->updateCloudButton(m_cloudSettingMode);
    reloadLists();
}

CvUIPopoverController *CvUITopicSelectController::createPopover(
    const std::shared_ptr<ui::ViewController> &content)
{
    // Only one popover is kept at a time. The returned pointer is still owned by m_popover, so the
    // caller must not delete it or keep it beyond removePopover.
    removePopover();
    m_popover = std::make_shared<CvUIPopoverController>(content);
    m_popover->setDelegate(this);
    return m_popover.get();
}

void CvUITopicSelectController::removePopover()
{
    // The member is emptied and the delegate detached before dismissing, so the dismissal cannot
    // come back into this controller. The last reference goes to releaseLater instead of ending
    // inside this call.
    if (const auto popover = std::exchange(m_popover, nullptr)) {
        popover->setDelegate(nullptr);
        popover->dismissPopoverAnimated(false);
        CvUIPopoverController::releaseLater(popover);
    }
}

void CvUITopicSelectController::popoverControllerDidDismissPopover(CvUIPopoverController &popover)
{
    // A report from an earlier popover must not clear the slot of the current one. The popover is
    // still running this callback, so it is handed to releaseLater and not destroyed here.
    if (m_popover.get() == &popover) {
        popover.setDelegate(nullptr);
        CvUIPopoverController::releaseLater(std::exchange(m_popover, nullptr));
    }
}

void CvUITopicSelectController::showAlert(std::shared_ptr<ui::AlertController> alert)
{
    m_alert = std::move(alert);
    // isViewLoaded is asked first because view() would load the screen just to show an alert.
    // Without a window the alert is kept in m_alert but not shown.
    ui::Window *window = isViewLoaded() ? view()->window() : nullptr;
    if (window && m_alert)
        m_alert->showInWindow(window);
}

// ---- Table --------------------------------------------------------------------------------------------

int CvUITopicSelectController::numberOfSectionsInTableView(ui::TableView *)
{
    return showsGrid() ? 0 : int(m_publisher.books().size());
}

int CvUITopicSelectController::numberOfRowsInSection(ui::TableView *, int section)
{
    const QList<BookGroup> &groups = m_publisher.books();
    if (section < 0 || section >= groups.size())
        return 0;
    // A list the caller made may name more rows than it has entries.
    const BookGroup &group = groups.at(section);
    // With 5 entries, a group of offset 3 and count 4 gets qBound(0, 2, 4) = 2 rows, and one of
    // offset 7 gets 0. The count must not be negative, since qBound needs an upper bound no lower
    // than the lower one.
    return qBound(0, int(m_publisher.topicInfoList().size()) - group.offset, group.count);
}

std::shared_ptr<ui::TableViewCell> CvUITopicSelectController::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    // The cast relies on the factory registered in loadView for this identifier; a different cell
    // class there has to be changed here as well.
    auto cell = std::static_pointer_cast<CvTopicSelectTableViewCell>(
        tableView->dequeueReusableCell(CvTopicSelectTableViewCell::kReuseIdentifier, indexPath));
    fillTableCell(*cell, entryIndexOfRow(indexPath.section, indexPath.row));
    return cell;
}

std::optional<qreal> CvUITopicSelectController::heightForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &)
{
    return m_currentTopic.isEmpty() ? kShelfRowHeight : kPickerRowHeight;
}

std::optional<qreal> CvUITopicSelectController::heightForHeaderInSection(ui::TableView *, int)
{
    return 0;
}

void CvUITopicSelectController::didSelectRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    // In edit mode a tap only changes the selection, so this test must come before the ones that
    // open or choose a notebook.
    if (tableView->isEditing()) {
        updateSelection();
        return;
    }
    if (m_cloudSettingMode)
        return;
    const auto topic = topicAt(entryIndexOfRow(indexPath.section, indexPath.row));
    if (!topic)
        return;
    if (!m_currentTopic.isEmpty()) {
        chooseTopic(topic->topicid());
        return;
    }
    // A display showing just the document is switched before the notebook change is posted, so the
    // notebook side is already on when observers react. The grid's handler picks SideBySide
    // instead.
    if (m_gridHost && m_gridHost->studyDisplayMode() == StudyDisplayMode::DocumentOnly)
        m_gridHost->setStudyDisplayMode(StudyDisplayMode::NotebookOnly);
    fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic, static_cast<const void *>(this),
        { { QStringLiteral("topicid"), topic->topicid() } });
}

void CvUITopicSelectController::didDeselectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &)
{
    // Outside edit mode no selection is being collected, so there is nothing to update.
    if (tableView->isEditing())
        updateSelection();
}

// ---- Grid ---------------------------------------------------------------------------------------------

int CvUITopicSelectController::numberOfSectionsInCollectionView(ui::CollectionView *)
{
    return showsGrid() ? 1 : 0;
}

int CvUITopicSelectController::numberOfItemsInSection(ui::CollectionView *, int)
{
    // The grid ignores the book groups and shows the flat list as a whole.
    return int(m_publisher.topicInfoList().size());
}

std::shared_ptr<ui::TableViewCell> CvUITopicSelectController::cellForItemAtIndexPath(
    ui::CollectionView *collectionView, const ui::IndexPath &indexPath)
{
    auto cell = std::static_pointer_cast<CvTopicCollectionViewCell>(
        collectionView->dequeueReusableCell(CvTopicCollectionViewCell::kReuseIdentifier, indexPath));
    fillGridCell(*cell, indexPath.row);
    return cell;
}

std::optional<QSizeF> CvUITopicSelectController::sizeForItemAtIndexPath(
    ui::CollectionView *, const ui::IndexPath &)
{
    return kItemSize;
}

std::optional<qreal> CvUITopicSelectController::minimumLineSpacingForSectionAtIndex(ui::CollectionView *, int)
{
    return kLineSpacing;
}

std::optional<qreal> CvUITopicSelectController::minimumInteritemSpacingForSectionAtIndex(
    ui::CollectionView *, int)
{
    return kItemSpacing;
}

std::optional<ui::EdgeInsets> CvUITopicSelectController::insetForSectionAtIndex(ui::CollectionView *, int)
{
    return kSectionInsets;
}

void CvUITopicSelectController::didSelectItemAtIndexPath(ui::CollectionView *, const ui::IndexPath &indexPath)
{
    // Tested before cloud setting mode, so picking cards always wins while editing.
    if (m_editing) {
        updateSelection();
        return;
    }
    if (m_cloudSettingMode || !m_currentTopic.isEmpty())
        return;
    const auto topic = topicAt(indexPath.row);
    if (!topic)
        return;
    // Done before the post for the same reason as in the table, but here the document stays
    // visible beside the notebook.
    if (m_gridHost && m_gridHost->studyDisplayMode() == StudyDisplayMode::DocumentOnly)
        m_gridHost->setStudyDisplayMode(StudyDisplayMode::SideBySide);
    fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic, static_cast<const void *>(this),
        { { QStringLiteral("topicid"), topic->topicid() } });
}

void CvUITopicSelectController::didDeselectItemAtIndexPath(ui::CollectionView *, const ui::IndexPath &)
{
    if (m_editing)
        updateSelection();
}
