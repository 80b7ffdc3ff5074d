#pragma once
// The page containers of an open EPUB book: one EPubWebView per spine page near the visible area,
// each in its slot of the reader's paging scroll view (the layout's slots; an EPUB never zooms).
// A container shows its spine page laid out in columns one screen wide (paged layout) or in one
// long column (vertical layout); a container that leaves the tiling range is let go and a new one
// made when its page comes back, never reused.
//
// Besides the containers this part keeps what the reader learns from them: the screen pages of
// each spine page when it last loaded (pageLoadingMap, 1-based spine page), and which container
// last took the keyboard focus (lastFocusEpubPage). It also decides what a tap does in the paged
// layout: the outer fifth of the page at each side turns one screen page (a column, or into the
// neighbouring spine page at a spine page's edge), anything else shows or hides the bars.
// Thread contract: main thread only.
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

class CvBookNote;
class EPubDocument;
class EPubWebView;
class EPubWebViewDelegate;
namespace ui {
class ScrollViewDelegate;
class View;
} // namespace ui

class EpubPages
{
public:
    // What the containers need of the reader.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The open book's document (null: none open).
        virtual EPubDocument *document() const = 0;
        // The book's unpacked folder (every container's site serves it whole).
        virtual QString bookFolder() const = 0;
        // The text size (percent) and font the pages take.
        virtual int fontSize() const = 0;
        virtual QString fontName() const = 0;
        // 1 paged, 0 vertical.
        virtual int pageLayout() const = 0;
        // Where containers go (the paging scroll view) and the slot of a 0-based page.
        virtual ui::View *containerParent() const = 0;
        virtual QRectF slotOf(int index) const = 0;
        // The notes of the book on a 1-based spine page (the page number notes store).
        virtual QList<std::shared_ptr<CvBookNote>> notesOfPage(int pageNo) const = 0;
        // The reader's view width (0: none) and whether the note line shows beside it.
        virtual double viewWidth() const = 0;
        virtual bool noteLineShown() const = 0;
        // The reader as every container's observer and as its inner scroll view's delegate.
        virtual EPubWebViewDelegate *pageObserver() = 0;
        virtual ui::ScrollViewDelegate *innerScrollDelegate() = 0;
        // A card editor is open on the note line (the current page then keeps no keyboard focus).
        virtual bool noteEditorOpen() const = 0;
    };

    explicit EpubPages(std::unique_ptr<Reader> reader);
    ~EpubPages();
    EpubPages(const EpubPages &) = delete;
    EpubPages &operator=(const EpubPages &) = delete;

    // "#RRGGBB" of a page colour given as 0-1 channels, each times 255 truncated.
    static QString pageColour(double red, double green, double blue);
    // The text margin of a page: 30 for a view missing or at most 500 points wide, else 55 beside
    // the note line, else 0 (the container's own choice).
    static double marginFor(double viewWidth, bool noteLineShown);

    // ---- Tiling -----------------------------------------------------------------------------
    // Containers for the 0-based pages [first, last], the one at `leading` made first; the others
    // are let go. Nothing without a document.
    void tile(int first, int last, int leading);
    // The pages around the 1-based current page: those before it show their end, those after it
    // their start; the current one takes the keyboard focus when it newly became current.
    void settleAround(int currPage);
    // Lets every container go.
    void clear();
    // The containers in the view tree, in the order placed.
    QList<std::shared_ptr<EPubWebView>> visiblePages() const;
    // The container of a 0-based page, or null.
    EPubWebView *pageAt(int index) const;
    bool isDisplaying(int index) const { return pageAt(index) != nullptr; }
    // Every visible container takes the current size and font, or lays out again for its slot.
    void setFontSize(int size);
    void setFontName(const QString &name);
    void relayout();

    // ---- What the containers told ------------------------------------------------------------
    const QHash<int, unsigned> &pageLoadingMap() const { return m_pageLoadingMap; }
    void clearPageLoadingMap() { m_pageLoadingMap.clear(); }
    void pageLoaded(const EPubWebView &view);
    int lastFocusEpubPage() const { return m_lastFocusEpubPage; }
    void setLastFocusEpubPage(int page) { m_lastFocusEpubPage = page; }

    // ---- Taps in the paged layout -------------------------------------------------------------
    enum class Turn { PreviousColumn, PreviousPage, NextColumn, NextPage, ToggleBars };
    // What a tap at x (the container's coordinates) does: `width` the container's width, `x0` its
    // bounds' x, `offsetX` and `contentWidth` its inner scroll view's, `currPage` 1-based of
    // `pageCount` spine pages.
    static Turn turnForTap(
        double x, double x0, double width, double offsetX, double contentWidth, int currPage, int pageCount);
    // The outer share of the width a turning tap lands in.
    static constexpr double kMarginShare = 0.2;
    // Shows the previous or next column of the container (no animation).
    static void showColumn(EPubWebView &view, int column);
    static int columnOf(const EPubWebView &view);

private:
    void configure(const std::shared_ptr<EPubWebView> &view, int index);
    static void release(const std::shared_ptr<EPubWebView> &view);

    std::unique_ptr<Reader> m_reader;
    QList<std::shared_ptr<EPubWebView>> m_pages;
    QHash<int, unsigned> m_pageLoadingMap;
    int m_lastFocusEpubPage = 0;
};
