#pragma once
// One off-screen render of one of our pages on a pooled web view, to a picture or to PDF.
//
// States: loading -> settling -> framing -> printing (PDF, or a blank picture) -> done.
//   loading:  the page loads; a failed load ends the render with nothing.
//   settling: a pause for layout and late content (settleMs), or for formulas (formulaMs) unless
//             the page signals their end first by asking for a ".../MathJax/End" URL, which is
//             refused and ends the pause at once.
//   framing:  the view's settled picture (WebView::settledPicture), or for PDF its frame
//             handshake (WebView::whenFrameShown); a blank picture (one colour throughout) is
//             printed to PDF instead and drawn through our PDF engine.
//   done:     the result went to the caller exactly once; the view goes back to the pool.
// Whatever state it is in, the render ends at capMs with nothing ("no picture"), so no export
// waits for a page that never finishes.
// Thread contract: main thread.
#include "platform/web/WebRenderRequest.h"
#include "platform/web/WebViewDelegate.h"

#include <QByteArray>
#include <QImage>
#include <QPageSize>
#include <QTimer>
#include <functional>
#include <memory>

namespace ui {

class WebView;

class WebRender : public WebViewDelegate
{
public:
    enum class Output { Picture, Pdf };
    struct Result
    {
        QImage picture; // null: no picture
        QByteArray pdf; // empty: none
    };
    using Done = std::function<void(const Result &result)>;

    WebRender(const WebRenderRequest &request, Output output, const QPageSize &pageSize, Done done);
    ~WebRender() override;

    // Runs the render on `view` (sized, shown off screen and loaded here); `finished` is called
    // after the result was delivered, when the view is free again.
    void start(WebView *view, std::function<void()> finished);

    bool webViewShouldStartLoad(WebView *view, const QUrl &url, WebNavigationType type) override;
    void webViewDidStartLoad(WebView *view) override;
    void webViewDidFinishLoad(WebView *view) override;
    void webViewDidFailLoad(WebView *view, const QString &error) override;

    // Whether every pixel of `image` is the same (nothing drawn over the ground).
    static bool isBlank(const QImage &image);
    // The first page of `pdf` drawn into a picture of `pixels`, over transparency; null when the
    // bytes are no PDF.
    static QImage pictureOfPdf(const QByteArray &pdf, const QSize &pixels);

private:
    enum class State { Idle, Loading, Settling, Framing, Printing, Done };
    void settle(int ms);
    void afterSettling();
    void print(bool forPicture);
    void finish(Result result);

    WebRenderRequest m_request;
    Output m_output;
    QPageSize m_pageSize;
    Done m_done;
    std::function<void()> m_finished;
    WebView *m_view = nullptr;
    State m_state = State::Idle;
    QTimer m_cap;
    QTimer m_step;
    // Load reports of the page the view showed before (a stopped load) still arrive after start:
    // only those after this render's own load started count.
    bool m_started = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ui
