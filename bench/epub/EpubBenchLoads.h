#pragma once
// The page loads the EPUB benchmarks share: a book page view loaded to its end (its page count
// known, its notes drawn when it says it is visible), and a bare hidden web view loading a file as
// the page view serves it (our bundled scripts only, parsed as HTML, the folder `root` served), the
// reference the page view is timed against. Main thread.
#include "bench/WebBenchRun.h"
#include "epub/EPubWebView.h"
#include "epub/EPubWebViewDelegate.h"
#include "platform/web/WebRestriction.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

#include <QFile>

namespace vlbench {

// A page view's owner that knows when its load ended; benchmarks that hear more derive from it.
struct PageViewLoad : EPubWebViewDelegate
{
    bool done = false;
    bool visible = true; // a visible page draws its notes at once
    void webViewLoadedWithSuccess(EPubWebView &, bool) override { done = true; }
    bool webViewIsVisible(EPubWebView &) override { return visible; }
};

// Loads `path` (type 0: the page template) into `view`, whose owner is `load`, and waits for its end.
inline bool loadPageView(EPubWebView &view, PageViewLoad &load, const QString &path)
{
    load.done = false;
    view.loadUrl(path, 0);
    return waitForPage([&] { return load.done; });
}

// Loads `path` into the bare `view` and waits for the load's end, either way.
inline bool loadBarePage(ui::WebView &view, const QString &path, const QString &root = {})
{
    struct Ended : ui::WebViewDelegate
    {
        bool done = false;
        void webViewDidFinishLoad(ui::WebView *) override { done = true; }
        void webViewDidFailLoad(ui::WebView *, const QString &) override { done = true; }
    } ended;
    ui::WebViewDelegate *owner = view.delegate();
    view.setDelegate(&ended);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    ui::WebRestriction bundled;
    bundled.scripts = ui::WebRestriction::Scripts::Bundled;
    view.loadRestrictedHtml(
        QString::fromUtf8(f.readAll()), path, bundled, { .servedRoot = root, .html = true });
    const bool loaded = waitForPage([&] { return ended.done; });
    view.setDelegate(owner);
    return loaded;
}

} // namespace vlbench
