#pragma once
// The page loads the EPUB benchmarks share: a book page view loaded to its end (its page count
// known, its notes drawn when it says it is visible), and a bare hidden web view loading a file as
// the page view serves it (our bundled scripts only, parsed as HTML, the folder `root` served), the
// reference the page view is timed against; and the highlight notes of their chapters. Main thread.
#include "bench/WebBenchRun.h"
#include "epub/EPubWebView.h"
#include "epub/EPubWebViewDelegate.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "platform/web/WebRestriction.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewDelegate.h"

#include <QFile>
#include <QUuid>
#include <cstdlib>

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

// `count` highlight notes of notebook "T" stored in the current store, note i over the characters 4
// to 19 of the chapter's paragraph i ("river runs past"), in the sixteen colours in turn.
inline QList<std::shared_ptr<CvBookNote>> paragraphNotes(int count)
{
    QList<std::shared_ptr<CvBookNote>> notes;
    EditCommit edit(QStringLiteral("newNote"), { { "topicid", "T" } });
    for (int i = 0; i < count; ++i) {
        auto note = CvModelTool::sharedInstance()->makeNote(
            QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("T"),
            QStringLiteral("0123456789abcdef0123456789abcdef"));
        note->setStartpos(QStringLiteral("%1/0|4").arg(i));
        note->setEndpos(QStringLiteral("%1/0|19").arg(i));
        note->setHighlight_style(QStringLiteral("tarnel-annotation0%1").arg(i % 16, 0, 16));
        note->setHighlight_text(QStringLiteral("river runs past"));
        note->setZLevel(i);
        notes << note;
    }
    if (!edit.commit().isStored())
        std::abort();
    return notes;
}

} // namespace vlbench
