#pragma once
// A web page in the view tree: a Qt WebEngine view shown by a NativeWidgetView.
//
// Our pages (strings with a base file, files) load only through the corvane scheme under a fresh
// load token; network pages load by URL. Each main-frame navigation asks the delegate first
// (WebNavigationType); frames inside a page are not asked. Our pages carry an injected link
// listener, because the engine reports script navigations as link clicks and skips fragment
// clicks: on them a click is asked about as LinkClicked (the page staying for a fragment), while
// every other "link click" the engine reports is asked about as Other.
//
// States: idle -> loading (didStartLoad) -> idle (didFinishLoad or didFailLoad). A refused
// navigation leaves the current page and its state as they were.
// Thread contract: main thread.
#include "platform/uikit/NativeWidgetView.h"
#include "platform/web/WebNavigationType.h"

#include <QColor>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWebChannel;
class QWebEngineView;

namespace ui {

class WebBridge;
class WebPage;
class WebViewDelegate;

class WebView : public NativeWidgetView
{
public:
    explicit WebView(const QRectF &frame = {});
    ~WebView() override;

    // Weak: the delegate clears itself (setDelegate(nullptr)) before it dies.
    WebViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(WebViewDelegate *delegate) { m_delegate = delegate; }

    // ---- Loads -----------------------------------------------------------------------------
    void loadRequest(const QUrl &url);
    // `baseFile` is an absolute path: relative URLs of the page resolve inside its folder. An
    // empty base serves the string alone.
    void loadHtmlString(const QString &html, const QString &baseFile);
    void loadFile(const QString &path);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();

    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const { return m_loading; }
    QUrl url() const;
    QString title() const;
    // The token of the page shown now when it is one of ours; empty otherwise.
    QString loadToken() const;

    // ---- Appearance ------------------------------------------------------------------------
    // The colour under the page (transparent for off-screen renders over other content).
    QColor groundColor() const { return m_groundColor; }
    void setGroundColor(const QColor &color);
    QString selectedText() const;

    WebPage *page() const { return m_page; }
    QWebEngineView *engineView() const { return m_engineView; }

private:
    bool decideNavigation(const QUrl &url, int engineType, bool isMainFrame);
    bool askDelegate(const QUrl &url, WebNavigationType type);
    bool isActionLink(const QUrl &url) const;
    bool isOurPage() const;
    void receiveFromPage(const QString &kind, const QString &name, const QString &token);
    void onLinkClicked(const QUrl &url);
    // Runs `fn` now, or a turn later when called from inside a delegate decision.
    void runOrDefer(std::function<void()> fn);
    void loadSite(const QString &token, const QString &baseFile);
    void dropSitesBut(const QString &keep);

    WebViewDelegate *m_delegate = nullptr;
    QWebEngineView *m_engineView = nullptr;
    WebPage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    WebBridge *m_bridge = nullptr;
    QColor m_groundColor = Qt::white;
    QStringList m_siteTokens; // the corvane sites this view registered and may still show
    QUrl m_decidedUrl; // a navigation the delegate already allowed (a listener click)
    int m_decisionDepth = 0;
    bool m_loading = false;
};

} // namespace ui
