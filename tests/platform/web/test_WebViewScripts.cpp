/*
 * Exercises the ways C++ code calls into a page: call() with a callback, callSetter() followed by
 * a mirror read, and callAndWait(), which blocks up to a deadline. Arguments travel as JSON
 * literals in a generated script, and the answer returns as a string. The page can also speak
 * unasked, mirroring values and posting messages, and the later tests use such messages to run C++
 * code in the middle of a wait. The fixture loads the same page anew for each test.
 */
#include "WebTestSupport.h"
#include "platform/foundation/DelayedCalls.h"
#include "platform/web/GuardedWait.h"
#include "platform/web/WebRestriction.h"
#include "platform/web/WebScriptCall.h"
#include "platform/web/WebView.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace webtest;

namespace {

// The functions come in contrasting pairs. setPercent mirrors its value and changeQuietly does
// not, so the two sides can be made to disagree; slow keeps the page's thread busy so that nothing
// can be answered, while postDuring sends a message before it returns.
const char kPage[] = R"HTML(<html><body><script>
function echo(x) { return x; }
function kinds() { return Array.prototype.map.call(arguments, function (a) { return typeof a; }); }
function setPercent(p) { window.percent = p; vellorance.mirror('percent', p); }
function changeQuietly(p) { window.percent = p; }
function slow(ms) { var end = Date.now() + ms; while (Date.now() < end) {} return 'late'; }
function postDuring(name) { vellorance.post(name); return 'answered'; }
window.ran = 0;
function count() { window.ran += 1; return window.ran; }
</script></body></html>)HTML";

class WebViewScripts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<ui::WebView>(QRectF(0, 0, 300, 200));
        view->setDelegate(&d);
        // A fatal failure here keeps the test body from running, so the tests can rely on a loaded
        // page.
        ASSERT_TRUE(loadAndWait(
            *view, d, [&] { view->loadHtmlString(QString::fromUtf8(kPage), dir.filePath("p.html")); }));
    }
    void TearDown() override
    {
        // The view may already be gone: one test deletes it during a wait.
        if (view)
            view->setDelegate(nullptr);
    }
    // Makes call() synchronous by running events until its callback fires. The callback must come
    // even when no script is made, as for a malformed name, or the expectation below fails.
    QString callNow(const QString &function, const QJsonArray &args)
    {
        QString result;
        bool answered = false;
        view->call(function, args, [&](const QString &r) {
            result = r;
            answered = true;
        });
        EXPECT_TRUE(waitUntil([&] { return answered; }));
        return result;
    }

    QTemporaryDir dir;
    RecordingDelegate d;
    std::unique_ptr<ui::WebView> view;
};

} // namespace

TEST(WebScriptCall, OnlyDottedIdentifiersAreCalled)
{
    struct Case
    {
        const char *function;
        bool called;
        const char *why;
    };
    const Case cases[] = {
        { "echo", true, "a plain function" },
        { "editor.selection.text", true, "a method of a page object" },
        { "$_x9", true, "identifier characters" },
        { "alert(1);echo", false, "a statement before the call" },
        { "echo//", false, "a comment swallowing the call" },
        { "a..b", false, "an empty name part" },
        { "", false, "no name" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // An empty script is how a name is refused.
        EXPECT_EQ(!ui::WebScriptCall::script(QString::fromLatin1(c.function), {}).isEmpty(), c.called);
    }
}

TEST_F(WebViewScripts, ArgumentsRoundTripAsJsonLiterals)
{
    struct Case
    {
        QString text;
        QString expected;
        const char *why;
    };
    // Only the lone surrogate expects a different text back, as half a pair cannot be encoded in
    // UTF-8. U+2028 and U+2029 are listed because JSON allows them raw, while JavaScript counts
    // them as line ends.
    const Case cases[] = {
        { "it's \"quoted\"", "it's \"quoted\"", "quotes end no string" },
        { "back\\slash\\", "back\\slash\\", "a trailing backslash escapes nothing" },
        { "</script><script>window.ran=99</script>", "</script><script>window.ran=99</script>",
            "no markup ends a script" },
        { QString(QChar(0x2028)) + "line" + QChar(0x2029), QString(QChar(0x2028)) + "line" + QChar(0x2029),
            "line separators end no line" },
        { QString::fromUtf8("\xF0\x9F\x93\x9A books"), QString::fromUtf8("\xF0\x9F\x93\x9A books"),
            "an emoji" },
        { QString(QChar(0xD800)) + "x", QString(QChar(0xFFFD)) + "x", "a lone surrogate becomes U+FFFD" },
        { "'); window.ran = 99; ('", "'); window.ran = 99; ('", "a splice attempt stays text" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(callNow("echo", { c.text }), c.expected);
    }
    // A string comes back as it is, anything else as compact JSON. JavaScript's typeof gives
    // "object" for null as well as for an array.
    EXPECT_EQ(callNow("kinds", { 1.5, true, QJsonValue(), QJsonArray { 1 } }),
        "[\"number\",\"boolean\",\"object\",\"object\"]")
        << "values keep their JSON types";
    EXPECT_EQ(callNow("echo", { QJsonValue() }), "") << "null answers the empty string";
    // Two of the texts above would set `ran` to 99 if they ran as code, and count() would then
    // answer 100.
    EXPECT_EQ(callNow("count", {}), "1") << "nothing above ran page code";
    EXPECT_EQ(callNow("alert(1);count", {}), "") << "a bad name makes no script";
}

TEST_F(WebViewScripts, MirrorReadsAreImmediateAfterTheSetterIsAcknowledged)
{
    // Nothing processes events between this call and the read, so mirrorValue itself has to wait
    // until the page has acknowledged the setter.
    view->callSetter("setPercent", { 0.25 });
    EXPECT_EQ(view->mirrorValue("percent").toDouble(), 0.25) << "the read waits for the setter it follows";
    // The page changes without mirroring: a read is the mirror's, asking the page nothing.
    EXPECT_EQ(callNow("changeQuietly", { 0.75 }), "");
    // 0.25 and not the page's 0.75: the read asked the page nothing (bench_web times mirror reads
    // against waits for the page's answer).
    EXPECT_EQ(view->mirrorValue("percent").toDouble(), 0.25);
    EXPECT_TRUE(view->mirrorValue("never").isUndefined() || view->mirrorValue("never").isNull());
}

namespace {

// The guarded waits that gave up while it lived.
class GaveUpWaits
{
public:
    // A Qt message handler is a plain function pointer and can capture nothing, hence the static
    // members. Only one object may live at a time: a second would save this same handler as the
    // previous one, and it would call itself without end.
    GaveUpWaits()
    {
        s_count = 0;
        s_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                // The category may be null. Counted messages are not passed on; the rest go to the
                // handler that was there before.
                if (context.category && QByteArray(context.category) == "vellorance.web.wait")
                    ++s_count;
                else if (s_previous)
                    s_previous(type, context, message);
            });
    }
    ~GaveUpWaits() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    static inline int s_count = 0;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

TEST_F(WebViewScripts, ASetterThatCannotRunIsNotWaitedFor)
{
    view->callSetter("setPercent", { 0.25 });
    ASSERT_EQ(view->mirrorValue("percent").toDouble(), 0.25);
    GaveUpWaits gaveUp;
    view->callSetter("noSuchSetter", { 1 });
    EXPECT_EQ(view->mirrorValue("percent").toDouble(), 0.25) << "the page lacks the setter";
    // echo exists but has no such member, so the call throws inside the page. The name is well
    // formed, so a script is still sent.
    view->callSetter("echo.missing", { 1 });
    EXPECT_EQ(view->mirrorValue("percent").toDouble(), 0.25) << "the setter throws";
    EXPECT_EQ(gaveUp.count(), 0) << "no read waited for an acknowledgement that never comes";

    // A page that runs no scripts acknowledges nothing either.
    ASSERT_TRUE(loadAndWait(*view, d, [&] {
        view->loadRestrictedHtml(QString::fromUtf8(kPage), dir.filePath("q.html"), ui::WebRestriction());
    }));
    view->callSetter("setPercent", { 0.5 });
    // A mirror kept from the old page would give 0.25 here, and a setter that ran would give 0.5.
    EXPECT_TRUE(view->mirrorValue("percent").isUndefined() || view->mirrorValue("percent").isNull());
    EXPECT_EQ(gaveUp.count(), 0);
}

TEST_F(WebViewScripts, GuardedWaitsEndByTheirDeadlineAndDoNotNest)
{
    QElapsedTimer timer;
    timer.start();
    // The script answers no sooner than 900 ms after the call, however busy the machine: an empty
    // answer means the wait ended by its 500 ms deadline, not by the answer.
    EXPECT_EQ(view->callAndWait("slow", { 900 }, 500), "") << "a silent script answers nothing";
    EXPECT_GE(timer.elapsed(), 500) << "the wait lasts until its deadline";
    // The page is still busy when this call starts: about 400 of its 900 ms remain, so 'late'
    // arrives during this wait and must be dropped.
    EXPECT_EQ(view->callAndWait("echo", { "after" }), "after") << "the late answer is not taken for the next";

    // A deadline no busy machine comes near: an inner wait that waited would run to it.
    constexpr int kLongDeadlineMs = 60'000;
    // Differs from the empty answer expected later, so a handler that never ran cannot pass for
    // one whose wait was refused.
    QString nested = "unset";
    qint64 nestedMs = -1;
    view->declareMessage("during", {}, [&](const QJsonArray &) {
        QElapsedTimer t;
        t.start();
        nested = view->callAndWait("echo", { "inner" }, kLongDeadlineMs);
        nestedMs = t.elapsed();
    });
    bool delayedRan = false;
    // Already due when the wait begins, so only the wait can be holding it back.
    fnd::DelayedCalls::after(0, [&] { delayedRan = true; });
    EXPECT_EQ(view->callAndWait("postDuring", { "during" }), "answered");
    EXPECT_FALSE(delayedRan) << "a delayed call scheduled earlier waits until the wait ends";
    // The message may be handled during the wait or after it, so both results are awaited here.
    ASSERT_TRUE(waitUntil([&] { return delayedRan && nested != "unset"; }));
    EXPECT_EQ(nested, "") << "a wait inside a wait answers at once";
    EXPECT_LT(nestedMs, kLongDeadlineMs / 2) << "the inner wait does not run to its deadline";
}

TEST_F(WebViewScripts, ViewDeletedDuringItsOwnWaitIsSafe)
{
    view->declareMessage("during", {}, [&](const QJsonArray &) { view.reset(); });
    // The handler empties the fixture's pointer while this call is still on the stack. The raw
    // pointer only starts the call and must not be used after it.
    ui::WebView *raw = view.get();
    const QString answer = raw->callAndWait("postDuring", { "during" }, 500);
    EXPECT_FALSE(view);
    // Either outcome is accepted, as the answer may or may not arrive before the view is deleted.
    EXPECT_TRUE(answer.isEmpty() || answer == "answered");
}

TEST_F(WebViewScripts, WaitInsideALoadFinishedHandlerAnswers)
{
    struct Waiting : RecordingDelegate
    {
        QString answer;
        void webViewDidFinishLoad(ui::WebView *v) override
        {
            // The base class goes first, so the load is recorded before the handler blocks in a
            // wait of its own.
            RecordingDelegate::webViewDidFinishLoad(v);
            answer = v->callAndWait("echo", { "ready" });
        }
    } waiting;
    view->setDelegate(&waiting);
    ASSERT_TRUE(loadAndWait(
        *view, waiting, [&] { view->loadHtmlString(QString::fromUtf8(kPage), dir.filePath("p.html")); }));
    EXPECT_EQ(waiting.answer, "ready");
    // `waiting` is a local and is gone by the time TearDown runs, so it has to be detached here.
    view->setDelegate(nullptr);
}
