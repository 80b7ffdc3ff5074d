#include "pdf/TextSearch.h"

#include "pdf/BaseEngine.h"
#include "pdf/TextSearchTracker.h"
#include "pdf/WideText.h"

#include <algorithm>

namespace {

// Only the 26 ASCII capitals fold; every other code maps to itself.
const char16_t *foldTable()
{
    static const auto *table = [] {
        auto *t = new char16_t[65536];
        for (int c = 0; c < 65536; ++c)
            t[c] = char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return t;
    }();
    return table;
}

// CJK ideographs, kana and hangul (above U+2E7F) are not word characters: each stands alone.
constexpr char16_t kLastWordCharCode = 0x2E7F;

bool isWordChar(char16_t c)
{
    return c <= kLastWordCharCode && (WideText::CharIsAlnum(c) || c > 0xFF);
}

bool isWideWordChar(char16_t c)
{
    return WideText::CharIsAlnum(c) || c >= 0x100;
}

} // namespace

TextSearch::TextSearch(BaseEngine *engine, TextSearchTracker *tracker)
    : TextSelection(engine)
    , m_tracker(tracker)
    , m_noHit(size_t(PageCount()) + 1, 0)
{
    foldTable();
}

TextSearch::~TextSearch() = default;

void TextSearch::setText(const char16_t *term)
{
    while (*term && WideText::IsSpace(*term))
        ++term;
    if (m_hasTerm && m_lastTerm == term)
        return;
    m_pageText = nullptr;
    m_pageTextLength = 0;
    clearResult();
    m_lastTerm = term;
    m_term = term;
    m_hasTerm = true;

    m_anchor.clear();
    if (!m_term.empty()) {
        if (isWordChar(m_term[0])) {
            size_t n = 0;
            while (n < m_term.size() && isWordChar(m_term[n]))
                ++n;
            m_anchor = m_term.substr(0, n);
        } else {
            m_anchor = m_term.substr(0, 1);
        }
    }

    m_wholeWord = false;
    if (!m_term.empty() && m_term.back() == u' ') {
        const bool twoSpaces = m_term.size() >= 2 && m_term[m_term.size() - 2] == u' ';
        m_term.pop_back();
        m_wholeWord = !twoSpaces;
    }
    std::fill(m_noHit.begin(), m_noHit.end(), 0);
}

TextSearch *TextSearch::FindFirst(int pageNo, const char16_t *term)
{
    if (!term)
        return nullptr;
    setText(term);
    return findFrom(pageNo);
}

TextSearch *TextSearch::FindNext()
{
    if (!m_hasTerm || m_currentPage < 1 || m_currentPage > PageCount())
        return nullptr;
    if (m_pageText && findInPage())
        return this;
    return findFrom(m_currentPage + 1);
}

TextSearch *TextSearch::findFrom(int pageNo)
{
    if (m_anchor.empty())
        return nullptr;
    const int count = PageCount();
    for (int page = std::max(pageNo, 1); page <= count; ++page) {
        if (m_tracker && !m_tracker->ContinueSearch(page, count))
            return nullptr;
        if (m_noHit[size_t(page)])
            continue;
        m_pageText = nullptr;
        clearResult();
        m_currentPage = page;
        m_pageText = PageText(page, &m_pageTextLength);
        m_findIndex = 0;
        if (m_pageText && m_pageTextLength > 0 && findInPage())
            return this;
        m_noHit[size_t(page)] = 1;
        forgetPage(page);
        m_pageText = nullptr;
        m_pageTextLength = 0;
    }
    m_currentPage = count + 1;
    return nullptr;
}

bool TextSearch::findInPage()
{
    const char16_t *fold = foldTable();
    const int anchorLength = int(m_anchor.size());
    while (m_findIndex + anchorLength <= m_pageTextLength) {
        int pos = -1;
        for (int i = m_findIndex; i + anchorLength <= m_pageTextLength && pos < 0; ++i) {
            int k = 0;
            while (k < anchorLength && fold[m_pageText[i + k]] == fold[m_anchor[size_t(k)]])
                ++k;
            if (k == anchorLength)
                pos = i;
        }
        if (pos < 0)
            return false;
        m_findIndex = pos + 1;
        const int length = matchLength(pos);
        if (length <= 0)
            continue;
        StartAt(m_currentPage, pos);
        SelectUpTo(m_currentPage, pos + length, false);
        m_findIndex = pos + length;
        if (resultCount > 0)
            return true;
    }
    return false;
}

// Answers the number of text units the term covers from s, or -1. The hit ends right after the
// text unit matched by the term's last character, so it never covers white space (or a line
// separator) the term does not ask for, and never takes characters from a hit further on.
int TextSearch::matchLength(int s) const
{
    const char16_t *fold = foldTable();
    const char16_t *text = m_pageText;
    const int textLength = m_pageTextLength;
    if (m_wholeWord && s > 0 && isWideWordChar(text[s - 1]) && isWideWordChar(text[s]))
        return -1;
    const size_t termLength = m_term.size();
    size_t i = 0;
    int j = s;
    int end = s;
    while (i < termLength) {
        const char16_t c = m_term[i];
        if (WideText::IsSpace(c)) {
            // A run of white space in the term matches a run in the text, line separators
            // included. After punctuation the text may have no white space at all there (text
            // extraction does not always see the gap after a comma).
            const bool optional = i > 0 && !isWordChar(m_term[i - 1]);
            while (i < termLength && WideText::IsSpace(m_term[i]))
                ++i;
            const int runStart = j;
            while (j < textLength && WideText::IsSpace(text[j]))
                ++j;
            if (j == runStart && !optional)
                return -1;
            // A run that ends the term stands for one unit of the text, not the whole run.
            end = i < termLength ? j : std::min(j, runStart + 1);
            continue;
        }
        if (j >= textLength || fold[c] != fold[text[j]])
            return -1;
        ++i;
        ++j;
        end = j;
        // CJK lines break without white space: a line break between two of the term's CJK
        // characters is skipped. Punctuation skips only the white space the term itself has.
        if (c > kLastWordCharCode && i < termLength && !WideText::IsSpace(m_term[i])) {
            while (j < textLength && WideText::IsSpace(text[j]))
                ++j;
        }
    }
    if (m_wholeWord && end > 0 && end < textLength && isWideWordChar(text[end - 1])
        && isWideWordChar(text[end]))
        return -1;
    return end - s;
}
