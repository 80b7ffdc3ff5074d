#pragma once
// A transparent widget over the host widget and its native overlays that paints the views marked
// to paint above native widgets, and only those subtrees. Its mask is the area they draw on: a
// transparent cover (the clear layer under a popover) is left out, so the main plane and native
// widgets around a popover repaint without it; a dimming cover is drawn, so it is in the mask.
// What the upper-plane views draw is kept in an image at the device scale: a paint pass re-renders
// the views only where their own drawing changed (damage inside their subtrees, a new layout, a
// changed covered area or scale) and otherwise copies the image over the freshly painted main
// plane, so main-plane changes under an open popover cost one image copy over the popover.
// The plane takes no input itself: the mouse goes to what lies beneath it, so a native widget under
// a view that lets touches through (a progress display over a web page) keeps its clicks; while an
// upper-plane view takes input over a native widget, that widget lets the mouse through to the host
// widget, whose dispatcher gives it to the view.
// Thread contract: main thread only.
#include <QImage>
#include <QList>
#include <QRegion>
#include <QWidget>

namespace ui {

class HostWidget;
class View;

class UpperPlaneWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UpperPlaneWidget(HostWidget *host);

    // Recomputes the covered area from the upper-plane views; hides itself when nothing is covered.
    void sync();
    // The area (window coordinates) the upper-plane views draw on, as of the last sync.
    const QRegion &coveredRegion() const { return m_covered; }
    // Whether an interactive upper-plane view lies over this window rectangle (a modal cover).
    bool takesInputOver(const QRect &rect) const;
    // The same for a native widget inside the upper-plane view tree of `inside`: only the
    // upper-plane views painted after the one that holds it count.
    bool takesInputOver(const QRect &rect, const View *inside) const;
    // Marks a window region whose upper-plane drawing changed: the next paint there re-renders.
    void invalidateCache(const QRegion &region);
    // Paint passes so far, and the passes among them that rendered views rather than only copying
    // the cached image (tests and benchmarks watch them).
    int paintCount() const { return m_paints; }
    int renderCount() const { return m_renders; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HostWidget *m_host;
    QRegion m_covered;
    QRegion m_input;
    QList<std::pair<const View *, QRect>> m_inputs; // interactive upper-plane views, in paint order
    QImage m_cache; // the upper-plane views over transparency, window-sized at device scale
    QRegion m_stale; // window region where m_cache no longer shows what the views draw
    int m_paints = 0;
    int m_renders = 0;
};

} // namespace ui
