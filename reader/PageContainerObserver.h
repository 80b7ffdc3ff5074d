#pragma once
// What the reader's page containers report, and what follows. In the paged layout each page
// container zooms and scrolls by itself: its zoom becomes the book's zoom, so new pages open at it
// (the vertical column zooms as a whole and its containers' zoom means nothing); its scroll closes
// the drawing editor and has the note line follow 0.2 s later; a drag or a pinch of a page keeps
// the drawing editor's strokes before the page moves under them, closes the note badges and (a
// drag) hides the book header, both back 0.5 s after it ends, as the paging scroll view's do.
// While the reader changes the zoom itself (the layout's scroll delegate lock), zoom and scroll
// reports are ignored.
// Thread contract: main thread only.
#include "reader/PDFPageScrollViewDelegate.h"

#include <memory>

class PageLayout;
class PageMotionCues;

class PageContainerObserver : public PDFPageScrollViewDelegate
{
public:
    // What the observer asks of the reader.
    class Reader
    {
    public:
        virtual ~Reader() = default;
        // The drawing editor over the pages closes, storing what was drawn (nothing when none).
        virtual void closeHighlightEdit() = 0;
        // The drawing editor over the pages, when one is open, keeps its strokes as they are now.
        virtual void cacheDrawActions() = 0;
        // The book's zoom becomes `zoom`: stored with the book and given to the pages.
        virtual void setPdfZoomScale(float zoom) = 0;
        // The note line follows the pages `seconds` from now (a pending refresh moves there).
        virtual void refreshNotelineLater(double seconds) = 0;
    };

    // `layout` and `cues` are the reader's, which outlive this observer.
    PageContainerObserver(std::unique_ptr<Reader> reader, PageLayout &layout, PageMotionCues &cues);
    ~PageContainerObserver() override;
    PageContainerObserver(const PageContainerObserver &) = delete;
    PageContainerObserver &operator=(const PageContainerObserver &) = delete;

    void didZoom(float zoom) override;
    void didScroll() override;
    void beginZoom() override;
    void endZoom() override;
    void beginDragging() override;
    void endDragging() override;

    static constexpr double kNotelineDelay = 0.2;

private:
    std::unique_ptr<Reader> m_reader;
    PageLayout &m_layout;
    PageMotionCues &m_cues;
};
