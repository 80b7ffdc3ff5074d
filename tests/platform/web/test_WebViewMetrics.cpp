// The window size and scroll offset of a page, read at once: from the mirror on our pages, from the
// engine on pages that do not post (scripts off), nothing without a page.
#include "WebTestSupport.h"
#include "platform/web/WebRestriction.h"
#include "platform/web/WebView.h"

#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace webtest;

namespace {

const char kTallPage[] = R"HTML(<html><body style="margin:0">
<div style="width:200px;height:2000px"></div>
<script>function scrollDown(y) { window.scrollTo(0, y); }</script></body></html>)HTML";

void showOffScreen(ui::WebView &view, const QSize &size)
{
    QWidget *w = view.engineView();
    w->setAttribute(Qt::WA_DontShowOnScreen);
    w->resize(size);
    w->show();
}

} // namespace

TEST(WebViewMetrics, WindowSizeAndScrollOffsetAnswerAtOnce)
{
    QTemporaryDir dir;
    ui::WebView view;
    RecordingDelegate d;
    view.setDelegate(&d);
    EXPECT_EQ(view.windowSize(), QSize(0, 0)) << "no page loaded";
    EXPECT_EQ(view.scrollOffset(), QPoint(0, 0));

    showOffScreen(view, QSize(300, 200));
    ASSERT_TRUE(loadAndWait(
        view, d, [&] { view.loadHtmlString(QString::fromUtf8(kTallPage), dir.filePath("p.html")); }));
    EXPECT_TRUE(waitUntil([&] { return view.mirrorValue("windowSize").isArray(); })) << "our page mirrors it";
    EXPECT_EQ(view.windowSize(), QSize(300, 200));

    view.callSetter("scrollDown", { 120.5 });
    EXPECT_EQ(view.scrollOffset(), QPoint(0, 120)) << "the read after a setter sees where it scrolled, whole";
    // The page scrolling by itself is mirrored as it happens.
    evaluate(view, "window.scrollTo(0, 300)");
    EXPECT_TRUE(waitUntil([&] { return view.scrollOffset() == QPoint(0, 300); })) << view.scrollOffset().y();

    // A page that runs no scripts posts nothing: the engine answers for it.
    ui::WebRestriction restriction;
    ASSERT_TRUE(loadAndWait(view, d,
        [&] { view.loadRestrictedHtml(QString::fromUtf8(kTallPage), dir.filePath("q.html"), restriction); }));
    EXPECT_TRUE(view.mirrorValue("windowSize").isNull() || view.mirrorValue("windowSize").isUndefined());
    EXPECT_EQ(view.windowSize(), QSize(300, 200));
    EXPECT_EQ(view.scrollOffset(), QPoint(0, 0));
    view.setDelegate(nullptr);
}
