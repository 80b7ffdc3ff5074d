/*
 * Fills the study screen's side panel: a table with the way back to the library, the current
 * notebook's books and study modes, and a searchable list of notebooks. refreshOnChange rebuilds
 * it from the store: loadTopics sorts the notebooks, loadTopicsObjects releases them in batches,
 * and the menu follows. Taps turn into display-mode changes, calls on the notebook pane or
 * kChangeCurrentTopic posts. Map pictures are requested while rows are filled and come back
 * through a notification. Delayed calls are keyed to this or to &m_thumbRetries, so list work can
 * be cancelled without losing thumbnail retries.
 */
#include "study/CvUIBookBoardView.h"

#include "base/BookIdentity.h"
#include "base/InterfaceTheme.h"
#include "base/Localized.h"
#include "base/views/FUISegmentedControl.h"
#include "base/views/FlatUIKit.h"
#include "library/BookCloudHost.h"
#include "library/BookCover.h"
#include "library/LibraryNotifications.h"
#include "mindmap/MindMapThumbnailRender.h"
#include "model/CorvaneSchema.h"
#include "model/CvBook.h"
#include "model/CvBookConfig.h"
#include "model/CvModelTool.h"
#include "model/CvSetting.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "notebook/NoteSearchViewController.h"
#include "notes/NoteEditView.h"
#include "notes/NoteLineViewController.h"
#include "notes/SpeechManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PngImage.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/Font.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/PopoverPlacement.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/ReaderNotifications.h"
#include "study/CvUIBookBoardCells.h"
#include "study/CvUIDetailViewController.h"
#include "study/CvUIRidovezuzeController.h"

#include <algorithm>

namespace {

const QString kLibraryCell = QStringLiteral("LibraryCell");
const QString kFace = QStringLiteral("HelveticaNeue-Light");
const QString kTopicKey = QStringLiteral("topicid");
const QString kBookKey = QStringLiteral("localbookmd5");

// An icon of the bundle, drawn in `color` (each once: the rows ask again at every reload).
ui::Image tintedIcon(const char *name, const QColor &color)
{
    // Keyed by name and ARGB value, such as "plus50#ff000000" for opaque black, so a change of
    // theme colour gets its own picture instead of the old one.
    static QHash<QString, ui::Image> drawn;
    const QString key = QString::fromLatin1(name) + QLatin1Char('#') + QString::number(color.rgba(), 16);
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    const ui::Image icon = ui::Image::imageNamed(QString::fromLatin1(name));
    // An icon that was not found is handed back without being stored, so the next call looks for
    // it again.
    if (icon.isNull())
        return icon;
    QImage picture = icon.qimage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Only the icon's alpha survives; its own colours are replaced. The format is
            // premultiplied, so the colour has to be scaled by that alpha: red at alpha 128 is
            // stored as (128, 0, 0, 128). The alpha of `color` itself plays no part.
            const int a = qAlpha(line[x]);
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    const ui::Image tinted(picture, icon.scale());
    drawn.insert(key, tinted);
    return tinted;
}

// What a menu row shows for a kind: the key passed to localized() and the icon's name. Both point
// to string literals, so a copy may be kept freely.
struct KindRow
{
    const char *text;
    const char *icon;
};

KindRow kindRow(int kind)
{
    switch (kind) {
    case CvUIBookBoardView::kReading:
        return { "Reading & Notetaking", "literature50" };
    case CvUIBookBoardView::kOutline:
        return { "Organizing by outline", "list50" };
    case CvUIBookBoardView::kMindMap:
        return { "Thinking by mindmap", "active_directory50" };
    case CvUIBookBoardView::kFlashcards:
        return { "Reviewing by flashcards", "flashcards50" };
    case CvUIBookBoardView::kSpeech:
        // Read at the moment the row is filled, so the label follows the speech state only when
        // the table asks for the row again.
        return { SpeechManager::sharedInstance().speaking() ? "StopSpeech" : "CardsToSpeech", "speaker50" };
    case CvUIBookBoardView::kExport:
        return { "Export", "upload50" };
    default:
        return { "", "" };
    }
}

} // namespace

// The view is its own data source and delegate. Each reuse identifier gets its factory here,
// before the first dequeue in cellForRowAtIndexPath.
CvUIBookBoardView::CvUIBookBoardView(const QRectF &frame)
    : ui::TableView(frame, Style::Plain)
{
    setDataSource(this);
    setDelegate(this);
    setSeparatorStyle(SeparatorStyle::None);
    setBackgroundColor(Qt::transparent);
    registerCellFactory(
        CvUIBookOfTopicCell::kReuseIdentifier, [] { return std::make_shared<CvUIBookOfTopicCell>(); });
    registerCellFactory(
        CvUIBoardMenuCell::kReuseIdentifier, [] { return std::make_shared<CvUIBoardMenuCell>(); });
    registerCellFactory(
        CvUIBoardTopicCell::kReuseIdentifier, [] { return std::make_shared<CvUIBoardTopicCell>(); });
    registerCellFactory(kLibraryCell, [] {
        auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCell::Style::Default, kLibraryCell);
        makeBoardLineView(*cell);
        return cell;
    });
    // The menu until the first refreshOnChange: the modes alone, without book rows or Export.
    m_menuIndexList
        = { { 0, kReading }, { 0, kOutline }, { 0, kMindMap }, { 0, kFlashcards }, { 0, kSpeech } };
}

// The delayed calls capture this, under two keys, so both are cancelled. The alert is shared and
// may outlive the view; its tap handler captures this as well and is therefore emptied.
CvUIBookBoardView::~CvUIBookBoardView()
{
    stopObserving();
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(&m_thumbRetries));
    if (m_alert)
        m_alert->setTapHandler({});
}

// ---- Opening and closing ---------------------------------------------------------------------------

void CvUIBookBoardView::loadData(const QString &md5)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // 1.
    const auto config = md5.isEmpty() ? nullptr : tool->getBookConfigFromMd5(md5);
    // With a config the book is followed under the config's md5real; without one the given md5
    // stands.
    m_bookmd5 = config ? config->md5real() : md5;
    // 2.
    m_boardThumbCache = std::make_unique<QCache<QString, QImage>>(kThumbCacheCount);
    // requestThumbnail skips an id that still waits here, so ids left from an earlier opening
    // would keep their rows without a picture.
    m_boardThumbWaitMap.clear();
    // 3.
    startObserving();
    // 4.
    if (!m_bookmd5.isEmpty())
        refreshOnChange();
    // 5. A notebook of a book that is not here, without other books, offers to add one.
    const auto topic = currentTopic();
    // Offered only for a main md5 of at most 63 characters. The call is scheduled after
    // refreshOnChange because loadTopics cancels the delayed calls keyed to this; for the same
    // reason another refresh within the 200 ms drops the offer.
    if (topic && !tool->getBookFromMd5(topic->localbookmd5()) && topic->localbookmd5().size() <= 63
        && topic->booklist().isEmpty())
        fnd::DelayedCalls::perform(
            static_cast<const void *>(this), "delayPopupAddBook", {}, 200, [this] { delayPopupAddBook(); });
}

// Ends an opening. The search field gives up the focus first, so that the delayed calls its end of
// editing schedules are among those clearTopics cancels. Observing stops before the lists go, so
// no notification fills them again. The thumbnail cache is gone afterwards until loadData makes a
// new one.
void CvUIBookBoardView::clearData()
{
    if (m_searchBar)
        m_searchBar->resignFirstResponder();
    stopObserving();
    // Emptied before clearTopics reloads the table: with an empty md5 viewForHeaderInSection does
    // not bring the focus back to the search field.
    m_bookmd5.clear();
    clearTopics();
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(&m_thumbRetries));
    m_boardThumbWaitMap.clear();
    m_searchBarEditing = false;
    m_searchBarEditing2 = false;
    m_searchBarEditing0 = false;
}

void CvUIBookBoardView::clearTopics()
{
    // Stops a waiting batch of loadTopicsObjects before the list it reads is emptied. Thumbnail
    // retries have their own key and are not touched here.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    m_lastBook.clear();
    m_lastTopicCount = 0;
    m_lastTopicOff = 0;
    m_topicInfoList.clear();
    m_topicIDs.clear();
    m_rowTopics.clear();
    m_currentTopic.reset();
    reload();
    m_boardThumbCache.reset();
}

// The flag keeps repeated loadData calls from registering the observers twice, which would run
// each refresh twice.
void CvUIBookBoardView::startObserving()
{
    if (m_observing)
        return;
    m_observing = true;
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(
        this, notif::kRefreshHomeWebView, nullptr, [this](const fnd::Notification &) { refreshOnChange(); });
    center.addObserver(this, MindMapThumbnailRender::kSaveMindMapThumbnail, nullptr,
        [this](const fnd::Notification &n) { SaveMindMapThumbnail(n.userInfo()); });
}

void CvUIBookBoardView::stopObserving()
{
    if (!m_observing)
        return;
    m_observing = false;
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

// Keeps the notebook object until the pane's id changes or refreshOnChange drops it. A lookup that
// finds nothing leaves null, so the next call asks the store again.
std::shared_ptr<CvTopic> CvUIBookBoardView::currentTopic() const
{
    const QString topicid = currentTopicId();
    if (topicid.isEmpty())
        return nullptr;
    if (!m_currentTopic || m_currentTopic->topicid() != topicid)
        m_currentTopic = CvModelTool::sharedInstance()->getTopicFromId(topicid);
    return m_currentTopic;
}

// Looks each notebook up once per list. A null answer is kept too, so a notebook that is gone is
// not searched for at each fill; loadTopics and clearTopics empty the map.
std::shared_ptr<CvTopic> CvUIBookBoardView::topicOfRow(const QString &topicid)
{
    auto found = m_rowTopics.constFind(topicid);
    if (found == m_rowTopics.constEnd())
        found = m_rowTopics.insert(topicid, CvModelTool::sharedInstance()->getTopicFromId(topicid));
    return *found;
}

// Empty without a board or notebook pane; callers take that as no current notebook.
QString CvUIBookBoardView::currentTopicId() const
{
    return m_board && m_board->fSearchViewController ? m_board->fSearchViewController->currTopic()
                                                     : QString();
}

// The reader can be in another notebook than the pane, so commitEditingStyle checks both ids
// before it deletes.
QString CvUIBookBoardView::readerTopicId() const
{
    const auto pane = m_board ? m_board->detailController() : nullptr;
    const auto reader = pane ? pane->fBookViewController() : nullptr;
    return reader ? reader->currTopicId() : QString();
}

// ---- The lists -------------------------------------------------------------------------------------

void CvUIBookBoardView::refreshOnChange()
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    // 1. What the user changed reaches the disk before the lists are read.
    EditCommit::save();
    // Dropped so that the lookups below fetch the notebook again after the save.
    m_currentTopic.reset();
    // 2.
    loadTopics(m_searchText);
    // 3. The main book first unless the list names it already, then the further books.
    const auto topic = currentTopic();
    // The booklist is separated by "|". With main book A, "B|C" gives A, B, C, while "B|A" already
    // names A and keeps its order. Blank pieces and books not in the store are skipped below.
    QStringList md5s = topic ? topic->booklist().split(QLatin1Char('|')) : QStringList();
    if (topic && !topic->localbookmd5().isEmpty() && !md5s.contains(topic->localbookmd5()))
        md5s.prepend(topic->localbookmd5());
    m_booksOfCurrentTopic.clear();
    for (const QString &md5 : md5s) {
        if (md5.trimmed().isEmpty())
            continue;
        if (const auto book = tool->getBookFromMd5(md5))
            m_booksOfCurrentTopic.append(book);
    }
    m_bookTitles.clear();
    m_bookCovers.clear();
    // Covers and titles are built in the order of m_booksOfCurrentTopic, one entry per book,
    // because the rows read all three lists with the same index.
    for (const auto &book : std::as_const(m_booksOfCurrentTopic)) {
        m_bookCovers << bookCover(book.get());
        const QString title = tool->getBookTitle(book);
        // The number is the place in the booklist, not the row: with "B|C" the title of C becomes
        // "(2) ..." even when B is not in the store. The main book has index 0 and gets no number.
        const int index = topic ? bookIndex(*book, *topic) : -1;
        m_bookTitles << (index > 0 ? QStringLiteral("(%1) %2").arg(index).arg(title) : title);
    }
    // 4.
    const int n = int(m_booksOfCurrentTopic.size());
    // For n = 2 the reading entries have rows 0 to 3: the mode itself, the two books and, as n +
    // 1, "Create new reference"; the five modes follow, nine entries in all. loadTopics has
    // already reloaded the table with the old menu, so it is reloaded once more below.
    m_menuIndexList = { { 0, kReading } };
    for (int i = 1; i <= n; ++i)
        m_menuIndexList.append({ i, kReading });
    m_menuIndexList.append({ n + 1, kReading });
    for (int kind : { kOutline, kMindMap, kFlashcards, kSpeech, kExport })
        m_menuIndexList.append({ 0, kind });
    // 5.
    reload();
}

int CvUIBookBoardView::loadTopics(const QString &text)
{
    // 1.
    CvModelTool *tool = CvModelTool::sharedInstance();
    CvModelTool::TopicSearchOptions options;
    options.includingNoBook = true;
    QList<QVariantMap> list = tool->searchTopicsAsID(text, QString(), options);
    // 2. The current notebook first, the other notebooks of its main book next, then by last visit.
    const auto topic = currentTopic();
    const QString currentId = topic ? topic->topicid() : QString();
    const QString currentBook = topic ? topic->localbookmd5() : QString();
    const qint64 now = fnd::Clock::now().toMSecsSinceEpoch();
    // Sort key in milliseconds, highest first. With now = 5000 the current notebook gets 6000,
    // others of its main book 5000, one last visited at 4000 gets 4000, and one without a valid
    // visit 0.
    const auto visitKey = [&](const QVariantMap &info) -> qint64 {
        if (!currentId.isEmpty() && info.value(kTopicKey).toString() == currentId)
            return now + 1000;
        const QString md5 = info.value(kBookKey).toString();
        if (!currentBook.isEmpty() && !md5.isEmpty() && isEqualToMd5(md5, currentBook))
            return now;
        const QDateTime visit = info.value(QStringLiteral("lastvisit")).toDateTime();
        return visit.isValid() ? visit.toMSecsSinceEpoch() : 0;
    };
    // Keys are worked out once per notebook, not at each comparison, as they take date conversions
    // and md5 checks.
    QList<std::pair<qint64, QVariantMap>> keyed;
    keyed.reserve(list.size());
    for (const QVariantMap &info : std::as_const(list))
        keyed.append({ visitKey(info), info });
    // A stable sort keeps the search's order among equal keys, which the notebooks of the current
    // main book share.
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    list.clear();
    for (const auto &entry : keyed)
        list.append(entry.second);
    // 3.
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    // Starting with the first entry's book keeps loadTopicsObjects from seeing the end of a run at
    // index 0.
    m_lastBook = list.isEmpty() ? QString() : list.first().value(kBookKey).toString();
    m_lastTopicCount = 0;
    m_lastTopicOff = 0;
    m_topicInfoList.clear();
    m_rowTopics.clear();
    // 4.
    m_topicIDs = list;
    // The answer is the number of notebooks found, not of rows shown: further batches may still be
    // waiting, and entries without an objectID get no row.
    const int count = int(list.size());
    loadTopicsObjects(m_searchBarEditing);
    return count;
}

// Moves entries from m_topicIDs, starting at m_lastTopicOff, into m_topicInfoList and schedules
// itself until the end is reached. A batch may close only where the main book changes, once more
// than `limit` rows are gathered. With a limit of 20 and runs of 15, 10 and 8, it passes the
// boundary at 15, closes at 25, and the next call begins at index 25.
void CvUIBookBoardView::loadTopicsObjects(bool searchEdit)
{
    // A batch that only adds rows below those shown adds them; anything else reloads the list.
    const int shownBefore = int(m_topicInfoList.size());
    const auto reloadNow = [&] {
        // Set for the length of the update, so that the header knows typing is going on even in
        // later batches, when m_searchBarEditing is false again.
        m_searchBarEditing2 = searchEdit;
        const int now = int(m_topicInfoList.size());
        bool added = false;
        // Asks the table for its own row count, not the data source, which already has the new
        // rows. With 20 rows shown and 32 now, rows 20 to 31 are inserted; if the table holds
        // another count, the whole list is reloaded. Inserting spares the search field the loss of
        // focus that reload() brings.
        if (shownBefore > 0 && now > shownBefore && ui::TableView::numberOfRowsInSection(2) == shownBefore) {
            QList<ui::IndexPath> rows;
            rows.reserve(now - shownBefore);
            for (int row = shownBefore; row < now; ++row)
                rows << ui::IndexPath::forRow(row, 2);
            added = insertRowsAtIndexPaths(rows, RowAnimation::None);
        }
        if (!added)
            reload();
        m_searchBarEditing2 = false;
    };
    // 1.
    const int limit = searchEdit ? kTypingBatchLimit : kBatchLimit;
    // The rows this step adds (appended to those shown when the batch ends).
    QList<QVariantMap> fresh;
    // 2. A batch ends where a run of notebooks of one main book ends.
    int i = m_lastTopicOff;
    while (i < m_topicIDs.size()) {
        const QVariantMap &info = m_topicIDs.at(i);
        const QString md5 = info.value(kBookKey).toString();
        // The plain comparison keeps entries with identical md5 strings in one run, whatever
        // isEqualToMd5 answers for them.
        if (!isEqualToMd5(md5, m_lastBook) && md5 != m_lastBook) {
            // The position is moved to the new run before the limit is checked: a batch that
            // closes here resumes exactly at i, with m_lastBook already matching, so no row is
            // repeated or lost.
            m_lastTopicCount = 0;
            m_lastBook = md5;
            m_lastTopicOff = i;
            if (fresh.size() > limit) {
                m_topicInfoList.append(fresh);
                reloadNow();
                // The rest follows later, which gives the main thread time between batches.
                // searchEdit travels along, so the later batches keep the same limit and focus
                // handling.
                fnd::DelayedCalls::perform(static_cast<const void *>(this), "loadTopicsObjects",
                    QVariant(searchEdit), kBatchDelayMs,
                    [this, searchEdit] { loadTopicsObjects(searchEdit); });
                return;
            }
        }
        // An entry without an objectID is taken out of m_topicIDs. The next one moves into its
        // place, so i stays; `info` refers into the list and is not used after the removal.
        if (info.contains(QStringLiteral("objectID"))) {
            fresh.append(info);
            ++m_lastTopicCount;
            ++i;
        } else {
            m_topicIDs.removeAt(i);
        }
    }
    // 3. Rows of runs that ended in this step stay even when the last run brought none.
    m_topicInfoList.append(fresh);
    reloadNow();
    // Moves past the last run, to the end of the list: an offset of 25 and a last run of 8 give
    // 33.
    m_lastTopicOff += m_lastTopicCount;
}

// Prefers the main book when it is in the store, then the first listed book that is. With neither,
// the main md5 is returned although its book is absent, and it may be empty.
QString CvUIBookBoardView::getOpenBookOfTopic(const CvTopic &topic)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    const QString main = topic.localbookmd5();
    if (!main.isEmpty() && tool->getBookFromMd5(main))
        return main;
    for (const QString &md5 : topic.booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (const auto book = tool->getBookFromMd5(md5))
            return book->md5real();
    return main;
}

// Answers 0 for the main book, the place counted from 1 in the booklist, or -1 when the notebook
// does not name the book. Empty pieces do not count: in "A||B", B is 2.
int CvUIBookBoardView::bookIndex(const CvBook &book, const CvTopic &topic)
{
    const QString md5 = book.md5real();
    if (isEqualToMd5(md5, topic.localbookmd5()))
        return 0;
    const QStringList list = topic.booklist().split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (int i = 0; i < list.size(); ++i)
        if (isEqualToMd5(md5, list.at(i)))
            return i + 1;
    return -1;
}

// Decides the tick of a menu row. Outline and mind map need both a display mode that shows the
// notebook and their segment, 0 or 1; without a segment control the index is -1 and neither is
// ticked. Flashcards depend on the review mode alone, and speech and export are never ticked.
bool CvUIBookBoardView::isSectionCheck(int kind) const
{
    if (!m_board)
        return false;
    const StudyDisplayMode mode = m_board->displayMode();
    const bool notebookShows = mode == StudyDisplayMode::NotebookOnly || mode == StudyDisplayMode::SideBySide;
    const auto pane = m_board->fSearchViewController;
    const int segment
        = pane && pane->views().segControl ? pane->views().segControl->selectedSegmentIndex() : -1;
    switch (kind) {
    case kReading:
        return mode == StudyDisplayMode::DocumentOnly;
    case kOutline:
        return notebookShows && segment == 0;
    case kMindMap:
        return notebookShows && segment == 1;
    case kFlashcards: {
        const auto detail = m_board->detailController();
        return detail && detail->fNoteLineController && detail->fNoteLineController->reviewMode() != 0;
    }
    default:
        return false;
    }
}

QString CvUIBookBoardView::entryText(const Entry &entry) const
{
    if (entry.kind != kReading || entry.row == 0)
        return localized(kindRow(entry.kind).text);
    // Book rows start at 1 and titles at 0. With two titles, row 2 reads index 1, and row 3 falls
    // past the end and becomes "Create new reference".
    const int b = entry.row - 1;
    return b < m_bookTitles.size() ? m_bookTitles.at(b) : localized("Create new reference");
}

// Taking the search bar out of its header makes viewForHeaderInSection place it again and, during
// typing, schedule the return of its focus.
void CvUIBookBoardView::reload()
{
    if (m_searchBar) {
        m_searchBar->resignFirstResponder();
        m_searchBar->removeFromSuperview();
    }
    reloadData();
}

// ---- Table -----------------------------------------------------------------------------------------

int CvUIBookBoardView::numberOfSectionsInTableView(ui::TableView *)
{
    return 3;
}

int CvUIBookBoardView::numberOfRowsInSection(ui::TableView *, int section)
{
    switch (section) {
    case 0:
        return 1;
    case 1:
        return int(m_menuIndexList.size());
    case 2:
        return int(m_topicInfoList.size());
    default:
        return 0;
    }
}

std::optional<qreal> CvUIBookBoardView::heightForHeaderInSection(ui::TableView *, int section)
{
    // Height 0 leaves the library section without a header view: viewForHeaderInSection returns
    // null for it.
    return section == 0 ? 0 : section == 1 ? 40 : 50;
}

std::optional<qreal> CvUIBookBoardView::heightForRowAtIndexPath(
    ui::TableView *, const ui::IndexPath &indexPath)
{
    // Matches the frames in the cells: menu labels are 60 high, and a notebook's 70-point picture
    // at y 5 leaves 5 below it in 80.
    return indexPath.section == 1 ? 60 : 80;
}

std::shared_ptr<ui::View> CvUIBookBoardView::viewForHeaderInSection(ui::TableView *, int section)
{
    const qreal height = heightForHeaderInSection(this, section).value_or(0);
    if (height <= 0 || section > 2)
        return nullptr;
    const qreal width = bounds().width();
    // 1. Each header is made once per width: the table asks for it at every reload.
    Header &made = m_headers[section];
    // A new width, as after a rotation, makes a new header. The search bar then still hangs in the
    // old one and is moved over further down.
    if (!made.view || made.view->frame().size() != QSizeF(width, height)) {
        made.view = std::make_shared<ui::View>(QRectF(0, 0, width, height));
        made.view->setBackgroundColor(toQColor(InterfaceTheme::defaultBackgroundColor()));
        made.label = std::make_shared<ui::Label>(QRectF(10, 0, width - 20, height));
        made.label->setFont(ui::Font::fontWithNameOrSystem(kFace, 16));
        made.label->setTextAlignment(ui::TextAlignment::Left);
        made.label->setTextColor(Qt::darkGray);
        made.label->setNumberOfLines(1);
        made.label->setAdjustsFontSizeToFitWidth(true);
        made.label->setBackgroundColor(Qt::transparent);
        made.label->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        made.view->addSubview(made.label);
    }
    if (section == 1) {
        // 2.
        const auto topic = currentTopic();
        // Set on each call, since the header is kept while the current notebook or its title may
        // change.
        made.label->setText(
            localized("BooksOfRidovezuze").replace(QLatin1String("%@"), topic ? topic->title() : QString()));
        return made.view;
    }
    // 3.
    made.label->setText(localized("Ridovezuzes"));
    // Made once and carried from header to header, so the bar outlives both reloads and width
    // changes.
    if (!m_searchBar) {
        m_searchBar = std::make_shared<ui::SearchBar>(QRectF(width - 200, 0, 195, height));
        m_searchBar->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
        QImage ground(1, 1, QImage::Format_ARGB32);
        ground.fill(toQColor(InterfaceTheme::defaultBackgroundColor()));
        m_searchBar->setBackgroundImage(ui::Image(ground));
        m_searchBar->setSearchFieldBackgroundColor(toQColor(InterfaceTheme::defaultNotebookColor()));
        m_searchBar->setDelegate(this);
    }
    if (m_searchBar->superview() != made.view.get()) {
        // For a width of 320 the bar runs from 120 to 315, 5 short of the right edge.
        m_searchBar->setFrame(QRectF(width - 200, 0, 195, height));
        if (m_searchBar->text() != m_searchText)
            m_searchBar->setText(m_searchText);
        made.view->addSubview(m_searchBar);
        // 4. Typing goes on across the reloads of the list.
        if (!m_bookmd5.isEmpty() && (m_searchBarEditing || m_searchBarEditing0 || m_searchBarEditing2)) {
            // The focus is asked for twice, as soon as possible and after 200 ms, because this
            // header may not be in a window yet and refreshFocus does nothing without one. An
            // empty m_bookmd5 means the panel was cleared, and then the focus stays away.
            ui::SearchBar *field = m_searchBar.get();
            fnd::DelayedCalls::perform(static_cast<const void *>(this), "refreshFocus", {}, 0,
                [this, field] { refreshFocus(field); });
            fnd::DelayedCalls::perform(static_cast<const void *>(this), "refreshFocus", {}, 200,
                [this, field] { refreshFocus(field); });
        }
    }
    return made.view;
}

std::shared_ptr<ui::TableViewCell> CvUIBookBoardView::cellForRowAtIndexPath(
    ui::TableView *tableView, const ui::IndexPath &indexPath)
{
    const QColor text = toQColor(InterfaceTheme::defaultTextColor());
    const QColor ground = toQColor(InterfaceTheme::defaultNotebookColor());
    // Applied at each fill, so a reused cell takes the current theme's colours and the font size
    // of its present row.
    const auto style = [&](ui::TableViewCell &cell, qreal size) {
        cell.setBackgroundColor(ground);
        cell.textLabel()->setTextColor(text);
        cell.textLabel()->setFont(ui::Font::fontWithNameOrSystem(kFace, size));
        cell.setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    };
    if (indexPath.section == 0) {
        auto cell = tableView->dequeueReusableCell(kLibraryCell, indexPath);
        style(*cell, 20);
        cell->textLabel()->setText(localized("Library"));
        cell->imageView()->setImage(tintedIcon("back50", text));
        return cell;
    }
    if (indexPath.section == 1 && indexPath.row < m_menuIndexList.size()) {
        const Entry entry = m_menuIndexList.at(indexPath.row);
        if (entry.kind == kReading && entry.row > 0) {
            auto cell = std::static_pointer_cast<CvUIBookOfTopicCell>(
                tableView->dequeueReusableCell(CvUIBookOfTopicCell::kReuseIdentifier, indexPath));
            style(*cell, 14);
            cell->textLabel()->setText(entryText(entry));
            ui::ImageView *image = cell->imageView();
            ui::Layer *layer = image->layer();
            const int b = entry.row - 1;
            bool checked = false;
            if (b < m_booksOfCurrentTopic.size()) {
                const auto &book = m_booksOfCurrentTopic.at(b);
                // value() gives a null picture when there is no cover at this index, and the book
                // icon stands in.
                const QImage cover = m_bookCovers.value(b);
                image->setImage(cover.isNull() ? tintedIcon("literature50", text) : ui::Image(cover));
                image->setContentMode(ui::ContentMode::ScaleAspectFit);
                layer->setShadowColor(Qt::gray);
                layer->setShadowRadius(1);
                layer->setShadowOpacity(0.5);
                layer->setShadowOffset(QSizeF(0, 0));
                const auto pane = m_board ? m_board->detailController() : nullptr;
                const auto reader = pane ? pane->fBookViewController() : nullptr;
                const auto open = reader ? reader->currBook() : nullptr;
                // A book is ticked only while the document fills the screen and the reader has
                // this very book open; the top reading row is ticked by the display mode alone.
                checked = m_board && m_board->displayMode() == StudyDisplayMode::DocumentOnly && open
                    && open->md5real() == book->md5real();
            } else {
                image->setImage(tintedIcon("plus50", text));
                image->setContentMode(ui::ContentMode::Center);
                // A reused cell may come from a book row, so the cover's shadow is switched off
                // here.
                layer->setShadowOpacity(0);
            }
            cell->setAccessoryType(checked ? ui::TableViewCell::AccessoryType::Checkmark
                                           : ui::TableViewCell::AccessoryType::None);
            return cell;
        }
        auto cell = std::static_pointer_cast<CvUIBoardMenuCell>(
            tableView->dequeueReusableCell(CvUIBoardMenuCell::kReuseIdentifier, indexPath));
        style(*cell, 16);
        cell->textLabel()->setText(entryText(entry));
        cell->imageView()->setImage(tintedIcon(kindRow(entry.kind).icon, text));
        cell->setAccessoryType(isSectionCheck(entry.kind) ? ui::TableViewCell::AccessoryType::Checkmark
                                                          : ui::TableViewCell::AccessoryType::None);
        return cell;
    }
    auto cell = std::static_pointer_cast<CvUIBoardTopicCell>(
        tableView->dequeueReusableCell(CvUIBoardTopicCell::kReuseIdentifier, indexPath));
    style(*cell, 14);
    cell->textLabel()->setNumberOfLines(0);
    // A path outside the lists ends here with a bare styled cell instead of an index past the end.
    if (indexPath.section != 2 || indexPath.row >= m_topicInfoList.size())
        return cell;
    const QString topicid = m_topicInfoList.at(indexPath.row).value(kTopicKey).toString();
    cell->topic = topicOfRow(topicid);
    const QString title = cell->topic ? cell->topic->title() : QString();
    cell->textLabel()->setText(title);
    cell->setAccessoryType(topicid == currentTopicId() ? ui::TableViewCell::AccessoryType::Checkmark
                                                       : ui::TableViewCell::AccessoryType::None);
    const QImage cached = cachedThumbnail(topicid);
    // The picture is set even when none is cached, so the row never keeps another notebook's map
    // while its own is being drawn.
    cell->boardThumb()->setImage(cached.isNull() ? ui::Image() : ui::Image(cached));
    if (cached.isNull())
        requestThumbnail(topicid, title);
    return cell;
}

// Starts at most one drawing per notebook: the id stays in the wait map until SaveMindMapThumbnail
// lifts it. The drawing runs on the detail pane's search queue, so without that pane nothing is
// requested and the row asks again at its next fill.
void CvUIBookBoardView::requestThumbnail(const QString &topicid, const QString &title)
{
    if (topicid.isEmpty() || m_boardThumbWaitMap.contains(topicid) || !m_board
        || !m_board->detailController())
        return;
    auto render = std::make_shared<MindMapThumbnailRender>(
        topicid, QString(), QSizeF(kThumbOutput, kThumbOutput), kThumbZoom);
    m_board->detailController()->queue_search().addOperation(render);
    qInfo("Request thumb:%s", qUtf8Printable(title));
    m_boardThumbWaitMap.insert(topicid, render);
}

// Returns a copy, because QCache owns its pictures and may delete one at a later insert. Null when
// nothing is cached or the cache itself is gone.
QImage CvUIBookBoardView::cachedThumbnail(const QString &topicid) const
{
    const QImage *image = m_boardThumbCache ? m_boardThumbCache->object(topicid) : nullptr;
    return image ? *image : QImage();
}

void CvUIBookBoardView::SaveMindMapThumbnail(const QVariantMap &info)
{
    const QString topicid = info.value(kTopicKey).toString();
    const QImage image = info.value(QStringLiteral("image")).value<QImage>();
    // 1. An empty picture may be asked for again 5 s later.
    if (!image.isNull()) {
        // QCache takes ownership of the new picture and drops the least recently used ones when it
        // is full.
        if (m_boardThumbCache)
            m_boardThumbCache->insert(topicid, new QImage(image));
        m_boardThumbWaitMap.remove(topicid);
    } else {
        // Keeping the id waiting stops a row that is filled again from asking at once for a
        // picture that just failed. The separate key matters: loadTopics cancels the calls keyed
        // to this, and the id would then wait forever. The timer only lifts the wait; the next
        // fill of the row makes the request.
        fnd::DelayedCalls::perform(static_cast<const void *>(&m_thumbRetries), "removeWait",
            QVariant(topicid), kThumbRetryMs, [this, topicid] { m_boardThumbWaitMap.remove(topicid); });
    }
    // 2.
    for (const ui::IndexPath &path : indexPathsForVisibleRows()) {
        if (path.section != 2)
            continue;
        // The table's own method returns the cell on screen, while this class's override would
        // fill another one. Rows out of sight need nothing here, as they read the cache when they
        // are filled.
        auto *cell = dynamic_cast<CvUIBoardTopicCell *>(ui::TableView::cellForRowAtIndexPath(path));
        if (cell && cell->topic && cell->topic->topicid() == topicid) {
            cell->boardThumb()->setImage(image.isNull() ? ui::Image() : ui::Image(image));
            break;
        }
    }
}

bool CvUIBookBoardView::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    return indexPath.section == 2;
}

void CvUIBookBoardView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath)
{
    // The highlight goes at once; ticks alone mark the current entries.
    deselectRowAtIndexPath(indexPath, false);
    auto &center = fnd::NotificationCenter::defaultCenter();
    if (indexPath.section == 0) {
        if (m_board)
            m_board->goRoot(static_cast<const void *>(this));
        return;
    }
    if (indexPath.section == 1) {
        if (indexPath.row >= m_menuIndexList.size() || !m_board)
            return;
        const auto pane = m_board->detailController();
        // An open note editor is closed before the tap changes what the panes show.
        if (pane && pane->fNoteLineController)
            if (NoteEditView *editor = pane->fNoteLineController->noteEditView())
                editor->closeNoteEdit();
        const Entry entry = m_menuIndexList.at(indexPath.row);
        const auto notebook = m_board->fSearchViewController;
        switch (entry.kind) {
        case kReading: {
            // Row 0 and row 1 both open the first book. With two books, row 2 gives b = 1, and row
            // 3 gives b = 2, which is past the end and leads to the book switcher; so does row 0
            // of a notebook without books.
            const int b = qMax(entry.row - 1, 0);
            if (b < m_booksOfCurrentTopic.size()) {
                m_board->setDisplayMode(StudyDisplayMode::DocumentOnly);
                center.post(notif::kChangeCurrentTopic, static_cast<const void *>(this),
                    { { kTopicKey, currentTopicId() },
                        { QStringLiteral("bookmd5"), m_booksOfCurrentTopic.at(b)->md5real() } });
                break;
            }
            // No book to open: the book switcher of the notebook, at the row.
            if (pane)
                pane->popTopicList(ui::TableView::cellForRowAtIndexPath(indexPath), currentTopicId(),
                    ui::PopoverArrowDirectionLeft);
            return;
        }
        case kOutline:
        case kMindMap:
            // Only the document-only mode hides the notebook, so a side-by-side layout is left as
            // it is.
            if (m_board->displayMode() == StudyDisplayMode::DocumentOnly)
                m_board->setDisplayMode(StudyDisplayMode::NotebookOnly);
            if (notebook) {
                if (entry.kind == kOutline)
                    notebook->showTableView({});
                else
                    notebook->showMindMap({});
            }
            break;
        case kFlashcards:
            if (notebook)
                notebook->study(nullptr);
            break;
        case kSpeech:
            if (notebook)
                notebook->speech(nullptr);
            break;
        case kExport:
            m_board->setDisplayMode(StudyDisplayMode::NotebookOnly);
            if (notebook)
                notebook->actionNotebook(notebook->views().shareBtn.get());
            break;
        default:
            break;
        }
        // Reached once an entry has been carried out; the book switcher returns earlier and leaves
        // the guidance in place.
        m_board->dismissGuidance();
        return;
    }
    if (indexPath.section == 2 && indexPath.row < m_topicInfoList.size()) {
        const QString topicid = m_topicInfoList.at(indexPath.row).value(kTopicKey).toString();
        // Looked up afresh, not through m_rowTopics. If the notebook is gone, the change is still
        // posted, with an empty book id.
        const auto topic = CvModelTool::sharedInstance()->getTopicFromId(topicid);
        center.post(notif::kChangeCurrentTopic, static_cast<const void *>(this),
            { { kTopicKey, topicid },
                { QStringLiteral("bookmd5"), topic ? getOpenBookOfTopic(*topic) : QString() } });
        if (m_board)
            m_board->dismissGuidance();
    }
}

void CvUIBookBoardView::delayPopupAddBook()
{
    // For a notebook without books, row 1 of the menu that refreshOnChange builds is "Create new
    // reference", so this simulated tap opens the book switcher beside it.
    if (numberOfRowsInSection(this, 1) > 1)
        didSelectRowAtIndexPath(this, ui::IndexPath::forRow(1, 1));
}

// ---- Deleting a notebook ---------------------------------------------------------------------------

void CvUIBookBoardView::commitEditingStyle(
    ui::TableView *, EditingStyle style, const ui::IndexPath &indexPath)
{
    if (style != EditingStyle::Delete || indexPath.section != 2 || indexPath.row >= m_topicInfoList.size())
        return;
    hideDeleteConfirmation(true);
    const QString topicid = m_topicInfoList.at(indexPath.row).value(kTopicKey).toString();
    const auto topic = CvModelTool::sharedInstance()->getTopicFromId(topicid);
    if (!topic)
        return;
    // The notebook the panes show (or the active reader writes into) stays, wherever its row is.
    if (topicid == currentTopicId() || topicid == readerTopicId()) {
        auto alert
            = ui::AlertController::alertControllerWithTitle(QString(), localized("CannotDeleteCurrent"));
        alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Cancel, {} });
        showAlert(alert);
        return;
    }
    // Held until the alert is answered; alertViewClickedButtonAtIndex takes it out again.
    m_deletingTopic = topic;
    auto alert = ui::AlertController::alertControllerWithTitle(localized("DeleteNoteBookAlertTitle"),
        localized("DeleteNoteBookAlertMsg").replace(QLatin1String("%@"), topic->title()));
    alert->addAction({ localized("OKButton"), ui::AlertController::ActionStyle::Default, {} });
    alert->addAction({ localized("CancelButton"), ui::AlertController::ActionStyle::Cancel, {} });
    // Indexes follow the order of addAction: 0 is OK and deletes, 1 is Cancel.
    alert->setTapHandler([this](int index) { alertViewClickedButtonAtIndex(1, index); });
    showAlert(alert);
}

// The alert is kept in m_alert so that the destructor can detach its handler. Without a window
// nothing is shown.
void CvUIBookBoardView::showAlert(const std::shared_ptr<ui::AlertController> &alert)
{
    m_alert = alert;
    if (ui::Window *shown = window())
        alert->showInWindow(shown);
}

void CvUIBookBoardView::alertViewClickedButtonAtIndex(int tag, int index)
{
    // Taken out whichever button was tapped, so a cancelled notebook is forgotten and a second
    // answer cannot delete again.
    const std::shared_ptr<CvTopic> topic = std::exchange(m_deletingTopic, nullptr);
    if (tag == 1 && index == 0 && topic)
        deleteTopic(topic);
}

void CvUIBookBoardView::deleteTopic(const std::shared_ptr<CvTopic> &topic)
{
    CvModelTool *tool = CvModelTool::sharedInstance();
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Copied before the deletion, because the id is still needed once the notebook is gone.
    const QString topicid = topic->topicid();
    {
        // The order inside the block counts: the notebooks of the book are counted while this one
        // still exists, so 1 means it is the last. The block closes the edit before the cached
        // cloud copy is removed and the other screens are told.
        EditCommit edit;
        // a. The file sync learns of the deletion.
        if (const auto setting = tool->getSetting())
            setting->appendDeletedTopic(topicid);
        // b. The book's last notebook: the shelf shows the book without one.
        if (tool->getTopicsOfBook(topic->localbookmd5()).size() == 1)
            center.post(notif::kPopulateShelf, static_cast<const void *>(this));
        // c.
        tool->deleteTopic(topicid);
    }
    if (m_cloudHost)
        m_cloudHost->removeLocalCacheOfTopic(topicid);
    // d.
    center.post(notif::kSaveDatabase, static_cast<const void *>(this));
    // This view observes the same name while it is open, so the post also runs refreshOnChange,
    // which rebuilds the list without the deleted notebook. No row is removed by hand.
    center.post(notif::kRefreshHomeWebView, static_cast<const void *>(this));
}

// ---- Search field ----------------------------------------------------------------------------------

void CvUIBookBoardView::searchBarTextDidChange(ui::SearchBar *, const QString &)
{
    // Each keystroke restarts the wait, so a search runs once the typing pauses, not for every
    // letter.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "delayTextChange", {});
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "delayTextChange", {}, kTypingDelayMs,
        [this] { delayTextChange(); });
}

void CvUIBookBoardView::delayTextChange()
{
    // On while loadTopics runs, so the first batch uses the typing limit and the reloaded header
    // gives the focus back.
    m_searchBarEditing = true;
    const QString text = m_searchBar ? m_searchBar->text() : QString();
    // Text typed and deleted again within the wait equals the last search and costs no reload.
    if (text != m_searchText) {
        m_searchText = text;
        loadTopics(text);
    }
    m_searchBarEditing = false;
}

void CvUIBookBoardView::searchBarSearchButtonClicked(ui::SearchBar *searchBar)
{
    if (searchBar)
        searchBar->resignFirstResponder();
}

void CvUIBookBoardView::searchBarTextDidBeginEditing(ui::SearchBar *)
{
    // A reload ends the editing and refreshFocus resumes it shortly after; cancelling both pending
    // calls keeps that gap from clearing the flag or the inset.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "setSearchBarEditing0", {});
    m_searchBarEditing0 = true;
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "refreshContentInset", {});
    refreshContentInset();
}

void CvUIBookBoardView::searchBarTextDidEndEditing(ui::SearchBar *)
{
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "setSearchBarEditing0", {});
    // The flag lasts 200 ms beyond the end of editing, so a header rebuilt in between still
    // restores the focus. The inset follows at 300 ms, after the flag has fallen, because
    // refreshContentInset reads the flag.
    fnd::DelayedCalls::perform(static_cast<const void *>(this), "setSearchBarEditing0", {}, 200,
        [this] { m_searchBarEditing0 = false; });
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), "refreshContentInset", {});
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), "refreshContentInset", {}, 300, [this] { refreshContentInset(); });
}

void CvUIBookBoardView::refreshContentInset()
{
    // Without editing there is no keyboard to make room for, and the space at the foot goes.
    if (!m_searchBarEditing0) {
        setContentInset({});
        return;
    }
    const ui::View *root = window();
    // Landscape is judged by the window's shape, not by this narrow panel's; the panel's own
    // bounds serve only when it is in no window. The inset lets the last rows scroll above the
    // keyboard.
    const QRectF b = root ? root->bounds() : bounds();
    ui::EdgeInsets inset;
    inset.bottom = b.width() > b.height() ? kKeyboardLandscape : kKeyboardPortrait;
    setContentInset(inset);
}

void CvUIBookBoardView::refreshFocus(ui::SearchBar *searchBar)
{
    // The pointer comes from a delayed call, so it is compared with the present search bar before
    // it is used. A bar outside a window is left alone.
    if (searchBar && searchBar == m_searchBar.get() && searchBar->window())
        searchBar->becomeFirstResponder();
}
