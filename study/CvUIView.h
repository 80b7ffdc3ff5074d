#pragma once
// The reader pane's main view. A stand-in until the pane is built: it is the page views' source of
// search hits while it lives. It keeps the result list of the book search and its progress bar:
// the search posts its steps as notifications on the main thread ("InitSearchResult",
// "AppendSearchResult", "SearchProgress", "SearchOver"), because the reader folder cannot reach
// this view.
// Thread contract: main thread only.
#include "platform/uikit/View.h"
#include "reader/SearchHighlightSource.h"
#include "reader/SearchRecord.h"

#include <memory>

namespace ui {
class ProgressView;
class TableView;
} // namespace ui

class CvUIView : public ui::View, public SearchHighlightSource
{
public:
    explicit CvUIView(const QRectF &frame = {});
    ~CvUIView() override;

    // The current search's text hits on that page, so the page marks them.
    QList<SearchHit> getSearchHighlights(qint64 pageNo) const override;
    // The records of the current search, as the search posts them.
    void setSearchResults(QList<SearchRecord> records) { m_results = std::move(records); }

    // The records of the current book search, in the order posted.
    const QList<SearchRecord> &searchResultList() const { return m_results; }
    // The search's progress bar: shown at 0 when a search starts, hidden when it ends.
    ui::ProgressView *fProgress() const { return m_progress.get(); }

    // ---- Contents: the table of the active reader's contents (never null). The pane shows it in
    // its contents popover and hands it to the active reader, which fills it.
    const std::shared_ptr<ui::TableView> &fSummaryTableView() const { return m_summaryTableView; }

private:
    std::shared_ptr<ui::TableView> m_summaryTableView;
    QList<SearchRecord> m_results;
    std::shared_ptr<ui::ProgressView> m_progress;
};
