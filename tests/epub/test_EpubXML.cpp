// Fragment text maps: the text under every id of an XHTML file, what a parse error keeps, the cap
// on one element's text, and requests built on a queue and released before their parse ends.
#include "epub/EpubXML.h"
#include "epub/EpubXMLRequest.h"
#include "platform/foundation/OperationQueue.h"
#include "support/TestHome.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <gtest/gtest.h>

namespace {

// The body goes in as it is, so callers must escape it themselves. The DOCTYPE names an external
// DTD, which lets the parser go on past an entity it does not know, such as &nbsp;; without one
// the same reference ends the parse.
QString page(const QString &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
           "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n<html "
           "xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
        + body + "</body></html>";
}

struct Case
{
    const char *why;
    QString body;
    std::vector<std::pair<QString, QString>> texts; // id -> text; a null text: no entry
};

} // namespace

TEST(EpubXML, MapsEveryIdToTheTextInsideIt)
{
    // A piece of text goes to every open element with an id, trimmed at its ends and joined
    // without a space: "Words ", "inside" and " after" give "Wordsinsideafter" for the outer id.
    // An entry is written when its element ends, so with a repeated id the outer element, ending
    // last, replaces the inner one's text.
    const Case cases[] = {
        { "a br is a line break", "<p id=\"f1\">One<br/>Two</p>", { { "f1", "One\nTwo" } } },
        { "a div breaks the line once there is text", "<div id=\"d\"><div>x</div><div>y</div></div>",
            { { "d", "x\ny" } } },
        { "nested ids each get their text",
            "<div id=\"outer\">Words <span id=\"inner\">inside</span> after</div>",
            { { "inner", "inside" }, { "outer", "Wordsinsideafter" } } },
        { "of two elements with one id the one ending last wins",
            "<p id=\"s\">first</p><p id=\"s\">second</p><div id=\"t\"><p id=\"t\">in</p>out</div>",
            { { "s", "second" }, { "t", "inout" } } },
        { "an empty id gets no entry", "<p id=\"\">none</p>", { { "", QString() } } },
        { "DIV and BR in capitals act the same", "<DIV id=\"c\"><DIV>x</DIV><DIV>y<BR/>z</DIV></DIV>",
            { { "c", "x\ny\nz" } } },
        { "white space at the ends of each piece goes", "<p id=\"w\">\n   spaced   <b>bold</b>  \n</p>",
            { { "w", "spacedbold" } } },
        { "entities of XML and character references are text", "<p id=\"e\">a &amp; b &#233;&lt;</p>",
            { { "e", QString::fromUtf8("a & b \xc3\xa9<") } } },
        { "an XHTML entity the parser cannot use adds nothing; the page reads on",
            "<p id=\"n\">one&nbsp;two</p><p id=\"after\">later</p>",
            { { "n", "onetwo" }, { "after", "later" } } },
        { "an id with an ampersand", "<p id=\"a&amp;b\">amp</p>", { { "a&b", "amp" } } },
        { "a lookup of a missing id", "<p id=\"x\">x</p>", { { "missing", QString() } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const auto xml = EpubXML::initWithString(page(c.body));
        for (const auto &[id, text] : c.texts) {
            EXPECT_EQ(xml->getTextByFragment(id), text) << id.toStdString();
            // Qt compares a null string equal to an empty one, so the check above cannot tell a
            // missing entry from an empty text; this one can.
            EXPECT_EQ(xml->getTextByFragment(id).isNull(), text.isNull()) << id.toStdString();
        }
    }
}

TEST(EpubXML, AParseErrorKeepsTheIdsThatEndedBeforeIt)
{
    // These go in without page(), so there is no DOCTYPE to soften an unknown entity. In each case
    // "b" is still open when the error comes and so never reaches the map.
    const struct
    {
        const char *why;
        QString xhtml;
    } cases[] = {
        { "a mismatched end tag",
            "<html><body><p id=\"a\">kept</p><div id=\"b\">lost</span></div></body></html>" },
        { "an unknown entity without a DOCTYPE",
            "<html><body><p id=\"a\">kept</p><p id=\"b\">&bogus;</p></body></html>" },
        { "the file ends early", "<html><body><p id=\"a\">kept</p><p id=\"b\">lost" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto xml = EpubXML::initWithString(c.xhtml);
        EXPECT_EQ(xml->getTextByFragment("a"), "kept");
        EXPECT_TRUE(xml->getTextByFragment("b").isNull());
    }
}

TEST(EpubXML, OneElementTakesNoTextPastTheCap)
{
    // Each piece sits in its own span, so the text arrives in steps of 1000 and the size at which
    // the element stops taking more can be seen.
    const QString piece(1000, 'x');
    QString body = "<div id=\"all\">";
    for (int i = 0; i < 100; ++i)
        body += "<span>" + piece + "</span>";
    body += "<p id=\"late\">late words</p></div>";
    const auto xml = EpubXML::initWithString(page(body));
    // Text is taken while it is at most the cap long: 65 pieces make 65,000, the 66th passes it.
    EXPECT_EQ(xml->getTextByFragment("all").size(), 66000);
    // The paragraph lies inside the element that is already full. Its words are missing from the
    // outer text, as the exact 66,000 shows, yet the limit counts per element and it starts from
    // nothing.
    EXPECT_EQ(xml->getTextByFragment("late"), "late words") << "an id opened later still gets its own";
}

TEST(EpubXML, ANestedEntityDeclarationIsNeverExpanded)
{
    QString dtd = "<!DOCTYPE html [<!ENTITY l0 \"lol\">";
    // Each entity names the one before it ten times, so l9 would stand for a thousand million
    // copies of "lol", about three thousand million characters.
    for (int i = 1; i < 10; ++i)
        dtd += QString("<!ENTITY l%1 \"%2\">").arg(i).arg(QString("&l%1;").arg(i - 1).repeated(10));
    dtd += "]>";
    QElapsedTimer timer;
    timer.start();
    const auto xml = EpubXML::initWithString(dtd + "<html><body><p id=\"a\">x&l9;y</p></body></html>");
    EXPECT_TRUE(xml->getTextByFragment("a").isNull()) << "an entity it may not use ends the parse";
    // The same declarations with no reference to them: declaring such entities does no harm to the
    // rest of the page.
    const auto plain = EpubXML::initWithString(dtd + "<html><body><p id=\"b\">plain</p></body></html>");
    EXPECT_EQ(plain->getTextByFragment("b"), "plain") << "the declarations are skipped, the page read";
}

TEST(EpubXML, AFileThatCannotBeReadGivesAnEmptyMap)
{
    // An unreadable path still gives an object, so the caller can ask for its map without a null
    // check.
    EXPECT_TRUE(EpubXML::initWithFile("/nonexistent/page.xhtml")->fragmentMap().isEmpty());
    const QString path = QString::fromStdString(vltest::makeTempDir("bytes")) + "/latin1.xhtml";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The byte e9 is a Latin-1 letter. With no encoding declared XML is read as UTF-8, where that
    // byte must be followed by continuation bytes and not by "<".
    f.write("<html><body><p id=\"a\">caf\xe9</p><p id=\"b\">ok</p></body></html>"); // not UTF-8
    f.close();
    const auto xml = EpubXML::initWithFile(path);
    EXPECT_TRUE(xml->getTextByFragment("b").isNull()) << "bytes that are not UTF-8 end the parse";
}

TEST(EpubXMLRequest, AKeptRequestGetsItsMapAndAReleasedOneNothing)
{
    const QString path = QString::fromStdString(vltest::makeTempDir("request")) + "/notes.xhtml";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(page("<aside id=\"fn1\">The foot note.</aside>").toUtf8());
    f.close();

    fnd::OperationQueue queue("link");
    // One operation at a time, so the blocker added next keeps both parses waiting until it is
    // released.
    queue.setMaxConcurrentOperationCount(1);
    QSemaphore hold;
    queue.addOperation([&hold] { hold.acquire(); }); // the queue is busy until released below

    int keptReady = 0, droppedReady = 0;
    auto kept = EpubXMLRequest::initWithFile(path, queue, [&] { ++keptReady; });
    auto dropped = EpubXMLRequest::initWithFile(path, queue, [&] { ++droppedReady; });
    EXPECT_EQ(kept->xml(), nullptr) << "no map before the parse";
    // Watches the request without owning it. It must expire at once although its parse is still
    // queued, which shows that the queue does not keep it alive.
    std::weak_ptr<EpubXMLRequest> droppedWeak = dropped;
    dropped.reset();
    EXPECT_TRUE(droppedWeak.expired());
    hold.release();

    ASSERT_TRUE(vltest::waitUntil([&] { return kept->xml() != nullptr; }, 10000));
    EXPECT_EQ(kept->xml()->getTextByFragment("fn1"), "The foot note.");
    // The map and the call come together: no further wait is needed between them.
    EXPECT_EQ(keptReady, 1);
    // The dropped request's operation is queued after the kept one. Waiting for the queue and then
    // running posted events lets any stray call arrive before the count is checked.
    queue.waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(droppedReady, 0) << "a released request is told nothing";

    // Released while its parse runs: the finished map goes nowhere.
    QSemaphore started, finish;
    // Holds the queue's one slot until finish is released. It uses the semaphores by reference, so
    // the queue has to be drained before they go out of scope.
    queue.addOperation([&] {
        started.release();
        finish.acquire();
    });
    auto late = EpubXMLRequest::initWithFile(path, queue, [&] { ++droppedReady; });
    ASSERT_TRUE(started.tryAcquire(1, 10000));
    late.reset();
    finish.release();
    queue.waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents();
    // The counter is shared by both released requests, so 0 here covers the two of them.
    EXPECT_EQ(droppedReady, 0);
}
