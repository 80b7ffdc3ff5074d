// The commands on a real book page's selection and focused note: which the edit menu offers, a
// selection turned into a stored note, emphasis in the leader's excerpt and colour (its notebook
// dirty), deletion with and without asking, hiding a subtree, the web look-up's language, and a
// follow-up that waits for its note and gives up after 10 s.
#include "EpubPageTestSupport.h"
#include "base/views/StudyPaneQuestions.h"
#include "epub/EPubWebView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/CvTopic.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/LanguageGuess.h"
#include "platform/uikit/AlertController.h"
#include "platform/uikit/KeyCommand.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebPage.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/OutsideTools.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

constexpr const char *kCommandBook = "aabbccddeeff00112233445566778899";

// The reader as far as the commands ask.
class CommandReader : public EPubWebViewDelegate
{
public:
    void webViewLoadedWithSuccess(EPubWebView &, bool success) override { loads.push_back(success); }
    bool webViewIsVisible(EPubWebView &) override { return true; }
    bool webViewCanHighlight(EPubWebView &) override { return true; }
    // The view brings the id and the reader adds the notebook and the book, so a test that changes
    // topic beforehand sends new notes to that notebook. When makeNote gives nothing, the null
    // goes back to the view as it is.
    std::shared_ptr<CvBookNote> webViewNewBookNote(EPubWebView &, const QString &noteId) override
    {
        auto note = CvModelTool::sharedInstance()->makeNote(noteId, topic, QString::fromLatin1(kCommandBook));
        if (note) {
            note->setStartpage(1);
            note->setEndpage(1);
        }
        return note;
    }
    void webViewDeleteBookNote(EPubWebView &, const std::shared_ptr<CvBookNote> &note) override
    {
        EditCommit edit(QStringLiteral("deleteNote"), { { "noteid", note->noteid() }, { "topicid", topic } });
        CvModelTool::sharedInstance()->deleteBookNote(note->noteid());
        edit.commit();
    }
    QString currTopicId() const override { return topic; }
    bool autoDictionaryMode() const override { return autoDictionary; }
    std::shared_ptr<CvBookNote> editingFootNote() const override { return typing; }
    void appendSubnoteToNote(const std::shared_ptr<CvBookNote> &note) override { appended.push_back(note); }

    std::vector<bool> loads;
    QString topic = QStringLiteral("T1");
    bool autoDictionary = false;
    std::shared_ptr<CvBookNote> typing;
    std::vector<std::shared_ptr<CvBookNote>> appended;
};

// Each test gets a store with the notebooks T1 and T2 and a temporary book of one chapter.
// Positions name the paragraph first and the character after the bar: in the first paragraph beta
// runs from 0/0|6 to 0/0|10 and gamma ends at 0/0|16; in the second, theta ends at 1/0|14.
class EPubCommands : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        // The standard defaults are shared between tests. A style left under this key could change
        // the one a new highlight gets, and the stored-highlight test expects tarnel-annotation0.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("default_highlightStyle"));
        for (const char *topic : { "T1", "T2" })
            insert(entity::kTopic, { { attr::kTopicid, QString::fromLatin1(topic) } });
        ASSERT_TRUE(tool()->savedb());
        chapter = dir.filePath(QStringLiteral("OEBPS/c.xhtml"));
        QDir().mkpath(QFileInfo(chapter).path());
        QFile f(chapter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
                "<title>t</title></head><body>"
                "<p id='p0'>Alpha beta gamma delta epsilon.</p>"
                "<p id='p1'>Zeta eta theta iota kappa lambda.</p></body></html>");
        f.close();
        view = std::make_shared<EPubWebView>(QRectF(0, 0, 800, 600));
        view->setControllerThatObserves(&reader);
        view->setBookFolder(dir.path());
        view->setPageLayout(0);
    }
    void TearDown() override
    {
        // The view is detached from the reader and released before the store is torn down, and the
        // notes the reader holds go before that too. The clock is shared by the whole process, so
        // a test that made it manual must not leave it so for the next one.
        view->setControllerThatObserves(nullptr);
        view->removeFromSuperview();
        view.reset();
        reader.typing.reset();
        reader.appended.clear();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    std::shared_ptr<CvBookNote> stored(const QString &start, const QString &end, const QString &text,
        const QString &style = QStringLiteral("tarnel-annotation01"),
        const QString &topic = QStringLiteral("T1"))
    {
        return epubtest::storeNote({ .topic = topic,
            .book = QString::fromLatin1(kCommandBook),
            .start = start,
            .end = end,
            .style = style,
            .text = text.isNull() ? QStringLiteral("") : text });
    }
    bool load() { return epubtest::loadChapter(*view, reader.loads, chapter); }
    QVariant inPage(const QString &script) { return epubtest::inPage(*view, script); }
    // Selects characters `from` to `to` of paragraph `p` as the page lays them out, and waits until
    // the view sees the selection.
    void select(int p, int from, int to, const QString &expected)
    {
        // Highlight marks can split a paragraph into several text nodes, so at(o) walks them and
        // subtracts each length until the offset fits. With nodes of 5 and 11 characters, offset 8
        // becomes offset 3 in the second node, while offset 5 stays at the end of the first
        // because the test is <=. An offset past the paragraph's end finds no node and the script
        // fails.
        inPage(
            QStringLiteral("(function () { var t = document.getElementById('p%1'), w = "
                           "document.createTreeWalker(t, NodeFilter.SHOW_TEXT, null), texts = []; "
                           "while (w.nextNode()) texts.push(w.currentNode); "
                           "function at(o) { for (var i = 0; i < texts.length; ++i) { if (o <= "
                           "texts[i].length) return [texts[i], o]; o -= texts[i].length; } } "
                           "var a = at(%2), b = at(%3), r = document.createRange(); r.setStart(a[0], a[1]); "
                           "r.setEnd(b[0], b[1]); var s = window.getSelection(); s.removeAllRanges(); "
                           "s.addRange(r); })()")
                .arg(p)
                .arg(from)
                .arg(to));
        // The page reports its selection some time after the script has run. A failed assertion
        // leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(vltest::waitUntil([&] { return view->selectionString() == expected; }, 30000));
    }
    void focus(const std::shared_ptr<CvBookNote> &note)
    {
        // The focus is set in the page and reaches the view later. The comparison is of pointers,
        // so the view must hold this very object, not another one with the same id.
        inPage("setFocusNote('" + note->noteid() + "')");
        ASSERT_TRUE(vltest::waitUntil([&] { return view->currNote() == note; }, 30000));
    }
    QString sql(const QString &query)
    {
        // The query runs in the sqlite3 program on the store's file, so it sees what has been
        // written there and not what has changed in memory only. A failed run is recorded, but the
        // test goes on with whatever was printed.
        const vltest::ToolRun run
            = vltest::runOutsideTool(QStringLiteral("sqlite3"), { m_services->storePath(), query });
        EXPECT_TRUE(run.ok()) << run.err.toStdString();
        return run.out.trimmed();
    }

    QTemporaryDir dir;
    QString chapter;
    CommandReader reader;
    std::shared_ptr<EPubWebView> view;
    vltest::FakeCoachingCounters coaching;
    vltest::FakeNoteEditability editability;
};

using Action = EPubWebView::SelectionAction;

} // namespace

TEST_F(EPubCommands, TheMenuOffersWhatTheSelectionAllows)
{
    // The leader covers characters 0 to 16, so the selection of beta, 6 to 10, lies wholly inside
    // it. The last check selects in the other paragraph, which holds no highlight.
    auto leader = stored("0/0|0", "0/0|16", "Alpha beta gamma");
    view->setBookNotes({ leader });
    ASSERT_TRUE(load());
    EXPECT_FALSE(view->canPerformAction(Action::Copy)) << "no selection, no commands";
    select(0, 6, 10, "beta");
    // Gives eight digits, one for each action in the order listed, 1 when offered. 11111010 reads:
    // highlight, copy, speech, wiki and dictionary yes, emphasis no, title yes, Other no.
    auto offered = [&] {
        QString out;
        for (Action a :
            { Action::Highlight, Action::Copy, Action::SpeechText, Action::GoWiki, Action::GoDictionary,
                Action::SetEmphasisHighlight, Action::SetTitleHighlight, Action::Other })
            out += view->canPerformAction(a) ? '1' : '0';
        return out;
    };
    struct Case
    {
        bool editable;
        bool typing;
        bool autoDictionary;
        const char *offered; // highlight copy speech wiki dictionary emphasis title other
        const char *why;
    };
    const Case cases[] = {
        { true, false, false, "11111110", "inside an editable highlight: all but unknown commands" },
        { false, false, false, "11111000", "review: copy, speech and look-ups, no emphasis or title" },
        { false, true, false, "11111010", "a comment being typed keeps the title on offer" },
        { true, false, true, "11110110", "the dictionary opening by itself is not offered" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        editability.editable = c.editable;
        // The comment being typed belongs to the leader, the highlight around the selection. With
        // editable false this turns the seventh digit from 0 to 1 and leaves the sixth at 0.
        reader.typing = c.typing ? leader : nullptr;
        reader.autoDictionary = c.autoDictionary;
        EXPECT_EQ(offered(), c.offered);
    }
    editability.editable = true;
    reader.typing.reset();
    reader.autoDictionary = false;
    select(1, 0, 4, "Zeta");
    EXPECT_EQ(offered(), "11111000") << "outside any highlight: no emphasis or title";
}

TEST_F(EPubCommands, ASelectionBecomesAStoredHighlight)
{
    ASSERT_TRUE(load());
    select(1, 5, 14, "eta theta");
    const std::shared_ptr<CvBookNote> note = view->highlightFromSelection();
    ASSERT_TRUE(note);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(note->noteid())
                    .hasMatch())
        << note->noteid().toStdString();
    // The row is queried without a wait, so highlightFromSelection must have written it before
    // returning. The three fields are joined by spaces: the text, the style used when no default
    // is set, and the end, which is 14 because eta starts at 5 and theta ends at 14.
    EXPECT_EQ(sql("SELECT highlight_text || ' ' || highlight_style || ' ' || endpos FROM e_BookNote WHERE "
                  "noteid = '"
                  + note->noteid() + "'"),
        "eta theta tarnel-annotation0 1/0|14");
    EXPECT_EQ(
        inPage("noteMarks('" + note->noteid() + "').map(function (m) { return m.textContent; }).join('')")
            .toString(),
        "eta theta");
    EXPECT_TRUE(view->isSelectionEmpty()) << "the selection ends with the highlight";

    // The rectangle selection makes one between two points of the page.
    const QString points
        = inPage("(function () { var r = document.getElementById('p0').getBoundingClientRect(); "
                 "return [r.left + 1, r.top + r.height / 2, r.right - 1, r.top + r.height / 2]."
                 "join(','); })()")
              .toString();
    // The page returns one comma-joined string, with x and y of the start at 0 and 1 and of the
    // end at 2 and 3. Both points are moved in by one pixel so that they fall inside the
    // paragraph, halfway down.
    const QStringList p = points.split(',');
    const int before = sql("SELECT count(*) FROM e_BookNote").toInt();
    view->zoomSelectFromStartPoint(
        QPointF(p[0].toDouble(), p[1].toDouble()), QPointF(p[2].toDouble(), p[3].toDouble()));
    EXPECT_TRUE(vltest::waitUntil(
        [&] { return sql("SELECT count(*) FROM e_BookNote").toInt() == before + 1; }, 30000))
        << "the page reports it added and the note is made";
}

TEST_F(EPubCommands, EmphasisMarksEachOccurrenceOnceInTheLeadersColourContrast)
{
    struct Case
    {
        QString leaderStyle;
        QString emphasisStyle;
        const char *why;
    };
    // The last two digits of a style are its colour in hexadecimal: 0b is 11 and 09 is 9. The
    // second row is the case where the usual emphasis colour would be the same as the leader's.
    const Case cases[] = {
        { "tarnel-annotation01", "tarnel-annotation0b", "any leader colour gives colour 11" },
        { "tarnel-annotation0b", "tarnel-annotation09", "a leader of colour 11 gives colour 9" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The page's reader shows notebook T2 (not the first reader's T1): T2 syncs the edit.
        reader.topic = QStringLiteral("T2");
        // The stored excerpt has one plain gamma and one already starred. The emphasis must star
        // the first and leave the second with two stars a side, not four.
        auto leader
            = stored("0/0|0", "0/0|30", "gamma and **gamma** again", c.leaderStyle, QStringLiteral("T2"));
        // The notebook's flag is cleared and saved first, so the 1 read at the end comes from the
        // emphasis and not from storing the leader.
        tool()->getTopicFromId(QStringLiteral("T2"))->setSyncdirty(false);
        ASSERT_TRUE(EditCommit::save().isStored());
        view->setBookNotes({ leader });
        ASSERT_TRUE(load());
        select(0, 11, 16, "gamma");
        ASSERT_TRUE(view->canPerformAction(Action::SetEmphasisHighlight));
        view->setEmphasisHighlight();
        // The call leaves the new emphasis note as the current one, which is how the test gets
        // hold of it.
        const std::shared_ptr<CvBookNote> emphasis = view->currNote();
        ASSERT_TRUE(emphasis && emphasis != leader);
        EXPECT_EQ(sql("SELECT highlight_text FROM e_BookNote WHERE noteid = '" + leader->noteid() + "'"),
            "**gamma** and **gamma** again");
        EXPECT_EQ(sql("SELECT highlight_style FROM e_BookNote WHERE noteid = '" + emphasis->noteid() + "'"),
            c.emphasisStyle);
        EXPECT_EQ(emphasis->groupnoteid(), leader->noteid()) << "the emphasis joins the leader's group";
        EXPECT_EQ(sql("SELECT syncdirty FROM e_Topic WHERE topicid = 'T2'"), "1");
    }
}

TEST_F(EPubCommands, DeletingAsksOnlyForANoteWithTitleOrComments)
{
    auto plain = stored("0/0|0", "0/0|5", "Alpha");
    auto titled = stored("1/0|0", "1/0|4", "Zeta");
    titled->setNotetitle(QStringLiteral("A title"));
    ASSERT_TRUE(EditCommit::save().isStored());
    view->setBookNotes({ plain, titled });
    ASSERT_TRUE(load());
    auto window = std::make_shared<ui::Window>(QRectF(0, 0, 900, 700));
    window->addSubview(view);
    auto count = [&](const std::shared_ptr<CvBookNote> &n) {
        return sql("SELECT count(*) FROM e_BookNote WHERE noteid = '" + n->noteid() + "'");
    };

    focus(plain);
    view->delHighlight();
    EXPECT_TRUE(vltest::waitUntil([&] { return count(plain) == "0"; }, 30000)) << "deleted without asking";
    EXPECT_FALSE(view->deleteAlert());

    struct Answer
    {
        int button; // -1: Escape
        const char *kept;
        const char *why;
    };
    // The order matters: the two answers that keep the note come first, since the last one removes
    // the row that the three rounds share.
    const Answer answers[] = {
        { -1, "1", "Escape never deletes" },
        { 1, "1", "Cancel never deletes" },
        { 0, "0", "OK deletes" },
    };
    for (const Answer &a : answers) {
        SCOPED_TRACE(a.why);
        focus(titled);
        view->delHighlight();
        ASSERT_TRUE(vltest::waitUntil(
            [&] { return view->deleteAlert() && view->deleteAlert()->isVisible(); }, 30000));
        ui::AlertController *alert = view->deleteAlert();
        if (a.button < 0)
            window->sendKeyPress(ui::KeyCommand::kInputEscape, 0, false, 0);
        else
            alert->dismissWithButtonIndex(a.button);
        if (a.button == 0) {
            EXPECT_TRUE(vltest::waitUntil([&] { return count(titled) == "0"; }, 30000));
        } else {
            vltest::waitUntil([] { return false; }, 1500); // a deletion would be reconciled by now
            EXPECT_EQ(count(titled), a.kept);
        }
    }
}

TEST_F(EPubCommands, HidingANoteHidesOrShowsItsSubtree)
{
    auto top = stored("0/0|0", "0/0|5", "Alpha");
    QStringList children;
    for (int i = 0; i < 3; ++i)
        children << stored("1/0|0", "1/0|4", "Zeta")->noteid();
    // The children hang from the top note by their ids, joined with a bar. The view is given the
    // top note alone, so it has to reach the other three through these links.
    top->setMindlinks(children.join('|'));
    for (const auto &note : tool()->getNotesFromIds(children + QStringList { top->noteid() }))
        note->setHidden(true);
    ASSERT_TRUE(EditCommit::save().isStored());
    view->setBookNotes({ top });
    ASSERT_TRUE(load());
    focus(top);
    view->showHighlight();
    // The hidden state is bit 31 of zindex (2147483648 is 2 to the power 31), so this counts
    // hidden rows. showHighlight flips the state: four hidden notes give 0 after the first call
    // and 4 after the second.
    const QString hidden = "SELECT count(*) FROM e_BookNote WHERE (zindex & 2147483648) != 0";
    EXPECT_EQ(sql(hidden), "0") << "all four shown";
    view->showHighlight();
    EXPECT_EQ(sql(hidden), "4") << "all four hidden";
}

TEST_F(EPubCommands, TheNotesWebLookUpGuessesTheLanguageOfAllItsText)
{
    if (!services::LanguageGuess::isAvailable())
        FAIL() << services::LanguageGuess::errorString().toStdString();
    // The stored excerpt is longer than its range, as characters 0 to 5 cover Alpha alone. The
    // text asked for therefore shows that the look-up takes the excerpt and not the page's words.
    auto note = stored("0/0|0", "0/0|5", "Alpha beta");
    note->setNotesAndUpdateMediaList({ QVariantMap { { "type", "TextNote" },
        { "text",
            "Der Fluss fließt an der alten Mühle vorbei und durch die Stadt, wie er es immer getan hat, "
            "unter der Brücke hindurch bis zum Meer." } } });
    ASSERT_TRUE(EditCommit::save().isStored());
    view->setBookNotes({ note });
    ASSERT_TRUE(load());
    focus(note);
    QVariantMap asked;
    // The handler is removed as soon as goWikiNote returns, so the notification must be posted
    // within that call. It fills a local variable and must not outlive the test.
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kResearchOnWeb, nullptr, [&](const fnd::Notification &n) { asked = n.userInfo(); });
    view->goWikiNote();
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    EXPECT_EQ(asked.value("text").toString(), "Alpha beta") << "the excerpt alone";
    EXPECT_EQ(asked.value("lan").toString(), "de") << "guessed from the excerpt and its comment";
    EXPECT_EQ(asked.value("browserMode").toInt(), 2);
}

TEST_F(EPubCommands, AFollowUpWaitsForItsNoteAndGivesUpAfterTenSeconds)
{
    auto note = stored("0/0|0", "0/0|5", "Alpha");
    view->setBookNotes({ note });
    ASSERT_TRUE(load());
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    // No selection and no focus: the note line's comment waits for a note.
    view->textHighlight();
    // At 5 s the request is still waiting. The note focused next is picked up within a further 200
    // ms, well inside the limit.
    fnd::Clock::advance(5000);
    EXPECT_TRUE(reader.appended.empty());
    focus(note);
    fnd::Clock::advance(200);
    ASSERT_EQ(reader.appended.size(), 1u) << "the note appeared within 10 s";
    EXPECT_EQ(reader.appended[0], note);

    inPage("clearFocus()");
    ASSERT_TRUE(vltest::waitUntil([&] { return !view->currNote(); }, 30000));
    view->textHighlight();
    // 10.2 s is just past the limit. The note focused afterwards gets another second in which it
    // could be picked up, and the count staying at 1, from the first round, shows that nothing is
    // waiting any more.
    fnd::Clock::advance(10200);
    focus(note);
    fnd::Clock::advance(1000);
    EXPECT_EQ(reader.appended.size(), 1u) << "given up after 10 s";
}
