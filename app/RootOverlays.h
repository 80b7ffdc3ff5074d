#pragma once
// Which of the root's overlays cover it now: the in-app browser and the rich viewer. A part that
// must not open over one, or that treats content under one differently, asks here rather than the
// overlay's owner. The root implements it and outlives every part that keeps it.
// Thread contract: main thread only.
class RootOverlays
{
public:
    // The browser's or the viewer's view is in a window.
    virtual bool browserOnScreen() const = 0;
    virtual bool richViewerOnScreen() const = 0;

protected:
    ~RootOverlays() = default;
};
