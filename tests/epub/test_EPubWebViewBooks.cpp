// Book pages of whole books and the store: Debian's Live manuals page, a page never shown counts
// the pages a shown one does, a book made from a web page shows its web pictures (others do not),
// and a jump to a note goes where the note's stored position says.
#include "../platform/web/LocalHttpServer.h"
#include "base/ZipExtractor.h"
#include "epub/EPubWebView.h"
#include "epub/EpubPackage.h"
#include "epub/EpubXML.h"
#include "epub/EpubXMLRequest.h"
#include "model/CvBookNote.h"
#include "model/EditCommit.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/ScrollView.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebPage.h"
#include "support/PngBytes.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns false when the time runs out, so callers wrap it in an assertion. A page's answers come
// back through callbacks, which is why the tests wait on a condition instead of reading a result
// at once.
bool waitBooks(const std::function<bool()> &done, int ms = 60000)
{
    return vltest::waitUntil(done, ms);
}

// ASSERT_TRUE returns from the function it stands in, so this helper has to be void, and a failed
// open ends the helper but not the test that called it.
void writeBookFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Holds one entry for each load that has ended, failed ones as false, so the size tells that a
// load is over and the last entry how it went.
class LoadCounter : public EPubWebViewDelegate
{
public:
    void webViewLoadedWithSuccess(EPubWebView &, bool success) override { loads.push_back(success); }
    bool webViewIsVisible(EPubWebView &) override { return true; }
    std::vector<bool> loads;
};

bool loadBookPage(EPubWebView &view, LoadCounter &counter, const QString &path)
{
    // The count is taken before the load starts, so the result of an earlier load on the same view
    // is not mistaken for this one. The last entry is read only after the wait has succeeded,
    // hence never from an empty vector.
    const size_t before = counter.loads.size();
    view.loadUrl(path, 0);
    return waitBooks([&] { return counter.loads.size() > before; }) && counter.loads.back();
}

// Turns the page's asynchronous answer into a return value by waiting for the callback. With no
// answer in time the result is an invalid QVariant, which reads as 0, false or an empty string.
QVariant pageValue(EPubWebView &view, const QString &script)
{
    QVariant result;
    bool answered = false;
    view.sysWebView()->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        answered = true;
    });
    waitBooks([&] { return answered; });
    return result;
}

// The paragraphs have no fixed height, so the page count depends on how the text is measured and
// wrapped, which is what the shown and the hidden view are compared on.
QByteArray longChapter()
{
    QByteArray body;
    for (int i = 0; i < 60; ++i)
        body += "<p id='p" + QByteArray::number(i) + "'>Paragraph " + QByteArray::number(i)
            + ": the river runs past the old mill and the town beyond it, under the bridge and on to "
              "the sea, as it did when the first houses stood on its banks.</p>";
    return "<html><head><title>t</title></head><body>" + body + "</body></html>";
}

} // namespace

TEST(EPubWebViewBooks, EveryLiveManualsFirstChapterGetsAPageCount)
{
    const QDir manuals("/usr/share/doc/live-manual/epub");
    const QStringList books = manuals.entryList({ "*.epub" }, QDir::Files, QDir::Name);
    // Asserted before the loop, because an empty folder would otherwise let the test pass without
    // opening a book.
    ASSERT_EQ(books.size(), 10) << "Debian's live-manual-epub is installed (scripts/install-deps)";
    QTemporaryDir dir;
    LoadCounter counter;
    auto view = std::make_shared<EPubWebView>(QRectF(0, 0, 1000, 700));
    view->setControllerThatObserves(&counter);
    for (const QString &name : books) {
        SCOPED_TRACE(name.toStdString());
        const QString book = dir.filePath(name);
        ASSERT_EQ(ZipExtractor::extract(manuals.filePath(name), book).status, ZipExtractor::Status::Ok);
        // The deleter closes the package also when an assertion leaves the loop early. The
        // temporary from toUtf8 lives until the end of the full expression, so its pointer is
        // valid during the open call.
        std::unique_ptr<EpubPackage, void (*)(EpubPackage *)> p(
            EpubPackageOpen(book.toUtf8().constData()), EpubPackageClose);
        ASSERT_TRUE(p);
        // The fragment is cut before the percent decoding below: "a%23b.xhtml#x" becomes
        // "a%23b.xhtml" and then "a#b.xhtml". Decoding first would cut the name at its own "#".
        const QString first = EpubPackagePagePath(p.get(), 0).section('#', 0, 0);
        view->setBookFolder(book);
        ASSERT_TRUE(
            loadBookPage(*view, counter, QString::fromUtf8(QByteArray::fromPercentEncoding(first.toUtf8()))));
        EXPECT_GE(view->pageCount(), 1u);
        // A page without text, such as a cover picture, can count as one page too, so the
        // chapter's text is checked as well.
        EXPECT_GT(
            pageValue(*view, "document.getElementById('tarnel-bookinner').textContent.length").toInt(), 50);
    }
    view->setControllerThatObserves(nullptr);
}

TEST(EPubWebViewBooks, AViewNeverShownCountsThePagesOfAShownOne)
{
    QTemporaryDir dir;
    writeBookFile(dir.filePath("c.html"), longChapter());
    ui::HostWidget host;
    host.resize(1000, 700);
    host.show();
    LoadCounter shownCounter;
    LoadCounter hiddenCounter;
    auto shown = std::make_shared<EPubWebView>(QRectF(0, 0, 1000, 700));
    host.window()->addSubview(shown);
    host.syncNow();
    shown->setControllerThatObserves(&shownCounter);
    // Never added to a window, but given the same size as the shown view, since the size decides
    // how the text falls into columns.
    auto hidden = std::make_shared<EPubWebView>(QRectF(0, 0, 1000, 700));
    hidden->setControllerThatObserves(&hiddenCounter);
    ASSERT_TRUE(loadBookPage(*shown, shownCounter, dir.filePath("c.html")));
    ASSERT_TRUE(loadBookPage(*hidden, hiddenCounter, dir.filePath("c.html")));
    // More than one page is required so that the comparison below cannot hold merely because both
    // views answer one.
    EXPECT_GT(shown->pageCount(), 1u);
    EXPECT_EQ(hidden->pageCount(), shown->pageCount());

    // What the shown page draws right after a move is what it draws a second later.
    shown->setPercent(0.5);
    // A null image stands for "no answer yet", so the wait needs no separate flag.
    QImage first;
    shown->settledPicture(QSize(500, 350), [&](const QImage &picture) { first = picture; });
    ASSERT_TRUE(waitBooks([&] { return !first.isNull(); }));
    bool later = false;
    // The timer fires only while events are handled, so the page goes on working during this
    // second, which a plain sleep would prevent.
    QTimer::singleShot(1000, [&] { later = true; });
    ASSERT_TRUE(waitBooks([&] { return later; }));
    QImage second;
    shown->settledPicture(QSize(500, 350), [&](const QImage &picture) { second = picture; });
    ASSERT_TRUE(waitBooks([&] { return !second.isNull(); }));
    // QImage compares the pixels, so a late scroll, a relayout or a picture still arriving would
    // show here.
    EXPECT_EQ(first, second);
    shown->setControllerThatObserves(nullptr);
    hidden->setControllerThatObserves(nullptr);
}

TEST(EPubWebViewBooks, OnlyABookMadeFromAWebPageShowsWebPictures)
{
    // Declared before the server, whose handler holds a reference to it, so the counter outlives
    // the server.
    int served = 0;
    webtest::LocalHttpServer server([&](const webtest::HttpRequest &) {
        ++served;
        return webtest::HttpReply::ok("image/png", vltest::solidPng(QSize(6, 6), Qt::blue));
    });
    QTemporaryDir dir;
    const QString url = server.url(QStringLiteral("/p.png")).toString();
    writeBookFile(
        dir.filePath("c.html"), "<html><body><img id='i' src='" + url.toUtf8() + "'/></body></html>");
    struct Case
    {
        bool fromWeb;
        int width;
        const char *why;
    };
    for (const Case &c : { Case { false, 0, "a book of its own: nothing from the network" },
             Case { true, 6, "a book made from a web page" } }) {
        SCOPED_TRACE(c.why);
        LoadCounter counter;
        auto view = std::make_shared<EPubWebView>(QRectF(0, 0, 600, 400));
        view->setControllerThatObserves(&counter);
        // Set before the load, because the page asks for its pictures while it loads.
        view->setRemotePicturesAllowed(c.fromWeb);
        served = 0;
        ASSERT_TRUE(loadBookPage(*view, counter, dir.filePath("c.html")));
        if (c.fromWeb) {
            EXPECT_TRUE(waitBooks(
                [&] { return pageValue(*view, "document.getElementById('i').naturalWidth").toInt() == 6; }));
        } else {
            // An image that failed is complete as well, with a natural width of 0. Waiting for
            // this first matters, as a picture still on its way also has width 0 and would look
            // like a blocked one.
            EXPECT_TRUE(waitBooks(
                [&] { return pageValue(*view, "document.getElementById('i').complete").toBool(); }));
            EXPECT_EQ(pageValue(*view, "document.getElementById('i').naturalWidth").toInt(), 0);
            EXPECT_EQ(served, 0);
        }
        view->setControllerThatObserves(nullptr);
    }
}

class EPubWebViewNotes : public modeltest::StoreTest
{
protected:
    // Inserts the row first, because the note is then fetched by its id. The z level and the group
    // are set on the fetched object and are not part of the inserted row.
    std::shared_ptr<CvBookNote> note(
        const QString &id, const QString &start, const QString &end, QVariant group = {}, int z = 0)
    {
        insert(QStringLiteral("BookNote"), { { "noteid", id }, { "startpos", start }, { "endpos", end } });
        auto n = tool()->getNoteFromId(id);
        n->setZLevel(z);
        // The default is an invalid QVariant, which leaves the group untouched; an empty string
        // would be valid and would be set.
        if (group.isValid())
            n->setGroupnoteid(group.toString());
        return n;
    }
};

// Each block fills a column and a 1000 wide screen holds two, so block 4 lies on screen 4 / 2 = 2
// at offset 2000, and block 2 on screen 1 at offset 1000. The path 4/0/0|3 leads to the fifth div,
// its span, the text in it and offset 3.
TEST_F(EPubWebViewNotes, AJumpToANoteGoesWhereItsPositionSays)
{
    QTemporaryDir dir;
    QByteArray body;
    for (int i = 0; i < 6; ++i)
        body += "<div id='b" + QByteArray::number(i) + "' style='height:560px'><span>Block "
            + QByteArray::number(i) + " text.</span></div>";
    writeBookFile(dir.filePath("c.html"), "<html><body>" + body + "</body></html>");
    // Node paths count from the chapter's body: its first child is the first block.
    note("path", "4/0/0|3", "4/0/0|3");
    // Equal start and end make a point note, while "range" runs from the first block into the
    // second.
    note("anchor", "#b2", "#b2");
    note("plain", "somewhere", "somewhere");
    note("range", "0/0/0|0", "1/0/0|4");
    LoadCounter counter;
    auto view = std::make_shared<EPubWebView>(QRectF(0, 0, 1000, 700));
    view->setControllerThatObserves(&counter);
    view->setAnchorNote(QStringLiteral("anchor"), true, false); // kept until the load ends
    ASSERT_TRUE(loadBookPage(*view, counter, dir.filePath("c.html")));
    // Waits for the jump itself, which may come after the delegate has heard of the load.
    ASSERT_TRUE(waitBooks([&] { return view->innerScrollView()->contentOffset() == QPointF(1000, 0); }));

    struct Case
    {
        const char *id;
        int offset;
        const char *why;
    };
    // The order of the rows matters, as they run on one view. The last two expect no move, so
    // their 1000 is the offset the "anchor" row left behind, and "plain" shows a real move back
    // from 2000.
    const Case cases[] = {
        { "path", 2000, "a point note at a text position: the fifth block's screen" },
        { "plain", 0, "a point note of neither form: the top" },
        { "anchor", 1000, "a point note at an anchor" },
        { "range", 1000, "a range note the page does not show: no move" },
        { "gone", 1000, "a note no longer stored is looked for in the page, which lacks it" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        view->setAnchorNote(QString::fromLatin1(c.id), true, false);
        EXPECT_TRUE(waitBooks(
            [&] { return view->innerScrollView()->contentOffset() == QPointF(c.offset, 0); }, 5000));
        // The scroll view's offset and the page's own scroll position are separate values, and the
        // page may follow later, so both are waited for.
        EXPECT_TRUE(waitBooks([&] { return pageValue(*view, "window.pageXOffset").toInt() == c.offset; }));
    }
    view->setControllerThatObserves(nullptr);
}

TEST_F(EPubWebViewNotes, NotesOfThePageKeepTheirDrawingOrder)
{
    EPubWebView view(QRectF(0, 0, 100, 100));
    // Given out of order on purpose of the check: f3 with z level 3 must still come before m0 with
    // 0, so having a leader weighs more than the z level.
    view.setBookNotes({ note("m2", "a", "b", QStringLiteral("lead"), 1), note("f3", "a", "b", {}, 3),
        note("m0", "a", "b", QStringLiteral("lead"), 0), note("f1", "a", "b", {}, 1) });
    QStringList ids;
    for (const auto &n : view.bookNotes())
        ids << n->noteid();
    EXPECT_EQ(ids, QStringList({ "f1", "f3", "m0", "m2" }))
        << "notes without a merge leader first, each by z level";
}

TEST_F(EPubWebViewNotes, AnEditedNoteIsDatedAndItsNotebookMarkedForSync)
{
    insert(QStringLiteral("Topic"), { { "topicid", "T1" }, { "syncdirty", false } });
    insert(QStringLiteral("BookNote"), { { "noteid", "n1" }, { "topicid", "T1" } });
    // Stores the topic with syncdirty false first, so that a true value found later can only come
    // from the call under test.
    ASSERT_TRUE(EditCommit::save().isStored());
    const QDateTime when = QDateTime::fromString(QStringLiteral("2026-03-04T05:06:07Z"), Qt::ISODate);
    // A fixed clock lets the note's date be compared exactly. It goes back to system time right
    // after the call, before the assertions that could leave the test early.
    fnd::Clock::setManual(when);
    EPubWebView::setSyncDirty(*tool()->getNoteFromId(QStringLiteral("n1")));
    fnd::Clock::setSystem();
    // No save stands between setSyncDirty and this read, so the change has to be stored by the
    // call itself.
    const auto note = noteOnDisk(QStringLiteral("n1"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->dateValue("note_date"), when);
    const auto topic = topicOnDisk(QStringLiteral("T1"));
    ASSERT_TRUE(topic);
    EXPECT_TRUE(topic->boolValue("syncdirty"));
}

namespace {

// A reader whose page view lies in its own view: the view builds the fragment text map of what it
// loads on the reader's link queue, and the reader refreshes its note line when it is ready.
class LinkingReader : public LoadCounter
{
public:
    bool viewIsInReader(const EPubWebView &) const override { return true; }
    fnd::OperationQueue *linkQueue() override { return &queue; }
    void refreshNotelineAsync(double) override { ++refreshes; }
    // Owned by the reader, which hands out only its address, so the reader has to outlive the work
    // queued on it.
    fnd::OperationQueue queue { QStringLiteral("link") };
    int refreshes = 0;
};

} // namespace

TEST(EPubWebViewBooks, APageInTheReaderMapsItsFragmentsForFootNotes)
{
    QTemporaryDir dir;
    writeBookFile(dir.filePath("c.xhtml"),
        "<html xmlns='http://www.w3.org/1999/xhtml'><body><p id='n1'>The first note.</p></body></html>");
    LinkingReader reader;
    reader.queue.setMaxConcurrentOperationCount(1);
    auto view = std::make_shared<EPubWebView>(QRectF(0, 0, 600, 400));
    view->setControllerThatObserves(&reader);
    ASSERT_TRUE(loadBookPage(*view, reader, dir.filePath("c.xhtml")));
    ASSERT_TRUE(view->epubXml());
    // The epubXml object is there once the load ends, but its parsed xml is looked at only after
    // the refresh, which tells that the map is ready. Exactly one refresh is expected for one
    // load.
    ASSERT_TRUE(waitBooks([&] { return reader.refreshes == 1; }));
    ASSERT_TRUE(view->epubXml()->xml());
    // The fragment is looked up by the bare id, without the "#" of a link.
    EXPECT_EQ(
        view->epubXml()->xml()->getTextByFragment(QStringLiteral("n1")), QStringLiteral("The first note."));
    view->setControllerThatObserves(nullptr);
}
