#pragma once
// The reader pane's main view. A stand-in until the pane is built: it answers the search hits a
// test sets, and is the page views' source of search hits while it lives.
// Thread contract: main thread only.
#include "platform/uikit/View.h"
#include "reader/SearchHighlightSource.h"

class CvUIView : public ui::View, public SearchHighlightSource
{
public:
    explicit CvUIView(const QRectF &frame = {});
    ~CvUIView() override;

    // The current search results on that page: {"page", "rect" (page coordinates)}.
    QVariantList getSearchHighlights(qint64 pageNo) const override;
    // Stand-in state: every hit of the current search, on any page.
    void setSearchResults(const QVariantList &hits) { m_hits = hits; }

private:
    QVariantList m_hits;
};
