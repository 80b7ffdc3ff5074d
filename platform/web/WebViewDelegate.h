#pragma once
// What a web view asks and tells its owner. Every call comes on the main thread, from the view's
// own event handling; loads the delegate starts from inside a call run a turn later.
#include "platform/web/WebDownloadCandidate.h"
#include "platform/web/WebNavigationType.h"

#include <QRectF>
#include <QString>
#include <QUrl>

namespace ui {

class WebView;

class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;

    // Asked before every main-frame navigation (never for frames inside the page). Action links
    // (corvane://corvane/..., revuvivudivud://...) are only asked about: they never load,
    // whatever the answer.
    virtual bool webViewShouldStartLoad(WebView *view, const QUrl &url, WebNavigationType type)
    {
        return true;
    }
    virtual void webViewDidStartLoad(WebView *view) { }
    virtual void webViewDidFinishLoad(WebView *view) { }
    virtual void webViewDidFailLoad(WebView *view, const QString &error) { }
    // A right click or the end of a selection would show the edit menu over `target` (view
    // coordinates); answer false to show none.
    virtual bool webViewMenuWillShow(WebView *view, const QRectF &target) { return true; }
    // A response of the page that the page cannot show. Nothing is written unless the delegate
    // takes it (WebView::takeDownload()); the page stays as it was.
    virtual void webViewOffersDownload(WebView *view, const WebDownloadCandidate &candidate) { }
};

} // namespace ui
