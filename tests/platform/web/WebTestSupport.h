#pragma once
// Helpers of the web view tests: waiting on the engine with a deadline, running a script for its
// result, and a delegate that records what it is asked and told.
#include "platform/web/WebPage.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <vector>

namespace webtest {

// The engine answers from other processes: tests wait for a condition, never for a time.
inline bool waitUntil(const std::function<bool()> &done, int ms = 15000)
{
    return vltest::waitUntil(done, ms);
}

inline QVariant evaluate(ui::WebView &view, const QString &script, int ms = 15000)
{
    QVariant result;
    bool answered = false;
    view.page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        answered = true;
    });
    waitUntil([&] { return answered; }, ms);
    return result;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

struct Asked
{
    QUrl url;
    ui::WebNavigationType type;
};

class RecordingDelegate : public ui::WebViewDelegate
{
public:
    bool webViewShouldStartLoad(ui::WebView *, const QUrl &url, ui::WebNavigationType type) override
    {
        asked.push_back({ url, type });
        if (onAsk)
            onAsk(url);
        return !refuse || !refuse(url);
    }
    void webViewDidStartLoad(ui::WebView *) override { ++started; }
    void webViewDidFinishLoad(ui::WebView *) override { ++finished; }
    void webViewDidFailLoad(ui::WebView *, const QString &) override { ++failed; }

    std::vector<Asked> asked;
    std::function<bool(const QUrl &)> refuse;
    std::function<void(const QUrl &)> onAsk;
    int started = 0;
    int finished = 0;
    int failed = 0;
};

// Loads and waits for the load to end either way; answers whether it finished.
inline bool loadAndWait(ui::WebView &view, RecordingDelegate &d, const std::function<void()> &load)
{
    const int before = d.finished + d.failed;
    load();
    return waitUntil([&] { return d.finished + d.failed > before; }, 60000) && d.finished > 0;
}

} // namespace webtest
