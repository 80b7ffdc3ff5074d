/*
 * Shows the library's books as a grid and opens a book's notebook on a tap. loadTopics queries the
 * notebooks, groups them by book, sorts them and hands the list to m_publisher; each report from
 * the publisher reloads the grid, whose cells are filled from the published groups. A tap goes
 * through openBookAt, which opens one notebook or presents a list to choose from. Two flags,
 * m_editing and m_cloudSettingMode, decide how cells look and what a tap does, so a toggle reloads
 * the grid. Observers and delayed calls hold a bare this and end in the destructor.
 */
#include "library/CvUITopicSwitchController.h"

#include "base/BookIdentity.h"
#include "base/CallTrace.h"
#include "base/InterfaceTheme.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "library/BookCloudHost.h"
#include "library/BookCover.h"
#include "library/BookGridHeader.h"
#include "library/BookGridHost.h"
#include "library/CvBookCollectionViewCell.h"
#include "library/CvUIUserSwitchController.h"
#include "library/LibraryNotifications.h"
#include "library/NotebookBadge.h"
#include "model/BookNoteCount.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvBookTag.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/StoreQuery.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PngImage.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TextMeasure.h"
#include "platform/uikit/Window.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPainter>

#include <algorithm>

namespace {

// The grid's flow layout.
constexpr QSizeF kItemSize(160, 220);
constexpr qreal kLineSpacing = 30;
constexpr qreal kItemSpacing = 10;
constexpr ui::EdgeInsets kSectionInsets { 40, 20, 40, 20 };

// Titles are fitted under the cover: measured in this face against this width, they must stay
// lower than the limit; sizes go from the largest down to the smallest.
const QString kTitleFace = QStringLiteral("Helvetica");
constexpr qreal kTitleMeasureWidth = 90;
constexpr qreal kTitleHeightLimit = 70;
constexpr int kLargestTitleSize = 16;
constexpr int kSmallestTitleSize = 9;
constexpr qreal kTagsFontSize = 12;

constexpr qreal kFormatBadgeScale = 0.8;
constexpr qreal kCountBadgeScale = 0.6;
constexpr qreal kVeilAlpha = 0.7;
constexpr int kReloadAfterRenameMs = 200;
// The height estimate: a row per book, a short row per further notebook.
constexpr int kBookRowHeight = 140;
constexpr int kNotebookRowHeight = 46;
// The notebook list sheet: rows of 160 points, 440 wide, at most the window less 20.
constexpr qreal kSheetWidth = 440;
constexpr qreal kSheetRowHeight = 160;
constexpr qreal kSheetMargin = 20;

const QString kMd5Key = QStringLiteral("localbookmd5");
const QString kVisitKey = QStringLiteral("lastvisit");
const QString kDateKey = QStringLiteral("date");
const QString kTopicKey = QStringLiteral("topicid");

QDateTime epoch()
{
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

// A missing value, or one that is not a date, converts to an invalid QDateTime and gives the
// fallback, so the sorts below have no invalid dates to compare.
QDateTime dateOr(const QVariant &value, const QDateTime &fallback)
{
    const QDateTime date = value.toDateTime();
    return date.isValid() ? date : fallback;
}

} // namespace

CvUITopicSwitchController::CvUITopicSwitchController()
    : m_publisher(static_cast<const void *>(this), [this](bool finished) { published(finished); })
{
    CallTrace::record(QStringLiteral("CvUITopicSwitchController::init"));
}

// The observers and the delayed calls capture this without owning it, so both have to go before
// the object does.
CvUITopicSwitchController::~CvUITopicSwitchController()
{
    fnd::NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

const QString CvUITopicSwitchController::kSortKey = QStringLiteral("corvane_currentbooksort");

// Any stored number other than 1 and 2 gives Recent. updateSort stores the enum's number, and the
// same number serves as the segment index, so the enum's values and the order of the segments must
// stay in step with the 1 and 2 tested here.
CvUITopicSwitchController::BookSort CvUITopicSwitchController::currentSort()
{
    const qint64 stored = fnd::UserDefaults::standardUserDefaults().integerForKey(kSortKey);
    return stored == 1 ? BookSort::Name : stored == 2 ? BookSort::Date : BookSort::Recent;
}

// Loads the notebooks that match the text, ordered so that the entries of a book stand together,
// and starts publishing them. The steps depend on one another: grouping gives each book a single
// key string, the sort value of a book is found under that string, and the final sort moves the
// entries by numbers worked out beforehand. The grid changes as the publisher reports; the
// returned number is an estimate of the height.
int CvUITopicSwitchController::loadTopics(const QString &text)
{
    m_searchText = text;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QDateTime now = fnd::Clock::now();
    const std::shared_ptr<CvTopic> current
        = m_currentTopic.isEmpty() ? nullptr : tool->getTopicFromId(m_currentTopic);
    const QString currentBook = current ? current->localbookmd5() : QString();

    CvModelTool::TopicSearchOptions options;
    options.includingNoBook = false;
    options.includingForum = m_forumListMode;
    options.includingHidden = true;
    // The grid's current tag filters just while the search text is empty; a search by text ignores
    // it.
    const QString tag = text.isEmpty() && m_gridHost ? m_gridHost->currentTag() : QString();
    QList<QVariantMap> entries = tool->searchTopicsAsID(text, tag, options);

    // Group by book: sorted by the book key, then every run of one book (a short and a long form
    // of one identity among them) carries the key of its last entry.
    {
        // Pairs of key and position are sorted instead of the maps themselves, which are then
        // moved into place once each. Being stable, the sort keeps the order of the query among
        // entries with one key.
        std::vector<std::pair<QString, qsizetype>> byBook;
        byBook.reserve(size_t(entries.size()));
        for (qsizetype n = 0; n < entries.size(); ++n)
            byBook.emplace_back(entries.at(n).value(kMd5Key).toString(), n);
        std::stable_sort(
            byBook.begin(), byBook.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<QVariantMap> grouped;
        grouped.reserve(entries.size());
        for (const auto &entry : byBook)
            grouped.append(std::move(entries[entry.second]));
        entries = std::move(grouped);
    }
    // Runs from the end so that one pass carries the last key through a whole run. With the keys
    // S, S, L, where S and L are two forms of one identity, the second entry becomes L, then the
    // first compares equal to that L and becomes L too.
    for (qsizetype i = entries.size() - 1; i >= 1; --i) {
        const QString later = entries.at(i).value(kMd5Key).toString();
        if (isEqualToMd5(later, entries.at(i - 1).value(kMd5Key).toString()))
            entries[i - 1].insert(kMd5Key, later);
    }

    const BookSort sort = currentSort();
    QHash<QString, QVariant> keys;
    keys.reserve(1543);
    if (sort != BookSort::Name) {
        for (const QVariantMap &e : std::as_const(entries)) {
            const QString md5 = e.value(kMd5Key).toString();
            const auto known = keys.constFind(md5);
            if (sort == BookSort::Recent) {
                // The book of the current notebook counts as visited now, which puts it ahead of
                // books with earlier visits. Its key may be in the other form than the entry's,
                // hence isEqualToMd5 instead of a plain comparison.
                const QDateTime visit = !currentBook.isNull() && isEqualToMd5(md5, currentBook)
                    ? now
                    : dateOr(e.value(kVisitKey), epoch());
                if (known == keys.constEnd() || known->toDateTime() < visit)
                    keys.insert(md5, visit);
            } else {
                // A notebook without a creation date counts as made at the epoch.
                const QDateTime made = dateOr(e.value(kDateKey), epoch());
                // The earliest date wins: notebooks made at 5000 and 1000 milliseconds give the
                // book 1000, so adding a notebook later does not move the book.
                if (known == keys.constEnd() || known->toDateTime() > made)
                    keys.insert(md5, made);
            }
        }
    } else if (const auto context = tool->managedObjectContext()) {
        // Records without an identity or a file name have no name to sort by.
        const auto books = StoreQuery(context, entity::kBook)
                               .properties({ attr::kMd5, attr::kMd5long, attr::kFile })
                               .dictionaries();
        for (const QVariantMap &b : books) {
            const QString md5 = b.value(attr::kMd5).toString();
            const QString file = b.value(attr::kFile).toString();
            if (md5.isEmpty() || file.isEmpty())
                continue;
            // completeBaseName drops just the last suffix: "algebra.v2.pdf" is sorted as
            // "algebra.v2". The name is filed under both forms of the identity, because an entry
            // may carry either one.
            const QString name = QFileInfo(file).completeBaseName();
            keys.insert(md5, name);
            const QString md5long = b.value(attr::kMd5long).toString();
            if (!md5long.isEmpty())
                keys.insert(md5long, name);
        }
        const auto configs = StoreQuery(context, entity::kBookConfig)
                                 .properties({ attr::kMd5, attr::kMd5long, attr::kTitle })
                                 .dictionaries();
        // Comes after the files so that a title set in the configuration replaces the file name;
        // an empty title is skipped and leaves the file name in force.
        for (const QVariantMap &c : configs) {
            const QString md5 = c.value(attr::kMd5).toString();
            const QString title = c.value(attr::kTitle).toString();
            if (md5.isEmpty() || title.isEmpty())
                continue;
            keys.insert(md5, title);
            const QString md5long = c.value(attr::kMd5long).toString();
            if (!md5long.isEmpty())
                keys.insert(md5long, title);
        }
    }

    // Every entry's keys are worked out once before the sort: its book (entries of one book carry
    // one string by now), the book's key as a number (a name's rank among the names, a date's
    // milliseconds) and the entry's own visit.
    struct Keyed
    {
        qsizetype index;
        int book;
        qint64 bookKey;
        qint64 visit;
    };
    QHash<QString, int> bookIds;
    QHash<QString, qint64> nameRanks;
    if (sort == BookSort::Name) {
        // Names compare as a reader expects in any locale: letters before case. Each distinct
        // name is ranked once; a book without a name ranks as the empty name.
        QStringList names { QString() };
        for (const QVariant &name : std::as_const(keys))
            names.append(name.toString());
        names.removeDuplicates();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> sortKeys;
        std::vector<qsizetype> order;
        sortKeys.reserve(size_t(names.size()));
        for (qsizetype n = 0; n < names.size(); ++n) {
            // Folded first: not every collation backend's keys honour case insensitivity.
            sortKeys.push_back(collator.sortKey(names.at(n).toCaseFolded()));
            order.push_back(n);
        }
        std::stable_sort(order.begin(), order.end(),
            [&](qsizetype a, qsizetype b) { return sortKeys[size_t(a)].compare(sortKeys[size_t(b)]) < 0; });
        qint64 rank = 0;
        for (size_t n = 0; n < order.size(); ++n) {
            // The rank rises only where the sort key changes, so names that differ in case alone
            // share one: "", "algebra", "Algebra", "biology" get 0, 1, 1, 2. The ranks are filed
            // under the original spelling, which is what keys holds.
            if (n > 0 && sortKeys[size_t(order[n - 1])].compare(sortKeys[size_t(order[n])]) != 0)
                ++rank;
            nameRanks.insert(names.at(order[n]), rank);
        }
    }
    const QString currentTopic = m_currentTopic;
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(entries.size()));
    for (qsizetype n = 0; n < entries.size(); ++n) {
        const QVariantMap &e = entries.at(n);
        const QString md5 = e.value(kMd5Key).toString();
        auto known = bookIds.constFind(md5);
        if (known == bookIds.constEnd())
            known = bookIds.insert(md5, int(bookIds.size()));
        const int book = known.value();
        const qint64 bookKey = sort == BookSort::Name ? nameRanks.value(keys.value(md5).toString())
                                                      : keys.value(md5).toDateTime().toMSecsSinceEpoch();
        // The open notebook counts as visited now and so leads its book's entries, ahead of those
        // with earlier visits.
        const qint64 visit = !currentTopic.isEmpty() && e.value(kTopicKey).toString() == currentTopic
            ? now.toMSecsSinceEpoch()
            : dateOr(e.value(kVisitKey), epoch()).toMSecsSinceEpoch();
        keyed.push_back(Keyed { n, book, bookKey, visit });
    }
    // Equal keys keep the order by book key (a stable sort), so each book's entries stay together.
    const bool ascending = sort == BookSort::Name;
    // Within a book the newest visit comes first in all three orders. Between books the names run
    // upward and the dates downward, so the latest visit or the newest book leads.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const Keyed &a, const Keyed &b) {
        if (a.book == b.book)
            return b.visit < a.visit;
        return ascending ? a.bookKey < b.bookKey : b.bookKey < a.bookKey;
    });
    QList<QVariantMap> sorted;
    sorted.reserve(entries.size());
    for (const Keyed &k : keyed)
        sorted.append(std::move(entries[k.index]));
    entries = std::move(sorted);

    const qsizetype k = keys.size();
    m_publisher.start(std::move(entries));
    // 3 keys and 5 pending entries give 3 * 140 + 2 * 46 = 512: the first notebook of a book is
    // covered by the book's row and each further one adds a short row.
    return int(k * kBookRowHeight + (m_publisher.pending().size() - k) * kNotebookRowHeight);
}

// Called back by the publisher as it goes along. While editing, the selection is announced again
// once publishing has finished, because a selected row may stand for a different book in the new
// list.
void CvUITopicSwitchController::published(bool finished)
{
    if (m_collectionView)
        m_collectionView->reloadData();
    if (finished && m_editing)
        updateSelection();
}

// Drops everything delayed under this object, a waiting search as well as the reload after a
// rename. Code that schedules a call has to run this before scheduling, not after.
void CvUITopicSwitchController::cancelPendingSteps()
{
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
}

void CvUITopicSwitchController::clear()
{
    m_publisher.clear();
    if (m_collectionView)
        m_collectionView->reloadData();
}

void CvUITopicSwitchController::loadView()
{
    auto root = std::make_shared<ui::View>(QRectF(0, 0, 500, 300));
    root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_collectionView = std::make_shared<ui::CollectionView>(
        QRectF(0, kHeaderHeight, root->bounds().width(), root->bounds().height() - kHeaderHeight));
    m_collectionView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_collectionView->setAllowsMultipleSelection(true);
    m_collectionView->registerCellFactory(CvBookCollectionViewCell::kReuseIdentifier,
        [] { return std::make_shared<CvBookCollectionViewCell>(QRectF(QPointF(), kItemSize)); });
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    root->addSubview(m_collectionView);

    m_header = std::make_unique<BookGridHeader>(*root);
    m_header->searchBar()->setDelegate(this);
    m_header->addBtn()->addTarget(
        [this](ui::Control &sender, ui::Event *) {
            if (m_gridHost)
                m_gridHost->addBook(&sender);
        },
        ui::ControlEventTouchUpInside);
    m_header->editBtn()->addTarget(
        [this](ui::Control &, ui::Event *) { edit(); }, ui::ControlEventTouchUpInside);
    // The stored order is shown before the target is attached, so setting the segment here cannot
    // start updateSort and a load.
    m_header->sortSegment()->setSelectedSegmentIndex(int(currentSort()));
    m_header->sortSegment()->addTarget(
        [this](ui::Control &, ui::Event *) {
            updateSort(BookSort(qBound(0, m_header->sortSegment()->selectedSegmentIndex(), 2)));
        },
        ui::ControlEventValueChanged);
    m_header->cloudBtn()->addTarget(
        [this](ui::Control &, ui::Event *) { cloudSetting(); }, ui::ControlEventTouchUpInside);
    setView(root);
    observeNotifications();
}

// Registers the grid's handlers under this object's address, the key the destructor removes them
// by. They capture a bare this, and the ones that touch the grid or the host test for it first.
void CvUITopicSwitchController::observeNotifications()
{
    auto &center = fnd::NotificationCenter::defaultCenter();
    const void *me = static_cast<const void *>(this);
    const auto reload = [this](const fnd::Notification &) {
        if (m_collectionView)
            m_collectionView->reloadData();
    };
    // New covers, or a changed set of files in the cloud (the switches follow it).
    center.addObserver(me, notif::kRefreshBookThumbmails, nullptr, reload);
    center.addObserver(me, notif::kICloudFilesDidChange, nullptr, reload);
    center.addObserver(me, notif::kRenameShelfItem, nullptr, [this](const fnd::Notification &n) {
        renameShelfItem(n.userInfo().value(QStringLiteral("item")).value<store::RecordPtr>());
    });
    // The notebook list chose a notebook, or the send sheet sent its notebook: the sheet goes away.
    const auto dismiss = [this](const fnd::Notification &) {
        if (m_gridHost)
            m_gridHost->dismissModalViewController();
    };
    center.addObserver(me, notif::kCloseTopicSwitchPopover, nullptr, dismiss);
    center.addObserver(me, notif::kClearNotebookShare, nullptr, dismiss);
    center.addObserver(me, notif::kEvernoteShareTopic, nullptr, [this](const fnd::Notification &n) {
        shareNotebook(n.userInfo().value(QStringLiteral("topic")).toString());
    });
}

void CvUITopicSwitchController::shareNotebook(const QString &topicid)
{
    fnd::NotificationCenter::defaultCenter().post(notif::kClearCloudSetting, static_cast<const void *>(this));
    if (m_gridHost)
        m_gridHost->presentNotebookShare(topicid);
}

// Passes the rename to the visible cell of the book; a record that is not a book fails the cast
// and is ignored. Cells outside the view need nothing, since fillCell reads the title again when
// they are shown.
void CvUITopicSwitchController::renameShelfItem(const store::RecordPtr &item)
{
    const auto book = std::dynamic_pointer_cast<CvBook>(item);
    if (!book || !m_collectionView)
        return;
    const QString md5 = book->md5real();
    for (ui::TableViewCell *visible : m_collectionView->visibleCells()) {
        auto *cell = dynamic_cast<CvBookCollectionViewCell *>(visible);
        if (cell && cell->book && cell->book->md5real() == md5)
            cell->renameBookTitle();
    }
}

void CvUITopicSwitchController::viewWillLayoutSubviews()
{
    if (!m_header)
        return;
    const ui::View *rootView = view()->window() ? static_cast<const ui::View *>(view()->window()) : view();
    const QRectF bounds = view()->bounds();
    m_header->layout(bounds.width(), rootView->bounds().width());
    // Placed from the bounds, not resized along: a view shown before its pane was measured went
    // through a zero size, and the grid would keep the header's height too much below the pane.
    if (m_collectionView)
        m_collectionView->setFrame(
            QRectF(0, kHeaderHeight, bounds.width(), qMax<qreal>(0, bounds.height() - kHeaderHeight)));
}

void CvUITopicSwitchController::viewWillAppear(bool)
{
    m_cloudSettingMode = false;
    refreshUI();
    if (m_cloudHost)
        m_cloudHost->updateFiles();
}

void CvUITopicSwitchController::viewWillDisappear(bool)
{
    // An unfinished publishing stops; what was published stays.
    m_publisher.stop();
}

void CvUITopicSwitchController::refreshUI()
{
    if (m_header)
        m_header->refreshUI(m_cloudSettingMode);
}

void CvUITopicSwitchController::edit()
{
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.post(notif::kCloseCategory, static_cast<const void *>(this));
    const bool entering = !m_editing;
    center.post(
        notif::kSwitchBar, static_cast<const void *>(this), { { QStringLiteral("editmode"), entering } });
    if (m_header) {
        m_header->editBtn()->setTitle(
            QCoreApplication::translate("Localizable", entering ? "Done" : "Edit"), ui::ControlStateNormal);
        // The two modes exclude each other: the cloud button is hidden during editing, and
        // entering editing ends the cloud mode.
        m_header->cloudBtn()->setHidden(entering);
    }
    setEditing(entering);
    if (entering) {
        m_cloudSettingMode = false;
        if (m_header)
            m_header->updateCloudButton(false);
    }
    if (m_collectionView)
        m_collectionView->reloadData();
}

void CvUITopicSwitchController::searchBarTextDidChange(ui::SearchBar *, const QString &searchText)
{
    // Each keystroke replaces the waiting load, so a run of quick typing leads to one query,
    // kSearchDelayMs after the last change. Cancelling after the new call was scheduled would drop
    // that call too.
    cancelPendingSteps();
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "loadTopics", {}, kSearchDelayMs,
        [this, searchText] { loadTopics(searchText); });
}

void CvUITopicSwitchController::searchBarSearchButtonClicked(ui::SearchBar *searchBar)
{
    cancelPendingSteps();
    loadTopics(searchBar->text());
    searchBar->endEditing(true);
}

void CvUITopicSwitchController::searchBarCancelButtonClicked(ui::SearchBar *searchBar)
{
    searchBar->setText(QString());
    // Comes after the text is emptied: if that change is reported to searchBarTextDidChange, the
    // delayed load it schedules is dropped here in favour of the direct one.
    cancelPendingSteps();
    loadTopics(searchBar->text());
    searchBar->endEditing(true);
}

int CvUITopicSwitchController::numberOfSectionsInCollectionView(ui::CollectionView *)
{
    return 1;
}

int CvUITopicSwitchController::numberOfItemsInSection(ui::CollectionView *, int)
{
    return int(m_publisher.books().size());
}

std::shared_ptr<ui::TableViewCell> CvUITopicSwitchController::cellForItemAtIndexPath(
    ui::CollectionView *collectionView, const ui::IndexPath &indexPath)
{
    auto cell = std::static_pointer_cast<CvBookCollectionViewCell>(
        collectionView->dequeueReusableCell(CvBookCollectionViewCell::kReuseIdentifier, indexPath));
    // The publisher's list may have shrunk since the grid asked for its count; a row outside it
    // gets an empty key, which fillCell turns into a cell without a book instead of reading past
    // the end.
    const int row = indexPath.row;
    fillCell(*cell,
        row >= 0 && row < m_publisher.books().size() ? m_publisher.books().at(row).localbookmd5 : QString());
    return cell;
}

std::optional<QSizeF> CvUITopicSwitchController::sizeForItemAtIndexPath(
    ui::CollectionView *, const ui::IndexPath &)
{
    return kItemSize;
}

std::optional<qreal> CvUITopicSwitchController::minimumLineSpacingForSectionAtIndex(ui::CollectionView *, int)
{
    return kLineSpacing;
}

std::optional<qreal> CvUITopicSwitchController::minimumInteritemSpacingForSectionAtIndex(
    ui::CollectionView *, int)
{
    return kItemSpacing;
}

std::optional<ui::EdgeInsets> CvUITopicSwitchController::insetForSectionAtIndex(ui::CollectionView *, int)
{
    return kSectionInsets;
}

// Sets the cell's texts, images and badges on each call, also to empty or hidden, because cells
// are reused and would otherwise show what the last book left. An empty or unknown key gives a
// cell without a book, with empty texts and no note count.
void CvUITopicSwitchController::fillCell(CvBookCollectionViewCell &cell, const QString &bookmd5)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    cell.controller = this;
    cell.multiSelView()->setHidden(!m_editing);
    cell.book = bookmd5.isEmpty() ? nullptr : tool->getBookFromMd5(bookmd5);
    const std::shared_ptr<CvBook> &book = cell.book;

    QStringList tagNames;
    if (!m_cloudSettingMode && book) {
        for (const auto &tag : tool->getBookTags(book))
            if (tag && !tag->tagname().isEmpty())
                tagNames.append(tag->tagname());
    }

    const QString title = book ? tool->getBookTitle(book) : QString();
    ui::Label *titleLabel = cell.titleLabel();
    titleLabel->setText(title);
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
    titleLabel->setTextColor(toQColor(InterfaceTheme::defaultTextColor()));
    titleLabel->setNumberOfLines(0);
    titleLabel->setFont(ui::Font::systemFont(titleFontSize(title)));

    ui::Label *tagsLabel = cell.tagsLabel();
    tagsLabel->setFont(ui::Font::systemFont(kTagsFontSize));
    tagsLabel->setTextAlignment(ui::TextAlignment::Center);
    tagsLabel->setTextColor(toQColor(InterfaceTheme::defaultTintColor()));
    tagsLabel->setText(tagNames.join(QLatin1Char(';')));

    const QImage cover = blendedImage(bookCover(book.get()));
    cell.imageView()->setImage(cover.isNull() ? ui::Image() : ui::Image(cover));
    cell.imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
    ui::Layer *coverLayer = cell.imageView()->layer();
    coverLayer->setShadowOffset(QSizeF(0, 0));
    coverLayer->setShadowColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1));
    coverLayer->setShadowRadius(3);
    coverLayer->setShadowOpacity(0.5);

    const QColor notebookColor = toQColor(InterfaceTheme::defaultNotebookColor());
    FUISegmentedControl *cloudSwitch = cell.cloudModeSwitchControl();
    cloudSwitch->setHidden(!m_cloudSettingMode);
    cloudSwitch->setSelectedSegmentIndex(m_cloudHost && book && m_cloudHost->containsBook(book) ? 1 : 0);
    cloudSwitch->setBackgroundColor(notebookColor);
    cell.grayView()->setHidden(!m_cloudSettingMode);
    QColor veil = notebookColor;
    veil.setAlphaF(kVeilAlpha);
    cell.grayView()->setBackgroundColor(veil);

    // The suffix is lowered first, so "EPUB" counts too. Whatever is not an ePub gets the PDF
    // badge, a cell without a book included.
    const bool epub = book && QFileInfo(book->file()).suffix().toLower() == QLatin1String("epub");
    cell.setFormatBadge(
        notebookBadge(epub ? QStringLiteral("ePub") : QStringLiteral("PDF"), kFormatBadgeScale));
    const int notes = book ? getNoteCount(book->md5real()) : 0;
    cell.setNoteCountBadge(notes != 0 ? notebookBadge(QString::number(notes), kCountBadgeScale) : nullptr);
    cell.layoutSubviews();
}

void CvUITopicSwitchController::cloudSetting()
{
    m_cloudSettingMode = !m_cloudSettingMode;
    if (m_header)
        m_header->updateCloudButton(m_cloudSettingMode);
    if (m_collectionView)
        m_collectionView->reloadData();
    // Asks for the files after the grid is shown with what is known; if the set turns out
    // different, kICloudFilesDidChange reloads the grid and the switches follow.
    if (m_cloudSettingMode && m_cloudHost)
        m_cloudHost->updateFiles();
}

// Renames the book and carries the change over to those of its notebooks that still bear the
// book's default title; titles of their own are kept. Nothing is changed when the book is null,
// has no configuration or already bears the title.
void CvUITopicSwitchController::setTitle(const QString &title, const std::shared_ptr<CvBook> &book)
{
    if (!book)
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString current = tool->getBookTitle(book);
    if (!current.isNull() && current == title)
        return;
    // Has to be read before the configuration gets the new title, since afterwards the old default
    // can no longer be worked out.
    const QString oldDefault = tool->getDefaultTopicTitle(book);
    const auto topics = tool->getTopicsOfBook(book->md5real());
    const std::shared_ptr<CvBookConfig> config = tool->getBookConfigFromMd5(book->md5real());
    if (!config)
        return;
    EditCommit edit;
    config->setTitle(title);
    const QString newDefault = tool->getDefaultTopicTitle(book);
    // Asking for the title fills an empty one from the file name; an empty title stays empty.
    config->setTitle(title);
    // If the old default is D1 and the new one D2, a notebook titled D1 becomes D2 and one titled
    // "Exam" stays. Just the renamed ones are marked dirty.
    for (const auto &topic : topics) {
        if (topic && topic->title() == oldDefault) {
            topic->setTitle(newDefault);
            edit.markTopicDirty(topic->topicid());
        }
    }
    edit.commit();
    fnd::NotificationCenter::defaultCenter().post(notif::kBookMetaDirty, static_cast<const void *>(this));
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "reloadData", {}, kReloadAfterRenameMs, [this] {
            if (m_collectionView)
                m_collectionView->reloadData();
        });
}

int CvUITopicSwitchController::getNoteCount(const QString &bookmd5) const
{
    return getNoteCountOfBook(*CvModelTool::sharedInstance(), bookmd5);
}

QImage CvUITopicSwitchController::blendedImage(const QImage &image)
{
    if (image.isNull())
        return image;
    const QColor blend = toQColor(InterfaceTheme::defaultHighlightBlendColor());
    if (blend.rgba() == QColor(Qt::white).rgba())
        return image;
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (tinted.isNull())
        return image; // no memory for the canvas: shown untinted
    QPainter painter(&tinted);
    // Each colour channel of an opaque pixel is multiplied by the blend and divided by 255: 200
    // under a blend of 128 gives about 100, so the tint can darken but not brighten. The painting
    // goes to the converted image, not to the cover passed in.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(tinted.rect(), blend);
    return tinted;
}

QSizeF CvUITopicSwitchController::heightFromString(const QString &text, const QFont &font, qreal width)
{
    return ui::TextMeasure::sizeOfString(text, font, width);
}

// Tries 16 points down to 9 and takes the first size at which the wrapped title is lower than 70.
// A title still 72 high at 12 points and 66 high at 11 gets 11; one too tall even at 9 gets 9 all
// the same. A width of zero or less means the default of 90.
qreal CvUITopicSwitchController::titleFontSize(const QString &title, qreal width)
{
    for (int size = kLargestTitleSize; size >= kSmallestTitleSize; --size) {
        const QFont face = ui::Font::fontWithNameOrSystem(kTitleFace, size);
        if (heightFromString(title, face, width > 0 ? width : kTitleMeasureWidth).height()
            < kTitleHeightLimit)
            return size;
    }
    return kSmallestTitleSize;
}

void CvUITopicSwitchController::didSelectItemAtIndexPath(ui::CollectionView *, const ui::IndexPath &indexPath)
{
    // While editing, a tap just changes the selection, which stays marked and is announced whole.
    // In cloud mode a tap opens nothing.
    if (m_editing) {
        updateSelection();
        return;
    }
    if (m_cloudSettingMode)
        return;
    openBookAt(indexPath.row);
    // The book is open or its list shown; a later tap on it opens it again.
    if (m_collectionView)
        m_collectionView->deselectItemAtIndexPath(indexPath, false);
}

void CvUITopicSwitchController::didDeselectItemAtIndexPath(ui::CollectionView *, const ui::IndexPath &)
{
    if (m_editing)
        updateSelection();
}

// Resolves an item to a notebook and then either makes it current or shows the list of the book's
// notebooks. An item out of range, a book gone from the library or a group without a notebook to
// open ends the call without effect.
void CvUITopicSwitchController::openBookAt(int item)
{
    if (item < 0 || item >= m_publisher.books().size())
        return;
    CvModelTool *tool = CvModelTool::sharedInstance();
    const BookGroup group = m_publisher.books().at(item);
    const std::shared_ptr<CvBook> book = tool->getBookFromMd5(group.localbookmd5);
    if (!book)
        return;
    const QString md5 = book->md5real();

    // The book's own current notebook when it is still its main book and visible; else the
    // group's first, and for a hidden one a notebook referring to the book, or the hidden one
    // shown again.
    std::shared_ptr<CvTopic> topic;
    const QString remembered = book->string(attr::kCurrenttopicid);
    if (!remembered.isEmpty()) {
        const auto candidate = tool->getTopicFromId(remembered);
        if (candidate && isEqualToMd5(candidate->localbookmd5(), md5) && candidate->isNil(attr::kHistorydate))
            topic = candidate;
    }
    if (!topic && group.offset >= 0 && group.offset < m_publisher.topicInfoList().size())
        topic
            = tool->getTopicFromId(m_publisher.topicInfoList().at(group.offset).value(kTopicKey).toString());
    if (!topic)
        return;
    // A set history date marks the notebook as hidden. Clearing it is the last resort, taken when
    // no notebook refers to the book, and is committed before the notebook is opened.
    if (!topic->isNil(attr::kHistorydate)) {
        const auto referring = tool->getRefTopicsOfBook(md5);
        if (!referring.isEmpty()) {
            topic = referring.first();
        } else {
            EditCommit edit;
            topic->setValue(attr::kHistorydate, QVariant());
            edit.markTopicDirty(topic->topicid());
            edit.commit();
        }
    }

    int n = 1;
    if (m_userSwitch) {
        // updateDB has to run first, since the counts are read from what it loaded. One notebook
        // of the book's own and one referring to it make 2, enough for the list; without a list
        // controller n stays 1 and the notebook opens directly.
        m_userSwitch->updateDB(md5);
        n = int(m_userSwitch->topics().size() + m_userSwitch->refTopics().size());
    }
    if (n < 2 || !m_gridHost) {
        if (m_gridHost)
            m_gridHost->setStudyDisplayMode(StudyDisplayMode::DocumentOnly);
        fnd::NotificationCenter::defaultCenter().post(notif::kChangeCurrentTopic,
            static_cast<const void *>(this),
            { { kTopicKey, topic->topicid() }, { QStringLiteral("bookmd5"), md5 } });
        return;
    }
    m_userSwitch->setEditMode(false);
    m_userSwitch->setImportNotesMode(false);
    // The sheet's "Close" takes it down through the shell; a holder left by the note import's
    // chooser must not answer for it.
    m_userSwitch->setHolderController(nullptr);
    // Five notebooks ask for 800 points; in a root view 700 high the sheet gets 680, while the
    // preferred size stays at 800.
    const qreal height = n * kSheetRowHeight;
    m_userSwitch->setPreferredContentSize(QSizeF(kSheetWidth, height));
    m_userSwitch->setTitle(QCoreApplication::translate("Localizable", "SelectBoard"));
    m_gridHost->presentNotebookList(
        m_userSwitch, QRectF(0, 0, kSheetWidth, qMin(m_gridHost->rootViewHeight() - kSheetMargin, height)));
}

void CvUITopicSwitchController::setEditing(bool editing)
{
    m_editing = editing;
    if (!m_collectionView)
        return;
    for (const ui::IndexPath &path : m_collectionView->indexPathsForSelectedItems())
        m_collectionView->deselectItemAtIndexPath(path, false);
}

// Posts the whole selection each time, also when it is empty, so listeners can replace what they
// had instead of following single changes. The books travel as store::RecordPtr, the type under
// which observeNotifications reads a record too; a QVariant has to be read back as the type it was
// filled with.
void CvUITopicSwitchController::updateSelection()
{
    QVariantList selection;
    if (m_collectionView) {
        CvModelTool *tool = CvModelTool::sharedInstance();
        for (const ui::IndexPath &path : m_collectionView->indexPathsForSelectedItems()) {
            if (path.row < 0 || path.row >= m_publisher.books().size())
                continue;
            // Books gone from the library are left out.
            if (const auto book = tool->getBookFromMd5(m_publisher.books().at(path.row).localbookmd5))
                selection.append(QVariant::fromValue(store::RecordPtr(book)));
        }
    }
    fnd::NotificationCenter::defaultCenter().post(notif::kUpdateShelfEditSelection,
        static_cast<const void *>(this), { { QStringLiteral("selection"), selection } });
}

void CvUITopicSwitchController::updateSort(BookSort sort)
{
    // Stored before the load, because loadTopics gets the order from currentSort and not from an
    // argument. The last search text is used again, so a change of order keeps the filter.
    fnd::UserDefaults::standardUserDefaults().setInteger(int(sort), kSortKey);
    if (m_header && m_header->sortSegment()->selectedSegmentIndex() != int(sort))
        m_header->sortSegment()->setSelectedSegmentIndex(int(sort));
    cancelPendingSteps();
    loadTopics(m_searchText);
}
