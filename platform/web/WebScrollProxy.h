#pragma once
// The scroll view of a web page (WebView::innerScrollView()): a ScrollView that is not in the
// view tree and draws nothing, whose offset and content size stand for the page's scroll position
// and contents size (QWebEnginePage::scrollPosition(), contentsSize(), which the engine gives in
// view points: CSS pixels times the zoom; scripts work in CSS pixels).
// Code reads and sets it as it would any scroll view; the delegate hears every scroll of the page,
// whoever made it (our offsets, the page's own scripts, keys, the scroll bar).
//
// Offsets set here (by code, by a wheel burst, by deceleration or a paging settle) go to the page
// at once, and the proxy answers with the set offset until the page reports that very position
// (or answers the scroll with where it came to, when it cannot get there): the page scrolls in
// its own process, a turn or more later, and reports in between are from before the change.
//
// The wheel over the web view drives this scroll view as it drives any other (WheelBurst: will
// begin, did end, deceleration, paging settles): with paging on, a page laid out in CSS columns
// one view wide ends each burst on a column edge. Scrolling off stops the wheel and the page's own
// scrolling by the user (scroll bar drags, selection drags) by hiding the document's overflow;
// code still scrolls. With either indicator off the document shows no scroll bars (both go: a
// viewport scroll bar cannot be hidden along one axis alone).
// Thread contract: main thread.
#include "platform/uikit/ScrollView.h"

#include <QPointF>
#include <QSizeF>
#include <memory>
#include <optional>

class QWebEnginePage;

namespace ui {

class WebScrollProxy : public ScrollView
{
public:
    explicit WebScrollProxy(QWebEnginePage *page);
    ~WebScrollProxy() override;

    // The web view's bounds changed size: the page's viewport follows it.
    void setViewportSize(const QSizeF &size);
    // A new document: its scroll style is applied again once it exists.
    void pageLoaded();

protected:
    void contentOffsetDidChange() override;
    void scrollSettingsDidChange() override;

private:
    qreal zoom() const;
    // As the engine reports them, in view points.
    void pageScrolled(const QPointF &offset);
    void pageResized(const QSizeF &size);
    void followPage(const QPointF &offset);
    void applyPageStyle();
    bool showsScrollBars() const;

    QWebEnginePage *m_page;
    // The offset set here that the page has not reported yet.
    std::optional<QPointF> m_held;
    // Each push to the page is numbered; only the answer to the latest one ends a hold.
    quint64 m_pushSequence = 0;
    bool m_following = false; // the offset changes because the page reported it
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ui
