#pragma once
// What a scroll view tells its delegate. Not owned, and held weakly: every delegate carries a
// lifetime token that dies with it, so a scroll view never calls a delegate that is gone, even
// when nobody unhooked it.
#include <QPointF>
#include <QtGlobal>
#include <memory>

namespace ui {

class ScrollView;
class View;

class ScrollViewDelegate
{
public:
    ScrollViewDelegate() = default;
    // A copy is another delegate with its own lifetime.
    ScrollViewDelegate(const ScrollViewDelegate &) { }
    ScrollViewDelegate &operator=(const ScrollViewDelegate &) { return *this; }
    virtual ~ScrollViewDelegate() = default;
    // Expires when this delegate is destroyed.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

    virtual void scrollViewDidScroll(ScrollView *scrollView) { }
    virtual void scrollViewDidZoom(ScrollView *scrollView) { }
    virtual void scrollViewWillBeginDragging(ScrollView *scrollView) { }
    // The finger lifted with `velocity` (content points per second); the scroll view will come to
    // rest at *targetContentOffset, which the delegate may move (the offset then springs there).
    virtual void scrollViewWillEndDragging(
        ScrollView *scrollView, const QPointF &velocity, QPointF *targetContentOffset)
    {
    }
    virtual void scrollViewDidEndDragging(ScrollView *scrollView, bool willDecelerate) { }
    virtual void scrollViewWillBeginDecelerating(ScrollView *scrollView) { }
    virtual void scrollViewDidEndDecelerating(ScrollView *scrollView) { }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView *scrollView) { }
    // The subview that zooming scales; none: the scroll view does not zoom.
    virtual View *viewForZoomingInScrollView(ScrollView *scrollView) { return nullptr; }
    virtual void scrollViewWillBeginZooming(ScrollView *scrollView, View *view) { }
    virtual void scrollViewDidEndZooming(ScrollView *scrollView, View *view, qreal scale) { }

private:
    std::shared_ptr<const int> m_lifetime = std::make_shared<const int>(0);
};

} // namespace ui
