#pragma once
// What a web view asks and tells its owner. Every call comes on the main thread, from the view's
// own event handling; loads the delegate starts from inside a call run a turn later.
#include "platform/web/WebCertificateProblem.h"
#include "platform/web/WebChallenge.h"
#include "platform/web/WebCredential.h"
#include "platform/web/WebDownloadCandidate.h"
#include "platform/web/WebNavigationType.h"

#include <QRectF>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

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
    // A server or proxy asks the page for a password the session and the secret service do not
    // hold (or held wrongly: `challenge.failures` above 0). The answer is kept as its persistence
    // says; nothing cancels the challenge and the server's refusal reaches the page. Asked inside the
    // engine's own call: the delegate may ask the user in a modal loop, and must answer before it
    // returns.
    virtual std::optional<WebCredential> webViewNeedsCredential(WebView *view, const WebChallenge &challenge)
    {
        return std::nullopt;
    }
    // A certificate the system does not trust, for which no exception was confirmed this run. The
    // load waits until `answer` is called (once; later calls do nothing); true adds the exception for
    // this host and certificate. Asked once while the question is open, whatever else of the page
    // meets the same certificate. Unless overridden: refused.
    virtual void webViewCertificateProblem(
        WebView *view, const WebCertificateProblem &problem, std::function<void(bool trust)> answer)
    {
        answer(false);
    }
};

} // namespace ui
