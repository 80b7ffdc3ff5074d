// TextSearch: finds a term page by page towards the end of the document and selects each hit.
// Folds ASCII letters only; white space in the term matches any run of white space in the text
// (line breaks included), a line break between CJK characters is skipped, and a hit covers only
// the text its term matches. A term with one trailing space searches whole words.
// Thread contract: as TextSelection.
#pragma once

#include "pdf/TextSelection.h"

#include <string>
#include <vector>

class TextSearchTracker;

class TextSearch : public TextSelection
{
public:
    TextSearch(BaseEngine *engine, TextSearchTracker *tracker);
    ~TextSearch() override;

    // Sets the term and searches from pageNo; answers this on a hit, else null.
    TextSearch *FindFirst(int pageNo, const char16_t *term);
    // Continues after the last hit; null when no term is set or no hit remains.
    TextSearch *FindNext();

    int currentPage() const { return m_currentPage; }

private:
    void setText(const char16_t *term);
    TextSearch *findFrom(int pageNo);
    bool findInPage();
    int matchLength(int pos) const;

    TextSearchTracker *m_tracker;
    std::u16string m_term;
    std::u16string m_anchor;
    std::u16string m_lastTerm;
    bool m_hasTerm = false;
    int m_currentPage = 0;
    bool m_wholeWord = false;
    const char16_t *m_pageText = nullptr;
    int m_pageTextLength = 0;
    int m_findIndex = 0;
    std::vector<unsigned char> m_noHit;
};
