#pragma once
// A transparent widget over the host widget and its native overlays that paints the views marked
// to paint above native widgets, and only those subtrees. Its mask is the area they draw on: a
// transparent cover (the clear layer under a popover) is left out, so the main plane and native
// widgets around a popover repaint without it; a dimming cover is drawn, so it is in the mask.
// Input over the mask is handed to the host widget's dispatcher; while an upper-plane view takes
// input over a native widget, that widget lets the mouse through to the host (and so to the cover).
// Thread contract: main thread only.
#include <QRegion>
#include <QWidget>

namespace ui {

class HostWidget;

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
    // Paint passes so far (tests and benchmarks watch it).
    int paintCount() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    HostWidget *m_host;
    QRegion m_covered;
    QRegion m_input;
    int m_paints = 0;
};

} // namespace ui
