// What a real book page reports reaching the application: comments deleted and moved (read back
// from the store file), comment taps by type, the embedded-notes toggle in every page view, the
// highlight list events with their menu and focus, the tap lock, clicked links followed 0.3 s later
// or opened as foot-note popups, and events that name nothing or come the wrong way changing
// nothing.
#include "EpubPageTestSupport.h"
#include "epub/EPubWebView.h"
#include "model/CorvaneSchema.h"
#include "model/CvBookNote.h"
#include "model/CvModelTool.h"
#include "model/EditCommit.h"
#include "model/ModelNotifications.h"
#include "model/ModelTestSupport.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/web/WebPage.h"
#include "support/FakeCoachingCounters.h"
#include "support/FakeNoteEditability.h"
#include "support/OutsideTools.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

constexpr const char *kEventBook = "fedcba9876543210fedcba9876543210";
const QString kEventTopic = QStringLiteral("T1");
// The user default that decides whether comments are drawn inside the page. Tests set it before
// loading or flip it through the highlightToggle event; SetUp removes it, so it starts switched
// off.
const QString kEmbedded = QStringLiteral("corvane_epubembedded");

// The reader as far as the page's events ask: what it was told, and the note line it answers for.
class EventReader : public EPubWebViewDelegate
{
public:
    void webViewLoadedWithSuccess(EPubWebView &, bool success) override { loads.push_back(success); }
    bool webViewIsVisible(EPubWebView &) override { return true; }
    std::shared_ptr<CvBookNote> webViewNewBookNote(EPubWebView &, const QString &noteId) override
    {
        return CvModelTool::sharedInstance()->makeNote(noteId, kEventTopic, QString::fromLatin1(kEventBook));
    }
    void webViewTap(EPubWebView &, const QPointF &point) override { taps.push_back(point); }
    void webViewOpenLinkWithPath(EPubWebView &, const QString &path, const QString &anchor) override
    {
        opened.push_back({ path, anchor });
    }
    void webViewEditComment(EPubWebView &, CommentEditor editor, const std::shared_ptr<CvBookNote> &,
        const QRectF &, int index) override
    {
        editors.push_back({ editor, index });
    }
    QString currTopicId() const override { return kEventTopic; }
    QSizeF workspaceSize() const override { return { 1200, 800 }; }
    void refreshNotelineAsync(double) override { ++notelineRefreshes; }
    int noteMode() const override { return mode; }
    // Answers for exact keys only, so a popup also shows that the view built the same key the test
    // put in footnoteKeys.
    bool hasFootnoteView(const QString &key) const override { return footnoteKeys.contains(key); }
    bool hasFootnoteViews() const override { return !footnoteKeys.isEmpty(); }
    QString bookSourceUrl() const override { return source; }
    void setDisableMargin(bool disable) override { margins.push_back(disable); }
    void playStopAudio(const QString &hash, const std::shared_ptr<CvBookNote> &note) override
    {
        // A null note is recorded as an empty id, which tells audio played without a note from
        // audio played with one. pageSends also uses this list to see how far routing has come.
        played.push_back({ hash, note ? note->noteid() : QString() });
    }

    std::vector<bool> loads;
    std::vector<QPointF> taps;
    std::vector<std::pair<QString, QString>> opened;
    std::vector<std::pair<CommentEditor, int>> editors;
    std::vector<std::pair<QString, QString>> played;
    std::vector<bool> margins;
    int notelineRefreshes = 0;
    int mode = 1;
    QStringList footnoteKeys;
    QString source;
};

class MenuEventsView : public EPubWebView
{
public:
    using EPubWebView::EPubWebView;
    int menus = 0;

protected:
    // Counts a request for the menu instead of opening it, so the tests can check when one is
    // asked for without a menu on screen.
    void openContextualMenuAt(const QPointF &, bool) override { ++menus; }
};

// Every notification of some names, as posted.
class Posted
{
public:
    // Listening starts with construction, so an object made late misses what was posted before.
    // The handlers capture this, so the object must stay where it is until the destructor has
    // removed them.
    explicit Posted(const QStringList &names)
    {
        for (const QString &name : names) {
            m_ids << fnd::NotificationCenter::defaultCenter().addHandler(name, nullptr,
                [this, name](const fnd::Notification &n) { posts << qMakePair(name, n.userInfo()); });
        }
    }
    ~Posted()
    {
        for (auto id : m_ids)
            fnd::NotificationCenter::defaultCenter().removeObserverById(id);
    }
    QList<QVariantMap> of(const QString &name) const
    {
        QList<QVariantMap> out;
        for (const auto &p : posts)
            if (p.first == name)
                out << p.second;
        return out;
    }
    QList<QPair<QString, QVariantMap>> posts;

private:
    QList<fnd::NotificationCenter::ObserverId> m_ids;
};

// Each test gets a store with the notebook T1, a book folder with a chapter and a notes file, and
// one view; the test that needs a second page makes other itself. Both views report to the same
// reader, so loads, taps and audio from either end up in the same lists.
class EPubEvents : public modeltest::StoreTest
{
protected:
    void SetUp() override
    {
        modeltest::StoreTest::SetUp();
        for (const QString &key : { kEmbedded, QStringLiteral("corvane_nomenuonnewhighlight") })
            defaults().removeObjectForKey(key);
        insert(entity::kTopic, { { attr::kTopicid, kEventTopic } });
        ASSERT_TRUE(tool()->savedb());
        // The id is chosen before the chapter is written because the link named bad carries it: a
        // click there asks to delete comment 0 of the very note that storedNote() makes.
        noteId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        chapter = dir.filePath(QStringLiteral("OEBPS/Text/c.xhtml"));
        QDir().mkpath(QFileInfo(chapter).path());
        // The links cover four cases: r1 points within the chapter, r2 into another file, bad to a
        // path shaped like a deletion event, and web to an address whose scheme is in capitals.
        writeFile(chapter,
            "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
            "<title>t</title></head><body>"
            "<p id='p0'>Alpha beta gamma delta epsilon.<a id='r1' href='#fn1'>[1]</a></p>"
            "<p id='p1'>Zeta eta theta <a id='r2' href='notes.xhtml#n2'>[2]</a> kappa.</p>"
            "<p id='p2'><a id='bad' href='events/delNote/"
                + noteId.toUtf8()
                + "/0'>a book link to an event</a> <a id='web' href='HTTPS://Example.org/Page'>web</a></p>"
                  "<p id='fn1'>The first foot note.</p></body></html>");
        writeFile(dir.filePath(QStringLiteral("OEBPS/Text/notes.xhtml")),
            "<html xmlns='http://www.w3.org/1999/xhtml'><body><p id='n2'>Second.</p></body></html>");
        view = makeView();
    }
    void TearDown() override
    {
        for (auto &v : { view, other })
            if (v)
                v->setControllerThatObserves(nullptr);
        view.reset();
        other.reset();
        fnd::Clock::setSystem();
        modeltest::StoreTest::TearDown();
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::shared_ptr<MenuEventsView> makeView()
    {
        auto v = std::make_shared<MenuEventsView>(QRectF(0, 0, 1000, 700));
        v->setControllerThatObserves(&reader);
        v->setBookFolder(dir.path());
        v->setPageLayout(0);
        return v;
    }
    static fnd::UserDefaults &defaults() { return fnd::UserDefaults::standardUserDefaults(); }

    // The note with three comments: text, a link to another note, an audio comment.
    std::shared_ptr<CvBookNote> storedNote()
    {
        EditCommit edit(QStringLiteral("newNote"), { { "noteid", noteId }, { "topicid", kEventTopic } });
        auto note = tool()->makeNote(noteId, kEventTopic, QString::fromLatin1(kEventBook));
        note->setStartpos(QStringLiteral("0/0|0"));
        note->setEndpos(QStringLiteral("0/0|10"));
        note->setHighlight_style(QStringLiteral("tarnel-annotation01"));
        // Indices 0 and 2 are text comments and 1 is a link, to an id that no test here stores a
        // note for. The first text holds a single backslash, which must survive both the store and
        // the page's display.
        note->setNotes({ QVariantMap { { "type", "TextNote" }, { "text", "first \\ comment" } },
            QVariantMap { { "type", "LinkNote" }, { "noteid", "OTHER-NOTE" } },
            QVariantMap { { "type", "TextNote" }, { "text", "third" } } });
        tool()->updateTopicMindlinks(kEventTopic, note);
        EXPECT_TRUE(edit.commit().isStored());
        return note;
    }
    bool load(MenuEventsView &v) { return epubtest::loadChapter(v, reader.loads, chapter); }
    QVariant inPage(const QString &script, EPubWebView *v = nullptr)
    {
        return epubtest::inPage(v ? *v : *view, script);
    }
    // Sends events from the page, then an audio event of its own: once the reader played that,
    // every event before it has been routed.
    void pageSends(const QStringList &paths)
    {
        // The paths and a closing marker go out in one script, in order. The marker's hash is a
        // fresh UUID, so one left in the list by an earlier call cannot end the wait. An empty
        // list sends the marker alone, which waits for what the page posted before. Each call adds
        // one entry to reader.played.
        QString script;
        for (const QString &path : paths)
            script += "postEvent(" + jsString(path) + ");";
        const QString barrier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        inPage(script + "postEvent('/events/playStopAudio/none/" + barrier + "');");
        ASSERT_TRUE(vltest::waitUntil(
            [&] { return !reader.played.empty() && reader.played.back().first == barrier; }, 30000));
    }
    static QString jsString(const QString &s)
    {
        // JSON escaping gives a valid script literal for quotes and backslashes. The string is
        // wrapped in an array, as in ["abc"], and the two brackets are then cut off, leaving "abc"
        // with its quotes.
        return QString::fromUtf8(QJsonDocument(QJsonArray { s }).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    }
    QString sql(const QString &query)
    {
        const vltest::ToolRun run
            = vltest::runOutsideTool(QStringLiteral("sqlite3"), { m_services->storePath(), query });
        EXPECT_TRUE(run.ok()) << run.err.toStdString();
        return run.out.trimmed();
    }
    QString storedComments()
    {
        // Reads the note through the model, not from the store file. Each comment gives its type,
        // then its text and its note id run together; whichever of the two is missing adds
        // nothing, so a link reads LinkNote:OTHER-NOTE.
        auto note = tool()->getNoteFromId(noteId);
        QStringList out;
        for (const QVariant &item : note->notes()) {
            const QVariantMap m = item.toMap();
            out << m.value("type").toString() + ":" + m.value("text").toString()
                    + m.value("noteid").toString();
        }
        return out.join(", ");
    }

    QTemporaryDir dir;
    QString chapter;
    QString noteId;
    EventReader reader;
    std::shared_ptr<MenuEventsView> view;
    std::shared_ptr<MenuEventsView> other;
    vltest::FakeCoachingCounters coaching;
    vltest::FakeNoteEditability editability;
};

} // namespace

TEST_F(EPubEvents, CommentsAreDeletedAndMovedOnlyWithinTheNoteAndOnlyWhenEditable)
{
    auto note = storedNote();
    // Set before the page loads so that the comments are drawn in it; the checks and the trash
    // click below look for them in noteBox.
    defaults().setBool(true, kEmbedded);
    view->setBookNotes({ note });
    ASSERT_TRUE(load(*view));
    const QString initial = "TextNote:first \\ comment, LinkNote:OTHER-NOTE, TextNote:third";
    struct Case
    {
        QString path;
        bool readOnly;
        QString after;
        const char *why;
    };
    const QString p = "/events/";
    // The rows share one note and run in order. The first six leave it as it was. Then moving 0 to
    // 2 turns first, link, third into link, third, first, and deleting 1 from that removes third,
    // leaving link, first.
    const Case cases[] = {
        { p + "delNote/" + noteId + "/3", false, initial, "an index past the comments changes nothing" },
        { p + "delNote/" + noteId + "/-1", false, initial, "a negative index changes nothing" },
        { p + "delNote/" + noteId + "/x", false, initial, "an index that is no number changes nothing" },
        { p + "delNote/NO-SUCH-NOTE/0", false, initial, "an unknown note changes nothing" },
        { p + "reorderNote/" + noteId + "/0/9", false, initial, "a move past the end changes nothing" },
        { p + "delNote/" + noteId + "/0", true, initial, "a note the reader keeps read-only is not edited" },
        { p + "reorderNote/" + noteId + "/0/2", false,
            "LinkNote:OTHER-NOTE, TextNote:third, TextNote:first \\ comment",
            "the first comment moves last" },
        { p + "delNote/" + noteId + "/1", false, "LinkNote:OTHER-NOTE, TextNote:first \\ comment",
            "the second comment is deleted" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        editability.editable = !c.readOnly;
        // The wait inside pageSends matters most for the rows that change nothing: without it the
        // comments could be compared before the event was routed, and an unwanted edit would go
        // unseen.
        pageSends({ c.path });
        EXPECT_EQ(storedComments(), c.after);
    }
    EXPECT_EQ(sql("SELECT syncdirty FROM e_Topic WHERE topicid = 'T1'"), "1")
        << "the notebook syncs the edit";
    // The page shows the comments as stored, a backslash as typed.
    ASSERT_TRUE(vltest::waitUntil(
        [&] {
            // The page is redrawn some time after the edit, so the box is looked up anew on each
            // try and counts as empty while it is missing.
            return inPage("noteBox('" + noteId + "') ? noteBox('" + noteId + "').textContent : ''")
                .toString()
                .contains("first \\ comment");
        },
        30000));
    EXPECT_EQ(inPage("entryById('" + noteId + "')._noteLinks.length").toInt(), 2);

    // A click on the trash icon of the remaining text comment deletes it from the store file.
    editability.editable = true;
    // The comments left are the link at 0 and the text at 1, so the second trash icon is the
    // text's.
    inPage("noteBox('" + noteId + "').querySelectorAll('img.tarnel-notedel')[1].click()");
    ASSERT_TRUE(vltest::waitUntil([&] { return storedComments() == "LinkNote:OTHER-NOTE"; }, 30000));
    EXPECT_EQ(sql("SELECT instr(notes, 'OTHER-NOTE') > 0, instr(notes, 'first') > 0 FROM e_BookNote WHERE "
                  "noteid = '"
                  + noteId + "'"),
        "1|0");

    // A book's own link to an event path, clicked: refused, and nothing is deleted or followed.
    inPage("document.getElementById('bad').click()");
    // The marker shows that events the page posted before it have been routed. The clock then
    // moves past the 0.3 s after which a clicked link is followed, and a second marker lets later
    // events arrive before reader.opened is checked.
    pageSends({});
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    fnd::Clock::advance(1000);
    pageSends({});
    EXPECT_EQ(storedComments(), "LinkNote:OTHER-NOTE");
    EXPECT_TRUE(reader.opened.empty());
}

TEST_F(EPubEvents, CommentTapsActByTheCommentsType)
{
    auto note = storedNote();
    defaults().setBool(true, kEmbedded);
    view->setBookNotes({ note });
    ASSERT_TRUE(load(*view));
    Posted posted({ notif::kOpenLinkWithNote });

    // Review mode: a text comment opens no editor, a link comment still opens its note.
    editability.editable = false;
    // The text comment is clicked before the link, so once the link's notification arrives the
    // text click has been made as well. The 200 ms that follow are longer than the 0.1 s an editor
    // takes to open, so an empty list means refused and not merely late.
    inPage("noteBox('" + noteId + "').querySelectorAll('.tarnel-noteitem')[0].click()");
    inPage("noteBox('" + noteId + "').querySelectorAll('.tarnel-noteitem')[1].click()");
    ASSERT_TRUE(vltest::waitUntil([&] { return !posted.of(notif::kOpenLinkWithNote).isEmpty(); }, 30000));
    EXPECT_EQ(posted.of(notif::kOpenLinkWithNote)[0].value("noteid").toString(), "OTHER-NOTE");
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    fnd::Clock::advance(200);
    EXPECT_TRUE(reader.editors.empty()) << "a text comment in review opens nothing";

    editability.editable = true;
    pageSends({ "/events/tapNote/" + noteId + "/2" });
    // With the clock manual, the real time spent in pageSends does not count towards the delay, so
    // 99 ms and then 1 ms test the limit to the millisecond.
    fnd::Clock::advance(99);
    EXPECT_TRUE(reader.editors.empty()) << "the editor opens 0.1 s after the tap";
    fnd::Clock::advance(1);
    ASSERT_EQ(reader.editors.size(), 1u);
    EXPECT_EQ(reader.editors[0], std::make_pair(EPubWebViewDelegate::CommentEditor::Text, 2));
}

TEST_F(EPubEvents, TheEmbeddedToggleReachesEveryPageViewAndAudioPlays)
{
    auto note = storedNote();
    view->setBookNotes({ note });
    other = makeView();
    other->setBookNotes({ note });
    ASSERT_TRUE(load(*view));
    ASSERT_TRUE(load(*other));
    auto boxes = [&](EPubWebView *v) {
        return inPage("document.querySelectorAll('div[data-tarnel-box]').length", v).toInt();
    };
    ASSERT_EQ(boxes(view.get()), 0);
    inPage("postEvent('/events/highlightToggle/" + noteId + "')");
    // The event is posted without a marker, so the test waits for its effects: first the stored
    // setting, then a box in both pages, although only one of them sent the event.
    ASSERT_TRUE(vltest::waitUntil([&] { return defaults().boolForKey(kEmbedded); }, 30000));
    EXPECT_TRUE(vltest::waitUntil([&] { return boxes(view.get()) == 1 && boxes(other.get()) == 1; }, 30000))
        << "both pages show the comments";
    inPage("postEvent('/events/highlightToggle/" + noteId + "')");
    EXPECT_TRUE(vltest::waitUntil([&] { return boxes(view.get()) == 0 && boxes(other.get()) == 0; }, 30000));

    // Audio: played through the reader, with the note when it is one of the page's.
    pageSends({ "/events/playStopAudio/" + noteId + "/HASH1", "/events/playStopAudio/UNKNOWN/HASH2" });
    // Two events and the marker of pageSends make three. The marker comes last, so entries 0 and 1
    // are the events under test.
    ASSERT_EQ(reader.played.size(), 3u);
    EXPECT_EQ(reader.played[0], std::make_pair(QString("HASH1"), noteId));
    EXPECT_EQ(reader.played[1], std::make_pair(QString("HASH2"), QString()))
        << "no note: played all the same";
}

TEST_F(EPubEvents, TheEventTableAndTheTapLock)
{
    auto note = storedNote();
    view->setBookNotes({ note });
    ASSERT_TRUE(load(*view));
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());

    struct Case
    {
        QString path;
        bool event;
        bool locksTaps;
        const char *why;
    };
    const Case cases[] = {
        { "/events/bodyTap/", true, false, "a page tap is consumed and does nothing" },
        { "/events/bodyDoubleTap/x", true, false, "so is a double tap" },
        { "/events/endSelection", true, false, "the end of a selection is consumed" },
        { "/events/highlightChanged/", false, false, "a trailing slash is no event" },
        { "/events/nothing", false, false, "an unknown event is none" },
        { "/events/highlightChangedNoMenu", true, true, "a change without menu locks taps" },
        { "/events/highlightFocusChanged", true, true, "a focus change locks taps" },
        { "/events/highlightDeleted/" + noteId, true, false, "a deletion leaves taps alone" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A lock set by the previous row must have run out by now: highlightDeleted comes straight
        // after a row that locks taps and expects no lock.
        fnd::Clock::advance(1000);
        const int menusBefore = view->menus;
        EXPECT_EQ(view->routeEvent(c.path), c.event);
        EXPECT_EQ(view->lockPageTap(), c.locksTaps);
        // The tap falls due exactly at the 50 ms advanced below, while a lock set by the event
        // still holds. It reaches the reader only when there is no lock.
        view->delayBodyTapAfter(QPointF(5, 5), 50);
        reader.taps.clear();
        fnd::Clock::advance(50);
        EXPECT_EQ(reader.taps.empty(), c.locksTaps) << "a tap the page handled never reaches the reader";
        fnd::Clock::advance(200);
        EXPECT_EQ(view->menus, menusBefore) << "only new, changed and focused highlights open the menu";
    }

    // A tap waiting while the page reports a change is cancelled rather than locked out later.
    view->delayBodyTapAfter(QPointF(7, 7), 250);
    reader.taps.clear();
    view->routeEvent("/events/highlightChangedNoMenu");
    // In the table the same event locked taps. Here a tap was already waiting, and cancelling it
    // takes the place of the lock, so a later tap is not held back.
    EXPECT_FALSE(view->lockPageTap());
    fnd::Clock::advance(300);
    EXPECT_TRUE(reader.taps.empty());

    // A new highlight opens the menu at once and focuses its note 0.1 s later; with
    // corvane_nomenuonnewhighlight no menu opens, the focus all the same.
    struct Added
    {
        bool noMenu;
        int menus;
    };
    for (const Added a : { Added { false, 1 }, Added { true, 0 } }) {
        SCOPED_TRACE(a.noMenu ? "no menu on new highlights" : "menu on new highlights");
        defaults().setBool(a.noMenu, QStringLiteral("corvane_nomenuonnewhighlight"));
        inPage("setFocusNote('" + noteId + "')");
        ASSERT_TRUE(vltest::waitUntil([&] { return view->currNote() == note; }, 30000));
        // Setting the focus may itself ask for a menu, so the count starts from zero only here.
        // The listener is made after it for the same reason, to leave out anything the focusing
        // posted.
        view->menus = 0;
        Posted focus({ notif::kFocusNoteInDigestView });
        view->routeEvent("/events/highlightAdded/" + noteId);
        // A step of 0 runs what is due at the present moment, and the menu is counted after it.
        // The focus is due at 100 ms, checked at 99 as not yet posted and at 100 as posted once.
        fnd::Clock::advance(0);
        EXPECT_EQ(view->menus, a.menus);
        fnd::Clock::advance(99);
        EXPECT_TRUE(focus.posts.isEmpty());
        fnd::Clock::advance(1);
        EXPECT_EQ(focus.posts.size(), 1);
        view->routeEvent("/events/highlightChanged");
        fnd::Clock::advance(0);
        EXPECT_EQ(view->menus, a.menus + 1) << "a change opens the menu either way";
    }
}

TEST_F(EPubEvents, ClickedLinksAreFollowedAfterAMomentOrOpenTheirFootNote)
{
    ASSERT_TRUE(load(*view));
    fnd::Clock::setManual(QDateTime::currentDateTimeUtc());
    Posted posted(
        { notif::kWebDownload, notif::kPopupLink, notif::kCancelPopupLink, notif::kSwitchNoteLine });
    auto click = [&](const char *id) {
        // The click reaches the view some time later, so the helper waits until the pending link
        // differs from what it was. It would run into the time limit if that information stayed
        // the same.
        const QVariantMap before = view->delayOpenLinkInfo();
        inPage(QStringLiteral("document.getElementById('%1').click()").arg(id));
        return vltest::waitUntil([&] { return view->delayOpenLinkInfo() != before; }, 30000);
    };
    reader.mode = 1;
    ASSERT_TRUE(click("r2"));
    fnd::Clock::advance(299);
    EXPECT_TRUE(reader.opened.empty()) << "followed 0.3 s after the click";
    fnd::Clock::advance(1);
    ASSERT_EQ(reader.opened.size(), 1u);
    // The link is resolved against the chapter's folder, and its fragment comes separately,
    // without the # sign.
    EXPECT_EQ(reader.opened[0],
        std::make_pair(QDir::cleanPath(dir.filePath("OEBPS/Text/notes.xhtml")), QString("n2")));
    EXPECT_EQ(posted.of(notif::kCancelPopupLink).size(), 1);

    // A second click within the 0.3 s replaces the first; both are followed with their own link.
    ASSERT_TRUE(click("r2"));
    ASSERT_TRUE(click("web"));
    // The page gives the resolved address with scheme and host in lower case, although the chapter
    // has them in capitals. The pending information already names this later click.
    EXPECT_TRUE(
        view->delayOpenLinkInfo().value("absoluteString").toString().startsWith("https://example.org"));
    fnd::Clock::advance(300);
    EXPECT_EQ(reader.opened.size(), 2u);
    ASSERT_EQ(posted.of(notif::kWebDownload).size(), 1) << "a web link opens the in-app browser";
    EXPECT_TRUE(view->delayOpenLinkInfo().isEmpty());

    // A web link written in capitals stays a web link, its address passed on unchanged.
    view->delayOpenLinkWithPath({ { "absoluteString", "HTTP://Example.COM/A" }, { "path", "/A" } });
    // Called directly, since a click would bring the address already in lower case. The clock is
    // not advanced, so for a web address the notification must be posted within the call.
    EXPECT_EQ(posted.of(notif::kWebDownload).last().value("url").toString(), "HTTP://Example.COM/A");

    // A comment tap within the 0.3 s cancels the link.
    ASSERT_TRUE(click("r2"));
    // No note is called NONE, and still the pending link goes: the tap itself cancels it, whether
    // or not a comment is found.
    view->routeEvent("/events/tapNote/NONE/0");
    fnd::Clock::advance(400);
    EXPECT_EQ(reader.opened.size(), 2u) << "cancelled";

    // A foot note the note line holds a card for opens its popup instead, and taps stay locked.
    reader.footnoteKeys = { "#fn1|0/1" };
    const int followed = int(reader.opened.size());
    inPage("document.getElementById('r1').click()");
    ASSERT_TRUE(vltest::waitUntil([&] { return !posted.of(notif::kPopupLink).isEmpty(); }, 30000));
    EXPECT_EQ(posted.of(notif::kPopupLink)[0].value("linkKey").toString(), "#fn1|0/1");
    EXPECT_TRUE(view->lockPageTap());
    EXPECT_TRUE(posted.of(notif::kSwitchNoteLine).isEmpty()) << "the note line shows already";
    fnd::Clock::advance(400);
    EXPECT_EQ(int(reader.opened.size()), followed) << "the foot note is not followed";

    // With the note line hidden, it is shown while the card is looked for, and hidden again.
    reader.mode = 0;
    // Without this the wait below would end at once on the popup left from the part before.
    posted.posts.clear();
    inPage("document.getElementById('r1').click()");
    ASSERT_TRUE(vltest::waitUntil([&] { return !posted.of(notif::kPopupLink).isEmpty(); }, 30000));
    const QList<QVariantMap> switches = posted.of(notif::kSwitchNoteLine);
    ASSERT_EQ(switches.size(), 2);
    EXPECT_EQ(switches[0].value("notemode").toInt(), 1);
    EXPECT_EQ(switches[1].value("notemode").toInt(), 0);
    // Margins are disabled once and then enabled again. The list covers the whole test, so having
    // just these two entries also shows that nothing touched the margins while the note line was
    // visible.
    EXPECT_EQ(reader.margins, (std::vector<bool> { true, false }));
}

TEST_F(EPubEvents, NavigationsNeverCarryEvents)
{
    auto note = storedNote();
    view->setBookNotes({ note });
    ASSERT_TRUE(load(*view));
    // The addresses built from this carry the token of the page now loaded, so an outdated token
    // cannot be the reason they are turned down.
    const QString root = "corvane://" + view->sysWebView()->loadToken();
    const char *toggle = "events/highlightToggle/x";
    const QString urls[] = {
        "corvane://debugger/x", // the debugger host
        root + "/OEBPS/Text/" + toggle, // an event path inside the chapter's folder
        root + "/" + toggle, // an event path at the book's root
        root + "/OEBPS/Text/events/delNote/" + noteId + "/0", // a deletion as a navigation
        root + "/OEBPS/Text/notes.xhtml", // a page navigating by itself
    };
    const bool embedded = defaults().boolForKey(kEmbedded);
    for (const QString &url : urls)
        inPage("location.href = " + jsString(url));
    pageSends({});
    // None of them loaded, toggled, deleted or was followed: the page is still the chapter.
    EXPECT_EQ(defaults().boolForKey(kEmbedded), embedded);
    EXPECT_EQ(tool()->getNoteFromId(noteId)->notes().size(), 3);
    EXPECT_TRUE(reader.opened.empty());
    // The paragraph p0 is in the chapter and not in notes.xhtml, so finding it shows which page is
    // still loaded.
    EXPECT_TRUE(inPage("document.getElementById('p0') !== null").toBool());
    // A known event name with a part missing is still consumed, whereas an unknown name in the
    // event table gives false.
    EXPECT_EQ(view->routeEvent("/events/delNote/" + noteId), true) << "consumed without an index";
    EXPECT_EQ(tool()->getNoteFromId(noteId)->notes().size(), 3);
}
