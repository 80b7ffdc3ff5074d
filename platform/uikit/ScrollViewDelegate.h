#pragma once
// What a scroll view tells its delegate. Not owned: the delegate clears itself before it dies.
#include <QtGlobal>

namespace ui {

class ScrollView;
class View;

class ScrollViewDelegate
{
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView *scrollView) { }
    virtual void scrollViewDidZoom(ScrollView *scrollView) { }
    virtual void scrollViewWillBeginDragging(ScrollView *scrollView) { }
    virtual void scrollViewDidEndDragging(ScrollView *scrollView, bool willDecelerate) { }
    virtual void scrollViewWillBeginDecelerating(ScrollView *scrollView) { }
    virtual void scrollViewDidEndDecelerating(ScrollView *scrollView) { }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView *scrollView) { }
    // The subview that zooming scales; none: the scroll view does not zoom.
    virtual View *viewForZoomingInScrollView(ScrollView *scrollView) { return nullptr; }
    virtual void scrollViewWillBeginZooming(ScrollView *scrollView, View *view) { }
    virtual void scrollViewDidEndZooming(ScrollView *scrollView, View *view, qreal scale) { }
};

} // namespace ui
