#pragma once
// What the window and the keys ask of the reader the user reads in (the reader pane's active
// reader): a quick look (Ctrl+Alt click) and a smart zoom (a two-finger double tap) at a point of
// the window, and Escape, which stops a running PDF export. With no reader open nothing happens.
// The root implements it by asking its reader pane.
// Thread contract: main thread only.
#include <QPointF>

namespace ui {
class View;
}

class ReaderRequests
{
public:
    // `windowPoint` is in the coordinates of `window` (the touch interface's window).
    virtual void quickLookAt(const QPointF &windowPoint, const ui::View *window) = 0;
    virtual void smartZoomAt(const QPointF &windowPoint, const ui::View *window) = 0;
    virtual void escape() = 0;

protected:
    ~ReaderRequests() = default;
};
