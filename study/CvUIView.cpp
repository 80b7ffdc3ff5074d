/*
 * Collects the hits of a running book search and shows them as a grid of cells, each with a
 * picture and a page badge. Search notifications drive it: a start empties the results and opens
 * their file, and each hit is appended and then brings a grid reload and a highlight refresh, both
 * spaced out by delayed calls. The same results answer per-page queries for highlights, for which
 * the view registers itself as the current source. Choosing a cell moves the active reader to the
 * hit's place and posts a notice to clear the contents view.
 */
#include "study/CvUIView.h"

#include "base/InterfaceTheme.h"
#include "base/views/FlatUIKit.h"
#include "model/CvBook.h"
#include "model/CvModelTool.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StandardFolders.h"
#include "platform/uikit/BadgeView.h"
#include "platform/uikit/CollectionView.h"
#include "platform/uikit/Image.h"
#include "platform/uikit/ImageView.h"
#include "platform/uikit/Layer.h"
#include "platform/uikit/ProgressView.h"
#include "platform/uikit/SearchBar.h"
#include "platform/uikit/TableView.h"
#include "reader/ActiveReader.h"
#include "reader/BookViewController.h"
#include "reader/PositionHistory.h"
#include "reader/ReaderNotifications.h"
#include "study/CvSearchTableViewCell.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cmath>

namespace {

const QByteArray kReloadTable = QByteArrayLiteral("reloadTable");
const QByteArray kDelayRefreshSearchHighlights = QByteArrayLiteral("delayRefreshSearchHighlights");
constexpr int kReloadGapMs = 1000; // a reload at once when the last one lies further back
constexpr int kReloadDelayMs = 200;
constexpr int kHighlightsDelayMs = 500;

// Replaces the colour's alpha rather than scaling it, so a half-transparent colour given 0.5 stays
// at 0.5.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// X blended over Y at p.
QColor blend(const QColor &x, const QColor &y, qreal p)
{
    // A p of 1 gives x and 0 gives y: a red of 0.6 at p 0.85 over black becomes 0.51. Alpha is
    // mixed the same way, so two opaque colours give an opaque one.
    return QColor::fromRgbF(float(p * x.redF() + (1 - p) * y.redF()),
        float(p * x.greenF() + (1 - p) * y.greenF()), float(p * x.blueF() + (1 - p) * y.blueF()),
        float(p * x.alphaF() + (1 - p) * y.alphaF()));
}

std::shared_ptr<ui::BadgeView> makeBadge(const QString &text, const QColor &textColor, const QColor &fill)
{
    auto badge = std::make_shared<ui::BadgeView>();
    ui::BadgeViewStyle style;
    style.text = textColor;
    style.inset = fill;
    style.framed = false;
    style.frame = Qt::white;
    style.shining = false;
    style.scale = 0.8;
    badge->setStyle(style);
    badge->setText(text);
    return badge;
}

} // namespace

const QString CvUIView::kResultFileName = QStringLiteral("Vellorance.searchResult");

CvUIView::CvUIView(const QRectF &frame)
    : ui::View(frame)
    , m_summaryTableView(std::make_shared<ui::TableView>())
    , m_progress(std::make_shared<ui::ProgressView>(QRectF(0, 0, frame.width(), 2)))
{
    // The view made last becomes the source, replacing any earlier one.
    SearchHighlightSource::setCurrent(this);
    m_progress->setHidden(true);

    auto &center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(
        this, notif::kInitSearchResult, nullptr, [this](const fnd::Notification &) { InitSearchResult(); });
    center.addObserver(this, notif::kAppendSearchResult, nullptr,
        [this](const fnd::Notification &n) { AppendSearchResult(n.userInfo()); });
    center.addObserver(this, notif::kSearchProgress, nullptr, [this](const fnd::Notification &n) {
        m_progress->setHidden(false);
        m_progress->setProgress(n.userInfo().value(QStringLiteral("progress")).toFloat());
    });
    center.addObserver(this, notif::kSearchOver, nullptr,
        [this](const fnd::Notification &) { m_progress->setHidden(true); });
}

CvUIView::~CvUIView()
{
    // The observers and the delayed calls capture this, and the delayed calls also refer to its
    // due times, so both must go before the members do.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    fnd::DelayedCalls::cancelAll(static_cast<const void *>(this));
    // The grid is shared and can outlive this view, so it must drop its plain pointers to it.
    if (m_searchTableView) {
        m_searchTableView->setDataSource(nullptr);
        m_searchTableView->setDelegate(nullptr);
    }
    // A view made later may have registered itself meanwhile; its registration must stay.
    if (SearchHighlightSource::current() == this)
        SearchHighlightSource::setCurrent(nullptr);
}

// A null summary or progress bar keeps the present one, while a null grid or search bar replaces
// it, which is why the other methods test the grid before use.
void CvUIView::setContentsViews(std::shared_ptr<ui::TableView> summary,
    std::shared_ptr<ui::CollectionView> grid, std::shared_ptr<ui::SearchBar> bar,
    std::shared_ptr<ui::ProgressView> progress)
{
    if (summary)
        m_summaryTableView = std::move(summary);
    m_searchTableView = std::move(grid);
    if (m_searchTableView) {
        m_searchTableView->setDataSource(this);
        m_searchTableView->setDelegate(this);
    }
    m_searchBar = std::move(bar);
    if (progress) {
        // The new bar takes over the old one's visibility and value, so swapping views during a
        // search doesn't lose the progress shown.
        progress->setHidden(m_progress->isHidden());
        progress->setProgress(m_progress->progress());
        m_progress = std::move(progress);
    }
}

QString CvUIView::resultFilePath()
{
    return QDir(fnd::StandardFolders::temporaryFolder()).filePath(kResultFileName);
}

void CvUIView::openResultFile()
{
    m_results.open(resultFilePath());
}

void CvUIView::InitSearchResult()
{
    m_progress->setHidden(true);
    m_progress->setProgress(0);
    if (m_searchTableView && !m_cellClassRegistered) {
        m_searchTableView->registerCellFactory(CvSearchTableViewCell::kReuseIdentifier,
            [] { return std::make_shared<CvSearchTableViewCell>(); });
        m_cellClassRegistered = true;
    }
    // The results must be empty before the reload, since the grid reads its item count and cells
    // from them.
    m_results.clear();
    if (m_searchTableView)
        m_searchTableView->reloadData();
    // The grid has just been reloaded, so a reload still waiting from the previous search has
    // nothing left to do.
    cancelPending(kReloadTable, m_reloadDue);
    // With the results now empty, this refresh makes the marks of the previous search go.
    delayRefreshSearchHighlights();
    openResultFile();
}

// Stores the hit, then limits how often the grid reloads. With hits every 50 ms after a reload at
// 0, each hit moves the delayed reload on, so it doesn't fire; the hit at 1050 ms is over the 1000
// ms gap and reloads at once. After the last hit the delayed reload shows the rest 200 ms later.
void CvUIView::AppendSearchResult(const QVariantMap &userInfo)
{
    if (!m_results.isOpen())
        openResultFile();
    m_results.append(userInfo);

    // A reload at once takes the place of a pending one; else the pending one moves to 0.2 s on.
    if (!m_lastUpdate || fnd::Clock::monotonicMs() - *m_lastUpdate > kReloadGapMs) {
        cancelPending(kReloadTable, m_reloadDue);
        reloadTable();
    } else {
        runLater(kReloadTable, m_reloadDue, kReloadDelayMs, &CvUIView::reloadTable);
    }
    delayRefreshSearchHighlights();
}

void CvUIView::reloadTable()
{
    // Both the immediate and the delayed reload pass here, so the gap is measured from whichever
    // came last.
    m_lastUpdate = fnd::Clock::monotonicMs();
    if (m_searchTableView)
        m_searchTableView->reloadData();
}

// Unlike the grid reload this has no upper limit: while hits keep coming less than 500 ms apart,
// the refresh is put off until they pause.
void CvUIView::delayRefreshSearchHighlights()
{
    runLater(kDelayRefreshSearchHighlights, m_highlightsDue, kHighlightsDelayMs,
        &CvUIView::refreshSearchHighlights);
}

void CvUIView::refreshSearchHighlights()
{
    fnd::NotificationCenter::defaultCenter().post(notif::kRefreshSearchResult, this);
}

// ---- Delays ------------------------------------------------------------------------------------
// Hits come in bursts of thousands, each moving the same delays a little later. Cancelling and
// scheduling anew for each would leave a spent wake-up behind a hit; instead the pending call
// keeps its place, and when it comes before its (moved) due time it waits on for the rest.

void CvUIView::runLater(
    const QByteArray &action, std::optional<qint64> &due, int delayMs, void (CvUIView::*fire)())
{
    const qint64 when = fnd::Clock::monotonicMs() + delayMs;
    // A call already armed for an earlier or equal time will wake and see the moved due time, so
    // storing it is enough. Only a missing call, or one due later than the new time, needs arming
    // afresh.
    if (due && *due <= when) {
        due = when;
        return;
    }
    cancelPending(action, due);
    due = when;
    armPending(action, due, fire);
}

// Armed at 0 for 500 and moved by a hit at 300 to 800, the call wakes at 500, finds 300 ms left,
// arms itself again and fires at 800. The due time is captured by reference to see such moves, so
// it must be a member of this view, not a local.
void CvUIView::armPending(const QByteArray &action, std::optional<qint64> &due, void (CvUIView::*fire)())
{
    const qint64 wait = std::max<qint64>(0, *due - fnd::Clock::monotonicMs());
    fnd::DelayedCalls::perform(
        static_cast<const void *>(this), action, {}, int(wait), [this, action, &due, fire] {
            if (!due)
                return;
            if (fnd::Clock::monotonicMs() < *due) {
                armPending(action, due, fire);
                return;
            }
            // Cleared before firing, so that the fired method could schedule the same action
            // again.
            due.reset();
            (this->*fire)();
        });
}

void CvUIView::cancelPending(const QByteArray &action, std::optional<qint64> &due)
{
    // The call and its due time go together: with the due time left set, runLater would merely
    // move the time of a call that no longer exists, and the action would not fire.
    fnd::DelayedCalls::cancel(static_cast<const void *>(this), action, {});
    due.reset();
}

// Walks all results and keeps their order; hits without a rectangle are left out because there is
// nothing to mark on the page.
QList<SearchHit> CvUIView::getSearchHighlights(qint64 pageNo) const
{
    QList<SearchHit> onPage;
    for (const SearchResult &result : m_results.results()) {
        if (result.page() == pageNo && result.hasRect())
            onPage.append({ pageNo, result.rect() });
    }
    return onPage;
}

// Unlike getSearchHighlights, this keeps hits that have no rectangle and returns the whole
// results.
QList<SearchResult> CvUIView::searchResultsOnPage(qint64 pageNo) const
{
    QList<SearchResult> onPage;
    for (const SearchResult &result : m_results.results())
        if (result.page() == pageNo)
            onPage.append(result);
    return onPage;
}

// ---- The grid ----------------------------------------------------------------------------------

int CvUIView::numberOfItemsInSection(ui::CollectionView *, int)
{
    return int(m_results.results().size());
}

std::shared_ptr<ui::TableViewCell> CvUIView::cellForItemAtIndexPath(
    ui::CollectionView *collectionView, const ui::IndexPath &indexPath)
{
    std::shared_ptr<ui::TableViewCell> dequeued
        = collectionView->dequeueReusableCell(CvSearchTableViewCell::kReuseIdentifier, indexPath);
    auto cell = std::dynamic_pointer_cast<CvSearchTableViewCell>(dequeued);
    // Covers both a null cell and one of another type.
    if (!cell)
        cell = std::make_shared<CvSearchTableViewCell>();
    // A row outside the list yields an empty result instead of failing.
    const SearchResult result = m_results.results().value(indexPath.row);
    // The badge prefers the result's "bookpage" number; the note count below still goes by page().
    const QString pageText = result.contains(QStringLiteral("bookpage"))
        ? QString::number(result.value(QStringLiteral("bookpage")).toLongLong())
        : QString::number(result.page());

    const QColor text = toQColor(InterfaceTheme::defaultTextColor());
    ui::ImageView *picture = cell->imageView();
    const QByteArray bytes = imageOfResult(result);
    // A cell may be reused, so a hit without picture data must clear the picture left from an
    // earlier one.
    picture->setImage(bytes.isEmpty() ? ui::Image() : ui::Image::imageWithData(bytes));
    picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    picture->setClipsToBounds(true);
    picture->layer()->setBorderWidth(1.0);
    picture->layer()->setBorderColor(withAlpha(text, 0.5));

    cell->setCustomBadge(
        makeBadge(pageText, text, withAlpha(toQColor(InterfaceTheme::defaultBackgroundColor()), 0.5)));
    // Removes a reused cell's note badge first; it is set again only in thumbnails mode, for a PDF
    // page with at least one note.
    cell->setCustomBadgeNoteCount(nullptr);
    const std::shared_ptr<BookViewController> reader = ActiveReader::reader();
    if (m_thumbnailsMode && reader && reader->pdfHandle()) {
        const std::shared_ptr<CvBook> book = reader->currBook();
        CvModelTool *tool = CvModelTool::sharedInstance();
        const int count = book && tool
            ? tool->getNoteCountOfTopic(reader->currTopicId(), book->md5real(), int(result.page()))
            : 0;
        if (count != 0) {
            // The translated text carries a "%d", which Qt's arg() would not fill, so the number
            // is put in by replacement.
            const QString label = QCoreApplication::translate("Localizable", "NotesCount")
                                      .replace(QStringLiteral("%d"), QString::number(count));
            cell->setCustomBadgeNoteCount(makeBadge(
                label, Qt::white, blend(toQColor(InterfaceTheme::defaultTintColor()), Qt::black, 0.85)));
        }
    }
    cell->setNeedsLayout();
    return cell;
}

void CvUIView::didSelectItemAtIndexPath(ui::CollectionView *, const ui::IndexPath &indexPath)
{
    if (indexPath.row >= 0 && indexPath.row < m_results.results().size())
        selectResult(m_results.results().at(indexPath.row));
}

// A result with "_percent" opens by page and position within it; any other needs an open PDF and a
// page from 1 to the image count, so with 300 pages 0 and 301 are ignored. The notice to clear the
// contents view is posted even when nothing was opened.
void CvUIView::selectResult(const SearchResult &result)
{
    const int page = result.value(QStringLiteral("page")).toInt();
    if (const std::shared_ptr<BookViewController> reader = ActiveReader::reader()) {
        if (result.contains(QStringLiteral("_percent")))
            reader->openLinkWithEpubPageNo(page, result.value(QStringLiteral("_percent")).toDouble());
        else if (page > 0 && reader->pdfHandle() && page <= reader->imageCount())
            reader->positionHistory().openLinkWithPdfPageNo(page);
    }
    fnd::NotificationCenter::defaultCenter().post(notif::kClearContentsView, this);
}

// List cells get the whole number of columns that brings them nearest to 400 wide: a width of 599
// gives one column and 600 gives two, each 280 wide. Thumbnails have a fixed size whatever the
// width.
QSizeF CvUIView::itemSizeForWidth(qreal width, bool thumbnails)
{
    if (thumbnails)
        return { 150, 200 };
    // A grid too narrow for one column of 400 still shows one.
    const int columns = qMax(1, int(std::floor(width / 400 + 0.5)));
    // The 20 taken off each column covers the section's insets of 10 and the gaps: at 1000 wide,
    // three cells of about 313 leave 60, of which 20 are insets and 40 the two gaps. Change it
    // together with the insets.
    return { width / columns - 20, 97 };
}

std::optional<QSizeF> CvUIView::sizeForItemAtIndexPath(
    ui::CollectionView *collectionView, const ui::IndexPath &)
{
    return itemSizeForWidth(collectionView->bounds().width(), m_thumbnailsMode);
}

// The desktop reports the tablet idiom: 10 on every side.
std::optional<ui::EdgeInsets> CvUIView::insetForSectionAtIndex(ui::CollectionView *, int)
{
    return ui::EdgeInsets { 10, 10, 10, 10 };
}
