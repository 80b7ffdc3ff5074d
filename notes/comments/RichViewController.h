#pragma once
// A rich comment's page, either shown in a viewer (a tool bar with back, forward and close over a
// web view) or rendered off screen into a picture for a waiting worker (HtmlRenderOperation).
//
// Start information: {"html": the built page (RichNotePage), "respath": its resource folder}; a
// render also carries "lock", "outputSize" and "retImageDic" (the worker's RichRenderHandoff).
// The presence of "lock" or "outputSize" selects render mode.
//
// Render: WaitHUD {"view"} is posted over the render's view, then the page is rendered once by the
// process's off-screen web views at the screen scale
// on a transparent ground (the web views wait 0.2 s, or 2.0 s for formulas unless the page
// signals "MathJax/End" first, and give up after 15 s), drawn into the output box, cropped to
// its visible pixels and scaled into the box, anchored top left. The picture goes to the
// hand-off, the lock is signalled, the view leaves its superview and the controller lets itself
// go. A failed load answers without picture. Render contract: every render controller answers
// its poster exactly once, with or without a picture, also when dropped before it finished, and
// posts StopWaitHUD as it answers.
//
// Viewer: the page is shown restricted as RichNotePage says. Back goes back in the page's history,
// or reloads the start page when there is none; close posts CloseRichView. Links clicked in the
// comment open nothing in the viewer.
// Thread contract: main thread only (the hand-off is waited on from another thread).
#include "platform/uikit/ViewController.h"
#include "platform/web/WebViewDelegate.h"

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QVariantMap>
#include <memory>

class RichRenderHandoff;
namespace fnd {
class ConditionLock;
}
namespace ui {
class Button;
class WebView;
}

class RichViewController : public ui::ViewController, private ui::WebViewDelegate
{
public:
    static constexpr qreal kToolBarHeight = 50;
    static constexpr int kRefreshButtonMs = 200;

    RichViewController();
    ~RichViewController() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // Starts a page: the viewer loads it; a render renders it (see above).
    void setStartInfo(const QVariantMap &info);
    QVariantMap startInfo() const { return m_startInfo; }
    static bool isRender(const QVariantMap &info);
    // The size the page lays out at: the view less the tool bar.
    QSizeF webViewSize();

    // The viewer's buttons.
    void goBack();
    void goFoward();
    void close();
    // Back is enabled when the page can go back or is not the start page; forward when it can go
    // forward.
    void refreshButton();
    ui::WebView *webView() const { return m_webView.get(); }
    ui::Button *backBtn() const { return m_backBtn.get(); }
    ui::Button *forwBtn() const { return m_forwBtn.get(); }
    ui::Button *closeBtn() const { return m_closeBtn.get(); }
    bool isHome() const { return m_isHome; }

    // The smallest rectangle holding every pixel whose alpha is not 0; the whole picture when
    // none is; an empty rectangle for a null picture.
    static QRect cropRectForImage(const QImage &image);
    // A page picture into the output box of `pixels`: stretched to the box, cropped to its
    // visible pixels, then scaled as large as its aspect ratio allows into the box, top left, on a
    // transparent ground. Null for a null picture.
    static QImage fitIntoBox(const QImage &page, const QSize &pixels);

private:
    void buildViewer();
    void startRender();
    void finishRender(const QImage &page);
    void answerRender(const QImage &picture);

    bool webViewShouldStartLoad(ui::WebView *view, const QUrl &url, ui::WebNavigationType type) override;
    void webViewDidStartLoad(ui::WebView *view) override;
    void webViewDidFinishLoad(ui::WebView *view) override;
    void webViewDidFailLoad(ui::WebView *view, const QString &error) override;

    QVariantMap m_startInfo;
    // A render's poster, until answered.
    std::shared_ptr<fnd::ConditionLock> m_lock;
    std::shared_ptr<RichRenderHandoff> m_handoff;
    bool m_rendering = false;
    // A render's WaitHUD was posted and its StopWaitHUD is still due.
    bool m_waitShown = false;
    // Viewer.
    std::shared_ptr<ui::View> m_toolBarView;
    std::shared_ptr<ui::WebView> m_webView;
    std::shared_ptr<ui::Button> m_backBtn;
    std::shared_ptr<ui::Button> m_forwBtn;
    std::shared_ptr<ui::Button> m_closeBtn;
    int m_loadingHome = 0;
    bool m_isHome = true;
    // For a controller held outside a shared pointer: its render answer finds it gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
