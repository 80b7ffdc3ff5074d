#pragma once
// Where page views read the hits of the current text search: the reader pane's main view answers
// them, but the reader folder cannot include the study workspace, so that view installs itself
// here. Without one installed a page has no hits.
// Thread contract: main thread only.
#include "pdf/view/SearchHit.h"

#include <QList>

class SearchHighlightSource
{
public:
    virtual ~SearchHighlightSource() = default;

    static SearchHighlightSource *current() { return s_current; }
    static void setCurrent(SearchHighlightSource *source) { s_current = source; }

    // The current search's hits on a page (1-based); empty when none.
    virtual QList<SearchHit> getSearchHighlights(qint64 pageNo) const = 0;

private:
    static inline SearchHighlightSource *s_current = nullptr;
};
