#pragma once
// The rich viewer and the off-screen rich renderer of the root view controller.
//
// Viewer: at most one. open() closes an open viewer first (it
// slides out), never opens over the browser overlay, and slides the new one up from below the
// root view in 0.3 s. close() slides the viewer down out of sight in 0.3 s; when that ends the
// closed viewer's view is removed, and the viewer is forgotten only when it is still
// the closed one (a viewer opened meanwhile stays).
//
// Renderer: each render() makes its own controller, never stored here or in the root, laid out
// behind everything (index 0 of the root view) at the asked size, and hands it the poster's
// "lock", "outputSize" and "retImageDic" unchanged. The poster waits on "lock" on another
// thread; nothing here waits for it, and the controller signals the lock on every path (RichViewController).
// Thread contract: main thread only.
#include <QSizeF>
#include <QVariantMap>
#include <memory>

class RichViewController;
class RootOverlays;
class RootPanes;

class RootRichViews
{
public:
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kFullScreenWidth = 768;
    static constexpr double kExtraHeight = 50;

    // `panes` and `overlays` (the root) outlive this object.
    RootRichViews(RootPanes &panes, const RootOverlays &overlays);
    RootRichViews(const RootRichViews &) = delete;
    RootRichViews &operator=(const RootRichViews &) = delete;

    // {"html", "medialst", "respath"}.
    void open(const QVariantMap &info);
    void close();
    // {"html", "medialst", "respath", "outputSize", "fullScreen", "lock", "retImageDic"}.
    void render(const QVariantMap &info);

    // The render view's size for an output size: W x H, or 768 wide and H x 768 / W high full
    // screen (a width of 0 counts as 1, so nothing divides by zero), and 50 points taller in both
    // cases.
    static QSizeF renderViewSize(const QSizeF &outputSize, bool fullScreen);

    // The open or closing viewer; null when none.
    const std::shared_ptr<RichViewController> &viewer() const { return m_viewer; }
    // Whether the viewer's view is in a window.
    bool viewerOnScreen() const;

private:
    RootPanes &m_panes;
    const RootOverlays &m_overlays;
    std::shared_ptr<RichViewController> m_viewer;
};
