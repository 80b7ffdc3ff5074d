#pragma once
// Where page views read the hits of the current text search: the reader pane's main view answers
// them, but the reader folder cannot include the study workspace, so that view installs itself
// here. Without one installed a page has no hits.
// Thread contract: main thread only.
#include <QVariantList>

class SearchHighlightSource
{
public:
    virtual ~SearchHighlightSource() = default;

    static SearchHighlightSource *current() { return s_current; }
    static void setCurrent(SearchHighlightSource *source) { s_current = source; }

    // The current search results on a page (1-based): {"page": int, "rect": QRectF in page
    // coordinates}; empty when none.
    virtual QVariantList getSearchHighlights(qint64 pageNo) const = 0;

private:
    static inline SearchHighlightSource *s_current = nullptr;
};
