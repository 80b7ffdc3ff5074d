#include "platform/web/WebRenderPool.h"

#include "platform/web/WebView.h"

#include <QCoreApplication>
#include <QTimer>

namespace ui {

WebRenderPool::WebRenderPool(int maxViews)
    : m_maxViews(qMax(1, maxViews))
{
}

WebRenderPool::~WebRenderPool()
{
    *m_alive = false;
    // Renders first: each still refers to its view.
    for (auto &slot : m_views)
        slot->render.reset();
}

WebRenderPool &WebRenderPool::shared()
{
    // Lives until the application quits; its views must go before the web profile does.
    static WebRenderPool *pool = nullptr;
    if (!pool) {
        pool = new WebRenderPool;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            delete pool;
            pool = nullptr;
        });
    }
    return *pool;
}

void WebRenderPool::renderPicture(const WebRenderRequest &request, PictureResult done)
{
    enqueue(std::make_unique<WebRender>(request, WebRender::Output::Picture, QPageSize(),
        [done = std::move(done)](const WebRender::Result &r) {
            if (done)
                done(r.picture);
        }));
}

void WebRenderPool::renderPdf(const WebRenderRequest &request, const QPageSize &pageSize, PdfResult done)
{
    enqueue(std::make_unique<WebRender>(
        request, WebRender::Output::Pdf, pageSize, [done = std::move(done)](const WebRender::Result &r) {
            if (done)
                done(r.pdf);
        }));
}

void WebRenderPool::enqueue(std::unique_ptr<WebRender> render)
{
    m_pending.push_back(std::move(render));
    startNext();
}

void WebRenderPool::startNext()
{
    while (!m_pending.empty()) {
        Slot *free = nullptr;
        for (auto &slot : m_views) {
            if (!slot->render) {
                free = slot.get();
                break;
            }
        }
        if (!free && viewCount() < m_maxViews) {
            m_views.push_back(std::make_unique<Slot>());
            free = m_views.back().get();
            free->view = std::make_unique<WebView>();
        }
        if (!free)
            return;
        free->render = std::move(m_pending.front());
        m_pending.pop_front();
        std::shared_ptr<bool> alive = m_alive;
        free->render->start(free->view.get(), [this, alive, free] {
            // Called from inside the render: it is released a turn later, then the next starts.
            QTimer::singleShot(0, [this, alive, free] {
                if (!*alive)
                    return;
                free->render.reset();
                // An idle view would keep its page (and its share of a renderer process) for
                // nothing: the next render loads its page anew in any view, so a view made then
                // costs no measurable time. Only a waiting render takes this view over.
                if (m_pending.empty()) {
                    std::erase_if(
                        m_views, [free](const std::unique_ptr<Slot> &slot) { return slot.get() == free; });
                    return;
                }
                startNext();
            });
        });
    }
}

} // namespace ui
