// A book page on a real X display, driven with xdotool: text dragged over and highlighted by the
// command becomes a stored note (sqlite3) whose note line card lies at its height; a click on a
// comment's trash icon removes the comment from the store file; a click on a foot-note link asks
// the note line for its popup. The shots go to $VL_JOURNEY_SHOTS.
#include "EpubPageTestSupport.h"
#include "epub/EPubWebView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/uikit/HostWidget.h"
#include "platform/uikit/PopupMenu.h"
#include "platform/uikit/Window.h"
#include "platform/web/WebPage.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/HostWidgetShot.h"
#include "support/OutsideTools.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

const QString kDragTopic = QStringLiteral("T1");
constexpr const char *kDragBook = "0123456789abcdef0123456789abcdef";

// Answers the view as a visible reader that allows highlighting, and keeps what the view reports
// for the test to look at.
class DisplayReader : public EPubWebViewDelegate
{
public:
    void webViewLoadedWithSuccess(EPubWebView &, bool success) override { loads.push_back(success); }
    bool webViewIsVisible(EPubWebView &) override { return true; }
    bool webViewCanHighlight(EPubWebView &) override { return true; }
    QString currTopicId() const override { return kDragTopic; }
    std::shared_ptr<CvBookNote> webViewNewBookNote(EPubWebView &, const QString &noteId) override
    {
        // The note is made under the id the view hands in, so the page's marks and the stored row
        // can be found by the same id. A null note is passed back as it is.
        auto note
            = CvModelTool::sharedInstance()->makeNote(noteId, kDragTopic, QString::fromLatin1(kDragBook));
        if (note) {
            note->setStartpage(1);
            note->setEndpage(1);
        }
        return note;
    }
    int noteMode() const override { return 1; }
    // Says yes to one key only, which the test fills in once the page is loaded, because part of
    // that key is computed by the page.
    bool hasFootnoteView(const QString &key) const override { return key == footnoteKey; }
    bool hasFootnoteViews() const override { return true; }
    void webViewUpdateNoteline(EPubWebView &, const QList<NoteLineEntry> &e, const QVariantMap &) override
    {
        // Each update replaces the whole list, so pointers into the old one do not survive it.
        entries = e;
    }
    std::vector<bool> loads;
    QString footnoteKey;
    QList<NoteLineEntry> entries;
};

// Joins the store of the base fixture with a one-chapter book on disk. The view is made by the
// test itself, after its notes are stored.
class EpubEventsOnDisplay : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        // The base opens the store, which the topic inserted below needs.
        modeltest::StoreTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("corvane_epubembedded"));
        insert(entity::kTopic, { { attr::kTopicid, kDragTopic } });
        ASSERT_TRUE(tool()->savedb());
        chapter = dir.filePath(QStringLiteral("OEBPS/c.xhtml"));
        QDir().mkpath(dir.filePath(QStringLiteral("OEBPS")));
        QFile f(chapter);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The paragraphs' order matters as well as their ids, because note positions count them
        // from 0. The file is closed when f goes out of scope, before a test loads it.
        f.write("<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head><body>"
                "<p id='p0'>The first passage runs here in plain words.</p>"
                "<p id='p1'>A second passage with a comment follows it.</p>"
                "<p id='p2'>The third passage has a foot note<a id='ref' href='#fn'>[1]</a> at its end.</p>"
                "<p id='fn'>1. The foot note itself.</p></body></html>");
    }
    void TearDown() override
    {
        // The view goes first, while the store and the reader it works with still exist. It is
        // null when the test stopped before making one.
        if (view)
            view->setControllerThatObserves(nullptr);
        view.reset();
        // The setting is shared by the whole process, so it is taken back for the tests that
        // follow.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("corvane_epubembedded"));
        modeltest::StoreTest::TearDown();
    }
    QVariant inPage(const QString &script) { return epubtest::inPage(*view, script); }
    // The viewport box of what `script` names (an element or a range), in view points.
    QRectF boxOf(const QString &script) { return epubtest::boxOf(*view, script); }
    QString sql(const QString &query)
    {
        // A separate process reads the store file, so a change that is only in memory does not
        // show up here. The output is trimmed because sqlite3 ends each row with a line break.
        const vltest::ToolRun run
            = vltest::runOutsideTool(QStringLiteral("sqlite3"), { m_services->storePath(), query });
        EXPECT_TRUE(run.ok()) << run.err.toStdString();
        return run.out.trimmed();
    }

    QTemporaryDir dir;
    QString chapter;
    DisplayReader reader;
    std::shared_ptr<EPubWebView> view;
    vltest::FakeCoachingCounters coaching;
    vltest::FakeNoteEditability editability;
};

} // namespace

TEST_F(EpubEventsOnDisplay, ADraggedSelectionACommentsTrashIconAndAFootNoteLink)
{
    const QString commented = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    {
        // Opened before the note is made and committed after the last change, so that the note,
        // its comments and its link to the topic are stored as one edit.
        EditCommit edit(QStringLiteral("newNote"), { { "noteid", commented }, { "topicid", kDragTopic } });
        auto note = tool()->makeNote(commented, kDragTopic, QString::fromLatin1(kDragBook));
        // Paragraph 1, characters 2 up to 16: "second passage" in "A second passage with a comment
        // follows it."
        note->setStartpos("1/0|2");
        note->setEndpos("1/0|16");
        note->setStartpage(1);
        note->setEndpage(1);
        note->setHighlight_style("tarnel-annotation14");
        // Two comments, so that removing one can be told apart from removing them all.
        note->setNotesAndUpdateMediaList({ QVariantMap { { "type", "TextNote" }, { "text", "Delete me" } },
            QVariantMap { { "type", "TextNote" }, { "text", "Keep me" } } });
        tool()->updateTopicMindlinks(kDragTopic, note);
        ASSERT_TRUE(edit.commit().isStored());
    }

    ui::HostWidget host;
    view = epubtest::showInHost(
        host, QSize(800, 500), reader, dir.path(), { tool()->getNoteFromId(commented) });
    ASSERT_TRUE(epubtest::loadChapter(*view, reader.loads, chapter));
    vltest::waitUntil([] { return false; }, 500); // painted

    // A drag over "first passage" with the mouse, then the highlight command.
    const QRectF words = boxOf("(function () { var r = document.createRange(), t = "
                               "document.getElementById('p0').firstChild; r.setStart(t, 4); r.setEnd(t, 17); "
                               "return r; })()");
    // The range above runs from character 4 to 17 of the first paragraph, which is "first
    // passage". Its box is measured in the page, so the drag does not depend on fonts or margins.
    ASSERT_TRUE(epubtest::dragAcross(host, words));
    ASSERT_TRUE(vltest::waitUntil([&] { return view->selectionString().contains("passage"); }, 20000))
        << view->selectionString().toStdString();
    // A selected text does not yet mean that the command is ready, so this is waited for
    // separately.
    ASSERT_TRUE(vltest::waitUntil(
        [&] { return view->canPerformAction(EPubWebView::SelectionAction::Highlight); }, 20000));
    QImage shot = vltest::shootHost(host);
    ASSERT_TRUE(shot.save(epubtest::shotPath("epub-events-selection.png")));
    const std::shared_ptr<CvBookNote> made = view->highlightFromSelection();
    ASSERT_TRUE(made);
    // Read at once, with no wait: the note has to be in the store file by the time
    // highlightFromSelection() returns.
    EXPECT_EQ(sql("SELECT highlight_text FROM e_BookNote WHERE noteid = '" + made->noteid() + "'"),
        made->highlight_text());
    EXPECT_TRUE(made->highlight_text().contains("first passage")) << made->highlight_text().toStdString();
    // Makes the view report its cards to the reader, which fills the entries searched below.
    view->updateNoteline({});
    // Points into reader.entries and is good only until the next note line update replaces that
    // list.
    const NoteLineEntry *card = nullptr;
    for (const NoteLineEntry &e : reader.entries)
        if (e.key == made->noteid())
            card = &e;
    ASSERT_TRUE(card);
    // The card's position is compared with the lower edge of the highlight's first span, give or
    // take 3 points.
    const QRectF marked = boxOf("noteMarks('" + made->noteid() + "')[0]");
    EXPECT_NEAR(card->pos, marked.bottom(), 3) << "the card lies at the highlight's height";
    vltest::waitUntil([] { return false; }, 300);
    shot = vltest::shootHost(host);
    ASSERT_TRUE(shot.save(epubtest::shotPath("epub-events-highlighted.png")));

    // The new note's menu went up with the highlight: a click elsewhere would only close it.
    ui::PopupMenu::dismissShownMenu(false);

    // A click on the first comment's trash icon.
    const QRectF trash = boxOf("noteBox('" + commented + "').querySelectorAll('img.tarnel-notedel')[0]");
    // An icon without a real size would leave the click below with nothing to hit.
    ASSERT_GT(trash.width(), 4);
    EXPECT_FALSE(
        inPage("noteBox('" + commented + "').querySelector('img.tarnel-notedel').title").toString().isEmpty())
        << "the icon says what it does";
    // xdotool works in screen coordinates, while the box is in view points. With --sync it waits
    // for the pointer to arrive before it clicks.
    const QPoint bin = host.mapToGlobal(trash.center().toPoint());
    ASSERT_TRUE(epubtest::xdotool(
        { "mousemove", "--sync", QString::number(bin.x()), QString::number(bin.y()), "click", "1" }));
    ASSERT_TRUE(vltest::waitUntil(
        [&] {
            // instr() gives 0 for text that is not there, so the row reads 1 only when the first
            // comment is gone and the second is still stored. Until the change reaches the file
            // the query gives 0 and is asked again.
            return sql("SELECT instr(notes, 'Delete me') = 0 AND instr(notes, 'Keep me') > 0 FROM e_BookNote "
                       "WHERE "
                       "noteid = '"
                       + commented + "'")
                == "1";
        },
        20000));
    vltest::waitUntil([] { return false; }, 300);
    shot = vltest::shootHost(host);
    ASSERT_TRUE(shot.save(epubtest::shotPath("epub-events-comment-deleted.png")));

    // A click on the foot-note link asks for its popup.
    reader.footnoteKey = "#fn|" + inPage("pathOfElement(document.getElementById('ref'))").toString();
    // Filled by a handler that must be registered before the click, or the request could come and
    // go unseen.
    QList<QVariantMap> popups;
    const auto id = fnd::NotificationCenter::defaultCenter().addHandler(
        notif::kPopupLink, nullptr, [&](const fnd::Notification &n) { popups << n.userInfo(); });
    const QPoint link = host.mapToGlobal(boxOf("document.getElementById('ref')").center().toPoint());
    ASSERT_TRUE(epubtest::xdotool(
        { "mousemove", "--sync", QString::number(link.x()), QString::number(link.y()), "click", "1" }));
    // An EXPECT, not an ASSERT: the handler refers to a local list and has to be removed below
    // even when no popup was asked for.
    EXPECT_TRUE(vltest::waitUntil([&] { return !popups.isEmpty(); }, 20000));
    fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    // Without this check a failed wait would be followed by a read from an empty list.
    if (!popups.isEmpty())
        EXPECT_EQ(popups[0].value("linkKey").toString(), reader.footnoteKey);
}
