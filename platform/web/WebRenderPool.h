#pragma once
// The off-screen renders of our pages: a pool of web views shown without being on screen
// (hidden shown views), each running one WebRender at a time. Requests beyond the pool's size
// wait their turn, in order; a view that finished a render serves the next waiting one, so the
// pool never holds more than maxViews() views however many renders pass through it. A view with
// no render waiting goes at once: an idle pool holds no view (a kept view held some 20-50 MB of
// page and renderer memory, and saved no time, since every render loads its page anew).
// Results come as continuations, never through a wait: a render takes frames and seconds.
// Thread contract: main thread.
#include "platform/web/WebRender.h"
#include "platform/web/WebRenderRequest.h"

#include <QByteArray>
#include <QImage>
#include <QPageSize>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

class WebView;

class WebRenderPool
{
public:
    static constexpr int kDefaultViews = 2;

    explicit WebRenderPool(int maxViews = kDefaultViews);
    ~WebRenderPool();

    // The pool of the process's off-screen renders (made on first use).
    static WebRenderPool &shared();

    // A picture of `scale` device pixels per point (its ratio set); null: no picture (failed
    // load, time cap). Called once, later, unless the pool is gone first.
    using PictureResult = std::function<void(const QImage &picture)>;
    void renderPicture(const WebRenderRequest &request, PictureResult done);
    // The page printed on pages of `pageSize`, without margins; empty: none.
    using PdfResult = std::function<void(const QByteArray &pdf)>;
    void renderPdf(const WebRenderRequest &request, const QPageSize &pageSize, PdfResult done);

    int maxViews() const { return m_maxViews; }
    // Views alive now (each busy, or handing over to a waiting render).
    int viewCount() const { return int(m_views.size()); }
    int pendingCount() const { return int(m_pending.size()); }

private:
    struct Slot
    {
        std::unique_ptr<WebView> view;
        std::unique_ptr<WebRender> render; // null while idle
    };
    void enqueue(std::unique_ptr<WebRender> render);
    void startNext();

    int m_maxViews;
    std::vector<std::unique_ptr<Slot>> m_views;
    std::deque<std::unique_ptr<WebRender>> m_pending;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ui
