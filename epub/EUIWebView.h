#pragma once
// The web view inside a book page view (EPubWebView). It offers no edit-menu actions of its own:
// at a selection's end (or a right click) the web view asks its delegate, which answers no and
// calls menuWillBeShown() instead. That places the page's own popup menu by the selection's extent
// as the page answers it: at the selection's start, above it, when the start lies inside the view
// more than kTopMargin below the top; else at its end, below it; a point within kEdge of an edge
// gives the view's centre. The menu shows kMenuDelayMs later, waiting in such steps while the left
// mouse button is held, a newer request replacing a pending one. In the reader's highlight mode
// the selection becomes a highlight instead, with no menu. The items are "copy" and the shared
// edit menu's items (the reader installs them) that the page can perform, each with the picture
// registered for its title; the arrow points down at the point with the menu above it (direction
// 2) when the point is the selection's top, up with the menu below (direction 1) otherwise.
// Thread contract: main thread only.
#include "platform/uikit/GestureRecognizerDelegate.h"
#include "platform/web/WebView.h"

#include <functional>

class EPubWebView;

class EUIWebView : public ui::WebView, public ui::GestureRecognizerDelegate
{
public:
    static constexpr int kMenuDelayMs = 200;

    explicit EUIWebView(const QRectF &frame = {});
    ~EUIWebView() override;

    // The page view this web view shows the page of (not retained).
    EPubWebView *pageView() const { return m_pageView; }
    void setPageView(EPubWebView *view) { m_pageView = view; }

    // No action of the interface layer's edit menu is offered on this view.
    bool canPerformAction(const ui::Action &action, void *sender) const override;

    // Where the popup menu points (this view's coordinates) and whether that is the selection's top.
    QPointF contextLocation() const { return m_contextLocation; }
    bool contextAtTop() const { return m_contextAtTop; }
    // A selection ended: places the menu (see above); no answer of the page (no selection, no
    // rectangles), a view that does not show or a keyboard that shows: no menu.
    void menuWillBeShown();
    // Stores the point and schedules the menu, replacing a pending one.
    void onPopupContextMenu(const QPointF &point, bool atTop);
    // Shows the menu (or the highlight in highlight mode) unless the left button is still held.
    void delayPopupContextMenu();
    // The page view's tap recognisers on this view recognise together.
    bool gestureRecognizerShouldRecognizeSimultaneously(
        ui::GestureRecognizer *, ui::GestureRecognizer *) override
    {
        return true;
    }
    // Whether the left mouse button is held now; tests hold it without a mouse.
    void setLeftButtonProbe(std::function<bool()> probe) { m_leftButtonHeld = std::move(probe); }

private:
    EPubWebView *m_pageView = nullptr;
    QPointF m_contextLocation;
    bool m_contextAtTop = false;
    std::function<bool()> m_leftButtonHeld;
};
