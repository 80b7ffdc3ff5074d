/*
 * Renders small HTML pages through the pool's hidden views and checks the result pixel by pixel or
 * as PDF text. The Pool fixture supplies the folder, builds requests and turns the callback into a
 * return value; each test then changes only the request fields it is about, such as scale, settle
 * time or cap. Layouts use fixed pixel sizes, so the expected colours follow from simple sums. The
 * timing tests set their limits so that only one of the possible endings can explain the result.
 */
#include "WebTestSupport.h"
#include "platform/web/WebRender.h"
#include "platform/web/WebRenderPool.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace webtest;

namespace {

// With no body margin the box covers exactly x 20 to 29 and y 30 to 39.
const char kBox[] = "<html><body style='margin:0'><div style='position:absolute;left:20px;top:30px;"
                    "width:10px;height:10px;background:red'></div></body></html>";

struct Pool
{
    explicit Pool(int views = ui::WebRenderPool::kDefaultViews)
        : pool(views)
    {
    }
    ui::WebRenderRequest request(const QString &html, QSizeF size = QSizeF(100, 80))
    {
        ui::WebRenderRequest r;
        r.html = html;
        r.baseFile = dir.filePath("render.html");
        r.size = size;
        return r;
    }
    // Waits in the event loop for the answer. A null image means the render gave none or the
    // deadline passed; the second also records a test failure.
    QImage picture(const ui::WebRenderRequest &r, int deadlineMs = 20000)
    {
        QImage out;
        bool answered = false;
        pool.renderPicture(r, [&](const QImage &image) {
            out = image;
            answered = true;
        });
        EXPECT_TRUE(waitUntil([&] { return answered; }, deadlineMs));
        return out;
    }

    // Declared before the pool, so the folder is removed only after the pool is gone.
    QTemporaryDir dir;
    ui::WebRenderPool pool;
};

// The smallest rectangle holding every pixel that is not fully transparent.
QRect alphaBox(const QImage &image)
{
    // Starts as a null rectangle, which a union ignores; a fully transparent picture gives it back
    // unchanged.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(WebRenderPool, PicturesKeepTheirBoxAtTheirScaleAndGround)
{
    struct Case
    {
        qreal scale;
        bool transparent;
        QRect box;
        const char *why;
    };
    // The request stays 100 by 80 throughout. Scale 2 turns the box at (20, 30) of size 10 into
    // one at (40, 60) of size 20, in a picture of 200 by 160 pixels.
    const Case cases[] = {
        { 1, false, QRect(0, 0, 100, 80), "an opaque ground fills the picture" },
        { 1, true, QRect(20, 30, 10, 10), "a transparent ground leaves only the box" },
        { 2, true, QRect(40, 60, 20, 20), "scale 2 doubles every pixel" },
    };
    Pool p;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ui::WebRenderRequest r = p.request(kBox);
        r.scale = c.scale;
        r.transparent = c.transparent;
        const QImage image = p.picture(r);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(100 * c.scale, 80 * c.scale));
        EXPECT_EQ(image.devicePixelRatio(), c.scale);
        EXPECT_EQ(alphaBox(image), c.box);
        // A point inside the box at either scale: (25, 35), or (50, 70) when doubled.
        EXPECT_EQ(image.pixelColor(25 * c.scale, 35 * c.scale), QColor(Qt::red));
    }
}

TEST(WebRenderPool, HiddenViewLaysOutAsShown)
{
    Pool p;
    // Fixed to the bottom right corner of 1000 by 700, the box covers x 990 to 999 and y 690 to
    // 699. A view laid out at another size would put it elsewhere, and x 985 lies just left of it.
    const QImage image
        = p.picture(p.request("<html><body style='margin:0'><div style='position:fixed;right:0;"
                              "bottom:0;width:10px;height:10px;background:blue'></div></body></html>",
            QSizeF(1000, 700)));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(995, 695), QColor(Qt::blue)) << "the viewport is the asked size";
    EXPECT_EQ(image.pixelColor(985, 695), QColor(Qt::white));
}

TEST(WebRenderPool, APageThatNeverFinishesGivesNoPictureOnTime)
{
    QTcpServer silent; // accepts and never answers: the page's load never ends
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // With one view, the render under test follows the warm-up in the same pool, so engine
    // start-up is not counted in its time.
    Pool p(1);
    // The engine starts with the first render; the time limit is the render's own.
    ASSERT_FALSE(p.picture(p.request(kBox)).isNull());
    ui::WebRenderRequest r
        = p.request(QStringLiteral("<img src='http://127.0.0.1:%1/never.png'>").arg(silent.serverPort()));
    r.capMs = 1000;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(p.picture(r).isNull());
    EXPECT_GE(timer.elapsed(), 1000) << "the render waits for the page until its cap";
    // The default cap is read from a fresh request, so this holds if the default changes.
    EXPECT_LT(timer.elapsed(), ui::WebRenderRequest().capMs) << "ended by its own cap, not the default one";
}

TEST(WebRenderPool, FormulaPagesEndTheirWaitWhenTheySignal)
{
    Pool p;
    // The script tries to navigate to MathJax/End after 50 ms; that attempt is the signal the
    // render listens for.
    ui::WebRenderRequest r = p.request(QString::fromLatin1(kBox).replace("</body>",
        "<script>setTimeout(function () { location.href = 'MathJax/End'; }, 50);</script></body>"));
    // A formula wait longer than the cap: only the signal can bring a picture.
    r.formulas = true;
    r.formulaMs = 120000;
    r.capMs = 60000;
    EXPECT_FALSE(p.picture(r, 60000).isNull()) << "the signal, not the formula wait, ended it";
}

TEST(WebRenderPool, AGrabJustAfterAScrollEqualsOneASecondLater)
{
    Pool p;
    // Red lies at 300 to 339 and blue at 340 to 379. Scrolled by 300, the 80 rows of the picture
    // are 40 of red and 40 of blue, so rows 20 and 60 sit in the middle of each.
    ui::WebRenderRequest soon = p.request(
        "<html><body style='margin:0' onload='scrollTo(0, 300)'><div style='height:300px'></div>"
        "<div style='height:40px;background:red'></div><div style='height:40px;background:blue'></div>"
        "<div style='height:1000px'></div></body></html>");
    // No settling time: the grab comes as early as the pool allows.
    soon.settleMs = 0;
    ui::WebRenderRequest late = soon;
    late.settleMs = 1000;
    const QImage first = p.picture(soon), second = p.picture(late);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.pixelColor(50, 20), QColor(Qt::red)) << "the page as scrolled";
    EXPECT_EQ(first.pixelColor(50, 60), QColor(Qt::blue));
    // A grab that caught the page before its scroll was painted would differ from the late one.
    EXPECT_EQ(first, second);
}

TEST(WebRenderPool, PdfPassesPdftotext)
{
    Pool p;
    QByteArray pdf;
    bool answered = false;
    p.pool.renderPdf(
        p.request("<p>Quartz renders in print</p>"), QPageSize(QPageSize::A6), [&](const QByteArray &b) {
            pdf = b;
            answered = true;
        });
    ASSERT_TRUE(waitUntil([&] { return answered; }, 20000));
    const QString path = p.dir.filePath("out.pdf");
    // The file is closed when writeFile returns, so the other program reads all of it.
    writeFile(path, pdf);
    QProcess text;
    // The dash sends the text to standard output. The test needs pdftotext on the path.
    text.start("pdftotext", { path, "-" });
    ASSERT_TRUE(text.waitForFinished(20000));
    EXPECT_TRUE(text.readAllStandardOutput().contains("Quartz renders in print"));
    // The blank-grab fallback draws such a PDF through our engine.
    const QImage drawn = ui::WebRender::pictureOfPdf(pdf, QSize(105, 148));
    ASSERT_FALSE(drawn.isNull());
    EXPECT_FALSE(ui::WebRender::isBlank(drawn)) << "the text is drawn";
}

TEST(WebRenderPool, TwentyRendersStayInThePoolThatKeepsNoIdleView)
{
    // Twenty renders against four views: most have to wait for a view to come free.
    Pool p(4);
    int answered = 0, pictures = 0;
    ui::WebRenderRequest r = p.request(kBox, QSizeF(60, 50));
    r.settleMs = 0;
    for (int i = 0; i < 20; ++i) {
        p.pool.renderPicture(r, [&](const QImage &image) {
            ++answered;
            // Null answers are counted apart, so twenty answers with failures among them do not
            // pass.
            pictures += image.isNull() ? 0 : 1;
        });
    }
    EXPECT_LE(p.pool.viewCount(), p.pool.maxViews());
    ASSERT_TRUE(waitUntil([&] { return answered == 20; }, 60000));
    EXPECT_EQ(pictures, 20);
    // Views may be dropped some time after the last answer, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return p.pool.viewCount() == 0; }, 5000)) << "an idle pool keeps no view";
    EXPECT_FALSE(p.picture(r).isNull()) << "the next render makes a view again";
}

TEST(WebRenderPool, MathJaxEndsAndShows)
{
    if (!QFileInfo::exists("/usr/share/javascript/mathjax/MathJax.js"))
        GTEST_SKIP() << "libjs-mathjax is not installed";
    Pool p;
    // The queued function runs after MathJax's first typesetting, so the navigation signals a
    // finished formula.
    ui::WebRenderRequest r = p.request(
        "<html><head><script type='text/x-mathjax-config'>"
        "MathJax.Hub.Queue(function () { location.href = 'MathJax/End'; });</script>"
        "<script src='/corvane-assets/MathJax/MathJax.js?config=TeX-AMS_HTML'></script></head>"
        "<body style='margin:0;font-size:30px'><span class='math-tex'>\\(x^2+y^2\\)</span></body></html>",
        QSizeF(200, 80));
    // A formula wait longer than the cap: only the end of typesetting can bring a picture.
    r.formulas = true;
    r.formulaMs = 120000;
    r.capMs = 60000;
    const QImage image = p.picture(r, 60000);
    ASSERT_FALSE(image.isNull()) << "typesetting signalled its end";
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    // More than 50 darker-than-middle-grey pixels out of 200 by 80: a low bar that a blank white
    // page still misses.
    EXPECT_GT(dark, 50) << "the formula is drawn";
}
