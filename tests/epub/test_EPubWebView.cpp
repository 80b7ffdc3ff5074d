// A book page on a real web page: a chapter laid out in columns or one scrolling column, its page
// count and positions, the load cycle (queued loads, the progress display, failed loads, pages
// not shown), and what a book's page may and may not do. Driven as a reader would, through a fake
// delegate.
#include "EpubPageTestSupport.h"
#include "epub/EPubWebView.h"
#include "model/ModelNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/ProgressHud.h"
#include "platform/uikit/ScrollView.h"
#include "platform/web/WebPage.h"
#include "platform/web/WebScriptCall.h"
#include "support/PngBytes.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    return vltest::waitUntil(done, ms);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// What the reader hears and answers.
class FakeReader : public EPubWebViewDelegate
{
public:
    void webViewLoadedWithSuccess(EPubWebView &view, bool success) override
    {
        loads.push_back(success);
        countAtLoad = view.pageCount();
    }
    bool webViewIsVisible(EPubWebView &) override { return visible; }
    QString searchText() const override { return search; }

    std::vector<bool> loads;
    unsigned countAtLoad = 0;
    bool visible = true;
    QString search;
};

using epubtest::inPage;

// Six blocks, each as high as a column of a 1000 × 700 page (568 points between the margins):
// six columns, two a screen, three screens.
QByteArray threeScreens()
{
    QByteArray body;
    for (int i = 0; i < 6; ++i)
        body += "<div id='b" + QByteArray::number(i) + "' style='height:560px'>Block " + QByteArray::number(i)
            + " text.</div>";
    return "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
           "<title>t</title></head><body>"
        + body + "</body></html>";
}

struct Book
{
    QTemporaryDir dir;
    QString folder() const { return dir.path(); }
    QString file(const QString &name) const { return dir.filePath(name); }
};

// Loads and waits for the delegate to hear the end.
bool loadPage(EPubWebView &view, FakeReader &reader, const QString &path, int type = 0)
{
    const size_t before = reader.loads.size();
    view.loadUrl(path, type);
    return waitFor([&] { return reader.loads.size() > before; }, 60000);
}

struct PageFixture
{
    PageFixture(const QSizeF &size = QSizeF(1000, 700))
        : view(std::make_shared<EPubWebView>(QRectF(QPointF(), size)))
    {
        view->setControllerThatObserves(&reader);
        view->setBookFolder(book.folder());
    }
    ~PageFixture() { view->setControllerThatObserves(nullptr); }
    Book book;
    FakeReader reader;
    std::shared_ptr<EPubWebView> view;
};

} // namespace

TEST(EPubWebView, ColumnsCountTheirScreensAndPercentsMoveByWholePages)
{
    PageFixture f;
    writeBytes(f.book.file("OEBPS/c.xhtml"), threeScreens());
    ASSERT_TRUE(loadPage(*f.view, f.reader, f.book.file("OEBPS/c.xhtml")));
    ASSERT_EQ(f.reader.loads, std::vector<bool>({ true }));
    EXPECT_EQ(f.view->pageCount(), 3u);
    EXPECT_EQ(f.reader.countAtLoad, 3u) << "counted before the reader hears of the load";
    EXPECT_TRUE(f.view->loaded());
    EXPECT_FALSE(f.view->inLoading());
    EXPECT_EQ(f.view->innerScrollView()->contentSize().width(), 3000);
    EXPECT_EQ(f.view->resPath(), f.book.file("OEBPS/"));
    for (const char *icon : { "trash50@2x.png", "loudspeaker-symbol.png", "loudspeaker-symbol-active.gif" })
        EXPECT_FALSE(QImage(f.book.file(QStringLiteral("OEBPS/") + icon)).isNull())
            << icon << " beside the chapter";

    struct Case
    {
        qreal set;
        int offset;
        qreal read;
        const char *why;
    };
    const Case cases[] = {
        { 0.5, 1000, 0.5, "the middle: the second screen" },
        { 0.9, 2000, 2500.0 / 3000, "past the last screen's start: the last screen, read at its centre" },
        { 0.3333, 1000, 0.5, "a hair short of a screen's edge snaps onto that screen" },
        { 0, 0, 500.0 / 3000, "the start" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        f.view->setPercent(c.set);
        EXPECT_EQ(f.view->innerScrollView()->contentOffset(), QPointF(c.offset, 0));
        EXPECT_NEAR(f.view->percent(), c.read, 1e-6);
        EXPECT_EQ(f.view->pageOff(), c.offset / 1000);
        EXPECT_TRUE(waitFor([&] { return inPage(*f.view, "window.pageXOffset").toInt() == c.offset; }))
            << "the page itself scrolled";
    }
    f.view->setPageOff(2);
    EXPECT_TRUE(waitFor([&] { return inPage(*f.view, "window.pageXOffset").toInt() == 2000; }));

    // Locked, the percent holds through a change of the page and setPercent does nothing.
    f.view->lockPercent();
    f.view->setPercent(0);
    EXPECT_EQ(f.view->innerScrollView()->contentOffset(), QPointF(2000, 0));
    EXPECT_NEAR(f.view->percent(), 2500.0 / 3000, 1e-6);
    f.view->unlockPercent();
}

TEST(EPubWebView, AnchorsAndBookmarksOfTheLaidOutPage)
{
    PageFixture f;
    writeBytes(f.book.file("OEBPS/c.xhtml"), threeScreens());
    f.view->setAnchor(QStringLiteral("b4")); // kept until the load ends
    ASSERT_TRUE(loadPage(*f.view, f.reader, f.book.file("OEBPS/c.xhtml")));
    EXPECT_EQ(f.view->innerScrollView()->contentOffset(), QPointF(2000, 0)) << "the fifth block's screen";

    // The third block starts the second screen, after the page's margin.
    const qreal b2 = f.view->percentOfAnchor(QStringLiteral("b2"));
    EXPECT_GE(b2, 1000.0 / 3000);
    EXPECT_LT(b2, 1500.0 / 3000);
    f.view->setAnchor(QStringLiteral("b2"));
    EXPECT_EQ(f.view->innerScrollView()->contentOffset(), QPointF(1000, 0));

    // An anchor the page lacks answers a negative fraction: kept as the percent, no scroll.
    f.view->setAnchor(QStringLiteral("no-such"));
    EXPECT_EQ(f.view->innerScrollView()->contentOffset(), QPointF(1000, 0));
    // An anchor with quotes reaches the page as a value: it finds nothing and breaks nothing.
    EXPECT_LT(f.view->percentOfAnchor(QStringLiteral("x');document.title='hit';('")), 0);
    EXPECT_NE(inPage(*f.view, "document.title").toString(), QStringLiteral("hit"));

    // The bookmark of the screen shown names a node of the second screen.
    const QString mark = f.view->currentBookMarkString();
    const QStringList parts = mark.split('|');
    ASSERT_EQ(parts.size(), 3) << mark.toStdString();
    EXPECT_NEAR(parts[2].toDouble(), 0.5, 0.01);
    // Its node path and offset lie on the second screen: the third block starts it.
    const double at = inPage(
        *f.view, QStringLiteral("notePosPercent(%1, %2)").arg(ui::WebScriptCall::literal(parts[0]), parts[1]))
                          .toDouble();
    EXPECT_NEAR(at, b2, 0.001) << mark.toStdString();
    // The word under a point of the screen: the third block's first line.
    QString word;
    bool told = false;
    f.view->getTextAtPoint(QPointF(80, 80), [&](const QString &text) {
        word = text;
        told = true;
    });
    ASSERT_TRUE(waitFor([&] { return told; }));
    EXPECT_EQ(word, QStringLiteral("Block"));
    const QString lower = f.view->currentBookMarkStringFromPos(400);
    EXPECT_EQ(lower.split('|').size(), 3) << lower.toStdString();
}

TEST(EPubWebView, AScrollingPageKeepsItsPlaceThroughARelayout)
{
    PageFixture f(QSizeF(600, 400));
    f.view->setPageLayout(0);
    QByteArray body;
    for (int i = 0; i < 40; ++i)
        body += "<p style='height:50px;margin:0'>Line " + QByteArray::number(i) + "</p>";
    writeBytes(f.book.file("c.html"), "<html><body>" + body + "</body></html>");
    ASSERT_TRUE(loadPage(*f.view, f.reader, f.book.file("c.html")));
    const qreal height = f.view->innerScrollView()->contentSize().height();
    ASSERT_GT(height, 2000);
    EXPECT_EQ(f.view->pageCount(), unsigned(std::ceil(height / 400)));

    // The centre percent goes back to the top of the screen after a relayout; near the top, where
    // the centre lies less than half a screen down, to the top itself.
    struct Case
    {
        qreal set;
        qreal top;
    };
    for (const Case c : { Case { 0.3, 0.3 }, Case { 0.5, 0.5 }, Case { 0, 0 } }) {
        SCOPED_TRACE(c.set);
        f.view->setPercent(c.set);
        EXPECT_EQ(f.view->innerScrollView()->contentOffset(), QPointF(0, height * c.set));
        f.view->lockPercent();
        EXPECT_NEAR(f.view->percent(), c.set + 200 / height, 1e-6) << "the centre";
        // The relayout moves the page away; the view brings it back.
        f.view->innerScrollView()->setContentOffset(QPointF(0, height - 400));
        f.view->rePaginate();
        const int y = int(height * c.top);
        EXPECT_TRUE(waitFor([&] { return qAbs(inPage(*f.view, "window.pageYOffset").toInt() - y) <= 1; }));
        EXPECT_NEAR(f.view->innerScrollView()->contentOffset().y(), y, 1);
    }
}

TEST(EPubWebView, TheBooksScriptsNeverRunButOursDo)
{
    PageFixture f;
    writeBytes(f.book.file("OEBPS/Text/evil.js"), "document.title = 'external';");
    writeBytes(f.book.file("OEBPS/Images/p.png"), vltest::solidPng(QSize(4, 4), Qt::green));
    writeBytes(f.book.file("OEBPS/Styles/s.css"), "p { color: rgb(1, 2, 3) !important; }");
    writeBytes(f.book.file("OEBPS/Text/c.xhtml"),
        "<html><head><link rel='stylesheet' type='text/css' href='../Styles/s.css'/>"
        "<script src='evil.js'></script><script>document.title = 'inline';</script></head>"
        "<body onload=\"document.title = 'onload'\"><p id='p'>one<br>two</p>"
        "<img id='i' src='../Images/p.png' onerror=\"document.title = 'onerror'\"/></body></html>");
    ASSERT_TRUE(loadPage(*f.view, f.reader, f.book.file("OEBPS/Text/c.xhtml")));
    EXPECT_EQ(
        inPage(*f.view, "typeof paginate + typeof jQuery").toString(), QStringLiteral("functionfunction"));
    EXPECT_TRUE(waitFor([&] {
        return inPage(*f.view, "document.getElementById('i').naturalWidth").toInt() == 4;
    })) << "the picture in ../Images shows";
    EXPECT_EQ(inPage(*f.view, "getComputedStyle(document.getElementById('p')).color").toString(),
        QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_EQ(inPage(*f.view, "document.title").toString(), QString()) << "no script of the book ran";
}

TEST(EPubWebView, LoadsQueueFailAndShowProgressOnlyWhenLong)
{
    PageFixture f;
    writeBytes(f.book.file("a.html"), "<html><body><p>A</p></body></html>");
    writeBytes(f.book.file("b.html"), "<html><body><p>B</p></body></html>");
    writeBytes(f.book.file("c.html"), "<html><body><p>C</p></body></html>");
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    int stops = 0;
    const auto observer = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kStopWaitHUD, f.view.get(), [&](const fnd::Notification &) { ++stops; });

    f.view->loadUrl(f.book.file("a.html"), 0);
    EXPECT_TRUE(f.view->inLoading());
    EXPECT_EQ(f.view->pageCount(), 0u);
    EXPECT_FALSE(f.view->isUserInteractionEnabled()) << "touches off while loading";
    fnd::Clock::advance(1199);
    EXPECT_EQ(f.view->HUD(), nullptr);
    fnd::Clock::advance(1);
    ASSERT_NE(f.view->HUD(), nullptr) << "a load past 1.2 s shows progress";
    EXPECT_FALSE(f.view->HUD()->isUserInteractionEnabled()) << "letting touches through";

    // Two more loads while it runs: only the latest waits.
    f.view->loadUrl(f.book.file("b.html"), 0);
    f.view->loadUrl(f.book.file("c.html"), 0);
    ASSERT_TRUE(waitFor([&] { return f.reader.loads.size() == 1; }));
    EXPECT_EQ(f.view->currentUrl(), f.book.file("a.html"));
    EXPECT_TRUE(f.view->isUserInteractionEnabled());
    EXPECT_EQ(stops, 1) << "a shown page ends the wait display";
    fnd::Clock::advance(499);
    EXPECT_FALSE(f.view->inLoading());
    fnd::Clock::advance(1);
    EXPECT_TRUE(f.view->inLoading()) << "the waiting load starts within half a second";
    EXPECT_EQ(f.view->currentUrl(), f.book.file("c.html"));
    ASSERT_TRUE(waitFor([&] { return f.reader.loads.size() == 2; }));
    EXPECT_EQ(inPage(*f.view, "document.getElementById('tarnel-bookinner').textContent.trim()").toString(),
        QStringLiteral("C"));
    fnd::Clock::advance(5000);
    EXPECT_EQ(f.reader.loads.size(), 2u) << "b never loads";

    // A page not shown: no end of the wait display.
    f.reader.visible = false;
    ASSERT_TRUE(loadPage(*f.view, f.reader, f.book.file("a.html")));
    EXPECT_EQ(stops, 2) << "only the shown loads ended it";
    fnd::NotificationCenter::defaultCenter().removeObserverById(observer);
    fnd::Clock::setSystem();
}

TEST(EPubWebView, AFileThatCannotBeReadFailsAndCountsNoPages)
{
    PageFixture f;
    ASSERT_TRUE(loadPage(*f.view, f.reader, f.book.file("missing.xhtml")));
    // A spine entry whose href left the book keeps its place with no path: it fails the same way.
    ASSERT_TRUE(loadPage(*f.view, f.reader, QString()));
    EXPECT_EQ(f.reader.loads, std::vector<bool>({ false, false }));
    EXPECT_EQ(f.view->pageCount(), 0u);
    EXPECT_TRUE(f.view->loaded());
    EXPECT_TRUE(f.view->isUserInteractionEnabled());

    // A cover loaded as it is (scripts off): it answers no count and counts as one page.
    writeBytes(f.book.file("cover.png"), vltest::solidPng(QSize(8, 8), Qt::red));
    ASSERT_TRUE(loadPage(*f.view, f.reader, f.book.file("cover.png"), 1));
    EXPECT_EQ(f.reader.loads.back(), true);
    EXPECT_EQ(f.view->pageCount(), 1u);
    // No script runs on it, ours included: what it shows is the picture, as high as the page.
    QImage shown;
    ASSERT_TRUE(waitFor([&] {
        bool done = false;
        f.view->settledPicture(QSize(100, 70), [&](const QImage &picture) {
            shown = picture;
            done = true;
        });
        waitFor([&] { return done; });
        return !shown.isNull() && QColor(shown.pixel(50, 35)) == QColor(Qt::red);
    })) << "a picture shows on its cover page";
}

TEST(EPubWebView, ChangingTheFontReloadsTheSamePlace)
{
    PageFixture f;
    writeBytes(f.book.file("OEBPS/c.xhtml"), threeScreens());
    ASSERT_TRUE(loadPage(*f.view, f.reader, f.book.file("OEBPS/c.xhtml")));
    f.view->setPercent(0.5);
    f.view->setFontSize(120); // the size it has: nothing happens
    EXPECT_FALSE(f.view->inLoading());
    f.view->setFontName(f.view->fontName()); // a name always reloads
    EXPECT_TRUE(f.view->inLoading());
    ASSERT_TRUE(waitFor([&] { return f.reader.loads.size() == 2; }));
    EXPECT_EQ(f.view->innerScrollView()->contentOffset(), QPointF(1000, 0)) << "back on the same screen";
    f.view->setFontSize(140);
    EXPECT_TRUE(f.view->inLoading());
    ASSERT_TRUE(waitFor([&] { return f.reader.loads.size() == 3; }));
    EXPECT_EQ(
        inPage(*f.view, "getComputedStyle(document.body).fontSize").toString(), QStringLiteral("22.4px"));
}

TEST(EPubWebView, TheReadersSearchIsMarkedAsTextNeverAsScript)
{
    PageFixture f;
    f.reader.search = QStringLiteral("don't");
    writeBytes(f.book.file("c.html"), "<html><body><p>I don't know; don't ask.</p></body></html>");
    ASSERT_TRUE(loadPage(*f.view, f.reader, f.book.file("c.html")));
    EXPECT_TRUE(waitFor([&] {
        return inPage(*f.view,
                   "Array.from(document.querySelectorAll('span.tarnel-search')).map(function (s) "
                   "{ return s.textContent; }).join(',')")
                   .toString()
            == QStringLiteral("don't,don't");
    }));
}
