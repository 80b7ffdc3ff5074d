#pragma once
// The moves the reader makes its paging scroll view do by itself (not under the user's drag):
// stepping through the vertical column by a distance or a screen, centring a column zoomed out
// below 1 between equal insets, and holding scrolling still for a moment (one EPUB fling must not
// run through several spine pages).
//
// It acts on the scroll view it is given (null: nothing happens) and knows nothing of layouts: the
// reader steps only in the vertical layout, and the centring asks `columnShown` when it runs,
// since the layout or the document may have changed while it waited. Pending calls (the centring,
// the end of a hold) are keyed to this part and go with it or with cancelPending().
// Thread contract: main thread only.
#include <functional>

namespace ui {
class ScrollView;
}

class PageScroller
{
public:
    // Whether the reader shows a zoomable vertical column now (the vertical layout with a PDF).
    using ColumnShown = std::function<bool()>;

    // A screen step leaves this much of the last screen in view.
    static constexpr double kPageOverlap = 100;
    // The centring waits this long after the last layout pass.
    static constexpr int kCentreDelayMs = 500;
    static constexpr int kHoldMs = 300;

    explicit PageScroller(ColumnShown columnShown);
    ~PageScroller();
    PageScroller(const PageScroller &) = delete;
    PageScroller &operator=(const PageScroller &) = delete;

    // Not owned: the reader holds it for as long as it holds this part.
    void setScrollView(ui::ScrollView *scrollView) { m_scrollView = scrollView; }

    // ---- Stepping, without animation ----------------------------------------------------------
    // Up by `distance` points, never above the top of the content.
    void scrollUp(double distance);
    // Down by `distance` points, never past the last screen (a content shorter than the view stays
    // at its top).
    void scrollDown(double distance);
    // A screen of `viewHeight` points less kPageOverlap.
    void pageUp(double viewHeight);
    void pageDown(double viewHeight);

    // ---- Centring the zoomed-out column ----------------------------------------------------------
    // Below zoom 1 the column is narrower than the view: an inset of half the difference on each
    // side and the offset that shows the column that far in, so it sits in the middle whatever the
    // width; at zoom 1 or more no insets. Only while the column is shown; the vertical position is
    // kept.
    void centreColumn();
    // centreColumn kCentreDelayMs after the last call.
    void scheduleCentring();

    // ---- Holding scrolling ---------------------------------------------------------------------
    // Scrolling stops now and comes back kHoldMs after the last call.
    void holdScrolling();
    void resumeScroll();

    // Drops a pending centring and the end of a hold (a hold then lasts until resumeScroll).
    void cancelPending();

private:
    ColumnShown m_columnShown;
    ui::ScrollView *m_scrollView = nullptr;
};
