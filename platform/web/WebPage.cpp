/*
 * Bridges the engine's page callbacks to two handlers set from outside: navigations go to the
 * decision, and responses the engine would save go to the download handler as a plain candidate.
 */
#include "platform/web/WebPage.h"

#include "platform/web/DownloadFileName.h"

#include <QWebEngineDownloadRequest>

namespace ui {

WebPage::WebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // With no decision set, every navigation goes ahead.
    return m_decision ? m_decision(url, type, isMainFrame) : true;
}

void WebPage::offerDownload(QWebEngineDownloadRequest *request)
{
    if (!m_downloadHandler || request->isSavePageDownload())
        return;
    WebDownloadCandidate candidate;
    candidate.url = request->url();
    candidate.mimeType = request->mimeType();
    candidate.safeName = DownloadFileName::safeName(request->suggestedFileName());
    // A length of 0 or less becomes -1, so a candidate never announces 0 bytes.
    candidate.expectedLength = request->totalBytes() > 0 ? request->totalBytes() : -1;
    m_downloadHandler(candidate);
}

QWebEnginePage *WebPage::createWindow(WebWindowType)
{
    return nullptr;
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &)
{
    // Page consoles stay quiet: outside pages may print anything, URLs and credentials included.
}

} // namespace ui
