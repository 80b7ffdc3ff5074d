#pragma once
// The scroll view of a web page (WebView::innerScrollView()): a ScrollView that is not in the
// view tree and draws nothing, whose offset and content size stand for the page's scroll position
// and contents size (QWebEnginePage::scrollPosition(), contentsSize(), which the engine gives in
// view points: CSS pixels times the zoom; scripts work in CSS pixels).
// Code reads and sets it as it would any scroll view; the delegate hears every scroll of the page,
// whoever made it (our offsets, the page's own scripts, keys, the scroll bar).
//
// Offsets set here (by code, by a wheel burst, by deceleration or a paging settle) go to the page
// at once, and the proxy answers with the set offset (or, when the page cannot get there, with
// where it came to). The page scrolls in its own process and the engine reports its position a
// frame or more later, so a report may be from before an offset set since: on a report the proxy
// asks the page where it is now, and follows the answer unless an offset was set meanwhile.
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

class QVariant;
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
    // The engine reports the page scrolled (its position, possibly stale, is not used).
    void pageScrolled();
    void askPosition();
    // A script's [x, y] answer in view points; none when the page could not answer.
    std::optional<QPointF> pagePoint(const QVariant &answer) const;
    // As the engine reports it, in view points.
    void pageResized(const QSizeF &size);
    void followPage(const QPointF &offset);
    void applyPageStyle();
    bool showsScrollBars() const;

    QWebEnginePage *m_page;
    // Each offset sent to the page is numbered: an answer given before the latest one was sent
    // is out of date.
    quint64 m_pushSequence = 0;
    bool m_asking = false; // a question of where the page is has not been answered yet
    bool m_askAgain = false; // the page reported scrolling while asked
    bool m_following = false; // the offset changes because the page reported it
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ui
