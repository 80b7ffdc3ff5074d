#pragma once
// What a page scroll view tells its observer (the reader) about zooming, scrolling and dragging.
// Held weakly: every observer carries a lifetime token that dies with it, so a page scroll view
// never calls an observer that is gone.
// Thread contract: main thread only.
#include <memory>

class PDFPageScrollViewDelegate
{
public:
    PDFPageScrollViewDelegate() = default;
    // A copy is another observer with its own lifetime.
    PDFPageScrollViewDelegate(const PDFPageScrollViewDelegate &) { }
    PDFPageScrollViewDelegate &operator=(const PDFPageScrollViewDelegate &) { return *this; }
    virtual ~PDFPageScrollViewDelegate() = default;
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    // The page's zoom scale changed to `zoom`.
    virtual void didZoom(float zoom) = 0;
    virtual void didScroll() = 0;
    virtual void beginZoom() = 0;
    virtual void endZoom() = 0;
    virtual void beginDragging() = 0;
    virtual void endDragging() = 0;

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};
