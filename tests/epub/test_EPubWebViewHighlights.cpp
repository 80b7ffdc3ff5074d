// The notes of a book drawn in a real book page and the page's highlight list kept in step with the
// store: what the page draws, what the store file holds after the page's list changed (read with
// sqlite3), the style commands, and positions that stay put whatever else the page draws.
#include "EpubPageTestSupport.h"
#include "epub/EPubWebView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/HighlightColorQueue.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/web/WebPage.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/OutsideTools.h"
#include "support/PngBytes.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Shared by the notes stored up front and those the reader makes, so both belong to the same book.
constexpr const char *kHlBook = "0123456789abcdef0123456789abcdef";
const QString kTopicT1 = QStringLiteral("T1");

// The reader as far as highlights ask: new notes are made in the store on the book and notebook,
// deleted notes leave it.
class HighlightReader : public EPubWebViewDelegate
{
public:
    void webViewLoadedWithSuccess(EPubWebView &, bool success) override { loads.push_back(success); }
    bool webViewIsVisible(EPubWebView &) override { return true; }
    // The id comes from the page's list entry, so the stored note and the drawn highlight share
    // it. Page 3 is what the SQL rows later expect as startpage. A null from makeNote is passed on
    // untouched.
    std::shared_ptr<CvBookNote> webViewNewBookNote(EPubWebView &, const QString &noteId) override
    {
        auto note = CvModelTool::sharedInstance()->makeNote(noteId, kTopicT1, QString::fromLatin1(kHlBook));
        if (note) {
            note->setStartpage(3);
            note->setEndpage(3);
        }
        return note;
    }
    // Deletes the record inside a named edit and commits it, so the sqlite3 reads see it gone. The
    // notebook's mindlinks are not touched here, which is why a deleted id can still stand in that
    // list.
    void webViewDeleteBookNote(EPubWebView &, const std::shared_ptr<CvBookNote> &note) override
    {
        EditCommit edit(
            QStringLiteral("deleteNote"), { { "noteid", note->noteid() }, { "topicid", kTopicT1 } });
        CvModelTool::sharedInstance()->deleteBookNote(note->noteid());
        edit.commit();
    }
    QString currTopicId() const override { return kTopicT1; }
    void setEpubFocusNote(EPubWebView &, const std::shared_ptr<CvBookNote> &note) override { focus = note; }
    // Set by the tests, unlike `focus`, which the view sets. It names the note that new notes
    // follow when corvane_insertafterfocus is on.
    std::shared_ptr<CvBookNote> visibleFocusNote() const override { return paneFocus; }
    // Keeps the last request only. A call without a note leaves the id empty, and the initial
    // index of -1 shows that no editor was asked for.
    void webViewEditComment(EPubWebView &, CommentEditor editor, const std::shared_ptr<CvBookNote> &note,
        const QRectF &rect, int index) override
    {
        opened = { editor, note ? note->noteid() : QString(), rect, index };
    }
    AudioPlayState audioPlayState() const override { return player; }
    // The picture tap test depends on this size: its expected limits of 1140 and 690 are 1200 less
    // 60 and 800 less 110.
    QSizeF workspaceSize() const override { return { 1200, 800 }; }
    QString searchText() const override { return search; }

    struct Opened
    {
        CommentEditor editor = CommentEditor::Text;
        QString noteId;
        QRectF rect;
        int index = -1;
    };
    Opened opened;
    AudioPlayState player;
    QString search;

    std::vector<bool> loads;
    std::shared_ptr<CvBookNote> focus;
    std::shared_ptr<CvBookNote> paneFocus;
};

// Four paragraphs, no white space between them: paragraph i is the chapter's child i.
QByteArray fourParagraphs()
{
    // With no white space between the paragraphs, "1/0|5" reads as body child 1, its child 0 (the
    // text) and offset 5, the start of "eta" in "Zeta eta". Adding a line break between paragraphs
    // would shift every path used below.
    return "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
           "<title>t</title></head><body>"
           "<p id='p0'>Alpha beta gamma delta epsilon.</p>"
           "<p id='p1'>Zeta eta theta iota kappa lambda.</p>"
           "<p id='p2'>Mu nu xi omicron pi rho.</p>"
           "<p id='p3'>Sigma tau upsilon phi chi psi omega.</p>"
           "</body></html>";
}

// The page view with the note menu it would open (the menu itself is the page's gestures').
class MenuPageView : public EPubWebView
{
public:
    using EPubWebView::EPubWebView;
    // Empty until the view asks for a menu. Tests reset it between steps, so a value always comes
    // from the step just run.
    std::optional<std::pair<QPointF, bool>> menu;

protected:
    // Does not call the base class, so no real menu opens and the point and side can be compared
    // directly.
    void openContextualMenuAt(const QPointF &point, bool atTop) override { menu = { point, atTop }; }
};

class EPubHighlights : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // User defaults can outlive a single test, so the keys these tests depend on are removed
        // before the view is built. Otherwise a colour queue or embedding switch left by one test
        // would change the next.
        for (const char *key : { "corvane_epubembedded", "corvane_insertafterfocus", "default_highlightStyle",
                 "corvane_colorqueue" })
            defaults().removeObjectForKey(QString::fromLatin1(key));
        insert(entity::kTopic, { { attr::kTopicid, kTopicT1 } });
        // The second notebook exists for a note that belongs elsewhere, whose id the page later
        // tries to reuse.
        insert(entity::kTopic, { { attr::kTopicid, QStringLiteral("T2") } });
        ASSERT_TRUE(tool()->savedb());
        chapter = dir.filePath(QStringLiteral("OEBPS/c.xhtml"));
        QDir().mkpath(QFileInfo(chapter).path());
        QFile f(chapter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fourParagraphs());
        f.close();
        view = std::make_shared<MenuPageView>(QRectF(0, 0, 1000, 700));
        view->setControllerThatObserves(&reader);
        view->setBookFolder(dir.path());
        view->setPageLayout(0);
    }
    // The view and the reader's note pointers are released before the base class takes the store
    // down. The system clock is put back because some tests switch to a manual one, on which later
    // waits would stand still.
    void TearDown() override
    {
        view->setControllerThatObserves(nullptr);
        view.reset();
        reader.focus.reset();
        reader.paneFocus.reset();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }

    // A note of notebook T1 stored on the book, with its range and style.
    std::shared_ptr<CvBookNote> stored(const QString &id, const QString &start, const QString &end,
        const QString &style = QStringLiteral("tarnel-annotation01"), const QString &text = QString(),
        const QString &topic = kTopicT1)
    {
        return epubtest::storeNote({ .topic = topic,
            .book = QString::fromLatin1(kHlBook),
            .start = start,
            .end = end,
            .style = style,
            .text = text.isNull() ? QStringLiteral("") : text,
            .id = id,
            .page = 3,
            .inTopicTree = true });
    }
    bool load() { return epubtest::loadChapter(*view, reader.loads, chapter); }
    QVariant inPage(const QString &script) { return epubtest::inPage(*view, script); }
    // The text the page draws for a note, its spans joined.
    QString drawn(const QString &id)
    {
        // A highlight may be split over several spans, for instance around a search mark, so their
        // texts are joined before comparing.
        return inPage("noteMarks('" + id + "').map(function (m) { return m.textContent; }).join('')")
            .toString();
    }
    // The chapter's own position of a character of paragraph `p`, whatever the page draws in it.
    QString position(int p, int offset)
    {
        return inPage(
            QStringLiteral("(function () { var t = document.getElementById('p%1'); "
                           "var w = document.createTreeWalker(t, NodeFilter.SHOW_TEXT, null), o = %2; "
                           "while (w.nextNode()) { var n = w.currentNode; "
                           "if (o <= n.length) { var at = logicalPosition(n, o); "
                           "return at.path + '|' + at.offset; } o -= n.length; } return ''; })()")
                .arg(p)
                .arg(offset))
            .toString();
    }
    // Puts an entry into the page's list at `at` (the end when -1) and draws the list again.
    void pageAdds(
        const QString &id, const QString &start, const QString &end, const QString &text, int at = -1)
    {
        const QStringList s = start.split('|');
        const QStringList e = end.split('|');
        // The start offset goes in as a number and the end offset as a string, so reading the list
        // back has to cope with both forms.
        QJsonObject entry { { "_id", id }, { "_cssName", "tarnel-annotation02" }, { "_startNode", s[0] },
            { "_startOffset", s[1].toInt() }, { "_endNode", e[0] }, { "_endOffset", e[1] },
            { "_text", text } };
        const QString json = QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact));
        inPage(at < 0 ? "highlightList.push(" + json + "); reloadAllHighlights();"
                      : QStringLiteral("highlightList.splice(%1, 0, %2); reloadAllHighlights();")
                            .arg(at)
                            .arg(json));
    }
    // Filters by id and redraws, which leaves the order of the remaining entries as it was. An id
    // not in the list changes nothing.
    void pageRemoves(const QString &id)
    {
        inPage("highlightList = highlightList.filter(function (e) { return e._id !== '" + id
            + "'; }); reloadAllHighlights();");
    }
    // Reads the store file from a separate process, so it sees what has been saved and not what is
    // still only in memory. The output is trimmed, so an empty result compares as an empty string
    // and several rows are joined by line breaks.
    QString sql(const QString &query)
    {
        const vltest::ToolRun run
            = vltest::runOutsideTool(QStringLiteral("sqlite3"), { m_services->storePath(), query });
        EXPECT_TRUE(run.ok()) << run.err.toStdString();
        return run.out.trimmed();
    }
    // Upper case and without braces, the form in which the ids are then compared as plain text in
    // SQL and in the page.
    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

    QTemporaryDir dir;
    QString chapter;
    HighlightReader reader;
    std::shared_ptr<MenuPageView> view;
    vltest::FakeCoachingCounters coaching;
};

} // namespace

TEST_F(EPubHighlights, ThePagesListAndTheStoreKeepInStep)
{
    // Must be set before the load: the switch is read when the highlights are sent to the page.
    defaults().setBool(true, QStringLiteral("corvane_epubembedded"));
    const QString a = newId(), b = newId(), c = newId(), point = newId(), pdf = newId();
    // The stored text deliberately differs from the "Alpha beta" the page draws, so a
    // reconciliation that overwrote it would show in the row for this note.
    auto na = stored(a, "0/0|0", "0/0|10", "tarnel-annotation01", "Alpha beta (as stored)");
    na->setNotes({ QVariantMap { { "type", "TextNote" }, { "text", "A comment on alpha" } } });
    ASSERT_TRUE(EditCommit::save().isStored());
    // Stored without text, so the page's own "eta theta" has to fill it in.
    auto nb = stored(b, "1/0|5", "1/0|14", "tarnel-annotation1c");
    auto nc = stored(c, "2/0|3", "2/0|8", "tarnel-annotation22", "nu xi");
    // Start and end are equal, which makes this a point and not a range: it is not sent to the
    // page, and its absence from the page's list must not count as a deletion.
    auto np = stored(point, "3/0|2", "3/0|2", "tarnel-annotation03", "a page note");
    auto nf = stored(pdf, "10,20", "30,40");
    view->setBookNotes({ na, nb, nc, np, nf });
    ASSERT_TRUE(load());

    // What the page received and draws: range notes only, comments under them while embedded.
    EXPECT_EQ(inPage("highlightList.length").toInt(), 3) << "point notes and positions without '|' stay out";
    EXPECT_EQ(inPage("highlightList.every(function (e) { return e._onoff === true; })").toBool(), true);
    EXPECT_EQ(drawn(a), "Alpha beta");
    EXPECT_EQ(drawn(b), "eta theta");
    EXPECT_EQ(drawn(c), "nu xi");
    EXPECT_EQ(inPage("noteMarks('" + b + "')[0].className").toString(), "tarnel-annotation1c");
    EXPECT_EQ(inPage("noteBox('" + a + "').textContent").toString(), "A comment on alpha");
    EXPECT_EQ(inPage("noteBox('" + b + "')").toString(), "") << "no comments, no box";

    // The page's list changes: a new highlight first, the third note gone.
    const QString fresh = newId();
    // The text does not match the range on purpose, so what is stored must come from the entry
    // itself. Index 0 puts it ahead of the notes already there, which moves their list positions
    // up by one.
    pageAdds(fresh, position(3, 12), position(3, 30), "Sigma tau upsilon.\n\n\nPhi chi psi", 0);
    pageRemoves(c);
    inPage("setFocusNote('" + fresh + "')");
    const QString freshStart = position(3, 12);
    // A delay of 0 reconciles before returning, so the SQL below needs no wait.
    view->refreshHighlights(0);

    struct Row
    {
        QString query;
        QString expected;
        const char *why;
    };
    // The stored start is the page position plus a third part with one digit and six decimals, in
    // the shape of "3/0|12|0.250000". The page position is escaped because a bare bar means "or"
    // in a regular expression.
    const QRegularExpression threeParts("^" + QRegularExpression::escape(freshStart) + "\\|\\d\\.\\d{6}$");
    const QString freshPos = sql("SELECT startpos FROM e_BookNote WHERE noteid = '" + fresh + "'");
    EXPECT_TRUE(threeParts.match(freshPos).hasMatch()) << freshPos.toStdString();
    EXPECT_EQ(freshStart, "3/0|12");
    // The low 16 bits of zindex hold the position in the page's list, hence the mask of 65535.
    // After the changes the list is the new note, a, b, which gives 0, 1 and 2.
    const Row rows[] = {
        { "SELECT topicid || ' ' || startpage || ' ' || highlight_style || ' ' || endpos || ' ' || (zindex & "
          "65535) "
          "FROM e_BookNote WHERE noteid = '"
                + fresh + "'",
            "T1 3 tarnel-annotation02 3/0|30 0",
            "the new highlight is a note of the reader's notebook at the list's head" },
        { "SELECT highlight_text FROM e_BookNote WHERE noteid = '" + fresh + "'",
            "Sigma tau upsilon.\nPhi chi psi", "blank lines collapse to one line break" },
        { "SELECT highlight_text || ' ' || (zindex & 65535) FROM e_BookNote WHERE noteid = '" + a + "'",
            "Alpha beta (as stored) 1", "a found note keeps its text and takes its list position" },
        { "SELECT highlight_text || ' ' || (zindex & 65535) FROM e_BookNote WHERE noteid = '" + b + "'",
            "eta theta 2", "a found note without text takes the page's" },
        { "SELECT count(*) FROM e_BookNote WHERE noteid = '" + c + "'", "0",
            "a vanished range note is deleted" },
        { "SELECT highlight_text FROM e_BookNote WHERE noteid = '" + point + "'", "a page note",
            "a point note the page never lists stays" },
        { "SELECT endpos FROM e_BookNote WHERE noteid = '" + pdf + "'", "30,40",
            "a note with positions the page cannot show was never sent and stays" },
        { "SELECT mindlinks FROM e_Topic WHERE topicid = 'T1'",
            a + "|" + b + "|" + c + "|" + point + "|" + pdf + "|" + fresh,
            "the new note joins the notebook once; found notes are not inserted again (the stand-in reader "
            "deletes the record only)" },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(sql(r.query), r.expected);
    }
    // Only the one new highlight counts; the notes found again in the list add nothing.
    EXPECT_EQ(coaching.count(CoachingTask::EPUBHighlight), 1);
    EXPECT_TRUE(view->findNote(fresh));
    EXPECT_FALSE(view->findNote(c));

    // The new note, focused in the page, becomes the reader's focus note 0.2 s later.
    EXPECT_TRUE(vltest::waitUntil([&] { return reader.focus && reader.focus->noteid() == fresh; }, 30000));

    // With new notes going after the notebook pane's focus note.
    defaults().setBool(true, QStringLiteral("corvane_insertafterfocus"));
    // The new id must come directly after a and not at the end. This rewrite of the list also
    // drops c, whose record was deleted earlier.
    reader.paneFocus = na;
    const QString afterA = newId();
    pageAdds(afterA, position(2, 0), position(2, 2), "Mu");
    view->refreshHighlights(0);
    EXPECT_EQ(sql("SELECT mindlinks FROM e_Topic WHERE topicid = 'T1'"),
        a + "|" + afterA + "|" + b + "|" + point + "|" + pdf + "|" + fresh)
        << "the deleted note's id leaves the list as it is rewritten";

    // Embedding switched off: the next load draws no comment boxes.
    defaults().setBool(false, QStringLiteral("corvane_epubembedded"));
    view->loadHighlights();
    EXPECT_EQ(inPage("highlightList.some(function (e) { return e._onoff; })").toBool(), false);
    EXPECT_EQ(inPage("document.querySelectorAll('div[data-tarnel-box]').length").toInt(), 0);
}

TEST_F(EPubHighlights, AReconciliationWaitsItsDelayAndABurstReconcilesOnceWithTheLastList)
{
    ASSERT_TRUE(load());
    // From here on, waits measured by this clock pass only through advance, so the limits can be
    // checked to the millisecond without real waiting.
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    auto count = [&](const QString &id) {
        return sql("SELECT count(*) FROM e_BookNote WHERE noteid = '" + id + "'");
    };

    struct Case
    {
        // An empty value calls for the default wait, which differs from 0, where nothing is waited
        // for.
        std::optional<double> delay;
        qint64 before; // ms after which nothing is stored yet (-1: stored on return)
        const char *why;
    };
    const Case cases[] = {
        { std::nullopt, 1000, "no delay given waits a second" },
        { 0.0, -1, "0 reconciles before the call returns" },
        { 2.5, 2500, "2.5 waits two and a half seconds" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const QString id = newId();
        // Entries of earlier cases stay in the page's list, so a fresh id per case keeps the count
        // tied to that case's own reconciliation.
        pageAdds(id, "2/0|0", "2/0|2", "Mu");
        view->refreshHighlights(c.delay);
        if (c.before < 0) {
            EXPECT_EQ(count(id), "1");
            continue;
        }
        // Stops one millisecond short of the limit, then takes the last one. For the default that
        // is nothing at 999 ms and the note stored at 1000 ms.
        fnd::Clock::advance(c.before - 1);
        EXPECT_EQ(count(id), "0");
        fnd::Clock::advance(1);
        EXPECT_EQ(count(id), "1");
    }

    // Three page changes within the wait: one reconciliation, with the list of the last.
    const QString x = newId(), y = newId(), z = newId();
    // Counted from the first change, the refreshes fall at 0, 500 and 1000 ms. Without restarts
    // the first wait would end at 1000 ms and store y; with them the only reconciliation comes at
    // 2000 ms.
    pageAdds(x, "0/0|0", "0/0|5", "Alpha");
    view->refreshHighlights();
    fnd::Clock::advance(500);
    pageRemoves(x);
    pageAdds(y, "0/0|6", "0/0|10", "beta");
    view->refreshHighlights();
    fnd::Clock::advance(500);
    // x and y are both out of the list before a wait runs out, so neither may ever reach the
    // store.
    pageRemoves(y);
    pageAdds(z, "1/0|0", "1/0|4", "Zeta");
    view->refreshHighlights();
    fnd::Clock::advance(999);
    EXPECT_EQ(count(z), "0") << "each change restarts the wait";
    fnd::Clock::advance(1);
    // group_concat joins whatever exists among the three ids, so a bare z proves at once that z
    // was stored and the other two were not.
    EXPECT_EQ(sql("SELECT group_concat(noteid) FROM e_BookNote WHERE noteid IN ('" + x + "','" + y + "','" + z
                  + "')"),
        z);
}

TEST_F(EPubHighlights, AnswersThatAreNoListAndEntriesThatNameNoNewNoteChangeNothing)
{
    const QString a = newId(), other = newId();
    auto na = stored(a, "0/0|0", "0/0|10");
    // In the store but not handed to setBookNotes, so the view does not know this note when its id
    // turns up in the page.
    stored(other, "5/0|0", "5/0|3", "tarnel-annotation05", "on another page", QStringLiteral("T2"));
    view->setBookNotes({ na });
    ASSERT_TRUE(load());
    const char *notLists[] = {
        "highlightList = {};", // a JSON object
        "highlightList = 'x';", // a script error: a string has no list text
        "highlightList = null;", // no list at all
        "highlightList = [1, 2];", // entries that are no objects
    };
    for (const char *script : notLists) {
        SCOPED_TRACE(script);
        // The real list is set aside and put back after each refresh, so every script starts from
        // a page that still lists the note.
        inPage(QStringLiteral("var keep = highlightList;") + script);
        view->refreshHighlights(0);
        inPage("highlightList = keep;");
        // If a bad answer were read as an empty list, this range note would look vanished and be
        // deleted.
        EXPECT_EQ(sql("SELECT count(*) FROM e_BookNote WHERE noteid = '" + a + "'"), "1");
        EXPECT_TRUE(view->findNote(a));
    }

    // A malformed id makes no note.
    inPage("highlightList.push({_id: 'not-a-uuid', _cssName: 'tarnel-annotation01', _startNode: '1/0', "
           "_startOffset: 0, _endNode: '1/0', _endOffset: 4, _text: 'Zeta'}); reloadAllHighlights();");
    view->refreshHighlights(0);
    // Two are the notes stored at the start, so the entry with the bad id added none.
    EXPECT_EQ(sql("SELECT count(*) FROM e_BookNote"), "2");
    pageRemoves("not-a-uuid");

    // An id that names a note of another page: no second record with that id.
    pageAdds(other, "1/0|0", "1/0|4", "Zeta");
    view->refreshHighlights(0);
    EXPECT_EQ(
        sql("SELECT count(*) || ' ' || min(startpos) || ' ' || min(topicid) FROM e_BookNote WHERE noteid = '"
            + other + "'"),
        "1 5/0|0 T2");
}

TEST_F(EPubHighlights, StyleNamesAndTheColourAndFillCommands)
{
    struct Name
    {
        QString style;
        int color;
        int fill;
    };
    // The style ends in hexadecimal digits: with two, the first is the fill and the second the
    // colour, so "0a" is fill 0 and colour 10. A single digit is a colour without a fill, and a
    // missing part reads as -1.
    const Name names[] = {
        { "tarnel-annotation", -1, -1 },
        { "tarnel-annotation0a", 10, 0 },
        { "tarnel-annotation5", 5, -1 },
    };
    for (const Name &n : names) {
        SCOPED_TRACE(n.style.toStdString());
        EXPECT_EQ(EPubWebView::highStyleColorType(n.style), n.color);
        EXPECT_EQ(CvBookNote::highStyleFillTypeForStyle(n.style), n.fill);
    }
    // The reverse direction: colour 11 is "b" behind fill 2, and a fill of -1 leaves its digit
    // out.
    EXPECT_EQ(EPubWebView::getHighlightStyleFromColorType(11, 2), "tarnel-annotation2b");
    EXPECT_EQ(EPubWebView::getHighlightStyleFromColorType(3, -1), "tarnel-annotation3");

    // Colour commands take a slot of this queue and not a colour: slot 0 gives colour 4 and slot 1
    // gives colour 0.
    defaults().setObject(QVariantList { 4, 0, 1, 2 }, HighlightColorQueue::kQueueKey);
    const QString a = newId();
    auto na = stored(a, "1/0|5", "1/0|14", "tarnel-annotation21");
    view->setBookNotes({ na });
    ASSERT_TRUE(load());
    auto storedStyle
        = [&] { return sql("SELECT highlight_style FROM e_BookNote WHERE noteid = '" + a + "'"); };
    auto pageStyle = [&] { return inPage("noteMarks('" + a + "')[0].className").toString(); };

    view->highStyleColor(0);
    EXPECT_EQ(storedStyle(), "tarnel-annotation21") << "no focus in the page: nothing yet";
    inPage("setFocusNote('" + a + "')");
    // The focus travels from the page to the view with a delay, and the colour command does
    // nothing until the view has its note.
    ASSERT_TRUE(vltest::waitUntil([&] { return view->currNote() == na; }, 30000));
    view->highStyleColor(0);
    EXPECT_EQ(storedStyle(), "tarnel-annotation24") << "queue slot 0 is colour 4; the fill stays";
    // The page adds its focus class to the span, so the complete class name is compared while the
    // note has the focus.
    EXPECT_TRUE(vltest::waitUntil([&] { return pageStyle() == "tarnel-annotation24 tarnel-focus"; }, 30000));
    EXPECT_EQ(HighlightColorQueue::defaultStyle(), "tarnel-annotation24");
    EXPECT_EQ(view->tempHighlightStyle(), "tarnel-annotation24");

    // Slot 1 is colour 0 and the fill 2 stays, which gives "20" for new highlights. With false the
    // focused note is left at "24".
    view->setColorType(1, false);
    EXPECT_EQ(HighlightColorQueue::defaultStyle(), "tarnel-annotation20") << "only new highlights, fill kept";
    EXPECT_EQ(storedStyle(), "tarnel-annotation24");

    // Works on the focused note's own "24", not on the new default "20": fill 1 with colour 4
    // gives "14".
    view->setFillType(1);
    EXPECT_EQ(storedStyle(), "tarnel-annotation14") << "the fill changes, the colour stays";
    EXPECT_TRUE(vltest::waitUntil([&] { return pageStyle() == "tarnel-annotation14 tarnel-focus"; }, 30000));
    // A reconciliation copies styles from the page's list to the store. If the list still held the
    // old style, this call would undo the change.
    view->refreshHighlights(0);
    EXPECT_EQ(storedStyle(), "tarnel-annotation14") << "the page's list carries the new style";
}

TEST_F(EPubHighlights, PositionsStayOnTheirTextWhateverElseThePageDraws)
{
    const QString a = newId(), b = newId();
    auto na = stored(a, "1/0|5", "1/0|14"); // "eta theta"
    auto nb = stored(b, "1/0|20", "1/0|32", "tarnel-annotation13"); // "kappa lambda"
    view->setBookNotes({ na, nb });
    ASSERT_TRUE(load());
    ASSERT_EQ(drawn(a), "eta theta");
    ASSERT_EQ(drawn(b), "kappa lambda");
    view->refreshHighlights(0);

    // A highlight made before them, then removed again.
    const QString before = newId();
    // This highlight lies in the same text as the two stored ones and in front of them, so drawing
    // it splits the node that their offsets count in.
    pageAdds(before, position(1, 0), position(1, 4), "Zeta", 0);
    EXPECT_EQ(position(1, 20), "1/0|20") << "drawn highlights add no nodes to positions";
    view->refreshHighlights(0);
    EXPECT_EQ(sql("SELECT endpos FROM e_BookNote WHERE noteid = '" + before + "'"), "1/0|4");
    // "theta" occurs once in the chapter and lies inside the first note's range, so the search
    // mark and the highlight have to share the same text.
    reader.search = QStringLiteral("theta");
    view->refreshSearchResult();
    ASSERT_TRUE(vltest::waitUntil(
        [&] { return inPage("document.querySelectorAll('span.tarnel-search').length").toInt() == 1; },
        30000));
    // Removed while the search mark is still drawn, so the list is redrawn and reconciled with
    // foreign spans in the text. The two end positions below must come out unchanged.
    pageRemoves(before);
    view->refreshHighlights(0);
    EXPECT_EQ(sql("SELECT count(*) FROM e_BookNote WHERE noteid = '" + before + "'"), "0");
    // Sorting by the masked zindex puts the rows in page list order, with the note ending at 14
    // ahead of the one ending at 32.
    EXPECT_EQ(sql("SELECT endpos FROM e_BookNote WHERE noteid IN ('" + a + "','" + b
                  + "') ORDER BY zindex & 65535"),
        "1/0|14\n1/0|32");

    EXPECT_EQ(drawn(a), "eta theta") << "drawn over the search mark";
    reader.search.clear();
    view->refreshSearchResult();
    ASSERT_TRUE(vltest::waitUntil(
        [&] { return inPage("document.querySelectorAll('span.tarnel-search').length").toInt() == 0; },
        30000));
    EXPECT_EQ(drawn(a), "eta theta") << "the search marks go, the highlights stay";

    // Reloaded at another font size.
    const size_t loads = reader.loads.size();
    view->setFontSize(180);
    ASSERT_TRUE(vltest::waitUntil([&] { return reader.loads.size() > loads; }, 60000));
    EXPECT_EQ(drawn(a), "eta theta");
    EXPECT_EQ(drawn(b), "kappa lambda");
}

TEST_F(EPubHighlights, MenusAndCommentEditorsOpenWhereTheFocusedHighlightIs)
{
    const QString a = newId();
    auto na = stored(a, "1/0|5", "1/0|14");
    // Two comments make indexes 0 and 1 exist, so index 5 further down names none.
    na->setNotes({ QVariantMap { { "type", "TextNote" }, { "text", "first" } },
        QVariantMap { { "type", "TextNote" }, { "text", "second" } } });
    ASSERT_TRUE(EditCommit::save().isStored());
    defaults().setBool(true, QStringLiteral("corvane_epubembedded"));
    view->setBookNotes({ na });
    ASSERT_TRUE(load());
    vltest::FakeNoteEditability editability;

    // The focus as the page reports it: the id and the highlight's start and end points.
    auto pageFocus = [&](const QString &id, const QString &points) {
        inPage("vellorance.mirror('focusItem', "
            + (id.isEmpty() ? QString("null") : "{_id: '" + id + "', points: '" + points + "'}") + ")");
        vltest::waitUntil(
            [&] {
                return view->sysWebView()->mirrorValue("focusItem").toObject().value("points").toString()
                    == points;
            },
            30000);
    };
    struct Case
    {
        QString points;
        QPointF at;
        bool atTop;
        const char *why;
    };
    // Points are start x, start y, end x, end y in a view of 1000 by 700, whose centre is (500,
    // 350). In the fourth case the end at 690 is 10 from the bottom, so the centre is used, while
    // the start at 40 still decides the side.
    const Case cases[] = {
        { "100,50,300,120", { 300, 120 }, false, "a start 50 below the top: the menu goes below the end" },
        { "100,80,300,150", { 100, 80 }, true, "a start 80 below the top: the menu goes above the start" },
        { "20,200,300,260", { 500, 350 }, true, "a start within 30 of the left edge: the view's centre" },
        { "100,40,300,690", { 500, 350 }, false, "an end within 30 of the bottom: the view's centre" },
        { "-5,300,200,320", { 200, 320 }, false, "a start left of the view: the end" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        pageFocus(a, c.points);
        // An optional separates a completion that was never called from one that was called with
        // false. It must be called before getContextPoint returns.
        std::optional<bool> top;
        view->getContextPoint([&](bool atTop) { top = atTop; });
        ASSERT_TRUE(top.has_value());
        EXPECT_EQ(*top, c.atTop);
        EXPECT_EQ(view->popoverPoint(), c.at);
    }

    // The note menu: for an editable note, not while notes are read-only (the note line reviews),
    // and for a focus the page reports that names no note of the page.
    pageFocus(a, "100,80,300,150");
    view->refreshContextMenu();
    ASSERT_TRUE(view->menu);
    EXPECT_EQ(*view->menu, std::make_pair(QPointF(100, 80), true));
    view->menu.reset();
    editability.editable = false;
    view->refreshContextMenu();
    EXPECT_FALSE(view->menu) << "read-only notes open no menu";
    // A random id names no note here. Its start at 90 and not 80 lets the wait recognise the new
    // focus.
    pageFocus(newId(), "100,90,300,150");
    view->refreshContextMenu();
    EXPECT_TRUE(view->menu) << "a focus without a note of the page still opens the menu";
    view->menu.reset();
    pageFocus(QString(), QString());
    bool called = false;
    view->getContextPoint([&](bool) { called = true; });
    view->refreshContextMenu();
    EXPECT_FALSE(called) << "no focus: no completion";
    EXPECT_FALSE(view->menu) << "no focus: no menu";

    // Comment editors open on the comment's box under the highlight, or on 10 x 10 at the point.
    editability.editable = true;
    // Now the page sets the focus itself, so the view works with the highlight's own points and
    // not the invented ones above.
    inPage("setFocusNote('" + a + "')");
    ASSERT_TRUE(vltest::waitUntil([&] { return view->currNote() == na; }, 30000));
    view->openTextNoteEditor(1);
    // Measures the box of the second comment in the page, found by the same index the editor was
    // opened with, and compares it exactly with the rectangle the reader received.
    const QJsonArray box
        = QJsonDocument::fromJson(inPage("JSON.stringify((function () { var r = noteBox('" + a
                                      + "').querySelector('[data-tarnel-index=\"1\"]').getBoundingClientRect("
                                        "); return [r.left, r.top, r.width, r.height]; })())")
                                      .toString()
                                      .toUtf8())
              .array();
    EXPECT_EQ(reader.opened.noteId, a);
    EXPECT_EQ(reader.opened.index, 1);
    EXPECT_EQ(reader.opened.rect,
        QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble()));
    // With no box for index 5, the rectangle starts at the popover point, so the editor still has
    // a place to open.
    view->paintHighlight_i(5);
    EXPECT_EQ(reader.opened.editor, EPubWebViewDelegate::CommentEditor::Paint);
    EXPECT_EQ(reader.opened.rect, QRectF(view->popoverPoint(), QSizeF(10, 10)))
        << "no such comment: a 10 x 10 box";
}

TEST_F(EPubHighlights, AudioProgressAndPictureTaps)
{
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, of which "02:05" remains. Fractions are
    // cut off and not rounded, so 59.9 stays at 59.
    EXPECT_EQ(EPubWebView::audioProgress(3725), "02:05") << "hours are dropped";
    EXPECT_EQ(EPubWebView::audioProgress(59.9), "00:59");

    // Text and Images are sister folders, so a picture address may leave the chapter's folder and
    // still be inside the book.
    QDir().mkpath(dir.filePath("OEBPS/Text"));
    QDir().mkpath(dir.filePath("OEBPS/Images"));
    QFile png(dir.filePath("OEBPS/Images/a.png"));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write(vltest::solidPng(QSize(20, 20), Qt::red));
    png.close();
    chapter = dir.filePath("OEBPS/Text/pics.xhtml");
    QFile f(chapter);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first address carries a query with double quotes, to be escaped when it goes into an
    // attribute. The second climbs three levels from OEBPS/Text and ends up one above the book's
    // root; the third is absolute.
    f.write("<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head><body>"
            "<p style='margin:0'>Words to tap on.</p>"
            "<img src='../Images/a.png?x=\"1\"' style='display:block;width:200px;height:100px'/>"
            "<img src='../../../x.png' style='display:block;width:200px;height:100px'/>"
            "<img src='/etc/x.png' style='display:block;width:200px;height:100px'/></body></html>");
    f.close();
    ASSERT_TRUE(load());

    reader.player = { "m1", "m1", 3725 };
    view->audioPlayCheck();
    EXPECT_TRUE(vltest::waitUntil(
        [&] { return inPage("curr_playinfo && curr_playinfo._progress").toString() == "02:05"; }, 30000));
    EXPECT_TRUE(view->audioPlayTimerRunning()) << "checked again while it plays";
    reader.player = {};
    view->audioPlayCheck();
    EXPECT_TRUE(vltest::waitUntil([&] { return inPage("curr_playinfo === null").toBool(); }, 30000));
    EXPECT_FALSE(view->audioPlayTimerRunning());

    QList<QVariantMap> opened;
    const auto observer = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kOpenRichView, nullptr, [&](const fnd::Notification &n) { opened << n.userInfo(); });
    // Finds pictures by their order in the page: 0 is the one in the book, 1 and 2 are the two
    // outside it.
    auto centreOf = [&](int index) {
        const QJsonArray r = QJsonDocument::fromJson(
            inPage(QStringLiteral("JSON.stringify((function () { var r = "
                                  "document.images[%1].getBoundingClientRect(); "
                                  "return [r.left + r.width / 2, r.top + r.height / 2]; })())")
                       .arg(index))
                .toString()
                .toUtf8())
                                 .array();
        return QPointF(r[0].toDouble(), r[1].toDouble());
    };
    const QPointF text = QPointF(20, 10);
    // The clock is not moved again in this test, so the reconciliation started next can stop
    // waiting only if it is cancelled.
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    view->refreshHighlights(); // a reconciliation waits
    view->handleSingleTap(text);
    EXPECT_TRUE(opened.isEmpty()) << "a tap on text opens nothing";
    EXPECT_TRUE(view->highlightRefreshWaiting()) << "and keeps the view's pending calls";

    view->handleSingleTap(centreOf(1));
    view->handleSingleTap(centreOf(2));
    EXPECT_TRUE(opened.isEmpty()) << "pictures outside the book open nothing";
    EXPECT_TRUE(view->highlightRefreshWaiting());

    view->handleSingleTap(centreOf(0));
    ASSERT_EQ(opened.size(), 1);
    // The chapter's folder with a closing slash, against which the relative address in the html is
    // resolved.
    EXPECT_EQ(opened[0].value("respath").toString(), dir.filePath("OEBPS/Text/"));
    // The address is kept as the chapter wrote it, query included. Its double quotes become
    // &quot;, since a bare one would end the src attribute early.
    EXPECT_EQ(opened[0].value("html").toString(),
        "<img src=\"../Images/a.png?x=&quot;1&quot;\" style=\"max-width: 1140px; max-height: 690px;overflow: "
        "scroll; "
        "-webkit-overflow-scrolling:touch;\" />");
    EXPECT_FALSE(view->highlightRefreshWaiting()) << "a picture tap cancels the view's pending calls";
    // The handler writes into the local `opened`, so it is removed before that list goes away.
    fnd::NotificationCenter::defaultCenter().removeObserverById(observer);

    struct Address
    {
        const char *src;
        bool inBook;
    };
    // Addresses are resolved from OEBPS and must stay under the folder above it.
    // "../OEBPS/Images/a.png" leaves OEBPS and comes back, so it counts as inside. The last one
    // becomes "a/../../../x.png" once decoded, one level above the root, so it has to be decoded
    // before it is judged.
    const Address addresses[] = { { "Images/a.png", true }, { "../OEBPS/Images/a.png", true },
        { "../../x.png", false }, { "/etc/x.png", false }, { "file:///etc/x.png", false },
        { "http://example.com/x.png", false }, { "a%2F..%2F..%2F..%2Fx.png", false } };
    for (const Address &a : addresses) {
        SCOPED_TRACE(a.src);
        EXPECT_EQ(!EPubWebView::pictureInBook(a.src, dir.filePath("OEBPS/"), dir.path()).isEmpty(), a.inBook);
    }
}
