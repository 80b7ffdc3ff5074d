#pragma once
// The engine page of a web view: hands each navigation to the view's decision and opens no
// windows of its own (a page asking for a new window gets none).
// Thread contract: main thread.
#include "platform/web/WebDownloadCandidate.h"

#include <QWebEnginePage>
#include <functional>

class QWebEngineDownloadRequest;

namespace ui {

class WebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using Decision = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)>;

    WebPage(QWebEngineProfile *profile, QObject *parent);
    void setDecision(Decision decision) { m_decision = std::move(decision); }

    using DownloadHandler = std::function<void(const WebDownloadCandidate &candidate)>;
    void setDownloadHandler(DownloadHandler handler) { m_downloadHandler = std::move(handler); }
    // Called by the profile for a response of this page the engine would save; the engine's own
    // request is cancelled afterwards whatever the handler does.
    void offerDownload(QWebEngineDownloadRequest *request);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
        const QString &source) override;

private:
    Decision m_decision;
    DownloadHandler m_downloadHandler;
};

} // namespace ui
