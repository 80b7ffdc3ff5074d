#pragma once
// The engine page of a web view: hands each navigation to the view's decision and opens no
// windows of its own (a page asking for a new window gets none).
// Thread contract: main thread.
#include <QWebEnginePage>
#include <functional>

namespace ui {

class WebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using Decision = std::function<bool(const QUrl &url, NavigationType type, bool isMainFrame)>;

    WebPage(QWebEngineProfile *profile, QObject *parent);
    void setDecision(Decision decision) { m_decision = std::move(decision); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
        const QString &source) override;

private:
    Decision m_decision;
};

} // namespace ui
