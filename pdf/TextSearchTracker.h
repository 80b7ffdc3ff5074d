// TextSearchTracker: asked before each page a TextSearch looks at; false stops the search.
#pragma once

class TextSearchTracker
{
public:
    virtual ~TextSearchTracker() = default;
    virtual bool ContinueSearch(int pageNo, int pageCount) = 0;
};
