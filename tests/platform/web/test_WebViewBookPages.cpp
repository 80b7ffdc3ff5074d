// Book pages on the web layer: a chapter reaches its book's sibling folders through a served root,
// a page made for an ".xhtml" file parses as HTML when asked, and a view never shown on screen
// gives a settled picture of what it shows.
#include "WebTestSupport.h"
#include "platform/web/CorvaneSchemeHandler.h"
#include "platform/web/WebRestriction.h"
#include "platform/web/WebView.h"
#include "support/PngBytes.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineScript>
#include <gtest/gtest.h>

using namespace webtest;
using ui::CorvaneSchemeHandler;
using ui::WebRestriction;

namespace {

QUrl pathUrl(const QString &token, const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("corvane"));
    url.setHost(token);
    url.setPath(path);
    return url;
}

// The settled picture of a loaded view, waited for.
QImage settled(ui::WebView &view, const QRectF &rect = {}, const QSize &size = {})
{
    QImage picture;
    bool answered = false;
    view.settledPicture(rect, size, [&](const QImage &p) {
        picture = p;
        answered = true;
    });
    EXPECT_TRUE(waitUntil([&] { return answered; })) << "the picture came";
    return picture;
}

// How many pixels of `image` are within 8 of `colour` in each channel.
int pixelsOf(const QImage &image, const QColor &colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QColor c = rgb.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= 8 && qAbs(c.green() - colour.green()) <= 8
                && qAbs(c.blue() - colour.blue()) <= 8)
                ++n;
        }
    return n;
}

// A script's value in our own world: the page's world runs nothing with scripts off.
QVariant inPage(ui::WebView &view, const char *script)
{
    QVariant result;
    bool answered = false;
    view.page()->runJavaScript(
        QString::fromLatin1(script), QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
            result = v;
            answered = true;
        });
    waitUntil([&] { return answered; });
    return result;
}

} // namespace

TEST(CorvaneSchemeHandler, ASiteServesItsRootAndTypesItsMainPage)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book"));
    writeFile(book + "/OEBPS/Images/p.png", "png");
    writeFile(book + "/OEBPS/Text/c.xhtml", "file");
    writeFile(dir.filePath(QStringLiteral("outside.png")), "out");
    const QString base = book + "/OEBPS/Text/c.xhtml";
    const QString picture = QFileInfo(book + "/OEBPS/Images/p.png").absoluteFilePath();

    struct Case
    {
        QString root;
        QByteArray type;
        QString path;
        bool found;
        QByteArray mime;
        const char *why;
    };
    const QByteArray html = "text/html; charset=utf-8";
    const Case cases[] = {
        { {}, {}, picture, false, {}, "without a root a site serves only its base file's folder" },
        { book, {}, picture, true, "image/png", "the book folder as root serves its sibling folders" },
        { book, {}, dir.filePath("outside.png"), false, {}, "nothing outside the root" },
        { book + "/OEBPS/Images", {}, picture, false, {}, "a root not holding the page is not taken" },
        { QStringLiteral("/"), {}, dir.filePath("outside.png"), false, {},
            "the file system's root is not taken" },
        { {}, {}, QFileInfo(base).absoluteFilePath(), true, "application/xhtml+xml",
            "the main page typed by its extension" },
        { book, html, QFileInfo(base).absoluteFilePath(), true, html, "the main page carries its own type" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        CorvaneSchemeHandler handler;
        const QString token = handler.addSite(base, "<p>page</p>", c.root, c.type);
        const CorvaneSchemeHandler::Answer a = handler.answer(pathUrl(token, c.path));
        EXPECT_EQ(a.found, c.found);
        if (c.found)
            EXPECT_TRUE(a.mimeType.startsWith(c.mime)) << a.mimeType.constData();
    }
}

TEST(WebViewBookPages, AChapterShowsItsBooksPicturesAndParsesAsHtml)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book"));
    writeFile(book + "/OEBPS/Images/p.png", vltest::solidPng(QSize(4, 4), Qt::green));
    writeFile(book + "/OEBPS/Styles/s.css", "p { color: rgb(1, 2, 3); }");
    RecordingDelegate d;
    ui::WebView view(QRectF(0, 0, 300, 200));
    view.setDelegate(&d);
    // Not well-formed XML (an unclosed <br>): a strict XML parse would show an error page.
    const QString chapter = QStringLiteral("<html><head><link rel='stylesheet' href='../Styles/s.css'></head>"
                                           "<body><p id='p'>one<br>two</p><img id='i' src='../Images/p.png'>"
                                           "</body></html>");
    ASSERT_TRUE(loadAndWait(view, d, [&] {
        view.loadRestrictedHtml(
            chapter, book + "/OEBPS/Text/c.xhtml", WebRestriction(), { .servedRoot = book, .html = true });
    }));
    EXPECT_EQ(inPage(view, "document.contentType").toString(), QStringLiteral("text/html"));
    EXPECT_EQ(inPage(view, "document.getElementById('p').textContent").toString(), QStringLiteral("onetwo"));
    EXPECT_TRUE(waitUntil([&] {
        return inPage(view, "document.getElementById('i').naturalWidth").toInt() == 4;
    })) << "the picture in ../Images shows";
    EXPECT_EQ(inPage(view, "getComputedStyle(document.getElementById('p')).color").toString(),
        QStringLiteral("rgb(1, 2, 3)"))
        << "the style sheet in ../Styles applies";
    view.setDelegate(nullptr);
}

TEST(WebViewBookPages, AViewNeverShownOnScreenGivesASettledPicture)
{
    QTemporaryDir dir;
    RecordingDelegate d;
    ui::WebView view;
    view.setDelegate(&d);
    view.showOffScreen(QSizeF(300, 200));
    const QColor block(40, 120, 200);
    const QString page
        = QStringLiteral("<html><body style='margin:0;background:white'>"
                         "<div style='position:absolute;left:0;top:0;width:300px;height:100px;"
                         "background:%1'></div>"
                         "<div style='position:absolute;left:0;top:1000px;width:300px;height:100px;"
                         "background:%1'></div><div style='height:3000px'></div></body></html>")
              .arg(block.name());
    ASSERT_TRUE(loadAndWait(view, d, [&] { view.loadHtmlString(page, dir.filePath("p.html")); }));

    // The whole view, at the engine's pixels: the block's colour fills its top half.
    const QImage whole = settled(view);
    ASSERT_FALSE(whole.isNull());
    EXPECT_GT(pixelsOf(whole, block), whole.width() * whole.height() * 4 / 10);
    EXPECT_GT(pixelsOf(whole, Qt::white), whole.width() * whole.height() * 4 / 10);

    // A rectangle at a size: the block alone, scaled down.
    const QImage top = settled(view, QRectF(0, 0, 300, 100), QSize(30, 10));
    ASSERT_EQ(top.size(), QSize(30, 10));
    EXPECT_GE(pixelsOf(top, block), 270) << "all but the scroll bar's columns";

    // Right after a scroll the picture already shows the page scrolled, as one a second later does.
    evaluate(view, "window.scrollTo(0, 1000)");
    const QImage scrolled = settled(view, {}, QSize(150, 100));
    bool later = false;
    QTimer::singleShot(1000, [&] { later = true; });
    ASSERT_TRUE(waitUntil([&] { return later; }));
    const QImage second = settled(view, {}, QSize(150, 100));
    ASSERT_FALSE(scrolled.isNull());
    EXPECT_EQ(scrolled, second);
    EXPECT_GT(pixelsOf(scrolled, block), 150 * 100 * 4 / 10) << "the second block at the top";
    view.setDelegate(nullptr);
}
