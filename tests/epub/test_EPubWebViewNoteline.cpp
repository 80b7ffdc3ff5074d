// The note line's entries of a real book page: where each highlight's card and each foot note's card
// lies, one card per group, foot-note texts from the book's other files, reuse of the page's last
// answers while scrolling, the focused note when it shows, comment changes shown in the page, and
// answers of the page that make no sense giving no cards rather than wrong ones.
#include "EpubPageTestSupport.h"
#include "epub/EPubWebView.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/uikit/ScrollView.h"
#include "platform/web/WebPage.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// The book that stored() puts its notes under, together with the topic below.
constexpr const char *kLineBook = "00112233445566778899aabbccddeeff";
const QString kLineTopic = QStringLiteral("T1");

// The reader as far as the note line asks: the entries it was handed, its link queue, the book's
// source address.
class NotelineReader : public EPubWebViewDelegate
{
public:
    // Results are appended in order, and load() hands the whole vector to the chapter loader
    // helper.
    void webViewLoadedWithSuccess(EPubWebView &, bool success) override { loads.push_back(success); }
    bool webViewIsVisible(EPubWebView &) override { return true; }
    bool viewIsInReader(const EPubWebView &) const override { return true; }
    // SetUp limits this queue to one operation at a time. The foot-note test drains it before
    // checking that a text did not arrive.
    fnd::OperationQueue *linkQueue() override { return &queue; }
    // This only counts the request and starts no update itself, so a test decides when to ask the
    // view again and can wait on the count.
    void refreshNotelineAsync(double) override { ++refreshes; }
    // Stays empty until the foot-note test gives the book a web address.
    QString bookSourceUrl() const override { return source; }
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, so dropping the hours leaves 02:05, which
    // the audio comment is expected to show.
    double audioDuration(const QString &) const override { return 3725; }
    void webViewUpdateNoteline(
        EPubWebView &, const QList<NoteLineEntry> &e, const QVariantMap &params) override
    {
        // The new list replaces the old one, so a card the view no longer reports is gone from
        // here too.
        entries = e;
        lastParams = params;
        ++updates;
    }

    std::vector<bool> loads;
    fnd::OperationQueue queue { QStringLiteral("link") };
    int refreshes = 0;
    QString source;
    QList<NoteLineEntry> entries;
    QVariantMap lastParams;
    int updates = 0;
};

// Sets up a small book on disk: one long chapter, a notes file beside it and a view of 800 by 600
// on the chapter. Tests store notes and hand them to the view, call load(), may replace the page's
// functions through pageAnswers(), and then read the cards that update() returns.
class EPubNoteline : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        reader.queue.setMaxConcurrentOperationCount(1);
        QByteArray body;
        // 25 paragraphs make the chapter taller than the 600-point view, so paragraph 24 and the
        // links after it start out below the first screen.
        for (int i = 0; i < 25; ++i)
            body += "<p id='p" + QByteArray::number(i) + "'>Paragraph " + QByteArray::number(i)
                + " of the chapter, long enough to fill a line.</p>";
        // The chapter sits two folders deep. Its link ../../../outside.xhtml therefore climbs from
        // Text to OEBPS, to the book folder and then out of it.
        chapter = dir.filePath(QStringLiteral("OEBPS/Text/c.xhtml"));
        QDir().mkpath(QFileInfo(chapter).path());
        write(chapter,
            "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
            "<title>t</title></head><body>"
                + body
                + "<p id='links'>See <a href='#p0'>the start</a>, <a href='notes.xhtml#n2'>note two</a>, "
                  "<a href='../../../outside.xhtml#x'>outside</a> and <a href='https://example.org/a'>the "
                  "web</a>."
                  "</p></body></html>");
        write(dir.filePath(QStringLiteral("OEBPS/Text/notes.xhtml")),
            "<html xmlns='http://www.w3.org/1999/xhtml'><body><p id='n2'>The second note.</p></body></html>");
        view = std::make_shared<EPubWebView>(QRectF(0, 0, 800, 600));
        view->setControllerThatObserves(&reader);
        // The book folder is the temporary directory itself, which is what puts the third link's
        // target outside the book.
        view->setBookFolder(dir.path());
        // Layout 0 is the start for all tests here; the test of neighbouring screen pages switches
        // to 1 before it loads.
        view->setPageLayout(0);
    }
    void TearDown() override
    {
        // The view is cut off from the reader before it is destroyed, so it cannot call back
        // during its own teardown. View and entries are let go before the base class tears down
        // its part, since the entries refer to notes.
        view->setControllerThatObserves(nullptr);
        view.reset();
        reader.entries.clear();
        modeltest::StoreTest::TearDown();
    }
    // A failed open ends this function alone: the assertion is recorded, but the caller runs on.
    // The file is closed when f goes out of scope, so the bytes are on disk for whoever reads them
    // next.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Positions read as paragraph, text node and character offset: "1/0|0" to "1/0|9" covers the
    // first nine characters of paragraph p1. Equal start and end make a point note. A group is
    // named by its leader's note id; without one the note stands alone.
    std::shared_ptr<CvBookNote> stored(const QString &start, const QString &end, const QString &group = {})
    {
        return epubtest::storeNote({ .topic = kLineTopic,
            .book = QString::fromLatin1(kLineBook),
            .start = start,
            .end = end,
            .page = 2,
            .group = group });
    }
    bool load() { return epubtest::loadChapter(*view, reader.loads, chapter); }
    QVariant inPage(const QString &script) { return epubtest::inPage(*view, script); }
    // The page answers the note line's question with `answer` from now on.
    void pageAnswers(const char *function, const QString &answer)
    {
        // Turns the answer into a quoted JavaScript string by writing it as a one-element JSON
        // array and cutting off the brackets: the answer [] becomes ["[]"] and then "[]". JSON
        // does the escaping, so answers full of quotes are fine. The function stays replaced until
        // it is assigned again.
        inPage(QStringLiteral("%1 = function () { return %2; }")
                   .arg(QLatin1String(function),
                       QString::fromUtf8(QJsonDocument(QJsonArray { answer }).toJson(QJsonDocument::Compact))
                           .mid(1)
                           .chopped(1)));
    }
    QList<NoteLineEntry> update(bool inScroll)
    {
        // The entries are read right after the call, so this relies on the view reporting to the
        // reader before updateNoteline returns. With inScroll true the view may reuse the page's
        // last answers; with false it asks the page again.
        view->updateNoteline({ { "inScroll", inScroll } });
        return reader.entries;
    }
    // Returns a pointer into the list passed in, so that list must outlive it and stay unchanged;
    // callers keep it in a named variable. The result is null when no entry has the key.
    const NoteLineEntry *entryOf(const QList<NoteLineEntry> &entries, const QString &key)
    {
        for (const NoteLineEntry &e : entries)
            if (e.key == key)
                return &e;
        return nullptr;
    }

    QTemporaryDir dir;
    QString chapter;
    NotelineReader reader;
    // Declared after the reader and so destroyed before it, even if TearDown did not reset it.
    std::shared_ptr<EPubWebView> view;
    vltest::FakeCoachingCounters coaching;
};

} // namespace

TEST_F(EPubNoteline, HighlightCardsLieAtTheirTextOnePerGroup)
{
    auto a = stored("1/0|0", "1/0|9");
    auto leader = stored("2/0|0", "2/0|9");
    // The member lies in paragraph 4 and its leader in paragraph 2, so the card's position tells
    // which of the two was chosen.
    auto member = stored("4/0|0", "4/0|9", leader->noteid());
    auto point = stored("6/0|7", "6/0|7");
    auto pointAtStart = stored("7/0|0", "7/0|0");
    view->setBookNotes({ a, leader, member, point, pointAtStart });
    ASSERT_TRUE(load());
    pageAnswers("getFootnotes", "[]"); // the highlights' cards alone

    // The one-character ranges asked for point notes.
    inPage(
        "var asked = null, answerOf = getHighlightsPoints; getHighlightsPoints = function (q) { asked = q; "
        "return answerOf(q); }");
    // The wrapper around getHighlightsPoints notes the question but passes on the real answer, so
    // these entries still come from the page's own layout.
    const QList<NoteLineEntry> entries = update(false);
    const QString asked = QString::fromUtf8(
        QJsonDocument::fromJson(inPage("JSON.stringify(asked.map(function (q) { return [q._startOffset, "
                                       "q._endOffset]; }))")
                                    .toString()
                                    .toUtf8())
            .toJson(QJsonDocument::Compact));
    // A point covers no text, so a neighbouring character is measured instead: the one before it,
    // or the one after it when the point is at offset 0. Two ranges for five notes also show that
    // the ordinary highlights are not part of this question.
    EXPECT_EQ(asked, "[[6,7],[0,1]]") << "offset 7 asks 6...7, offset 0 asks 0...1";

    // Each card at the bottom of its text's last line, as the page lays it out.
    auto bottomOf = [&](int paragraph, int to) {
        // Steps down to the first text node because a highlight may have wrapped the text in
        // elements. The range yields a rectangle for each line it touches, and the last one
        // belongs to the last line. The values are relative to the window, and the page is not
        // scrolled, so they compare directly with pos.
        return inPage(
            QStringLiteral("(function () { var r = document.createRange(), t = document.getElementById('p%1')"
                           ".firstChild; while (t.nodeType !== 3) t = t.firstChild; r.setStart(t, 0); "
                           "r.setEnd(t, %2); var rs = r.getClientRects(); return rs[rs.length - 1].bottom; "
                           "})()")
                .arg(paragraph)
                .arg(to))
            .toDouble();
    };
    ASSERT_TRUE(entryOf(entries, a->noteid()));
    EXPECT_NEAR(entryOf(entries, a->noteid())->pos, bottomOf(1, 9), 3) << "the highlight's underline adds 2";
    EXPECT_EQ(entryOf(entries, a->noteid())->note, a);
    EXPECT_LE(entryOf(entries, a->noteid())->xoff, 0) << "on screen: at or left of the view's right edge";
    EXPECT_FALSE(entryOf(entries, member->noteid())) << "a member has no card of its own";
    ASSERT_TRUE(entryOf(entries, leader->noteid()));
    // The card carries the leader's id but the place of the member in paragraph 4.
    EXPECT_NEAR(entryOf(entries, leader->noteid())->pos, bottomOf(4, 9), 3)
        << "the group's card lies at the member nearer the middle";
    EXPECT_NEAR(entryOf(entries, point->noteid())->pos, bottomOf(6, 7), 1);
    // Five notes give four cards: the plain highlight, the group and the two points.
    EXPECT_EQ(entries.size(), 4);

    // While scrolling the page is not asked again: an answer it would give now changes nothing.
    pageAnswers("getHighlightsPoints", "[]");
    EXPECT_EQ(update(true).size(), 4);
    EXPECT_EQ(update(false).size(), 0) << "asked again after a change of notes";
}

// Feeds made-up points to the view to pin down the choice of place. The four numbers are x and y
// of the highlight's start, then x and y of its end.
TEST_F(EPubNoteline, CardsTakeTheirPlaceFromTheirStartOrEnd)
{
    auto a = stored("1/0|0", "1/0|9");
    view->setBookNotes({ a });
    ASSERT_TRUE(load());
    pageAnswers("getFootnotes", "[]");
    const QString id = a->noteid();
    struct Case
    {
        QString pts;
        // The entry's xoff counts from the right edge of the 800-wide view, so x 110 arrives as
        // -690. No value means that no card is expected.
        std::optional<QPointF> at; // pos and xoff + 800
        const char *why;
    };
    // The reach runs from -1000 to 1600, the view's 600 plus 1000 on either side. One end within
    // it is enough for a card. The place is the end if that is on screen, otherwise the start: for
    // "10,-2000,110,1500" the end at 1500 keeps the card, but being below 600 it leaves the place
    // to the start at -2000.
    const Case cases[] = {
        { "10,20,110,40", QPointF(110, 40), "on screen: its end" },
        { "10,500,110,900", QPointF(10, 500), "the end below the view: its start" },
        { "10,-900,110,-800", QPointF(10, -900), "a card up to 1000 above the view" },
        { "10,-1200,110,-1001", std::nullopt, "further above: no card" },
        { "10,1601,110,1700", std::nullopt, "more than 1000 below: no card" },
        { "10,-2000,110,1500", QPointF(10, -2000), "an end in reach keeps the card, placed at the start" },
        { "a,b,c,d", std::nullopt, "points that are no numbers: no card" },
        { "10,20,110", std::nullopt, "three numbers: no card" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        pageAnswers("getHighlightsPoints", "[{\"_id\":\"" + id + "\",\"_pts\":\"" + c.pts + "\"}]");
        // Must not be a scrolling update, or the previous case's answer could be reused.
        const QList<NoteLineEntry> entries = update(false);
        if (!c.at) {
            EXPECT_TRUE(entries.isEmpty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].pos, c.at->y());
        EXPECT_EQ(entries[0].xoff + 800, c.at->x());
    }
    // Broken text, an object in place of the list, and a list whose items are a number, a null and
    // an id that no note has. The last has valid points, so it is the id alone that rules it out.
    for (const char *answer :
        { "not json", "{\"_id\":1}", "[1, null, {\"_id\": \"UNKNOWN\", \"_pts\": \"1,2,3,4\"}]" }) {
        SCOPED_TRACE(answer);
        pageAnswers("getHighlightsPoints", QString::fromLatin1(answer));
        EXPECT_TRUE(update(false).isEmpty());
    }
}

TEST_F(EPubNoteline, PointsOfNeighbouringScreenPagesFoldAboveAndBelow)
{
    // Set before loading, so that the chapter is laid out in screen pages side by side.
    view->setPageLayout(1);
    ASSERT_TRUE(load());
    ui::ScrollView *scroll = view->innerScrollView();
    const qreal w = scroll->bounds().width(), h = scroll->bounds().height();
    scroll->setContentOffset(QPointF(w, 0)); // the second screen page
    struct Case
    {
        QPointF content;
        QPointF shown;
        const char *why;
    };
    // The x within a page is kept, and y moves by one page height for each page of distance from
    // the visible one. With page 1 visible, content x 3w + 10 is on page 3, two further on, so y
    // 50 becomes 50 + 2h.
    const Case cases[] = {
        { { w + 10, 50 }, { 10, 50 }, "on the visible page" },
        { { 10, 50 }, { 10, 50 - h }, "the page before: one page height above" },
        { { 2 * w + 10, 50 }, { 10, 50 + h }, "the page after: one page height below" },
        { { 3 * w + 10, 50 }, { 10, 50 + 2 * h }, "two pages after: two heights below" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(view->viewPointOfContent(c.content), c.shown);
    }
}

TEST_F(EPubNoteline, FootNoteCardsAndTheirTexts)
{
    // The same file that the chapter's third link resolves to. It really exists, so a missing text
    // later cannot be put down to a missing file.
    const QString outside = QDir::cleanPath(dir.filePath("../outside.xhtml"));
    write(outside,
        "<html xmlns='http://www.w3.org/1999/xhtml'><body><p id='x'>Not the book's.</p></body></html>");
    ASSERT_TRUE(load());
    // The first update is already expected to carry the text of #p0, so the book's parsed document
    // has to be there before it.
    ASSERT_TRUE(vltest::waitUntil([&] { return view->epubXml() && view->epubXml()->xml(); }, 30000));
    QList<NoteLineEntry> entries = update(false);
    QStringList keys;
    // A foot note's key is its address, a bar and its path in the page; the part before the bar is
    // compared here.
    for (const NoteLineEntry &e : entries)
        keys << e.key.section('|', 0, 0);
    EXPECT_EQ(
        keys, QStringList({ "#p0", "notes.xhtml#n2", "../../../outside.xhtml#x", "https://example.org/a" }));
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].link.type, NoteLineLink::Type::FootNote);
    EXPECT_EQ(entries[0].link.contents, QString("Paragraph 0 of the chapter, long enough to fill a line."));
    EXPECT_TRUE(entries[0].link.hasFragment);
    EXPECT_EQ(entries[1].link.contents, std::nullopt) << "another file: no text the first time";
    EXPECT_EQ(entries[3].link.type, NoteLineLink::Type::LaunchURL);
    EXPECT_EQ(entries[3].link.url, "https://example.org/a");
    EXPECT_EQ(entries[3].link.text, "the web");
    EXPECT_TRUE(entries[1].pos > 600) << "the links lie below the first screen";

    // The other file's text arrives with the next update; the file outside the book is never read.
    ASSERT_TRUE(vltest::waitUntil([&] { return reader.refreshes >= 2; }, 30000));
    // Even a scrolling update picks up the text that has arrived: the page's answers are reused,
    // the texts are looked up anew.
    entries = update(true);
    EXPECT_EQ(entries[1].link.contents, QString("The second note."));
    // With the queue drained, a text still absent was refused and is not merely late.
    reader.queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(update(true)[2].link.contents, std::nullopt);
    // The file lies beside the temporary directory, so removing that directory would not take it
    // along.
    QFile::remove(outside);

    // A book made from a web page: a link to its own address with an anchor is the anchor.
    reader.source = "https://site.example/article";
    pageAnswers("getFootnotes",
        "[{\"_href\":\"HTTPS://site.example/article#fn3\",\"_offset\":{\"left\":5,\"top\":30,\"width\":10,"
        "\"height\":12},\"_text\":\"3\",\"_xpath\":\"2/1\"},"
        "{\"_href\":\"#x\",\"_offset\":{\"left\":5,\"top\":30,\"width\":0,\"height\":12},\"_text\":\"z\",\"_"
        "xpath\":\"2/2\"},"
        "{\"_href\":\"#x\",\"_offset\":{\"left\":5,\"top\":30,\"width\":3,\"height\":12},\"_text\":\"\",\"_"
        "xpath\":\"2/3\"},"
        "{\"_href\":7,\"_offset\":{\"left\":5,\"top\":30,\"width\":3,\"height\":12},\"_text\":\"y\",\"_"
        "xpath\":\"2/4\"},"
        "{\"_href\":\"#x\",\"_text\":\"y\",\"_xpath\":\"2/5\"}]");
    entries = update(false);
    // Of the five links the first alone is complete. The others have, in order, no width, no text,
    // a number for an address and no offset.
    ASSERT_EQ(entries.size(), 1) << "links without size, text, address or place are left out";
    // The book's own address is cut away although its scheme is in capitals here, and the key is
    // built from the shortened address.
    EXPECT_EQ(entries[0].key, "#fn3|2/1");
    EXPECT_EQ(entries[0].link.ref, "#fn3");
    // Top 30 plus height 12: the card lies at the link's bottom edge.
    EXPECT_EQ(entries[0].pos, 42);
    pageAnswers("getFootnotes", "nonsense");
    EXPECT_TRUE(update(false).isEmpty());
}

TEST_F(EPubNoteline, TheFocusedNoteAndItsCommentsInThePage)
{
    vltest::FakeNoteEditability editability;
    auto a = stored("1/0|0", "1/0|9");
    auto far = stored("24/0|0", "24/0|9");
    // The text comment has index 0, which is the index the text calls below pass; the audio
    // comment goes in at index 1.
    a->setNotes({ QVariantMap { { "type", "TextNote" }, { "text", "old" } } });
    // Turned on before the notes are set and the page is loaded, so that both see the setting.
    fnd::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("corvane_epubembedded"));
    view->setBookNotes({ a, far });
    ASSERT_TRUE(load());
    // The page is told to focus and the view learns of it later, so the helper waits until
    // currNote() has followed.
    auto focused = [&](const std::shared_ptr<CvBookNote> &note) {
        inPage("setFocusNote('" + note->noteid() + "')");
        return vltest::waitUntil([&] { return view->currNote() == note; }, 30000);
    };
    ASSERT_TRUE(focused(far));
    // Being focused is not enough: far is the current note by now and still does not count as
    // visible.
    EXPECT_EQ(view->visibleFocusNote(), nullptr) << "its highlight lies below the view";
    ASSERT_TRUE(focused(a));
    EXPECT_EQ(view->visibleFocusNote(), a);

    // Unchanged text sends nothing; a changed one shows and is reported back as a change.
    view->setCurrentNoteText("old", {}, a->noteid(), 0);
    // Reads textContent, which holds characters and no elements. A <b> taken as markup would be
    // missing from it, and a line break made by an element adds nothing, hence "new <b>line".
    auto boxText = [&] { return inPage("noteBox('" + a->noteid() + "').textContent").toString(); };
    EXPECT_FALSE(view->lastHighlightEditDate().isValid());
    view->setCurrentNoteText("new <b>\nline", {}, a->noteid(), 0);
    // The edit date becomes valid once the change has come back from the page, so the box is read
    // after that.
    ASSERT_TRUE(vltest::waitUntil([&] { return view->lastHighlightEditDate().isValid(); }, 30000));
    EXPECT_EQ(boxText(), "new <b>line") << "the text shows as typed, its line break as one";

    // An audio comment shows its length, hours dropped.
    view->setCurrentNoteAudio("HASH", a->noteid(), 1);
    // The box also holds the text comment, so just its end is compared.
    EXPECT_TRUE(vltest::waitUntil([&] { return boxText().endsWith("02:05"); }, 30000));
}
