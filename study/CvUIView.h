#pragma once
// The reader pane's main view, and the keeper of the running book search's results. The search
// posts its steps as notifications on the main thread ("InitSearchResult", "AppendSearchResult",
// "SearchProgress", "SearchOver"), because the reader folder cannot reach this view; any sender
// is heard. Each hit's picture goes to the result file "Vellorance.searchResult" in the temporary
// folder as it arrives, and the result list keeps only its byte range ("imageRange"), so a search
// with thousands of hits holds no pictures in memory; a cell reads its picture back when it shows.
// The view is the data source and delegate of the contents pane's result grid, and the page views'
// source of search hits while it lives.
// Grid reloads are throttled: a burst of hits reloads at once when the last reload lies more than
// 1 s back, else 0.2 s after the last hit; the readers redraw their hit marks 0.5 s after the last
// change (RefreshSearchResult). Every delay runs through fnd::DelayedCalls on fnd::Clock; a hit
// that only moves a pending delay later moves its due time, and the pending call waits on when it
// comes, so a burst of hits keeps one call of each kind pending, not one a hit.
// Thread contract: main thread only.
#include "platform/uikit/CollectionViewDataSource.h"
#include "platform/uikit/CollectionViewDelegate.h"
#include "platform/uikit/View.h"
#include "reader/SearchHighlightSource.h"
#include "study/CvUIViewResults.h"

#include <QList>
#include <QVariantMap>
#include <memory>
#include <optional>

class CvUINavigationBar;
namespace ui {
class CollectionView;
class ProgressView;
class ScrollView;
class SearchBar;
class TableView;
} // namespace ui

class CvUIView : public ui::View,
                 public SearchHighlightSource,
                 public ui::CollectionViewDataSource,
                 public ui::CollectionViewDelegate
{
public:
    static const QString kResultFileName; // "Vellorance.searchResult"

    explicit CvUIView(const QRectF &frame = {});
    ~CvUIView() override;

    // ---- The contents pane's views, handed over by the reader pane ----------------------------
    // The table of contents (the active reader fills it), the result grid (this view is its data
    // source and delegate), the search bar and the search's progress bar.
    const std::shared_ptr<ui::TableView> &fSummaryTableView() const { return m_summaryTableView; }
    const std::shared_ptr<ui::CollectionView> &fSearchTableView() const { return m_searchTableView; }
    const std::shared_ptr<ui::SearchBar> &fSearchBar() const { return m_searchBar; }
    void setContentsViews(std::shared_ptr<ui::TableView> summary, std::shared_ptr<ui::CollectionView> grid,
        std::shared_ptr<ui::SearchBar> bar, std::shared_ptr<ui::ProgressView> progress);
    // Shown at 0 when a search starts, set by SearchProgress, hidden when it ends.
    ui::ProgressView *fProgress() const { return m_progress.get(); }

    // ---- Results ------------------------------------------------------------------------------
    // The results in arrival order, each read as its dictionary with "imageRange" (a list of two
    // numbers: offset and length in the result file) in place of "image".
    const QList<SearchResult> &fSearchResult() const { return m_results.results(); }
    // The stored picture of a result (empty for an empty range or an unreadable file).
    QByteArray imageOfResult(const SearchResult &result) const { return m_results.imageOf(result); }
    // The result file's path.
    static QString resultFilePath();

    // The current search's text hits on that page (1-based), in result order.
    QList<SearchHit> getSearchHighlights(qint64 pageNo) const override;
    // The results on that page, in result order.
    QList<SearchResult> searchResultsOnPage(qint64 pageNo) const;

    // The grid shows page thumbnails (skim and marks) rather than hit strips.
    bool thumbnailsMode() const { return m_thumbnailsMode; }
    void setThumbnailsMode(bool on) { m_thumbnailsMode = on; }

    // A new search: progress hidden at 0, results and grid emptied, the result file made anew.
    void InitSearchResult();
    // One more hit: its picture appended to the result file, its dictionary to the list; the grid
    // reloads now or soon (see above).
    void AppendSearchResult(const QVariantMap &userInfo);
    void reloadTable();
    void delayRefreshSearchHighlights();
    // When the grid was last reloaded (Clock::monotonicMs), none before the first reload.
    std::optional<qint64> lastUpdateDate() const { return m_lastUpdate; }

    // ---- The grid -----------------------------------------------------------------------------
    int numberOfItemsInSection(ui::CollectionView *collectionView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForItemAtIndexPath(
        ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;
    // A result opens its page in the active reader (an EPUB page at its "_percent"; a PDF page
    // only from 1), then the contents close (ClearContentsView).
    void didSelectItemAtIndexPath(
        ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;
    // 150 x 200 thumbnails; else n = floor(width / 400 + 0.5) columns (at least one) of
    // width / n - 20 by 97.
    std::optional<QSizeF> sizeForItemAtIndexPath(
        ui::CollectionView *collectionView, const ui::IndexPath &indexPath) override;
    std::optional<qreal> minimumLineSpacingForSectionAtIndex(ui::CollectionView *, int) override
    {
        return 10;
    }
    std::optional<qreal> minimumInteritemSpacingForSectionAtIndex(ui::CollectionView *, int) override
    {
        return 0;
    }
    std::optional<ui::EdgeInsets> insetForSectionAtIndex(
        ui::CollectionView *collectionView, int section) override;
    static QSizeF itemSizeForWidth(qreal width, bool thumbnails);

    // ---- The bars the reader pane makes ---------------------------------------------------------
    // The navigation bar along the top (null until the pane makes it).
    const std::shared_ptr<CvUINavigationBar> &fNavigationBar() const { return m_navigationBar; }
    void setNavigationBar(std::shared_ptr<CvUINavigationBar> bar) { m_navigationBar = std::move(bar); }
    // The books bar and the scroll view of its buttons (null until the pane makes them).
    const std::shared_ptr<ui::View> &booksView() const { return m_booksView; }
    const std::shared_ptr<ui::ScrollView> &booksScrollView() const { return m_booksScrollView; }
    void setBooksBar(std::shared_ptr<ui::View> bar, std::shared_ptr<ui::ScrollView> scroll)
    {
        m_booksView = std::move(bar);
        m_booksScrollView = std::move(scroll);
    }

private:
    void openResultFile();
    void selectResult(const SearchResult &result);
    // Runs `fire` `delayMs` from now under `action`, or moves the pending one there.
    void runLater(
        const QByteArray &action, std::optional<qint64> &due, int delayMs, void (CvUIView::*fire)());
    void armPending(const QByteArray &action, std::optional<qint64> &due, void (CvUIView::*fire)());
    void cancelPending(const QByteArray &action, std::optional<qint64> &due);
    void refreshSearchHighlights();

    std::shared_ptr<ui::TableView> m_summaryTableView;
    std::shared_ptr<ui::CollectionView> m_searchTableView;
    std::shared_ptr<ui::SearchBar> m_searchBar;
    std::shared_ptr<ui::ProgressView> m_progress;
    std::shared_ptr<CvUINavigationBar> m_navigationBar;
    std::shared_ptr<ui::View> m_booksView;
    std::shared_ptr<ui::ScrollView> m_booksScrollView;
    SearchResultList m_results;
    std::optional<qint64> m_lastUpdate;
    std::optional<qint64> m_reloadDue; // a pending reloadTable's time (Clock::monotonicMs)
    std::optional<qint64> m_highlightsDue;
    bool m_cellClassRegistered = false;
    bool m_thumbnailsMode = false;
};
