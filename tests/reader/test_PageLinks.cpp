// The page view's link scan: half a second after the view appears, on the background task
// thread, with the reader's shared link document; the annotation notice; views gone before the
// scan; and taps on links.
#include "reader/LinkFixtures.h"
#include "reader/ReaderDocument.h"

#include "model/ModelTestSupport.h"
#include "pdf/view/BridgeFixture.h"
#include "reader/ReaderNotifications.h"
#include "support/FakeAppServices.h"

#include "model/AsyncTaskManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/pdfkit/PdfDocument.h"
#include "platform/uikit/Window.h"
#include "reader/BookViewController.h"
#include "reader/PDFPageView.h"

#include <QTimeZone>
#include <QUrl>

using namespace vltest;
using modeltest::pumpUntil;

namespace {

// Fixture that joins a reader, a window and a manual clock. A test calls open() first, since
// show() takes its handle and reader from there, then show(), then scanDue() to let the delay pass
// and the result come back. The clock moves when a test advances it, so scans start at known
// moments.
class PageLinksTest : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        m_services->applicationDidFinishLaunching(); // makes the background task manager
        fnd::Clock::setManual(QDateTime(QDate(2026, 1, 1), QTime(8, 0), QTimeZone::utc()));
        window = std::make_shared<ui::Window>(QRectF(0, 0, 600, 800));
        m_found = fnd::NotificationCenter::defaultCenter().addHandler(
            notif::kAnnotationFound, nullptr, [this](const fnd::Notification &n) {
                notices << n.userInfo().value(QStringLiteral("docURL")).toUrl();
            });
    }
    void TearDown() override
    {
        fnd::NotificationCenter::defaultCenter().removeObserverById(m_found);
        // Background work still queued may use the reader and the PDF handle, so it runs out
        // before either is released. The notice handler is already gone by then and can no longer
        // write to notices.
        drain();
        // The window goes first with its page views, then the reader, and the bridge last, because
        // views and reader were both given the handle that the bridge supplies.
        window.reset();
        reader.reset();
        m_bridge.reset();
        fnd::Clock::setSystem();
        StoreTest::TearDown();
    }

    // Writes the bytes to a temporary file, opens it and hands the reader its URL and handle. A
    // second call replaces path, reader and bridge, so one test can go through several documents.
    void open(const std::string &bytes)
    {
        path = QString::fromStdString(makeTempDir("pagelinks")) + QStringLiteral("/book.pdf");
        ASSERT_TRUE(PdfBuilder::writeFile(path.toStdString(), bytes));
        m_bridge = std::make_unique<Bridge>(path.toStdString());
        reader = std::make_shared<BookViewController>();
        reader->document().setUrl(QUrl::fromLocalFile(path));
        reader->document().setHandle(m_bridge->handle);
    }
    // Putting the view in the window starts the half-second wait. The caller's pointer keeps the
    // view alive after it has left the window.
    std::shared_ptr<PDFPageView> show(qint64 page)
    {
        auto view = std::make_shared<PDFPageView>(page, m_bridge->handle, QSizeF(600, 800), reader);
        window->addSubview(view);
        return view;
    }
    // Everything queued on the background thread so far has run, and what it sent back to the
    // main thread too.
    void drain()
    {
        AsyncTaskManager *tasks = m_services ? m_services->asyncTaskManager() : nullptr;
        if (!tasks)
            return;
        bool done = false;
        // The outer block waits its turn behind earlier background work and then queues the inner
        // one, which so lands behind whatever that work sent to the main thread. done is a local
        // captured by reference, so the function must wait for the inner block before it returns.
        tasks->performBlock([&] { tasks->performBlockOnMain([&] { done = true; }); });
        pumpUntil([&] { return done; });
    }
    void scanDue()
    {
        fnd::Clock::advance(500);
        drain();
    }

    FakeAppServices services;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BookViewController> reader;
    QString path;
    QList<QUrl> notices;

private:
    std::unique_ptr<Bridge> m_bridge;
    fnd::NotificationCenter::ObserverId m_found = 0;
};

} // namespace

TEST_F(PageLinksTest, LinksArriveHalfASecondLaterThroughTheSharedDocument)
{
    open(PdfBuilder::linkDocument(3, 4));
    auto first = show(1);
    fnd::Clock::advance(499);
    drain();
    EXPECT_TRUE(first->pdfLinks().isEmpty()) << "not before half a second";
    EXPECT_EQ(reader->document().linkDocument(), nullptr);
    scanDue();
    ASSERT_EQ(first->pdfLinks().size(), 4);
    EXPECT_EQ(first->pdfLinks().first().url, "https://example.org/1/3");
    const auto shared = reader->document().linkDocument();
    ASSERT_NE(shared, nullptr) << "the scan's document becomes the reader's";
    EXPECT_EQ(reader->document().linkPageSet(), QSet<qint64> { 1 });

    auto second = show(2);
    scanDue();
    EXPECT_EQ(second->pdfLinks().size(), 4);
    EXPECT_EQ(reader->document().linkDocument(), shared) << "another page reuses it";
    EXPECT_EQ(reader->document().linkPageSet(), QSet<qint64> { 1 })
        << "only the page that brought the document";

    // A page scanned again drops the document at once; its own scan brings a fresh one.
    auto again = show(1);
    // Checked before the clock moves: page 1 is already in the link page set, so the document is
    // dropped as the view is shown, not when its scan runs.
    EXPECT_EQ(reader->document().linkDocument(), nullptr);
    scanDue();
    EXPECT_EQ(again->pdfLinks(), first->pdfLinks());
    EXPECT_NE(reader->document().linkDocument(), nullptr);
    EXPECT_NE(reader->document().linkDocument(), shared);
    EXPECT_EQ(reader->document().linkPageSet(), QSet<qint64> { 1 });
    EXPECT_TRUE(notices.isEmpty()) << "links alone are no annotations to import";
}

TEST_F(PageLinksTest, OtherAnnotationsAreAnnouncedOncePerScan)
{
    // count is what annotCount() should report, with links left out; notices is how many posts one
    // scan makes. The third case has three annotations, of which two are not links, and still
    // gives one notice.
    struct Case
    {
        const char *why;
        std::string annots;
        qint64 count;
        int notices;
    };
    const Case cases[] = {
        { "one text annotation and no links", "<< /Subtype /Text /Rect [1 1 20 20] /Contents (a note) >>", 1,
            1 },
        { "only links", LinkPdf::link("/Dest [1 /Fit]") + " " + LinkPdf::link("/Dest [2 /Fit]"), 0, 0 },
        { "two comments and a link: one notice",
            "<< /Subtype /Text /Rect [1 1 2 2] >> << /Subtype /FreeText /Rect [1 1 2 2] >> "
                + LinkPdf::link("/Dest [1 /Fit]"),
            2, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        notices.clear();
        LinkPdf pdf;
        open(pdf.build(c.annots));
        auto view = show(1);
        scanDue();
        EXPECT_EQ(view->annotCount(), c.count);
        ASSERT_EQ(notices.size(), c.notices);
        // first() needs a non-empty list, so the URL is compared where a notice was expected.
        if (c.notices)
            EXPECT_EQ(notices.first(), QUrl::fromLocalFile(path));
        view->removeFromSuperview();
    }
}

TEST_F(PageLinksTest, AViewGoneWithinHalfASecondScansNothing)
{
    open(PdfBuilder::linkDocument(2, 4));
    auto removed = show(1);
    auto destroyed = show(2);
    fnd::Clock::advance(300);
    removed->removeFromSuperview();
    destroyed->removeFromSuperview();
    destroyed.reset();
    EXPECT_TRUE(removed->linkGenDisabled());
    // The clock now stands 800 ms after the views appeared, past the 500 at which their scans were
    // due, so one still pending would have run.
    scanDue();
    EXPECT_TRUE(removed->pdfLinks().isEmpty());
    EXPECT_EQ(reader->document().linkDocument(), nullptr) << "no scan opened a document";
    EXPECT_TRUE(reader->document().linkPageSet().isEmpty());
}

TEST_F(PageLinksTest, ATapFindsTheLinkUnderIt)
{
    LinkPdf pdf;
    // Link rectangles are in PDF space, where y runs up: 10 to 30 becomes 770 to 790 in the view,
    // and 700 to 760 becomes 40 to 100. The taps at y 780 and y 60 fall inside those ranges.
    open(pdf.build(LinkPdf::link("/Dest [2 /Fit]", "10 10 110 30") + " "
        + LinkPdf::link("/A << /S /URI /URI (www.example.org) >>", "300 700 400 760")));
    auto view = show(1);
    scanDue();
    ASSERT_EQ(view->pdfLinks().size(), 2);
    struct Case
    {
        const char *why;
        QPointF tap; // page view points: y runs down from the page's top (800)
        QVariant expected;
    };
    const Case cases[] = {
        { "inside the page link", { 50, 780 }, 3 },
        { "inside the web link", { 350, 60 }, QStringLiteral("http://www.example.org") },
        { "between the links", { 200, 400 }, {} },
        { "just beside the page link", { 115, 780 }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const std::optional<PageLink> hit = view->goPdfLink(c.tap);
        // An empty QVariant stands for no link; otherwise the type of the link found decides
        // whether its address or its page number is compared.
        if (!c.expected.isValid())
            EXPECT_FALSE(hit);
        else if (!hit)
            ADD_FAILURE() << "no link";
        else if (hit->type == PageLink::Type::LaunchURL)
            EXPECT_EQ(QVariant(hit->url), c.expected);
        else
            EXPECT_EQ(QVariant(hit->pageNo), c.expected);
    }
}
